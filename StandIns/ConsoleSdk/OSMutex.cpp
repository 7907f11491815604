#include "ConsoleSdk/OS.h"
#include "ConsoleSdk/OSInternal.h"

extern "C" {

void OSInitMutex(OSMutex* mutex) {
    std::lock_guard<std::mutex> lock(mutex->lock);
    mutex->owner = nullptr;
    mutex->count = 0;
}

void OSLockMutex(OSMutex* mutex) {
    OSThread* self = OSGetCurrentThread();
    std::unique_lock<std::mutex> lock(mutex->lock);
    if (mutex->owner != self && mutex->owner) {
        OSStandIn::WaitScope waiting;
        mutex->freed.Wait(lock, [mutex] { return mutex->owner == nullptr; });
    }
    mutex->owner = self;
    ++mutex->count;
}

BOOL OSTryLockMutex(OSMutex* mutex) {
    OSThread* self = OSGetCurrentThread();
    std::lock_guard<std::mutex> lock(mutex->lock);
    if (mutex->owner && mutex->owner != self) return FALSE;
    mutex->owner = self;
    ++mutex->count;
    return TRUE;
}

void OSUnlockMutex(OSMutex* mutex) {
    OSThread* self = OSGetCurrentThread();
    {
        std::lock_guard<std::mutex> lock(mutex->lock);
        if (mutex->owner == self && mutex->count > 0) {
            if (--mutex->count == 0) {
                mutex->owner = nullptr;
                mutex->freed.NotifyOne();
            }
            return;
        }
    }
    OSFatal(GXColor{255, 255, 255, 255}, GXColor{0, 0, 0, 255}, "OSUnlockMutex: the calling thread does not hold the mutex");
}

void OSInitSemaphore(OSSemaphore* semaphore, int32_t count) {
    std::lock_guard<std::mutex> lock(semaphore->lock);
    semaphore->count = count;
}

int32_t OSWaitSemaphore(OSSemaphore* semaphore) {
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
