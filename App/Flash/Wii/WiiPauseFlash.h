#pragma once
// The console's pause screen in the dance: offers quitting behind a yes/no dialog ("_root.quitConfirmed" on
// yes) and enables its calibrate button while a dancing player's remote has a MotionPlus.
#include "App/Flash/AppFlashMovie.h"

namespace GameInput {
class GameControllerManagerWii;
}
namespace Score {
class TeamManager;
}

namespace FlashMovies {

class DialogFlashMovie;

class WiiPauseFlash : public AppFlashMovie {
public:
    struct CallbackInfo {
        const char* methodName;
        void (WiiPauseFlash::*handler)(const Args& args);
    };
    static const CallbackInfo gCallbackInfo[3];

    WiiPauseFlash(const char* fileName, u32 flags, bool asynchLoad);
    ~WiiPauseFlash() override;

    void Advance(float deltaT) override;
    bool ExternalInterfaceCallback(const std::string& methodName, const Args& args) override;
    // The screen's movie and its dialog have loaded.
    bool IsLoaded() override;

    DialogFlashMovie* GetQuitDialog() const { return m_QuitConfirmDialog; }
    // The player confirmed quitting: the screen leaves, and a call of "Quit" after it asks nothing.
    bool IsQuitChosen() const { return quitChosen; }

    // Switches MotionPlus on for the remotes of the players dancing in slots 0 and 1; true when one of those
    // remotes has a MotionPlus attached.
    static bool MotionPlusOnDancingRemotes(const Score::TeamManager& teams,
                                           GameInput::GameControllerManagerWii& controllers);

protected:
    // MotionPlusOnDancingRemotes for the game's set-up and controllers.
    virtual bool IsMotionPlusAvailable();

private:
    void KinectTuner(const Args& args);
    void ToggleTracking(const Args& args);
    void Quit(const Args& args);

    DialogFlashMovie* m_QuitConfirmDialog;
    bool gotMPlus;
    bool doneFirstFrame;
    bool quitChosen;
};

}  // namespace FlashMovies
