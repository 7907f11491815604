#pragma once
// The platform's on-screen keyboard. This console has none (IInputDevices::GetOnScreenKeyboard() is null);
// screens that ask for a name treat a missing or busy keyboard as a cancelled entry.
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
    // True while the keyboard cannot be opened (it is up already, or the system is using it).
    virtual bool IsBusy() const = 0;
    // Opens the keyboard with the title and starting text, accepting at most maxLength characters; the
    // answer reaches the callback later (through the queue). False when it did not open.
    virtual bool Open(Thread::ITaskQueue* queue, IKeyboardDisplayCallback* callback, const std::string& title,
                      const std::string& text, u32 maxLength) = 0;
};

}  // namespace Input
}  // namespace QZCore
