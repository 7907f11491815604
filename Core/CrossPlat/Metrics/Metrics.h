#pragma once
#include <vector>

#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Display {
class IDevice;
}
namespace Thread {
class IScheduler;
class Mutex;
}  // namespace Thread
namespace Timer {
class ITimer;
}
namespace Metrics {

// A performance figure updated once per presented frame. The process-wide registry holds the metrics in
// registration order; the owner of a metric registers it, unregisters it and deletes it.
class Metrics {
public:
    virtual ~Metrics() {}
    // Once per presented frame, with the frame time in seconds.
    virtual void Update(float dt) = 0;
    // One line describing the metric, or null when there is nothing to show.
    virtual const char* GetText() const = 0;

    // Creates the empty registry and its "WiiMetrics" mutex and keeps the timer (reference raised).
    static void Init(Timer::ITimer& timer, Thread::IScheduler& scheduler);
    // Deletes the idle metric if any, releases the timer and takes the registry down. Metrics still
    // registered are not deleted.
    static void Shutdown();
    static bool IsInitialised();

    // Appends the metric to the registry. Fatal before Init.
    static void Register(Metrics& metric);
    // Removes the metric's first entry; nothing when it is not registered (or before Init).
    static void Unregister(Metrics& metric);
    // Update(dt) on every registered metric, in registration order; nothing before Init.
    static void UpdateAllMetrics(float dt);
    // The timer given to Init (null before).
    static Timer::ITimer* GetTimer();
    // The metrics are not drawn in this build.
    static void RenderAllMetrics(const Display::IDevice& device);

    static u32 GetNumRegistered();

private:
    static std::vector<Metrics*>* gTimerList;
    static Thread::Mutex* gMutex;
    static Timer::ITimer* gTimer;
    static Metrics* gIdleMetrics;
};

}  // namespace Metrics
}  // namespace QZCore
