#pragma once

namespace QZCore {
namespace Input {

// A button as the game reads it.
class IButton {
public:
    virtual bool IsPressed() const = 0;
    virtual ~IButton() {}
};

// A button with a travel: pressed once its value reaches its threshold.
class IAnalogueButton : public IButton {
public:
    bool IsPressed() const override = 0;
    ~IAnalogueButton() override {}
    virtual float GetValue() const = 0;
};

}  // namespace Input
}  // namespace QZCore
