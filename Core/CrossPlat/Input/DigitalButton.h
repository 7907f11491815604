/*
 * Holds one settable on/off state, released at first, which readers see through IButton and the
 * owner changes with SetPressed.
 */
#pragma once
#include "Core/CrossPlat/Input/IButton.h"

namespace QZCore {
namespace Input {

class DigitalButton : public IButton {
public:
    DigitalButton() : isPressed_(false) {}
    bool IsPressed() const override { return isPressed_; }
    void SetPressed(bool pressed) { isPressed_ = pressed; }

private:
    bool isPressed_;
};

}  // namespace Input
}  // namespace QZCore
