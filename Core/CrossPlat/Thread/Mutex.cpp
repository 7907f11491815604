/*
 * Ties a platform mutex to a counted scheduler reference, which is dropped only after DestroyMutex
 * has used the scheduler.
 */
#include "Core/CrossPlat/Thread/Mutex.h"

namespace QZCore {
namespace Thread {

Mutex::Mutex(IScheduler& scheduler, const char* name) : threadScheduler_(scheduler), mutex_(nullptr) {
    threadScheduler_.IncRefCount();
    mutex_ = threadScheduler_.CreateMutex(name);
}

Mutex::~Mutex() {
    threadScheduler_.DestroyMutex(mutex_);
    threadScheduler_.DecRefCount();
}

}  // namespace Thread
}  // namespace QZCore
