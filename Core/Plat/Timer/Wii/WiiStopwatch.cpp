#include "Core/Plat/Timer/Wii/WiiStopwatch.h"

#include "ConsoleSdk/OS.h"

namespace QZCore {
namespace Timer {

WiiStopwatch::WiiStopwatch() : startTime_(0), accumulatedTime_(0.0), isRunning_(false) {}

void WiiStopwatch::Start() {
    startTime_ = OSGetTime();
    isRunning_ = true;
}

void WiiStopwatch::Stop() {
    accumulatedTime_ = GetTime();
    isRunning_ = false;
}

void WiiStopwatch::Reset() {
    startTime_ = OSGetTime();
    accumulatedTime_ = 0.0;
}

double WiiStopwatch::GetTime() const {
    if (!isRunning_) return accumulatedTime_;
    return accumulatedTime_ + static_cast<double>(OSGetTime() - startTime_) / static_cast<double>(OS_TIMER_CLOCK);
}

}  // namespace Timer
}  // namespace QZCore
