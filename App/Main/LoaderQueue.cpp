/*
 * Creates a read-ahead manager on the given scheduler, deletes it with itself, and lends out a
 * pointer to that manager's own loader queue.
 */
#include "App/Main/LoaderQueue.h"

#include "Core/CrossPlat/ByteStream/ReadAheadManager.h"

LoaderQueue::LoaderQueue(u32 stackSize, QZCore::Thread::IScheduler& scheduler)
    : manager_(
          new QZCore::ByteStream::ReadAheadManager(scheduler, stackSize, QZCore::Thread::PRIORITY_BELOW_NORMAL, 0)) {}

LoaderQueue::~LoaderQueue() {
    delete manager_;
    manager_ = nullptr;
}

QZCore::Thread::ITaskQueue* LoaderQueue::GetQueue() const { return &manager_->GetLoaderQueue(); }
