#pragma once
#include "Core/CrossPlat/Input/DigitalStick.h"
#include "Core/CrossPlat/Input/IAccelerometer.h"
#include "Core/CrossPlat/Input/IButton.h"
#include "Core/CrossPlat/Input/IGyroscope.h"
#include "Core/CrossPlat/Input/INunchuk.h"
#include "Core/CrossPlat/Input/IPointer.h"

namespace QZCore {
namespace Input {

// A Wii Remote as the game reads it.
class IWiiRemote {
public:
    virtual const DigitalStick* GetDPad() const = 0;
    virtual const IButton* GetButtonA() const = 0;
    virtual const IButton* GetButtonB() const = 0;
    virtual const IButton* GetButton1() const = 0;
    virtual const IButton* GetButton2() const = 0;
    virtual const IButton* GetButtonMinus() const = 0;
    virtual const IButton* GetButtonPlus() const = 0;
    // Filtered acceleration in g, in the game's axes.
    virtual const IAccelerometer* GetAccelerometer() const = 0;
    // Marks MotionPlus as in use (it is switched off when nobody asks for a minute); null while the driver
    // reports no MotionPlus data.
    virtual const IGyroscope* GetMotionPlus() const = 0;
    virtual void StartMotionPlusCalibration() = 0;
    virtual bool IsMotionPlusCalibrated() const = 0;
    virtual const IHandHeldPointer* GetPointer() const = 0;
    // Any extension other than MotionPlus alone.
    virtual bool IsExtensionConnected() const = 0;
    // Null without a Nunchuk.
    virtual const INunchuk* GetNunchuk() const = 0;
    // Pulses the motor for the fraction dutyCycle of 10 ms steps, for duration seconds.
    virtual void Rumble(float dutyCycle, float duration) = 0;
    virtual bool IsBatteryLow() const = 0;
    virtual void Disconnect() = 0;
    // Every button held now reads as released until it has been let go (used while the console pauses).
    virtual void createMaskNow() = 0;
    virtual ~IWiiRemote() {}
};

}  // namespace Input
}  // namespace QZCore
