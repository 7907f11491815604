#pragma once
#include "Core/CrossPlat/Timer/IStopwatch.h"
#include "Core/CrossPlat/Util/ReferenceCounted.h"
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Timer {

// The platform clock.
class ITimer : public Util::ReferenceCounted {
public:
    ITimer() : ReferenceCounted("ITimer") {}
    // Whole seconds of the console's local time since 2001-01-01 00:00:00.
    virtual s64 GetLocalTime() const = 0;
    // Blocks the calling thread for the given seconds (nothing for zero or less).
    virtual void Sleep(double seconds) const = 0;
    virtual IStopwatch* CreateStopwatch() const = 0;
    virtual void DestroyStopwatch(IStopwatch* stopwatch) const = 0;
    virtual ~ITimer() {}
};

}  // namespace Timer
}  // namespace QZCore
