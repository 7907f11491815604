#pragma once
#include <atomic>

#include "Core/CrossPlat/Display/IGPSyncQueue.h"
#include "Core/CrossPlat/Thread/Event.h"
#include "Core/CrossPlat/Thread/IScheduler.h"

namespace QZCore {
namespace Display {

// A wait token: one engine event.
class WiiToken : public IGPSyncQueue::IToken {
public:
    explicit WiiToken(Thread::IScheduler& scheduler) : event_(scheduler) {}
    void Signal() override { event_.Signal(); }
    void Wait() { event_.Wait(); }

private:
    Thread::Event event_;
};

// The graphics processor sync queue: a ring of pending callbacks, each run by the draw-sync interrupt once
// the processor passes the token placed after it. One queue exists at a time.
class WiiGPSyncQueue : public IGPSyncQueue {
public:
    static const u32 kRingSize = 4096;

    explicit WiiGPSyncQueue(Thread::IScheduler& scheduler);
    ~WiiGPSyncQueue() override;
    WiiGPSyncQueue(const WiiGPSyncQueue&) = delete;
    WiiGPSyncQueue& operator=(const WiiGPSyncQueue&) = delete;

    void AddCallback(IGPSyncQueueCallback& callback, u32 param) override;
    void AddCallbackLite(IGPSyncQueueCallback& callback, u32 param) override;
    bool RemoveCallback(IGPSyncQueueCallback& callback) override;
    u32 GetCurrentFrame() const override { return currentFrame_.load(); }
    IToken* CreateToken() const override;
    void DestroyToken(IToken* token) const override;
    void WaitOnToken(IToken* token) const override;

    void IncrementFrame() { ++currentFrame_; }
    // Callbacks added and not yet run.
    static u32 PendingCount();

private:
    Thread::IScheduler& pScheduler_;
    std::atomic<u32> currentFrame_;
};

}  // namespace Display
}  // namespace QZCore
