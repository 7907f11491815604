#pragma once
#include <string>
#include <atomic>

#include "ConsoleSdk/WPAD.h"
#include "Core/CrossPlat/Input/IInputDevices.h"
#include "Core/CrossPlat/Thread/ITask.h"
#include "Core/CrossPlat/Thread/Thread.h"
#include "Core/CrossPlat/Timer/ITimer.h"
#include "Core/Plat/Input/Wii/WiiBalanceBoardKPAD.h"
#include "Core/Plat/Input/Wii/WiiRemote.h"

namespace QZCore {
namespace Core {
class ResetPowerOff;
}
namespace Input {

// The console's controllers: four Wii Remotes (channels 0 to 3) and, when switched on, the Balance Board on
// channel 3. Ticked once per frame on the main thread before the game.
class WiiInputDevices : public IInputDevices {
public:
    enum MotionPlusMode { MPLUS_NOT_SUPPORTED = 0, MPLUS_SUPPORTED = 1, MPLUS_REQUIRED = 2 };
    // The start-up settings the input devices read.
    struct Settings {
        MotionPlusMode supportMotionPlus = MPLUS_NOT_SUPPORTED;
        bool supportBalanceBoard = false;
    };
    static constexpr u32 kNumRemotes = 4;
    static constexpr double kBatteryCheckInterval = 10.0;
    static constexpr s64 kBoardRegistrationGrace = 3;

    // Sets the driver's memory aside before the heaps are made.
    static void PreallocWPADBuffer();

    WiiInputDevices(const Settings& settings, Core::ResetPowerOff& resetPowerOff, u32 screenWidth, u32 screenHeight,
                    Thread::IScheduler& scheduler, const Timer::ITimer& timer);
    ~WiiInputDevices() override;
    WiiInputDevices(const WiiInputDevices&) = delete;
    WiiInputDevices& operator=(const WiiInputDevices&) = delete;

    void Tick();
    // The connected remote of the channel, else null.
    IWiiRemote* GetWiiRemote(u32 channel) const override;
    BalanceBoardSupport GetBalanceBoardSupport() const override { return balanceBoardSupport_; }
    IBalanceBoard* GetBalanceBoard() const override;
    // The host's motion record (the host setting TAVIMO_DANCE_MOTION).
    bool IsRecordingMotion() const override;
    void RecordMotionLine(const std::string& line) const override;
    bool IsWiiRemoteConnectedThreadSafe(u32 channel) const;
    // Nest: motors run again only after as many resumes as suspends.
    void SuspendMotors();
    void ResumeMotors();
    static void PlayMotionPlusInstructionalVideo();
    u32 GetMotorSuspendCount() const { return wpadCallbacks_->motorUpdateTask_->suspendCount_.load(); }

    // The platform's own view (HOME Button Menu, reset handler, pause masking).
    WiiRemote* GetRemote(u32 channel) const;
    WiiBalanceBoardKPAD* GetBoard() const;

    class MotorUpdateTask : public Thread::ITask {
    public:
        explicit MotorUpdateTask(WiiRemote* const* wiiRemotes);
        void Execute() override;
        std::atomic<bool> terminate_;
        std::atomic<bool> isFinished_;
        std::atomic<u32> suspendCount_;

    private:
        WiiRemote* const* wiiRemotes_;
    };

    class WpadCallbacks {
    public:
        WpadCallbacks(bool enableBalanceBoard, u8 motionPlusMode, u32 screenWidth, u32 screenHeight,
                      Thread::IScheduler& scheduler, const Timer::ITimer& timer);
        ~WpadCallbacks();
        WpadCallbacks(const WpadCallbacks&) = delete;
        WpadCallbacks& operator=(const WpadCallbacks&) = delete;

        static void ConnectCallbackGlobal(s32 channel, s32 reason);
        static void ExtensionCallbackGlobal(s32 channel, s32 deviceType);
        static void GetInfoAsyncCallbackGlobal(s32 channel, s32 result);
        void ConnectCallback(s32 channel, s32 reason);
        void ExtensionCallback(s32 channel, s32 deviceType);

        bool enableBalanceBoard_;
        WiiRemote* wiiRemotes_[kNumRemotes];
        WiiBalanceBoardKPAD* balanceBoard_;
        MotorUpdateTask* motorUpdateTask_;
        Thread::Thread* motorUpdateThread_;
        const Timer::ITimer& timer_;
        Timer::IStopwatch* timeSinceLastBatteryCheck_;
        bool suspendBatteryLevelChecks_;
        u32 nextBatteryCheckChannel_;
        // Filled by the driver when a status request is answered. Class-wide, so that a reply still on its
        // way when the devices are destroyed lands in memory that lives on.
        static WPADInfo wpadInfos_[kNumRemotes];

        // Read by the driver's callbacks on their own context.
        static std::atomic<WpadCallbacks*> gInstance;
    };

private:
    void UpdateBalanceBoardSupport();

    Core::ResetPowerOff& resetPowerOff_;
    const Timer::ITimer& timer_;
    bool enableBalanceBoard_;
    s64 balanceBoardLastRegistered_;
    BalanceBoardSupport balanceBoardSupport_;
    bool mustPlayMotionPlusVideo_;
    WpadCallbacks* wpadCallbacks_;
    u8* mplsWorkArea_;

    static WiiInputDevices* gInstance;
};

}  // namespace Input
}  // namespace QZCore
