#pragma once
// The press-start and main-menu screens of the console: offer the console's MotionPlus explanation video
// behind a yes/no dialog. On yes the player data is saved, and once the save is written (or has had its
// time) the program leaves for the video, which starts the game again without the reminder and the logo.
#include "App/Flash/GameConfigFlash.h"

namespace FlashMovies {

class DialogFlashMovie;

class WiiMotionPlusFlash : public GameConfigFlash {
public:
    struct CallbackInfo {
        const char* methodName;
        void (WiiMotionPlusFlash::*handler)(const Args& args);
    };
    static const CallbackInfo gCallbackInfo[1];

    // The restart code that skips the wrist-strap reminder and the logo.
    static const u32 kResetCodeAfterVideo = 2;
    // How long the screen waits for the save before leaving without it, in seconds.
    static constexpr float kSaveWaitLimit = 5.0f;

    WiiMotionPlusFlash(const char* fileName, u32 flags, bool asynchLoad);
    ~WiiMotionPlusFlash() override;

    void Advance(float deltaT) override;
    bool ExternalInterfaceCallback(const std::string& methodName, const Args& args) override;
    // The screen's movie and its dialog have loaded.
    bool IsLoaded() override;

    DialogFlashMovie* GetConfirmDialog() const { return m_MotionPlusConfirmDialog; }
    // The player said yes and the screen waits for the save before leaving.
    bool IsLeaving() const { return m_Leaving; }
    // The player said yes: the screen leaves for the video and takes no more input, and asks no more.
    bool IsVideoChosen() const { return m_VideoChosen; }

private:
    void PlayMotionPlusVideo(const Args& args);
    // Leaves for the video once the forced save is written or the wait is over.
    void TickLeaving(float deltaT);

    DialogFlashMovie* m_MotionPlusConfirmDialog;
    bool m_Leaving;
    bool m_VideoChosen;
    float m_SaveWait;
};

}  // namespace FlashMovies
