/*
 * Holds the state of one Nunchuk behind the INunchuk interface. Tick writes the members, and the
 * getters hand out pointers to them.
 */
#pragma once
#include "Core/CrossPlat/Input/Accelerometer.h"
#include "Core/CrossPlat/Input/AnalogueStick.h"
#include "Core/CrossPlat/Input/DigitalButton.h"
#include "Core/CrossPlat/Input/INunchuk.h"
#include "Core/CrossPlat/Math/NoiseFilter.h"
#include "Core/CrossPlat/Util/Types.h"

// Used here only by reference, so the KPAD header is needed just in the source file.
struct KPADStatus;
struct KPADUnifiedWpadStatus;

namespace QZCore {
namespace Input {

class WiiNunchuk : public INunchuk {
public:
    WiiNunchuk();
    // The pointers lead into this object: they are valid as long as it lives, and what they show
    // changes with each Tick.
    const IAnalogueStick* GetStick() const override { return &stick_; }
    const IButton* GetButtonC() const override { return &buttonC_; }
    const IButton* GetButtonZ() const override { return &buttonZ_; }
    const IAccelerometer* GetAccelerometer() const override { return &accelerometer_; }

    // Centred stick, buttons released, no acceleration.
    void Connected();
    // Both arguments should describe the same moment, since buttons come from sample and
    // acceleration from raw.
    void Tick(const KPADStatus& sample, u32 channel, const KPADUnifiedWpadStatus& raw);

private:
    AnalogueStick stick_;
    DigitalButton buttonC_;
    DigitalButton buttonZ_;
    Accelerometer accelerometer_;
    Math::NoiseFilter filterX_;
    Math::NoiseFilter filterY_;
    Math::NoiseFilter filterZ_;
};

}  // namespace Input
}  // namespace QZCore
