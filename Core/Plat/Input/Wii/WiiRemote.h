#pragma once
#include <atomic>

#include "Core/CrossPlat/Input/DigitalButton.h"
#include "Core/CrossPlat/Input/DigitalStick.h"
#include "Core/CrossPlat/Input/IWiiRemote.h"
#include "Core/CrossPlat/Input/WiiRemoteFilters.h"
#include "Core/CrossPlat/Timer/ITimer.h"
#include "Core/Plat/Input/Wii/MotorControl.h"
#include "Core/Plat/Input/Wii/WiiNunchuk.h"
#include "Core/Plat/Input/Wii/WiiPointer.h"

// The driver's sample records; only the remote's source needs their layout, so this header (which the game
// includes for the extension code) stays free of the driver's headers.
struct KPADStatus;
struct KPADUnifiedWpadStatus;

namespace QZCore {
namespace Input {

// One Wii Remote channel. The driver's callbacks (Connected, Disconnected, ExtensionChanged, SetBatteryLow)
// may come at interrupt time: they only store flags, and what they ask to be reset is reset by the next
// Tick on the main thread.
class WiiRemote : public IWiiRemote {
public:
    static constexpr float kSampleRate = 200.0f;

    WiiRemote(u32 channel, u8 motionPlusMode, u32 screenWidth, u32 screenHeight, const Timer::ITimer& timer,
              Thread::IScheduler& scheduler);
    ~WiiRemote() override;
    WiiRemote(const WiiRemote&) = delete;
    WiiRemote& operator=(const WiiRemote&) = delete;

    const DigitalStick* GetDPad() const override { return &dPad_; }
    const IButton* GetButtonA() const override { return &buttonA_; }
    const IButton* GetButtonB() const override { return &buttonB_; }
    const IButton* GetButton1() const override { return &button1_; }
    const IButton* GetButton2() const override { return &button2_; }
    const IButton* GetButtonMinus() const override { return &buttonMinus_; }
    const IButton* GetButtonPlus() const override { return &buttonPlus_; }
    const IAccelerometer* GetAccelerometer() const override { return &filters_.GetAccelerometer(); }
    const IGyroscope* GetMotionPlus() const override;
    void StartMotionPlusCalibration() override;
    bool IsMotionPlusCalibrated() const override { return isMplsCalibrated_; }
    const IHandHeldPointer* GetPointer() const override { return &pointer_; }
    bool IsExtensionConnected() const override;
    const INunchuk* GetNunchuk() const override;
    void Rumble(float dutyCycle, float duration) override { motor_.Rumble(dutyCycle, duration); }
    bool IsBatteryLow() const override { return isBatteryLow_.load(); }
    void Disconnect() override;

    // Main thread, once per frame.
    void Tick();
    // Motor thread.
    void MotorTick() { motor_.Tick(); }
    // Driver callbacks.
    void Connected();
    void Disconnected();
    void ExtensionChanged(s32 deviceType);
    void SetBatteryLow(bool low) { isBatteryLow_.store(low); }

    bool IsConnected() const { return isConnected_.load(); }
    const IButton* GetButtonHome() const { return &buttonHome_; }
    // The raw extension code the driver last reported: 0 none, 1 Nunchuk, 5 MotionPlus alone, 6, 7 and 250
    // MotionPlus with a device passed through it (6: a Nunchuk).
    s32 GetExtensionConnected() const { return extensionConnected_.load(); }
    // The newest sample of the last read; MotionPlus is switched off again until the game next asks for it.
    void GetLastKPADStatus(KPADStatus* out);
    // Every button held now reads as released until it has been let go.
    void createMaskNow() override { ignoreMask_ = lastButtonState_; }

private:
    void ApplyPendingResets();
    void ProcessSample(const KPADStatus& sample, const KPADUnifiedWpadStatus& raw);

    u32 ignoreMask_;
    u32 lastButtonState_;
    u32 channel_;
    u8 motionPlusMode_;
    std::atomic<bool> isConnected_;
    std::atomic<s32> extensionConnected_;
    bool isMplsCalibrated_;
    std::atomic<bool> isBatteryLow_;
    // The samples of the last read (owned; made with the remote).
    struct ReadBuffers;
    ReadBuffers* buffers_;
    DigitalStick dPad_;
    DigitalButton buttonA_;
    DigitalButton buttonB_;
    DigitalButton button1_;
    DigitalButton button2_;
    DigitalButton buttonMinus_;
    DigitalButton buttonPlus_;
    DigitalButton buttonHome_;
    WiiPointer pointer_;
    WiiNunchuk nunchuk_;
    MotorControl motor_;
    WiiRemoteFilters filters_;
    const Timer::ITimer& timer_;
    Timer::IStopwatch* timeSinceLastMotionPlus_;
    mutable bool usedMotionPlus_;
    // Set by the callbacks, applied by Tick.
    std::atomic<bool> connectResetPending_;
    std::atomic<bool> nunchukResetPending_;
};

}  // namespace Input
}  // namespace QZCore
