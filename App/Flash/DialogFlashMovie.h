#pragma once
// The message dialog: shows a title, a message and a state (its buttons or look), stays open until the movie
// reports "CloseDialog", and hands back the result the player chose. Shown through the screen manager's
// modal dialog slot; its owner polls IsOpen and GetResult.
#include "App/Flash/AppFlashMovie.h"

namespace FlashMovies {

enum DialogCloseResult {
    FDCR_OK = 0,
    FDCR_CANCEL = 1,
    FDCR_YES = 2,
    FDCR_NO = 3,
    FDCR_NONE = 4,
};

class DialogFlashMovie : public AppFlashMovie {
public:
    struct CallbackInfo {
        const char* methodName;
        void (DialogFlashMovie::*handler)(const Args& args);
    };
    static const CallbackInfo gCallbackInfo[1];

    DialogFlashMovie(const char* fileName, u32 flags, bool asynchLoad);

    // Restarts the movie and opens the dialog again with no result.
    void Reset() override;
    void Advance(float deltaT) override { AppFlashMovie::Advance(deltaT); }
    bool ExternalInterfaceCallback(const std::string& methodName, const Args& args) override;

    void Show();
    void Hide();
    void SetState(u32 state, const std::string& message);
    void SetTitle(const std::string& title);
    void SetMessage(const std::string& message);
    bool IsOpen() const { return m_IsOpen; }
    DialogCloseResult GetResult() const { return m_CloseResult; }

private:
    void Close(const Args& args);
    void InvokeText(const char* function, const std::string& text);

    DialogCloseResult m_CloseResult;
    bool m_IsOpen;
};

}  // namespace FlashMovies
