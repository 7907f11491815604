/*
 * Owns one task queue and the thread that runs it, and empties the queue before both go.
 */
#include "App/Main/GeneralPurposeQueue.h"

#include "Core/CrossPlat/Thread/TaskQueue.h"
#include "Core/CrossPlat/Thread/Thread.h"

namespace {
const u32 kGeneralPurposeProcessor = 5;
}

// thread_ is initialised from *queue_, so queue_ must stay declared first.
GeneralPurposeQueue::GeneralPurposeQueue(u32 stackSize, QZCore::Thread::IScheduler& scheduler)
    : queue_(new QZCore::Thread::TaskQueue(scheduler)),
      thread_(new QZCore::Thread::Thread(scheduler, "General Purpose Queue", *queue_, stackSize,
                                         QZCore::Thread::PRIORITY_BELOW_NORMAL, kGeneralPurposeProcessor)) {}

GeneralPurposeQueue::~GeneralPurposeQueue() {
    // Must precede the delete, which waits for the thread; the queue itself goes last because the
    // thread runs on it.
    queue_->TerminateWhenEmpty();
    delete thread_;  // waits for the thread to end
    thread_ = nullptr;
    delete queue_;
    queue_ = nullptr;
}

QZCore::Thread::ITaskQueue* GeneralPurposeQueue::GetQueue() const { return queue_; }
