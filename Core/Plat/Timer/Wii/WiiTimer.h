#pragma once
#include "Core/CrossPlat/Timer/ITimer.h"

namespace QZCore {
namespace Timer {

// The console clock: local time, sleeps and stopwatches over the console's time base.
class WiiTimer : public ITimer {
public:
    // The console's time base counts from 2000-01-01; the engine's local time from 2001-01-01, 366 days on.
    static constexpr s64 kSecondsFrom2000To2001 = 31622400;

    s64 GetLocalTime() const override;
    void Sleep(double seconds) const override;
    IStopwatch* CreateStopwatch() const override;
    void DestroyStopwatch(IStopwatch* stopwatch) const override;
};

}  // namespace Timer
}  // namespace QZCore
