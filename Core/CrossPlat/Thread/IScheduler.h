#pragma once
#include <string>

#include "Core/CrossPlat/Util/ReferenceCounted.h"

namespace QZCore {
namespace Thread {

class ITask;

enum Priority {
    PRIORITY_LOWEST = 0,
    PRIORITY_BELOW_NORMAL = 1,
    PRIORITY_NORMAL = 2,
    PRIORITY_ABOVE_NORMAL = 3,
    PRIORITY_HIGHEST = 4,
    PRIORITY_CRITICAL = 5,
};

// A platform thread; created and owned by the scheduler.
class IThread : public Util::ReferenceCounted {
public:
    IThread() : ReferenceCounted("IThread") {}
    virtual ~IThread() {}
    virtual void SetPriority(Priority priority) = 0;
};

// A recursive mutex: the holder may lock it again and frees it after as many unlocks.
class IMutex : public Util::ReferenceCounted {
public:
    IMutex() : ReferenceCounted("IMutex") {}
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual ~IMutex() {}
};

// An auto-reset event: a Signal with no waiter is remembered (several count as one) for the next Wait.
class IEvent : public Util::ReferenceCounted {
public:
    IEvent() : ReferenceCounted("IEvent") {}
    virtual void Signal() = 0;
    virtual void Wait() = 0;
    virtual ~IEvent() {}
};

class IScheduler : public Util::ReferenceCounted {
public:
    IScheduler() : ReferenceCounted("IScheduler") {}
    virtual IThread* CreateThread(const std::string& name, ITask& task, u32 stackSize, Priority priority,
                                  u32 processor) = 0;
    virtual void DestroyThread(IThread* thread) = 0;
    virtual void SetThreadPriority(IThread* thread, Priority priority) = 0;
    virtual bool IsMainThread() = 0;
    virtual IMutex* CreateMutex(const char* name) = 0;
    virtual void DestroyMutex(IMutex* mutex) = 0;
    virtual IEvent* CreateEvent() = 0;
    virtual void DestroyEvent(IEvent* event) = 0;
    virtual ~IScheduler() {}
};

}  // namespace Thread
}  // namespace QZCore
