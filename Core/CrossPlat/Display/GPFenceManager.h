#pragma once
#include <atomic>

#include "Core/CrossPlat/Display/IGPSyncQueue.h"
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Metrics {
class StopwatchMetrics;
}
namespace Display {

// Numbered fences in the graphics processor's command stream, so that a thread can wait until the
// processor has finished with a resource. Without a queue every operation does nothing. A named manager
// times its waits with a stopwatch metric of that name (the metrics must be initialised).
class GPFenceManager : public IGPSyncQueue::IGPSyncQueueCallback {
public:
    GPFenceManager(IGPSyncQueue* queue, const char* name);
    ~GPFenceManager() override;
    GPFenceManager(const GPFenceManager&) = delete;
    GPFenceManager& operator=(const GPFenceManager&) = delete;

    // Places a fence and returns its number.
    u32 SetFence();
    // Returns once the processor has passed fence id.
    void WaitFence(u32 id) const;
    // The queue's callback when the processor reaches fence id (interrupt time on the console).
    void Execute(u32 id) override;

    u32 GetLastAssignedId() const { return lastAssignedId_; }
    u32 GetLastProcessedId() const { return lastProcessedId_.load(); }
    u32 GetMaxAchievableId() const { return maxAchievableId_; }
    const Metrics::StopwatchMetrics* GetWaitMetric() const { return metricsWaitFence_; }

private:
    void CheckFrame() const;

    IGPSyncQueue* queue_;
    IGPSyncQueue::IToken* token_;
    u32 lastAssignedId_;
    std::atomic<u32> lastProcessedId_;
    mutable u32 maxAchievableId_;
    mutable u32 currentFrame_;
    Metrics::StopwatchMetrics* metricsWaitFence_;
};

}  // namespace Display
}  // namespace QZCore
