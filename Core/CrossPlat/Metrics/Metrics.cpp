/*
 * Keeps the process-wide list of metrics and drives their updates. Init builds the list and its
 * mutex and takes a reference on the timer; Shutdown undoes this. The list pointer doubles as the
 * initialised flag and is tested before locking, because the mutex exists only between those two
 * calls.
 */
#include "Core/CrossPlat/Metrics/Metrics.h"

#include <algorithm>

#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/Thread/Mutex.h"
#include "Core/CrossPlat/Timer/ITimer.h"

namespace QZCore {
namespace Metrics {

std::vector<Metrics*>* Metrics::gTimerList = nullptr;
Thread::Mutex* Metrics::gMutex = nullptr;
Timer::ITimer* Metrics::gTimer = nullptr;
Metrics* Metrics::gIdleMetrics = nullptr;

void Metrics::Init(Timer::ITimer& timer, Thread::IScheduler& scheduler) {
    QZ_ASSERT_MSG(gTimerList == nullptr, "Metrics initialised twice");
    gTimerList = new std::vector<Metrics*>();
    gMutex = new Thread::Mutex(scheduler, "WiiMetrics");
    timer.IncRefCount();
    gTimer = &timer;
}

void Metrics::Shutdown() {
    if (gTimerList == nullptr) return;
    if (gIdleMetrics) {
        // Must come before the mutex and list are deleted, since Unregister uses both, and before
        // the delete below, so the list never holds a dead pointer.
        Unregister(*gIdleMetrics);
        delete gIdleMetrics;
        gIdleMetrics = nullptr;
    }
    gTimer->DecRefCount();
    gTimer = nullptr;
    delete gMutex;
    gMutex = nullptr;
    delete gTimerList;
    gTimerList = nullptr;
}

bool Metrics::IsInitialised() { return gTimerList != nullptr; }

void Metrics::Register(Metrics& metric) {
    QZ_ASSERT_MSG(gTimerList != nullptr, "Metric registered before the metrics are initialised");
    Thread::ScopedLock lock(*gMutex);
    // Duplicates are not filtered: a metric registered twice is updated twice per call.
    gTimerList->push_back(&metric);
}

void Metrics::Unregister(Metrics& metric) {
    if (gTimerList == nullptr) return;
    Thread::ScopedLock lock(*gMutex);
    auto it = std::find(gTimerList->begin(), gTimerList->end(), &metric);
    if (it != gTimerList->end()) gTimerList->erase(it);
}

void Metrics::UpdateAllMetrics(float dt) {
    if (gTimerList == nullptr) return;
    Thread::ScopedLock lock(*gMutex);
    // The lock is held through every Update. An Update must not register or unregister metrics, as
    // changing the vector would invalidate this iteration.
    for (Metrics* metric : *gTimerList) metric->Update(dt);
}

Timer::ITimer* Metrics::GetTimer() { return gTimer; }

void Metrics::RenderAllMetrics(const Display::IDevice&) {}

u32 Metrics::GetNumRegistered() {
    if (gTimerList == nullptr) return 0;
    Thread::ScopedLock lock(*gMutex);
    return static_cast<u32>(gTimerList->size());
}

}  // namespace Metrics
}  // namespace QZCore
