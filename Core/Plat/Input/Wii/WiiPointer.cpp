/*
 * Turns the remote's pointer data into screen position, distance and orientation, and keeps the
 * pointing sensor on only while somebody asks for them. Each getter records the read, and Tick
 * uses that record to switch the sensor before it takes over the new sample.
 */
#include "Core/Plat/Input/Wii/WiiPointer.h"

#include "ConsoleSdk/KPAD.h"

namespace QZCore {
namespace Input {

namespace {
const double kPointerIdleTime = 60.0;
}

WiiPointer::WiiPointer(u32 channel, u32 screenWidth, u32 screenHeight, const Timer::ITimer& timer)
    : channel_(channel),
      screenWidth_(screenWidth),
      screenHeight_(screenHeight),
      isValid_(false),
      position_(0.0f, 0.0f),
      distance_(0.0f),
      orientation_(1.0f, 0.0f),
      timer_(timer),
      timeSinceLastRead_(timer.CreateStopwatch()),
      wasRead_(false) {
    timeSinceLastRead_->Start();
}

WiiPointer::~WiiPointer() { timer_.DestroyStopwatch(timeSinceLastRead_); }

// Called even when the getter then fails. The sensor is off until the first read, so counting only
// successful reads would leave it off for good.
void WiiPointer::MarkRead() const {
    timeSinceLastRead_->Reset();
    wasRead_ = true;
}

bool WiiPointer::GetScreenPosition(Math::Point2<float>* position) const {
    MarkRead();
    if (!isValid_) return false;
    *position = position_;
    return true;
}

bool WiiPointer::GetDistance(float* distance) const {
    MarkRead();
    if (!isValid_) return false;
    *distance = distance_;
    return true;
}

bool WiiPointer::GetOrientation(Math::Vector2<float>* orientation) const {
    MarkRead();
    if (!isValid_) return false;
    *orientation = orientation_;
    return true;
}

void WiiPointer::Tick(const KPADStatus& sample) {
    // The stopwatch already runs from construction, so wasRead_ is needed to keep the sensor off
    // until the first request.
    if (wasRead_ && timeSinceLastRead_->GetTime() < kPointerIdleTime) {
        KPADEnableDPD(static_cast<int32_t>(channel_));
    } else {
        KPADDisableDPD(static_cast<int32_t>(channel_));
    }
    // Validity is earned anew on each Tick; old coordinates stay stored, but the getters refuse
    // them.
    isValid_ = false;
    u8 f = sample.data_format;
    bool hasPointer = f == WPAD_FMT_CORE_ACC_DPD || f == WPAD_FMT_FREESTYLE_ACC_DPD || f == WPAD_FMT_CLASSIC_ACC_DPD ||
                      f == WPAD_FMT_CORE_ACC_DPD_FULL || f == WPAD_FMT_MOTION_PLUS;
    if (hasPointer && sample.dpd_valid_fg > 0) {
        // Maps -1..1 to 0..width: on a screen 600 wide, 0.5 gives 1.5 * 0.5 * 600 = 450. Nothing
        // is clamped, so input beyond that range lands outside the screen.
        position_.x = static_cast<float>((1.0 + sample.pos.x) * 0.5 * screenWidth_);
        position_.y = static_cast<float>((1.0 + sample.pos.y) * 0.5 * screenHeight_);
        distance_ = sample.dist;
        orientation_ = Math::Vector2<float>(sample.horizon.x, sample.horizon.y);
        isValid_ = true;
    }
}

}  // namespace Input
}  // namespace QZCore
