/*
 * Starts the remote driver, owns the four remotes and the optional Balance Board, and keeps them
 * running from three sides. The main thread calls Tick, the driver calls the static callbacks, and
 * a separate thread drives the rumble motors. The callbacks find their object through an atomic
 * pointer that is set after the remotes exist and cleared before they go. PreallocWPADBuffer has
 * to run before the constructor, whose KPADInit brings up the driver that uses that memory.
 */
#include "Core/Plat/Input/Wii/WiiInputDevices.h"

#include "ConsoleSdk/Host.h"
#include "ConsoleSdk/KPAD.h"
#include "ConsoleSdk/OS.h"
#include "ConsoleSdk/OSArena.h"
#include "ConsoleSdk/SC.h"
#include "Core/CrossPlat/Memory/Policy.h"
#include "Core/Plat/Core/Wii/ResetPowerOff.h"
#include "Core/Plat/Input/Wii/MotionPlusVideo.h"
#include "Core/Plat/Input/Wii/WpadMemory.h"

namespace QZCore {
namespace Input {

// Lets the static PlayMotionPlusInstructionalVideo reach the live object; it does nothing while
// this is null.
WiiInputDevices* WiiInputDevices::gInstance = nullptr;
std::atomic<WiiInputDevices::WpadCallbacks*> WiiInputDevices::WpadCallbacks::gInstance{nullptr};
WPADInfo WiiInputDevices::WpadCallbacks::wpadInfos_[kNumRemotes];

namespace {
const u32 kBalanceBoardWorkSize = 0x4B000;
const u32 kBalanceBoardAlignment = 32;
const u32 kMotorStackSize = 0x2000;
// The driver's set-up takes a few milliseconds; past this it is taken as failed and the game goes on
// without remotes (it reports them missing) rather than hanging on a black screen.
const int kMaxSetupPolls = 5000;
const OSTime kSetupPollTicks = OSMillisecondsToTicks(1);

}  // namespace

// Moves the low end of the arena up by the driver's work size. The region is set before the
// allocator is registered, so Alloc has memory to give from its first call.
void WiiInputDevices::PreallocWPADBuffer() {
    // Carved out of the bottom of MEM2 before the heaps are made, so they never see it.
    u32 size = WPADGetWorkMemorySize();
    u8* begin = static_cast<u8*>(OSGetMEM2ArenaLo());
    WpadMemory::SetRegion(begin, size);
    OSSetMEM2ArenaLo(begin + size);
    WPADRegisterAllocator(WpadMemory::Alloc, WpadMemory::Free);
}

// ---- motor thread ------------------------------------------------------------------------------------

WiiInputDevices::MotorUpdateTask::MotorUpdateTask(WiiRemote* const* wiiRemotes)
    : ITask("MotorUpdateTask"), terminate_(false), isFinished_(false), suspendCount_(0), wiiRemotes_(wiiRemotes) {}

// A suspended thread goes on waking every 10 ms without touching the remotes, so it notices both a
// resume and a termination at its next turn. The sleep comes on top of the work, which makes 100
// passes a second the upper limit.
void WiiInputDevices::MotorUpdateTask::Execute() {
    while (!terminate_.load()) {
        if (suspendCount_.load() == 0) {
            for (u32 i = 0; i < kNumRemotes; ++i) wiiRemotes_[i]->MotorTick();
        }
        OSSleepTicks(OSMillisecondsToTicks(10));
    }
    isFinished_.store(true);
}

// ---- driver callbacks --------------------------------------------------------------------------------

WiiInputDevices::WpadCallbacks::WpadCallbacks(bool enableBalanceBoard, u8 motionPlusMode, u32 screenWidth,
                                              u32 screenHeight, Thread::IScheduler& scheduler,
                                              const Timer::ITimer& timer)
    : enableBalanceBoard_(enableBalanceBoard),
      balanceBoard_(nullptr),
      timer_(timer),
      suspendBatteryLevelChecks_(false),
      nextBatteryCheckChannel_(0) {
    // A remote is made for channel 3 even when the board is enabled, so loops over wiiRemotes_
    // need no null check.
    for (u32 i = 0; i < kNumRemotes; ++i)
        wiiRemotes_[i] = new WiiRemote(i, motionPlusMode, screenWidth, screenHeight, timer, scheduler);
    if (enableBalanceBoard_) balanceBoard_ = new WiiBalanceBoardKPAD(timer);
    // Published once the remotes exist: a late reply meant for an earlier instance may already be coming.
    gInstance.store(this);
    for (u32 i = 0; i < kNumRemotes; ++i) KPADSetConnectCallback(static_cast<int32_t>(i), ConnectCallbackGlobal);
    // The task keeps a pointer to this array, not a copy, so the array must be filled first and
    // the remotes must outlive the thread.
    motorUpdateTask_ = new MotorUpdateTask(wiiRemotes_);
    motorUpdateThread_ = new Thread::Thread(scheduler, "100Hz Motor Update", *motorUpdateTask_, kMotorStackSize,
                                            Thread::PRIORITY_CRITICAL);
    timeSinceLastBatteryCheck_ = timer.CreateStopwatch();
    timeSinceLastBatteryCheck_->Start();
}

WiiInputDevices::WpadCallbacks::~WpadCallbacks() {
    // Callbacks from here on find nobody. Taking them out goes through the driver, which waits for one
    // already running, so none still uses the remotes when they are deleted below.
    gInstance.store(nullptr);
    for (u32 i = 0; i < kNumRemotes; ++i) {
        KPADSetConnectCallback(static_cast<int32_t>(i), nullptr);
        WPADSetExtensionCallback(static_cast<int32_t>(i), nullptr);
    }
    timer_.DestroyStopwatch(timeSinceLastBatteryCheck_);
    // The flag is raised first so that Execute can leave its loop. The thread goes before the task
    // it runs, and the remotes go last because MotorTick is called on them.
    motorUpdateTask_->terminate_.store(true);
    delete motorUpdateThread_;
    delete motorUpdateTask_;
    delete balanceBoard_;
    for (u32 i = 0; i < kNumRemotes; ++i) delete wiiRemotes_[i];
}

void WiiInputDevices::WpadCallbacks::ConnectCallbackGlobal(s32 channel, s32 reason) {
    if (WpadCallbacks* instance = gInstance.load()) instance->ConnectCallback(channel, reason);
}

void WiiInputDevices::WpadCallbacks::ExtensionCallbackGlobal(s32 channel, s32 deviceType) {
    if (WpadCallbacks* instance = gInstance.load()) instance->ExtensionCallback(channel, deviceType);
}

// On a failed request the remote keeps its last known battery state. The channel is checked before
// it is used as an index into both arrays.
void WiiInputDevices::WpadCallbacks::GetInfoAsyncCallbackGlobal(s32 channel, s32 result) {
    WpadCallbacks* instance = gInstance.load();
    if (!instance || result != WPAD_ERR_NONE || channel < 0 || channel >= static_cast<s32>(kNumRemotes)) return;
    instance->wiiRemotes_[channel]->SetBatteryLow(wpadInfos_[channel].lowBat != 0);
}

// Reason 0 is a connection and -1 a disconnection; other values are ignored.
void WiiInputDevices::WpadCallbacks::ConnectCallback(s32 channel, s32 reason) {
    if (channel < 0 || channel >= static_cast<s32>(kNumRemotes)) return;
    bool boardChannel = enableBalanceBoard_ && channel == static_cast<s32>(WiiBalanceBoardKPAD::kChannel);
    if (reason == 0) {
        // Installed at connection time, since a Balance Board on channel 3 is only announced
        // through this callback.
        WPADSetExtensionCallback(channel, ExtensionCallbackGlobal);
        if (boardChannel) {
            // Starting as not found means that a probe which leaves type unwritten also ends in a
            // disconnect.
            u32 type = WPAD_DEV_NOT_FOUND;
            WPADProbe(channel, &type);
            // Channel 3 is kept for the board; the board itself is taken up by the extension callback.
            if (type != WPAD_DEV_BALANCE_CHECKER) WPADDisconnect(channel);
        } else {
            wiiRemotes_[channel]->Connected();
        }
    } else if (reason == -1) {
        if (boardChannel) {
            balanceBoard_->Disconnected();
        } else {
            wiiRemotes_[channel]->Disconnected();
        }
    }
}

// Unknown and not-found are dropped early, so the remote is not told of a change until the device
// has been identified.
void WiiInputDevices::WpadCallbacks::ExtensionCallback(s32 channel, s32 deviceType) {
    if (channel < 0 || channel >= static_cast<s32>(kNumRemotes)) return;
    if (deviceType == WPAD_DEV_UNKNOWN || deviceType == WPAD_DEV_NOT_FOUND) return;
    // A board is accepted on channel 3 alone, and only when enabled; anywhere else it is
    // disconnected so that it does not occupy a remote's channel.
    if (deviceType == WPAD_DEV_BALANCE_CHECKER) {
        if (enableBalanceBoard_ && channel == static_cast<s32>(WiiBalanceBoardKPAD::kChannel)) {
            balanceBoard_->Connected();
        } else {
            WPADDisconnect(channel);
        }
        return;
    }
    wiiRemotes_[channel]->ExtensionChanged(deviceType);
}

// ---- input devices -----------------------------------------------------------------------------------

WiiInputDevices::WiiInputDevices(const Settings& settings, Core::ResetPowerOff& resetPowerOff, u32 screenWidth,
                                 u32 screenHeight, Thread::IScheduler& scheduler, const Timer::ITimer& timer)
    : resetPowerOff_(resetPowerOff),
      timer_(timer),
      enableBalanceBoard_(false),
      balanceBoardLastRegistered_(0),
      balanceBoardSupport_(BALANCEBOARD_NOT_REGISTERED),
      mustPlayMotionPlusVideo_(false),
      wpadCallbacks_(nullptr),
      mplsWorkArea_(nullptr) {
    gInstance = this;
    // Only MPLUS_REQUIRED together with a system flag of 0 forces the video; the reset itself
    // waits for the first Tick.
    mustPlayMotionPlusVideo_ = settings.supportMotionPlus == MPLUS_REQUIRED && SCGetMplsMoviePlay() == 0;
    enableBalanceBoard_ = settings.supportBalanceBoard;
    // The Balance Board's work area is needed only until the driver has set up: short-lived memory from the
    // top of the heaps.
    void* boardWorkArea = nullptr;
    // Registered before KPADInit so that the driver finds the area during its set-up.
    if (enableBalanceBoard_) {
        boardWorkArea =
            Memory::Policies::Temp().Alloc(kBalanceBoardWorkSize, Memory::IAllocator::REVERSE, kBalanceBoardAlignment);
        WPADRegisterBLCWorkarea(boardWorkArea);
    }
    KPADInit();
    // Supported and required both select the standard mode; the difference between them matters
    // only for the video.
    u8 motionPlusMode = settings.supportMotionPlus != MPLUS_NOT_SUPPORTED ? KPAD_MPLS_MODE_STD : 0;
    wpadCallbacks_ =
        new WpadCallbacks(enableBalanceBoard_, motionPlusMode, screenWidth, screenHeight, scheduler, timer);
    int polls = 0;
    // Each turn sleeps 1 ms, so the wait lasts about 5 seconds at most and is given up on poll
    // 5001.
    while (WPADGetStatus() != WPAD_STATE_SETUP) {
        if (++polls > kMaxSetupPolls) {
            OSReport("WiiInputDevices: the remote driver did not finish its set-up\n");
            break;
        }
        OSSleepTicks(kSetupPollTicks);
    }
    if (boardWorkArea) {
        // The driver's pointer is cleared before the memory is freed, so it is not left pointing
        // into a heap block that may be reused.
        WPADRegisterBLCWorkarea(nullptr);
        Memory::Policy::Free(boardWorkArea);
    }
    if (motionPlusMode != 0) {
        // Unlike the board's area, this one stays registered for the life of the object and is
        // released in the destructor.
        mplsWorkArea_ = new u8[KPADGetMplsWorkSize()];
        KPADSetMplsWorkarea(mplsWorkArea_);
    }
    KPADEnableStickCrossClamp();
    balanceBoardLastRegistered_ = 0;
    UpdateBalanceBoardSupport();
}

bool WiiInputDevices::IsRecordingMotion() const { return Host::MotionRecordWanted(); }

void WiiInputDevices::RecordMotionLine(const std::string& line) const { Host::RecordMotionLine(line); }

// The callbacks object goes first, while the motion work area is still registered. That area is
// then withdrawn from the driver before it is deleted.
WiiInputDevices::~WiiInputDevices() {
    gInstance = nullptr;
    delete wpadCallbacks_;
    if (mplsWorkArea_) {
        KPADSetMplsWorkarea(nullptr);
        delete[] mplsWorkArea_;
    }
}

// Remotes are ticked before the board, and the support state is refreshed last.
void WiiInputDevices::Tick() {
    if (mustPlayMotionPlusVideo_) resetPowerOff_.ImmediateReset(Core::RESET_TO_MOTIONPLUS_VIDEO);
    WpadCallbacks& cb = *wpadCallbacks_;
    for (u32 i = 0; i < kNumRemotes; ++i) cb.wiiRemotes_[i]->Tick();
    // One channel is asked at a time, connected or not, so with an interval of 10.0 the same
    // channel comes round again after a little over 40.0. The answer arrives later in
    // GetInfoAsyncCallbackGlobal.
    if (!cb.suspendBatteryLevelChecks_ && cb.timeSinceLastBatteryCheck_->GetTime() > kBatteryCheckInterval) {
        u32 ch = cb.nextBatteryCheckChannel_;
        WPADGetInfoAsync(static_cast<int32_t>(ch), &cb.wpadInfos_[ch], WpadCallbacks::GetInfoAsyncCallbackGlobal);
        cb.timeSinceLastBatteryCheck_->Reset();
        cb.nextBatteryCheckChannel_ = (ch + 1) % kNumRemotes;
    }
    if (cb.balanceBoard_) cb.balanceBoard_->Tick();
    UpdateBalanceBoardSupport();
}

// A registration that disappears is still reported for a short grace time. Last seen at 100, it
// stays REGISTERED at 102 and becomes NOT_REGISTERED at 103. The start value of 0 lets a board
// that was never seen be reported as unregistered without that delay.
void WiiInputDevices::UpdateBalanceBoardSupport() {
    if (!enableBalanceBoard_) {
        balanceBoardSupport_ = BALANCEBOARD_NOT_SUPPORTED;
        return;
    }
    s64 now = timer_.GetLocalTime();
    if (WPADIsRegisteredBLC()) {
        balanceBoardSupport_ = BALANCEBOARD_REGISTERED;
        balanceBoardLastRegistered_ = now;
    } else if (now >= balanceBoardLastRegistered_ + kBoardRegistrationGrace) {
        balanceBoardSupport_ = BALANCEBOARD_NOT_REGISTERED;
    }
}

// Channels of 4 and above give null, as does a remote that is not connected, so callers must test
// the result each time.
IWiiRemote* WiiInputDevices::GetWiiRemote(u32 channel) const {
    WiiRemote* remote = GetRemote(channel);
    return remote && remote->IsConnected() ? remote : nullptr;
}

IBalanceBoard* WiiInputDevices::GetBalanceBoard() const {
    WiiBalanceBoardKPAD* board = wpadCallbacks_->balanceBoard_;
    return board && board->IsConnected() ? board : nullptr;
}

// Returns the remote whether or not it is connected; null only means that the channel is out of
// range.
WiiRemote* WiiInputDevices::GetRemote(u32 channel) const {
    return channel < kNumRemotes ? wpadCallbacks_->wiiRemotes_[channel] : nullptr;
}

// Null when board support is off; otherwise the board is returned even while disconnected.
WiiBalanceBoardKPAD* WiiInputDevices::GetBoard() const { return wpadCallbacks_->balanceBoard_; }

bool WiiInputDevices::IsWiiRemoteConnectedThreadSafe(u32 channel) const {
    return channel < kNumRemotes && wpadCallbacks_->wiiRemotes_[channel]->IsConnected();
}

// The count goes up first, so the motor thread begins no new pass while the rumble is being set to
// zero.
void WiiInputDevices::SuspendMotors() {
    WpadCallbacks& cb = *wpadCallbacks_;
    cb.motorUpdateTask_->suspendCount_.fetch_add(1);
    for (u32 i = 0; i < kNumRemotes; ++i)
        if (cb.wiiRemotes_[i]->IsConnected()) cb.wiiRemotes_[i]->Rumble(0.0f, 0.0f);
    cb.suspendBatteryLevelChecks_ = true;
}

void WiiInputDevices::ResumeMotors() {
    WpadCallbacks& cb = *wpadCallbacks_;
    // A resume without a suspend leaves the count at 0 (motors running) instead of wrapping around.
    u32 count = cb.motorUpdateTask_->suspendCount_.load();
    // A failed exchange reloads count, so the loop retries with the current value and stops at 0.
    // With two suspends, the first resume takes 2 to 1 and the motors stay off.
    while (count > 0 && !cb.motorUpdateTask_->suspendCount_.compare_exchange_weak(count, count - 1)) {
    }
    // Restarting the interval keeps the time spent suspended from triggering a battery request on
    // the very next Tick.
    cb.timeSinceLastBatteryCheck_->Reset();
    cb.suspendBatteryLevelChecks_ = false;
    for (u32 i = 0; i < kNumRemotes; ++i)
        WPADSetExtensionCallback(static_cast<int32_t>(i), WpadCallbacks::ExtensionCallbackGlobal);
}

void WiiInputDevices::PlayMotionPlusInstructionalVideo() {
    if (gInstance) gInstance->resetPowerOff_.ScheduleReset(Core::RESET_TO_MOTIONPLUS_VIDEO);
}

void PlayMotionPlusInstructionalVideo() { WiiInputDevices::PlayMotionPlusInstructionalVideo(); }

}  // namespace Input
}  // namespace QZCore
