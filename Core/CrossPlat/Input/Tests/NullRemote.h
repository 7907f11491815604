/*
 * Implements the whole remote interface with inert answers, so a test can derive from it and write
 * just the methods its subject calls. Pointer getters return null, state queries return false and
 * commands do nothing.
 */
#pragma once
// A connected remote with nothing on it: no buttons, sensors, pointer or extension. Tests override what they use.
#include "Core/CrossPlat/Input/IWiiRemote.h"

namespace TestSupport {

class NullRemote : public QZCore::Input::IWiiRemote {
public:
    // Null is not the same as a released button: code under test that reads a button without a
    // null check needs an override here.
    const QZCore::Input::DigitalStick* GetDPad() const override { return nullptr; }
    const QZCore::Input::IButton* GetButtonA() const override { return nullptr; }
    const QZCore::Input::IButton* GetButtonB() const override { return nullptr; }
    const QZCore::Input::IButton* GetButton1() const override { return nullptr; }
    const QZCore::Input::IButton* GetButton2() const override { return nullptr; }
    const QZCore::Input::IButton* GetButtonMinus() const override { return nullptr; }
    const QZCore::Input::IButton* GetButtonPlus() const override { return nullptr; }
    const QZCore::Input::IAccelerometer* GetAccelerometer() const override { return nullptr; }
    const QZCore::Input::IGyroscope* GetMotionPlus() const override { return nullptr; }
    void StartMotionPlusCalibration() override {}
    // Stays false even after StartMotionPlusCalibration, so a test of code that waits for
    // calibration has to override this.
    bool IsMotionPlusCalibrated() const override { return false; }
    const QZCore::Input::IHandHeldPointer* GetPointer() const override { return nullptr; }
    bool IsExtensionConnected() const override { return false; }
    const QZCore::Input::INunchuk* GetNunchuk() const override { return nullptr; }
    void Rumble(float, float) override {}
    bool IsBatteryLow() const override { return false; }
    void Disconnect() override {}
    void createMaskNow() override {}
};

}  // namespace TestSupport
