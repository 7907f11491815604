#pragma once
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Thread {
class IScheduler;
class ITaskQueue;
class TaskQueue;
class Thread;
}  // namespace Thread
}  // namespace QZCore

// The general purpose queue: one task queue run by its own thread, "General Purpose Queue" (below-normal
// priority). Also the save-game queue and the queue of image decoding.
class GeneralPurposeQueue {
public:
    GeneralPurposeQueue(u32 stackSize, QZCore::Thread::IScheduler& scheduler);
    // Lets the queue finish the tasks it holds, then ends its thread.
    ~GeneralPurposeQueue();
    GeneralPurposeQueue(const GeneralPurposeQueue&) = delete;
    GeneralPurposeQueue& operator=(const GeneralPurposeQueue&) = delete;

    QZCore::Thread::ITaskQueue* GetQueue() const;

private:
    QZCore::Thread::TaskQueue* queue_;
    QZCore::Thread::Thread* thread_;
};
