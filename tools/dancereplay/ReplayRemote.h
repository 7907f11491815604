#pragma once
// The replay's remote: it answers one reading of the motion file as the platform's remote answers the game
// (acceleration in g, MotionPlus rates in rad/s, no MotionPlus without rates). Buttons, pointer and
// extensions stay idle.
#include "Core/CrossPlat/Input/Accelerometer.h"
#include "Core/CrossPlat/Input/DigitalButton.h"
#include "Core/CrossPlat/Input/DigitalStick.h"
#include "Core/CrossPlat/Input/Gyroscope.h"
#include "Core/CrossPlat/Input/IWiiRemote.h"
#include "tools/dancereplay/MotionFile.h"

namespace DanceReplay {

class ReplayRemote : public QZCore::Input::IWiiRemote {
public:
    // The most the platform's remote reports on an axis, in g.
    static constexpr float kAccelLimit = 3.4f;

    ReplayRemote() : accelerometer_(kAccelLimit) {}

    void SetReading(const Reading& reading) {
        accelerometer_.SetValue(QZCore::Math::Vector3<float>(reading.accel[0], reading.accel[1], reading.accel[2]));
        gyroscope_.SetValue(QZCore::Math::Vector3<float>(reading.angvel[0], reading.angvel[1], reading.angvel[2]));
        motionPlus_ = reading.motionPlus;
    }

    const QZCore::Input::DigitalStick* GetDPad() const override { return &dPad_; }
    const QZCore::Input::IButton* GetButtonA() const override { return &idle_; }
    const QZCore::Input::IButton* GetButtonB() const override { return &idle_; }
    const QZCore::Input::IButton* GetButton1() const override { return &idle_; }
    const QZCore::Input::IButton* GetButton2() const override { return &idle_; }
    const QZCore::Input::IButton* GetButtonMinus() const override { return &idle_; }
    const QZCore::Input::IButton* GetButtonPlus() const override { return &idle_; }
    const QZCore::Input::IAccelerometer* GetAccelerometer() const override { return &accelerometer_; }
    const QZCore::Input::IGyroscope* GetMotionPlus() const override { return motionPlus_ ? &gyroscope_ : nullptr; }
    void StartMotionPlusCalibration() override {}
    bool IsMotionPlusCalibrated() const override { return true; }
    const QZCore::Input::IHandHeldPointer* GetPointer() const override { return nullptr; }
    bool IsExtensionConnected() const override { return false; }
    const QZCore::Input::INunchuk* GetNunchuk() const override { return nullptr; }
    void Rumble(float, float) override {}
    bool IsBatteryLow() const override { return false; }
    void Disconnect() override {}
    void createMaskNow() override {}

private:
    QZCore::Input::DigitalStick dPad_;
    QZCore::Input::DigitalButton idle_;
    QZCore::Input::Accelerometer accelerometer_;
    QZCore::Input::Gyroscope gyroscope_;
    bool motionPlus_ = false;
};

}  // namespace DanceReplay
