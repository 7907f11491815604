#pragma once
#include "Core/CrossPlat/Timer/IStopwatch.h"
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Timer {

// Measures elapsed time from the console's time base. A new stopwatch is stopped at zero.
class WiiStopwatch : public IStopwatch {
public:
    WiiStopwatch();
    void Start() override;
    void Stop() override;
    void Reset() override;
    double GetTime() const override;

private:
    s64 startTime_;
    double accumulatedTime_;
    bool isRunning_;
};

}  // namespace Timer
}  // namespace QZCore
