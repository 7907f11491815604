#pragma once
#include "Core/CrossPlat/Input/IButton.h"
#include "Core/CrossPlat/Math/Vector.h"

namespace QZCore {
namespace Input {

// Four directions, each read as a button.
class IStick {
public:
    virtual const IButton& GetLeft() const = 0;
    virtual const IButton& GetRight() const = 0;
    virtual const IButton& GetUp() const = 0;
    virtual const IButton& GetDown() const = 0;
    virtual ~IStick() {}
};

// A stick with a position; its directions are analogue buttons.
class IAnalogueStick : public IStick {
public:
    const IAnalogueButton& GetLeft() const override = 0;
    const IAnalogueButton& GetRight() const override = 0;
    const IAnalogueButton& GetUp() const override = 0;
    const IAnalogueButton& GetDown() const override = 0;
    ~IAnalogueStick() override {}
    // x positive to the right, y positive downwards.
    virtual Math::Vector2<float> GetPosition() const = 0;
};

}  // namespace Input
}  // namespace QZCore
