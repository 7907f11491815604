#include "Core/Plat/Input/Wii/WiiRemote.h"

#include <cstring>

#include "ConsoleSdk/KPAD.h"
#include "ConsoleSdk/OS.h"

namespace QZCore {
namespace Input {

struct WiiRemote::ReadBuffers {
    KPADStatus kpad[KPAD_MAX_READ_BUFS];
    KPADUnifiedWpadStatus wpad[KPAD_MAX_READ_BUFS];
};

namespace {
const double kMotionPlusIdleTime = 60.0;
const float kTwoPi = 6.2831855f;

bool IsMotionPlusType(s32 type) {
    return type == WPAD_DEV_MOTION_PLUS || type == WPAD_DEV_MPLS_FREESTYLE || type == WPAD_DEV_MPLS_CLASSIC ||
           type == WPAD_DEV_MPLS_FUTURE;
}
}  // namespace

WiiRemote::WiiRemote(u32 channel, u8 motionPlusMode, u32 screenWidth, u32 screenHeight, const Timer::ITimer& timer,
                     Thread::IScheduler& scheduler)
    : ignoreMask_(0),
      lastButtonState_(0),
      channel_(channel),
      motionPlusMode_(motionPlusMode),
      isConnected_(false),
      extensionConnected_(0),
      isMplsCalibrated_(false),
      isBatteryLow_(false),
      buffers_(new ReadBuffers()),
      pointer_(channel, screenWidth, screenHeight, timer),
      motor_(channel, scheduler),
      filters_(kSampleRate),
      timer_(timer),
      timeSinceLastMotionPlus_(timer.CreateStopwatch()),
      usedMotionPlus_(false),
      connectResetPending_(false),
      nunchukResetPending_(false) {
    std::memset(buffers_->kpad, 0, sizeof(buffers_->kpad));
    std::memset(buffers_->wpad, 0, sizeof(buffers_->wpad));
    timeSinceLastMotionPlus_->Start();
}

WiiRemote::~WiiRemote() {
    timer_.DestroyStopwatch(timeSinceLastMotionPlus_);
    delete buffers_;
}

const IGyroscope* WiiRemote::GetMotionPlus() const {
    timeSinceLastMotionPlus_->Reset();
    usedMotionPlus_ = true;
    return KPADGetMplsStatus(static_cast<int32_t>(channel_)) != 0 ? &filters_.GetMotionPlus() : nullptr;
}

void WiiRemote::StartMotionPlusCalibration() {
    isMplsCalibrated_ = false;
    KPADStartMplsCalibration(static_cast<int32_t>(channel_));
}

bool WiiRemote::IsExtensionConnected() const {
    s32 type = extensionConnected_.load();
    return type != WPAD_DEV_CORE && type != WPAD_DEV_MOTION_PLUS;
}

const INunchuk* WiiRemote::GetNunchuk() const {
    s32 type = extensionConnected_.load();
    return (type == WPAD_DEV_FREESTYLE || type == WPAD_DEV_MPLS_FREESTYLE) ? &nunchuk_ : nullptr;
}

void WiiRemote::Disconnect() {
    isConnected_.store(false);
    WPADDisconnect(static_cast<int32_t>(channel_));
    ignoreMask_ = 0;
    lastButtonState_ = 0;
}

void WiiRemote::Connected() {
    isConnected_.store(true);
    extensionConnected_.store(WPAD_DEV_CORE);
    isBatteryLow_.store(false);
    // Pointer, filters and button masks belong to the main thread: the next Tick resets them.
    connectResetPending_.store(true);
    nunchukResetPending_.store(false);
    int32_t chan = static_cast<int32_t>(channel_);
    KPADSetPosParam(chan, 0.05f, 1.0f);
    KPADSetHoriParam(chan, 0.0f, 1.0f);
    KPADSetDistParam(chan, 0.0f, 1.0f);
    KPADSetAccParam(chan, 0.0f, 1.0f);
    KPADSetBtnRepeat(chan, 0.5f, 0.1f);
    KPADSetPosPlayMode(chan, 0);
    KPADSetHoriPlayMode(chan, 0);
    KPADSetDistPlayMode(chan, 0);
    KPADSetAccPlayMode(chan, 0);
}

void WiiRemote::Disconnected() {
    isConnected_.store(false);
    extensionConnected_.store(WPAD_DEV_CORE);
    // The masks are cleared when the remote next connects (a disconnected remote is not ticked).
    connectResetPending_.store(true);
}

void WiiRemote::ExtensionChanged(s32 deviceType) {
    extensionConnected_.store(deviceType);
    if (deviceType == WPAD_DEV_FREESTYLE || deviceType == WPAD_DEV_MPLS_FREESTYLE) nunchukResetPending_.store(true);
}

void WiiRemote::ApplyPendingResets() {
    if (connectResetPending_.exchange(false)) {
        pointer_.Connected();
        filters_.Reset();
        ignoreMask_ = 0;
        lastButtonState_ = 0;
    }
    if (nunchukResetPending_.exchange(false)) nunchuk_.Connected();
}

void WiiRemote::GetLastKPADStatus(KPADStatus* out) {
    *out = buffers_->kpad[0];
    usedMotionPlus_ = false;
}

void WiiRemote::Tick() {
    ApplyPendingResets();
    if (!isConnected_.load()) return;
    int32_t chan = static_cast<int32_t>(channel_);
    if (motionPlusMode_ != 0 && usedMotionPlus_ && timeSinceLastMotionPlus_->GetTime() < kMotionPlusIdleTime) {
        KPADEnableMpls(chan, motionPlusMode_);
    } else {
        KPADDisableMpls(chan);
    }
    if (!isMplsCalibrated_ && KPADWorkMplsCalibration(chan) == 0.0f) {
        isMplsCalibrated_ = true;
        filters_.Reset();
    }
    s32 n;
    {
        BOOL level = OSDisableInterrupts();
        n = KPADRead(chan, buffers_->kpad, KPAD_MAX_READ_BUFS);
        if (n > 0) KPADGetUnifiedWpadStatus(chan, buffers_->wpad, static_cast<u32>(n));
        OSRestoreInterrupts(level);
    }
    // A connect reported during the read takes effect before its samples.
    ApplyPendingResets();
    if (n <= 0 || !isConnected_.load()) return;
    for (s32 i = n - 1; i >= 0; --i) {
        const KPADStatus& sample = buffers_->kpad[i];
        const KPADUnifiedWpadStatus& raw = buffers_->wpad[i];
        if (sample.wpad_err != 0 || raw.err != 0) continue;
        ProcessSample(sample, raw);
    }
}

void WiiRemote::ProcessSample(const KPADStatus& sample, const KPADUnifiedWpadStatus& raw) {
    u32 hold = sample.hold;
    u32 pressed = hold & ~ignoreMask_;
    ignoreMask_ &= hold;
    dPad_.SetPressedLeft((pressed & WPAD_BUTTON_LEFT) != 0);
    dPad_.SetPressedRight((pressed & WPAD_BUTTON_RIGHT) != 0);
    dPad_.SetPressedDown((pressed & WPAD_BUTTON_DOWN) != 0);
    dPad_.SetPressedUp((pressed & WPAD_BUTTON_UP) != 0);
    buttonPlus_.SetPressed((pressed & WPAD_BUTTON_PLUS) != 0);
    button2_.SetPressed((pressed & WPAD_BUTTON_2) != 0);
    button1_.SetPressed((pressed & WPAD_BUTTON_1) != 0);
    buttonB_.SetPressed((pressed & WPAD_BUTTON_B) != 0);
    buttonA_.SetPressed((pressed & WPAD_BUTTON_A) != 0);
    buttonMinus_.SetPressed((pressed & WPAD_BUTTON_MINUS) != 0);
    buttonHome_.SetPressed((pressed & WPAD_BUTTON_HOME) != 0);
    lastButtonState_ = hold;

    pointer_.Tick(sample);

    u8 f = raw.fmt;
    bool hasAcc = f == 1 || f == 2 || f == 4 || f == 5 || f == 7 || f == 8 || f == 9 || f == 16;
    if (hasAcc) {
        WPADAccGravityUnit unit;
        WPADGetAccGravityUnit(static_cast<int32_t>(channel_), WPAD_DEV_CORE, &unit);
        float ux = unit.x, uy = unit.y, uz = unit.z;
        if (ux * uy * uz == 0.0f) ux = uy = uz = 100.0f;
        filters_.AddAccelerationSample(Math::Vector3<float>(raw.accX / ux, raw.accY / uy, raw.accZ / uz));
    }
    if (IsMotionPlusType(raw.dev) && f == WPAD_FMT_MOTION_PLUS && (raw.stat & 0x80)) {
        const KPADVec3& w = sample.mpls.mpls;
        filters_.AddAngVelocitySample(Math::Vector3<float>(w.y * kTwoPi, w.z * kTwoPi, w.x * kTwoPi));
    }
    s32 ext = extensionConnected_.load();
    if (ext == WPAD_DEV_FREESTYLE || ext == WPAD_DEV_MPLS_FREESTYLE) nunchuk_.Tick(sample, channel_, raw);
}

}  // namespace Input
}  // namespace QZCore
