#pragma once
#include "Core/CrossPlat/Input/AnalogueButton.h"
#include "Core/CrossPlat/Input/IStick.h"

namespace QZCore {
namespace Input {

class AnalogueStick : public IAnalogueStick {
public:
    // Every direction reports pressed from the given threshold on.
    explicit AnalogueStick(float threshold);
    const IAnalogueButton& GetLeft() const override { return buttonLeft_; }
    const IAnalogueButton& GetRight() const override { return buttonRight_; }
    const IAnalogueButton& GetUp() const override { return buttonUp_; }
    const IAnalogueButton& GetDown() const override { return buttonDown_; }
    Math::Vector2<float> GetPosition() const override { return position_; }
    // Splits the position over the four directions: x > 0 is right, otherwise left; y > 0 is down,
    // otherwise up. The opposite direction reads 0.
    void SetPosition(const Math::Vector2<float>& position);

private:
    AnalogueButton buttonLeft_;
    AnalogueButton buttonRight_;
    AnalogueButton buttonUp_;
    AnalogueButton buttonDown_;
    Math::Vector2<float> position_;
};

}  // namespace Input
}  // namespace QZCore
