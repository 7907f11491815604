#pragma once
#include "Core/CrossPlat/Util/ReferenceCounted.h"
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Timer {

// Elapsed time since Start or Reset.
class IStopwatch : public Util::ReferenceCounted {
public:
    IStopwatch() : ReferenceCounted("IStopwatch") {}
    virtual void Start() = 0;
    virtual void Stop() = 0;
    // Restarts from zero and keeps running.
    virtual void Reset() = 0;
    // Seconds since the last start or reset.
    virtual double GetTime() const = 0;
    virtual ~IStopwatch() {}
};

// The console's clock.
class ITimer : public Util::ReferenceCounted {
public:
    ITimer() : ReferenceCounted("ITimer") {}
    // Local time in whole seconds since 2001-01-01 00:00:00.
    virtual s64 GetLocalTime() const = 0;
    // Blocks the calling thread.
    virtual void Sleep(double seconds) const = 0;
    virtual IStopwatch* CreateStopwatch() const = 0;
    virtual void DestroyStopwatch(IStopwatch* stopwatch) const = 0;
    virtual ~ITimer() {}
};

}  // namespace Timer
}  // namespace QZCore
