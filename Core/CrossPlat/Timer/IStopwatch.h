#pragma once

namespace QZCore {
namespace Timer {

// A platform stopwatch: adds up its running periods until it is reset.
class IStopwatch {
public:
    virtual void Start() = 0;
    virtual void Stop() = 0;
    // Restarts the count from zero; running or stopped as before.
    virtual void Reset() = 0;
    // Seconds counted so far.
    virtual double GetTime() const = 0;
    virtual ~IStopwatch() {}
};

}  // namespace Timer
}  // namespace QZCore
