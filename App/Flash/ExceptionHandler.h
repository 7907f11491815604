#pragma once
// The error screen "flash/exceptionhandler.swf": writes a player-visible error's title, message and up to
// three choices into the movie, reports which button ("A", "B" or "C") the player pressed, closes on request
// and reports when the closing has finished. The application state machine decides what is shown and when.
#include "App/Flash/AppFlashMovie.h"

namespace QZCore {
namespace Exceptions {
class IException;
}
}  // namespace QZCore

namespace FlashMovies {

class ExceptionHandler : public AppFlashMovie {
public:
    ExceptionHandler(const char* fileName, u32 flags, bool asynchLoad);

    void Reset() override;
    bool ExternalInterfaceCallback(const std::string& methodName, const Args& args) override;

    void SetException(QZCore::Exceptions::IException* exception);
    void StartClose();
    bool HasUserChosen() const { return chosen_; }
    // Reading the choice consumes it.
    u32 GetUserChoice() {
        chosen_ = false;
        return choice_;
    }
    bool IsExceptionFinished() const { return finished_; }

private:
    bool chosen_;
    u32 choice_;
    bool finished_;
    bool active_;
};

}  // namespace FlashMovies
