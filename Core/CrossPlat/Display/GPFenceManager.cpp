/*
 * Hands out rising fence numbers and lets a thread block until the queue's callback reports a
 * given number as passed. SetFence queues this object with the new number, Execute later stores
 * that number and signals the token, and WaitFence sleeps on the token until the stored number has
 * caught up.
 */
#include "Core/CrossPlat/Display/GPFenceManager.h"

#include "Core/CrossPlat/Metrics/StopwatchMetrics.h"

namespace QZCore {
namespace Display {

GPFenceManager::GPFenceManager(IGPSyncQueue* queue, const char* name)
    : queue_(queue),
      token_(nullptr),
      lastAssignedId_(0),
      lastProcessedId_(0),
      maxAchievableId_(0),
      currentFrame_(0),
      metricsWaitFence_(nullptr) {
    if (queue_) {
        currentFrame_ = queue_->GetCurrentFrame();
        token_ = queue_->CreateToken();
    }
    if (name) {
        metricsWaitFence_ = new Metrics::StopwatchMetrics(name, 30);
        Metrics::Metrics::Register(*metricsWaitFence_);
    }
}

GPFenceManager::~GPFenceManager() {
    if (metricsWaitFence_) {
        Metrics::Metrics::Unregister(*metricsWaitFence_);
        delete metricsWaitFence_;
        metricsWaitFence_ = nullptr;
    }
    if (queue_) {
        // Drop pending callbacks first so none can reach the token after it is gone.
        queue_->RemoveCallback(*this);
        queue_->DestroyToken(token_);
    }
}

// Must run before SetFence raises the number: with fences 1 to 3 placed in one frame, the first
// call in the next frame records 3, and the fence then placed becomes 4. Needs a queue, so callers
// test for one first.
void GPFenceManager::CheckFrame() const {
    const u32 frame = queue_->GetCurrentFrame();
    if (frame != currentFrame_) {
        currentFrame_ = frame;
        maxAchievableId_ = lastAssignedId_;
    }
}

u32 GPFenceManager::SetFence() {
    if (!queue_) return lastAssignedId_;
    CheckFrame();
    ++lastAssignedId_;
    queue_->AddCallback(*this, lastAssignedId_);
    return lastAssignedId_;
}

void GPFenceManager::WaitFence(u32 id) const {
    if (!queue_) return;
    CheckFrame();
    if (metricsWaitFence_) metricsWaitFence_->Start();
    // The signed difference keeps the comparison right when the numbers wrap around.
    while (static_cast<s32>(id - lastProcessedId_.load()) > 0) queue_->WaitOnToken(token_);
    if (metricsWaitFence_) metricsWaitFence_->Stop();
}

void GPFenceManager::Execute(u32 id) {
    // Stored before the signal, so a woken waiter that compares again finds the new number.
    lastProcessedId_.store(id);
    if (token_) token_->Signal();
}

}  // namespace Display
}  // namespace QZCore
