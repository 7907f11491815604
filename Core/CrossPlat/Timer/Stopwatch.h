#pragma once
#include "Core/CrossPlat/Timer/ITimer.h"

namespace QZCore {
namespace Timer {

// A stopwatch over the platform timer: elapsed seconds since Start or Reset.
class Stopwatch {
public:
    explicit Stopwatch(ITimer& timer);
    ~Stopwatch();
    Stopwatch(const Stopwatch&) = delete;
    Stopwatch& operator=(const Stopwatch&) = delete;

    void Start();
    void Stop();
    void Reset();
    double GetTime() const;
    bool IsRunning() const { return isRunning_; }

private:
    ITimer& timer_;
    IStopwatch* stopwatch_;
    bool isRunning_;
};

}  // namespace Timer
}  // namespace QZCore
