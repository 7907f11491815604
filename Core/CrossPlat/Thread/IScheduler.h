#pragma once
#include <string>

#include "Core/CrossPlat/Util/ReferenceCounted.h"

namespace QZCore {
namespace Thread {

class ITask;

// A platform thread; created and owned by the scheduler.
class IThread;
// A recursive mutex: the holder may lock it again and frees it after as many unlocks.
class IMutex;
// An auto-reset event: a Signal with no waiter is remembered (several count as one) for the next Wait.
class IEvent;

// The platform's thread service: creates threads, mutexes and events for the owning handles.
class IScheduler : public Util::ReferenceCounted {
public:
    enum Priority {
        PRIORITY_LOWEST = 0,
        PRIORITY_BELOW_NORMAL = 1,
        PRIORITY_NORMAL = 2,
        PRIORITY_ABOVE_NORMAL = 3,
        PRIORITY_HIGHEST = 4,
        PRIORITY_CRITICAL = 5,
    };

    IScheduler() : ReferenceCounted("Thread::IScheduler") {}
    // Runs task.Execute() once on a new thread. The processor number is a hint some platforms ignore.
    virtual IThread* CreateThread(const std::string& name, ITask& task, u32 stackSize, Priority priority,
                                  u32 processor = 0) = 0;
    virtual void DestroyThread(IThread* thread) = 0;
    virtual void SetThreadPriority(IThread* thread, Priority priority) = 0;
    virtual bool IsMainThread() = 0;
    virtual IMutex* CreateMutex(const char* name) = 0;
    virtual void DestroyMutex(IMutex* mutex) = 0;
    virtual IEvent* CreateEvent() = 0;
    virtual void DestroyEvent(IEvent* event) = 0;
    virtual ~IScheduler() {}
};

// The priorities are also reachable at namespace level.
typedef IScheduler::Priority Priority;
constexpr Priority PRIORITY_LOWEST = IScheduler::PRIORITY_LOWEST;
constexpr Priority PRIORITY_BELOW_NORMAL = IScheduler::PRIORITY_BELOW_NORMAL;
constexpr Priority PRIORITY_NORMAL = IScheduler::PRIORITY_NORMAL;
constexpr Priority PRIORITY_ABOVE_NORMAL = IScheduler::PRIORITY_ABOVE_NORMAL;
constexpr Priority PRIORITY_HIGHEST = IScheduler::PRIORITY_HIGHEST;
constexpr Priority PRIORITY_CRITICAL = IScheduler::PRIORITY_CRITICAL;

class IThread {
public:
    virtual ~IThread() {}
    virtual void SetPriority(Priority priority) = 0;
};

class IMutex {
public:
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual ~IMutex() {}
};

class IEvent {
public:
    virtual void Signal() = 0;
    virtual void Wait() = 0;
    virtual ~IEvent() {}
};

}  // namespace Thread
}  // namespace QZCore
