/*
 * Keeps a count per object, with changes serialised by one process-wide mutex reached through an
 * atomic pointer. CreateMutex publishes it and DestroyMutex removes it, which must wait until no
 * other thread can still be using the pointer it loaded.
 */
#include "Core/CrossPlat/Util/ReferenceCounted.h"

#include "Core/CrossPlat/Thread/Mutex.h"

namespace QZCore {
namespace Util {

std::atomic<Thread::Mutex*> ReferenceCounted::gMutex{nullptr};

ReferenceCounted::ReferenceCounted(const char* name) : name_(name), refCounter_(0) {}

ReferenceCounted::~ReferenceCounted() {
    if (Thread::Mutex* mutex = gMutex.load(std::memory_order_acquire)) {
        // Waits for a count change that holds the mutex at this moment to finish before the object
        // goes.
        mutex->Lock();
        mutex->Unlock();
    }
}

void ReferenceCounted::IncRefCount() {
    Thread::Mutex* mutex = gMutex.load(std::memory_order_acquire);
    if (mutex) mutex->Lock();
    ++refCounter_;
    if (mutex) mutex->Unlock();
}

void ReferenceCounted::DecRefCount() {
    Thread::Mutex* mutex = gMutex.load(std::memory_order_acquire);
    if (mutex) mutex->Lock();
    --refCounter_;
    if (mutex) mutex->Unlock();
}

void ReferenceCounted::CreateMutex(Thread::IScheduler& scheduler) {
    if (gMutex.load(std::memory_order_acquire)) return;
    Thread::Mutex* mutex = new Thread::Mutex(scheduler, "ReferenceCounted");
    Thread::Mutex* none = nullptr;
    // Should two threads make it at once, the first one stays.
    if (!gMutex.compare_exchange_strong(none, mutex, std::memory_order_acq_rel)) delete mutex;
}

// The pointer is cleared before the delete, so the count that the mutex drops on its scheduler
// while dying does not try to lock that same mutex.
void ReferenceCounted::DestroyMutex() { delete gMutex.exchange(nullptr, std::memory_order_acq_rel); }

}  // namespace Util
}  // namespace QZCore
