#pragma once
#include "Core/CrossPlat/Input/IButton.h"

namespace QZCore {
namespace Input {

class AnalogueButton : public IAnalogueButton {
public:
    explicit AnalogueButton(float threshold) : threshold_(threshold), value_(0.0f) {}
    // A value equal to the threshold counts as pressed.
    bool IsPressed() const override { return value_ >= threshold_; }
    float GetValue() const override { return value_; }
    // Stored as given, without clamping.
    void SetValue(float value) { value_ = value; }

private:
    float threshold_;
    float value_;
};

}  // namespace Input
}  // namespace QZCore
