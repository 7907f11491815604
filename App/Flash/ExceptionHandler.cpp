#include "App/Flash/ExceptionHandler.h"

#include "Core/CrossPlat/Exceptions/IException.h"

namespace FlashMovies {

using QZCore::Scaleform::ASValue;

ExceptionHandler::ExceptionHandler(const char* fileName, u32 flags, bool asynchLoad)
    : AppFlashMovie(fileName, flags, asynchLoad), chosen_(false), choice_(0), finished_(false), active_(false) {}

void ExceptionHandler::Reset() {
    MoviePlayer::Reset();
    chosen_ = false;
    choice_ = 0;
    finished_ = false;
    active_ = false;
}

void ExceptionHandler::SetException(QZCore::Exceptions::IException* exception) {
    if (!exception) return;
    if (exception->UseOwnRendering()) {
        renderThisFrame = false;
        return;
    }
    SetVariable("_root.title", ASValue(exception->GetTitleText()));
    const std::string message = exception->GetMessageText();
    const bool big = exception->UseBigMessageBox();
    SetVariable("_root.bigMessage", ASValue(big ? message : std::string()));
    SetVariable("_root.errorMessage", ASValue(big ? std::string() : message));
    const u32 n = exception->GetNumChoices();
    static const char* const kButtonTexts[3] = {"_root.buttonAText", "_root.buttonBText", "_root.buttonCText"};
    for (u32 i = 0; i < n && i < 3; ++i) SetVariable(kButtonTexts[i], ASValue(exception->GetChoiceText(i)));
    SetVariable("_root.numButtons", ASValue(n));
    renderThisFrame = true;
}

void ExceptionHandler::StartClose() { SetVariable("_root.closeMenu", ASValue(true)); }

bool ExceptionHandler::ExternalInterfaceCallback(const std::string& methodName, const Args& args) {
    if (methodName == "ExceptionSignal") {
        // Only the three buttons count as a choice; anything else is not a press the screen knows.
        if (!IsString(args, 0)) return true;
        const std::string letter = args[0].GetString();
        if (letter == "A") {
            choice_ = 0;
        } else if (letter == "B") {
            choice_ = 1;
        } else if (letter == "C") {
            choice_ = 2;
        } else {
            return true;
        }
        chosen_ = true;
        return true;
    }
    if (methodName == "ExceptionClosed") {
        finished_ = true;
        return true;
    }
    return AppFlashMovie::ExternalInterfaceCallback(methodName, args);
}

}  // namespace FlashMovies
