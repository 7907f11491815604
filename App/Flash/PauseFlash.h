#pragma once
// The pause screen of consoles with camera tracking: offers quitting and switching the tracking to its basic
// mode, each behind a yes/no dialog. The console's builder makes its own pause screen in its place.
#include "App/Flash/AppFlashMovie.h"

namespace FlashMovies {

class DialogFlashMovie;

class PauseFlash : public AppFlashMovie {
public:
    struct CallbackInfo {
        const char* methodName;
        void (PauseFlash::*handler)(const Args& args);
    };
    static const CallbackInfo gCallbackInfo[3];

    PauseFlash(const char* fileName, u32 flags, bool asynchLoad);
    ~PauseFlash() override;

    void Advance(float deltaT) override;
    bool ExternalInterfaceCallback(const std::string& methodName, const Args& args) override;
    // The screen's movie and both dialogs have loaded.
    bool IsLoaded() override;

    DialogFlashMovie* GetQuitDialog() const { return m_QuitConfirmDialog; }
    DialogFlashMovie* GetTrackingDialog() const { return m_SwitchToBasicTrackingDialog; }
    bool IsSegmentationDisabled() const { return m_SegmentationDisabled; }

private:
    void KinectGuide(const Args& args);
    void ToggleTracking(const Args& args);
    void Quit(const Args& args);

    DialogFlashMovie* m_QuitConfirmDialog;
    DialogFlashMovie* m_SwitchToBasicTrackingDialog;
    bool m_SegmentationDisabled;
    bool m_DoneFirstFrame;
};

}  // namespace FlashMovies
