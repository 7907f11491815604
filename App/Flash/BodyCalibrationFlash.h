#pragma once
// The body calibration screen of camera consoles: records whether its movie reports the player in place
// ("SetOK") and asks before quitting ("Quit", behind its own yes/no dialog).
#include "App/Flash/GameConfigFlash.h"

namespace FlashMovies {

class DialogFlashMovie;

class BodyCalibrationFlash : public GameConfigFlash {
public:
    struct CallbackInfo {
        const char* methodName;
        void (BodyCalibrationFlash::*handler)(const Args& args);
    };
    static const CallbackInfo gCallbackInfo[2];

    BodyCalibrationFlash(const char* fileName, u32 flags, bool asynchLoad);
    ~BodyCalibrationFlash() override;

    void Advance(float deltaT) override;
    bool ExternalInterfaceCallback(const std::string& methodName, const Args& args) override;
    // The screen's movie and its dialog have loaded.
    bool IsLoaded() override;

    bool IsDone() const { return m_IsDone; }
    bool IsQuitRequested() const { return m_QuitRequested; }
    DialogFlashMovie* GetQuitDialog() const { return m_QuitConfirmDialog; }

private:
    void SetOK(const Args& args);
    void Quit(const Args& args);

    DialogFlashMovie* m_QuitConfirmDialog;
    bool m_IsDone;
    bool m_QuitRequested;
};

}  // namespace FlashMovies
