#include "Core/Plat/Timer/Wii/WiiTimer.h"

#include <cstdint>

#include "ConsoleSdk/OS.h"
#include "Core/Plat/Timer/Wii/WiiStopwatch.h"

namespace QZCore {
namespace Timer {

s64 WiiTimer::GetLocalTime() const {
    return OSGetTime() / static_cast<s64>(OS_TIMER_CLOCK) - kSecondsFrom2000To2001;
}

void WiiTimer::Sleep(double seconds) const {
    // A negative (or not-a-number) time would turn into an enormous tick count: it does not sleep at all.
    if (!(seconds > 0.0)) return;
    double ticks = seconds * static_cast<double>(OS_TIMER_CLOCK);
    if (ticks >= static_cast<double>(INT64_MAX)) ticks = static_cast<double>(INT64_MAX / 2);
    OSSleepTicks(static_cast<OSTime>(static_cast<u64>(ticks)));
}

IStopwatch* WiiTimer::CreateStopwatch() const { return new WiiStopwatch(); }

void WiiTimer::DestroyStopwatch(IStopwatch* stopwatch) const { delete stopwatch; }

}  // namespace Timer
}  // namespace QZCore
