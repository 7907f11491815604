#pragma once
#include "Core/CrossPlat/Thread/IScheduler.h"

namespace QZCore {
namespace Thread {

// Owning handle of a named platform mutex.
class Mutex {
public:
    // The name is handed to the scheduler, which keeps its own copy.
    Mutex(IScheduler& scheduler, const char* name);
    Mutex(const char* name, IScheduler& scheduler) : Mutex(scheduler, name) {}
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock() { mutex_->Lock(); }
    void Unlock() { mutex_->Unlock(); }

private:
    IScheduler& threadScheduler_;
    IMutex* mutex_;
};

// Holds a mutex for the lifetime of a scope; given a null pointer it holds nothing.
class ScopedLock {
public:
    explicit ScopedLock(Mutex& mutex) : mutex_(&mutex) { mutex_->Lock(); }
    explicit ScopedLock(Mutex* mutex) : mutex_(mutex) {
        if (mutex_) mutex_->Lock();
    }
    ~ScopedLock() {
        if (mutex_) mutex_->Unlock();
    }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    Mutex* mutex_;
};

}  // namespace Thread
}  // namespace QZCore
