#include "ConsoleSdk/OS.h"
#include "ConsoleSdk/OSInternal.h"

extern "C" {

void OSInitMutex(OSMutex* mutex) {
    std::lock_guard<std::mutex> lock(mutex->lock);
    mutex->owner = nullptr;
    mutex->waiters = 0;
    mutex->count = 0;
}

// A console mutex belongs to a thread; work at interrupt time has none of its own (the thread it interrupted
// may hold the very mutex), so it calls none of these, nor waits on a semaphore.
void OSLockMutex(OSMutex* mutex) {
    Host::RefuseAtInterruptTime("OSLockMutex");
    OSThread* self = OSGetCurrentThread();
    OSThread* expected = nullptr;
    if (!mutex->owner.compare_exchange_strong(expected, self)) {
        if (expected == self) {
            ++mutex->count;
            return;
        }
        // Counted as waiting before the last try, so that an unlock either lets the try succeed or sees
        // the waiter and wakes it.
        std::unique_lock<std::mutex> lock(mutex->lock);
        ++mutex->waiters;
        OSStandIn::WaitScope waiting;
        mutex->freed.Wait(lock, [mutex, self] {
            OSThread* none = nullptr;
            return mutex->owner.compare_exchange_strong(none, self);
        });
        --mutex->waiters;
    }
    mutex->count = 1;
}

BOOL OSTryLockMutex(OSMutex* mutex) {
    Host::RefuseAtInterruptTime("OSTryLockMutex");
    OSThread* self = OSGetCurrentThread();
    OSThread* expected = nullptr;
    if (mutex->owner.compare_exchange_strong(expected, self)) {
        mutex->count = 1;
        return TRUE;
    }
    if (expected != self) return FALSE;
    ++mutex->count;
    return TRUE;
}

void OSUnlockMutex(OSMutex* mutex) {
    Host::RefuseAtInterruptTime("OSUnlockMutex");
    OSThread* self = OSGetCurrentThread();
    if (mutex->owner.load(std::memory_order_relaxed) != self || mutex->count <= 0) {
        OSFatal(GXColor{255, 255, 255, 255}, GXColor{0, 0, 0, 255},
                "OSUnlockMutex: the calling thread does not hold the mutex");
    }
    if (--mutex->count > 0) return;
    mutex->owner.store(nullptr);
    if (mutex->waiters.load() > 0) {
        std::lock_guard<std::mutex> lock(mutex->lock);
        mutex->freed.NotifyOne();
    }
}

void OSInitSemaphore(OSSemaphore* semaphore, int32_t count) {
    std::lock_guard<std::mutex> lock(semaphore->lock);
    semaphore->count = count;
}

int32_t OSWaitSemaphore(OSSemaphore* semaphore) {
    Host::RefuseAtInterruptTime("OSWaitSemaphore");
    std::unique_lock<std::mutex> lock(semaphore->lock);
    if (semaphore->count <= 0) {
        OSStandIn::WaitScope waiting;
        semaphore->signalled.Wait(lock, [semaphore] { return semaphore->count > 0; });
    }
    return semaphore->count--;
}

int32_t OSTryWaitSemaphore(OSSemaphore* semaphore) {
    std::lock_guard<std::mutex> lock(semaphore->lock);
    int32_t before = semaphore->count;
    if (before > 0) --semaphore->count;
    return before;
}

int32_t OSSignalSemaphore(OSSemaphore* semaphore) {
    std::lock_guard<std::mutex> lock(semaphore->lock);
    int32_t before = semaphore->count++;
    semaphore->signalled.NotifyOne();
    return before;
}

int32_t OSGetSemaphoreCount(OSSemaphore* semaphore) {
    std::lock_guard<std::mutex> lock(semaphore->lock);
    return semaphore->count;
}

}  // extern "C"
