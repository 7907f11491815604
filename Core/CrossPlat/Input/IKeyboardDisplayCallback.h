#pragma once
#include <string>

namespace QZCore {
namespace Input {

// Implemented by screens that open the on-screen keyboard.
class IKeyboardDisplayCallback {
public:
    virtual ~IKeyboardDisplayCallback() {}
    virtual void OnKeyboardDisplayClose(const std::string& entered) = 0;
    virtual void OnKeyboardDisplayAbort() = 0;
};

}  // namespace Input
}  // namespace QZCore
