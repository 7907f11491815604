/*
 * Keeps raised exceptions in a list sorted by falling priority and guarded by one mutex. Acquiring
 * the front entry leaves that mutex locked until the release, which ties the two calls together as
 * a pair.
 */
#include "Core/CrossPlat/Exceptions/ExceptionQueue.h"

namespace QZCore {
namespace Exceptions {

ExceptionQueue::ExceptionQueue(Thread::IScheduler& threadScheduler)
    : ReferenceCounted("ExceptionQueue"), mutex_(threadScheduler, "ExceptionQueue") {}

ExceptionQueue::~ExceptionQueue() {
    for (IException* exception : queue_) exception->DecRefCount();
    queue_.clear();
}

void ExceptionQueue::Insert(IException& exception) {
    exception.IncRefCount();
    const IException::Priority priority = exception.GetPriority();
    Thread::ScopedLock lock(mutex_);
    // Walks past entries of equal priority too, which keeps ties in arrival order: inserting 2
    // into 4, 2, 0 gives 4, 2, 2, 0.
    auto it = queue_.begin();
    while (it != queue_.end() && (*it)->GetPriority() >= priority) ++it;
    queue_.insert(it, &exception);
}

void ExceptionQueue::Remove(IException& exception) {
    Thread::ScopedLock lock(mutex_);
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
        if (*it == &exception) {
            queue_.erase(it);
            exception.DecRefCount();
            return;
        }
    }
}

IException* ExceptionQueue::AcquireFirstException() {
    mutex_.Lock();
    if (queue_.empty()) {
        mutex_.Unlock();
        return nullptr;
    }
    // Returns with the mutex still locked; ReleaseException unlocks it.
    return queue_.front();
}

void ExceptionQueue::ReleaseException(IException* exception) {
    if (exception) mutex_.Unlock();
}

}  // namespace Exceptions
}  // namespace QZCore
