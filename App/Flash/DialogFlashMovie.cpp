#include "App/Flash/DialogFlashMovie.h"

namespace FlashMovies {

using QZCore::Scaleform::ASValue;

const DialogFlashMovie::CallbackInfo DialogFlashMovie::gCallbackInfo[1] = {
    {"CloseDialog", &DialogFlashMovie::Close},
};

DialogFlashMovie::DialogFlashMovie(const char* fileName, u32 flags, bool asynchLoad)
    : AppFlashMovie(fileName, flags, asynchLoad), m_CloseResult(FDCR_NONE), m_IsOpen(true) {}

void DialogFlashMovie::Reset() {
    MoviePlayer::Reset();
    m_CloseResult = FDCR_NONE;
    m_IsOpen = true;
}

bool DialogFlashMovie::ExternalInterfaceCallback(const std::string& methodName, const Args& args) {
    if (Dispatch(this, gCallbackInfo, 1, methodName, args)) return true;
    return AppFlashMovie::ExternalInterfaceCallback(methodName, args);
}

void DialogFlashMovie::Show() {
    std::vector<ASValue> none;
    Invoke("_root.showDialog", none, nullptr);
}

void DialogFlashMovie::Hide() {
    std::vector<ASValue> none;
    Invoke("_root.hideDialog", none, nullptr);
}

void DialogFlashMovie::SetState(u32 state, const std::string& message) {
    std::vector<ASValue> args{ASValue(state), ASValue(message)};
    Invoke("_root.setState", args, nullptr);
}

void DialogFlashMovie::InvokeText(const char* function, const std::string& text) {
    std::vector<ASValue> args{ASValue(text)};
    Invoke(function, args, nullptr);
}

void DialogFlashMovie::SetTitle(const std::string& title) { InvokeText("_root.setTitle", title); }

void DialogFlashMovie::SetMessage(const std::string& message) { InvokeText("_root.setMessage", message); }

void DialogFlashMovie::Close(const Args& args) {
    if (!args.empty()) {
        if (!IsNumber(args, 0)) return;
        // Only the results the owners know are stored; another number closes the dialog with the result unchanged.
        const s32 result = args[0].GetInt();
        if (result >= FDCR_OK && result <= FDCR_NONE) m_CloseResult = static_cast<DialogCloseResult>(result);
    }
    m_IsOpen = false;
}

}  // namespace FlashMovies
