/*
 * Builds a four-way stick from four separate on/off buttons; the setters write them, and the
 * IStick getters hand out the same objects for reading.
 */
#pragma once
#include "Core/CrossPlat/Input/DigitalButton.h"
#include "Core/CrossPlat/Input/IStick.h"

namespace QZCore {
namespace Input {

class DigitalStick : public IStick {
public:
    DigitalStick() {}
    // The reference points into this stick, so it must not outlive the stick, and it shows later
    // SetPressedLeft calls.
    const IButton& GetLeft() const override { return buttonLeft_; }
    const IButton& GetRight() const override { return buttonRight_; }
    const IButton& GetUp() const override { return buttonUp_; }
    const IButton& GetDown() const override { return buttonDown_; }
    void SetPressedLeft(bool pressed) { buttonLeft_.SetPressed(pressed); }
    void SetPressedRight(bool pressed) { buttonRight_.SetPressed(pressed); }
    void SetPressedUp(bool pressed) { buttonUp_.SetPressed(pressed); }
    void SetPressedDown(bool pressed) { buttonDown_.SetPressed(pressed); }

private:
    DigitalButton buttonLeft_;
    DigitalButton buttonRight_;
    DigitalButton buttonUp_;
    DigitalButton buttonDown_;
};

}  // namespace Input
}  // namespace QZCore
