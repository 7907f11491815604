#pragma once
#include "App/Input/ControllerServices.h"
#include "App/Input/IGameController.h"

namespace QZCore {
namespace Exceptions {
class StaticException;
}
namespace Input {
class IInputDevices;
class INunchuk;
class IWiiRemote;
}  // namespace Input
namespace Timer {
class Stopwatch;
}
}  // namespace QZCore

namespace GameInput {

// The game controller of one remote port. Each frame it follows the remote the input devices report on its
// port: keeps the mapping lookups in step with the remote and its Nunchuk, raises and withdraws the
// reconnect notice (required port without a remote) and the extension notice (a port that disallows
// extensions), shows and hides the low-battery notice, disconnects the remote of an unused port, and carries
// the MotionPlus calibration steps the dance asks for. Main thread only.
class GameControllerWii : public IGameController {
public:
    // Physical ids this console resolves.
    enum RealId : u32 {
        REAL_REMOTE_A = 0x115,
        REAL_REMOTE_B = 0x116,
        REAL_REMOTE_1 = 0x117,
        REAL_REMOTE_2 = 0x118,
        REAL_REMOTE_MINUS = 0x119,
        REAL_REMOTE_PLUS = 0x11A,
        REAL_REMOTE_UP = 0x11B,
        REAL_REMOTE_DOWN = 0x11C,
        REAL_REMOTE_LEFT = 0x11D,
        REAL_REMOTE_RIGHT = 0x11E,
        REAL_NUNCHUK_C = 0x11F,
        REAL_NUNCHUK_Z = 0x120,
        REAL_POINTER_REMOTE = 4,
    };
    // An extension notice goes once the extension has been out for longer than this (seconds).
    static constexpr double kExtensionGoneTime = 0.5;

    GameControllerWii(QZCore::Input::IInputDevices* inputDevices, u32 port, const ControllerServices& services);
    // Withdraws and deletes the notices still queued.
    ~GameControllerWii() override;

    DeviceState CurrentDeviceState() const override { return currentState_; }
    bool IsConnected() const override { return CurrentDeviceState() == DEVICESTATE_OK; }
    u32 PortNumber() const override { return port_; }
    ControllerType GetControllerType() const override { return CONTROLLERTYPE_REMOTE; }
    void Tick(QZCore::Exceptions::ExceptionQueue* queue) override;
    void ApplyMappings() override;

    void SetActive(ControllerMode mode) { isActive_ = mode; }
    ControllerMode GetActive() const { return isActive_; }
    void DisallowExtension(bool disallow) { disallowExtension_ = disallow; }
    bool IsExtensionDisallowed() const { return disallowExtension_; }
    bool IsBatteryWarningShown() const { return batteryWarningShown_; }

    // Keeps the remote's MotionPlus switched on (asks for its data).
    void ActivateMPlus();
    // The remote reports a MotionPlus, alone or with a device passed through it.
    bool GetMPlusConnected() const;
    // Switches MotionPlus on and asks for a calibration once its data arrives; always false.
    bool StartCalibration();
    // Starts the asked-for calibration once MotionPlus data arrives; then true once it is calibrated.
    bool UpdateCalibration();

private:
    // Builds a notice from the text of the key with the player number (port + 1) in it, queues it and
    // remembers the queue.
    void Raise(QZCore::Exceptions::StaticException*& notice, QZCore::Exceptions::ExceptionQueue*& noticeQueue,
               QZCore::Exceptions::ExceptionQueue& queue, const char* key, const char* what);
    // Takes a raised notice out of the queue it went into and deletes it; false when none was raised.
    static bool Withdraw(QZCore::Exceptions::StaticException*& notice,
                         QZCore::Exceptions::ExceptionQueue*& noticeQueue);
    void WithdrawExtensionNotice();
    // Puts a copy of the record, resolved to the control, in the lookup under its game id (replacing).
    void StoreButton(const ButtonMapping& mapping, const QZCore::Input::IButton* button);
    void DeleteExtensionStopwatch();

    QZCore::Input::IInputDevices* pInputDevices_;
    u32 port_;
    QZCore::Input::IWiiRemote* pPad_;
    const QZCore::Input::INunchuk* pChuk_;
    DeviceState currentState_;
    bool needStartCalibrate_;
    ControllerMode isActive_;
    QZCore::Exceptions::StaticException* exception_;
    bool batteryWarningShown_;
    bool disallowExtension_;
    QZCore::Exceptions::StaticException* nunchuckException_;
    QZCore::Timer::Stopwatch* extensionStopwatch_;
    ControllerServices services_;
    // The queues the raised notices are in.
    QZCore::Exceptions::ExceptionQueue* exceptionQueue_;
    QZCore::Exceptions::ExceptionQueue* nunchuckQueue_;
};

}  // namespace GameInput
