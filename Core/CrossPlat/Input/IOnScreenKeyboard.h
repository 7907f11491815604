#pragma once
// The platform's on-screen keyboard: a screen asks whether it can be opened, opens it with a title, a
// starting text and a length limit, and hears the player's text (or the cancel) through its callback.
#include <string>

#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Thread {
class ITaskQueue;
}
namespace Input {

class IKeyboardDisplayCallback;

class IOnScreenKeyboard {
public:
    virtual ~IOnScreenKeyboard() {}
    // True while the keyboard cannot be opened (it is up, or the platform is busy with it).
    virtual bool IsBusy() = 0;
    // Opens the keyboard; its work runs on `queue` and its answer reaches `callback` later, on the main
    // thread. False when it did not open (no answer follows then).
    virtual bool Open(Thread::ITaskQueue& queue, IKeyboardDisplayCallback& callback, const std::string& title,
                      const std::string& startText, u32 maxLength) = 0;
};

}  // namespace Input
}  // namespace QZCore
