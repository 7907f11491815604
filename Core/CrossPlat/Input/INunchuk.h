/*
 * Describes a read-only view of a Nunchuk: its parts come back as const pointers, so readers can
 * look at them but not set them.
 */
#pragma once
#include "Core/CrossPlat/Input/IAccelerometer.h"
#include "Core/CrossPlat/Input/IButton.h"
#include "Core/CrossPlat/Input/IStick.h"

namespace QZCore {
namespace Input {

class INunchuk {
public:
    virtual const IAnalogueStick* GetStick() const = 0;
    virtual const IButton* GetButtonC() const = 0;
    virtual const IButton* GetButtonZ() const = 0;
    virtual const IAccelerometer* GetAccelerometer() const = 0;
    virtual ~INunchuk() {}
};

}  // namespace Input
}  // namespace QZCore
