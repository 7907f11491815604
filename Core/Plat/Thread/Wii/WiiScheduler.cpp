#include "Core/Plat/Thread/Wii/WiiScheduler.h"

#include "ConsoleSdk/OS.h"
#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/Plat/Thread/Wii/WiiEvent.h"
#include "Core/Plat/Thread/Wii/WiiMutex.h"
#include "Core/Plat/Thread/Wii/WiiThread.h"

namespace QZCore {
namespace Thread {

WiiScheduler::WiiScheduler()
    : mainThreadId_(OSGetCurrentThread()),
      schedulerTask_(new WiiSchedulerTask()),
      schedulerThreadId_(new OSThread),
      schedulerStack_(new u8[kSchedulerStackSize]) {
    BOOL created = OSCreateThread(schedulerThreadId_, SchedulerEntry, schedulerTask_,
                                  schedulerStack_ + kSchedulerStackSize, kSchedulerStackSize,
                                  WiiSchedulerTask::kSchedulerPriority, 0);
    QZ_ASSERT_MSG(created, "Cannot create thread %s", "WiiScheduler");
    OSResumeThread(schedulerThreadId_);
}

WiiScheduler::~WiiScheduler() {
    schedulerTask_->Terminate();
    OSJoinThread(schedulerThreadId_, nullptr);
    delete schedulerTask_;
    delete schedulerThreadId_;
    delete[] schedulerStack_;
}

void* WiiScheduler::SchedulerEntry(void* param) {
    static_cast<WiiSchedulerTask*>(param)->Execute();
    return nullptr;
}

IThread* WiiScheduler::CreateThread(const std::string& name, ITask& task, u32 stackSize, Priority priority, u32) {
    return new WiiThread(*schedulerTask_, name, task, stackSize, priority);
}

void WiiScheduler::DestroyThread(IThread* thread) { delete thread; }

void WiiScheduler::SetThreadPriority(IThread* thread, Priority priority) {
    if (thread) thread->SetPriority(priority);
}

bool WiiScheduler::IsMainThread() { return OSGetCurrentThread() == mainThreadId_; }

IMutex* WiiScheduler::CreateMutex(const char* name) { return new WiiMutex(name); }

void WiiScheduler::DestroyMutex(IMutex* mutex) { delete mutex; }

IEvent* WiiScheduler::CreateEvent() { return new WiiEvent(); }

void WiiScheduler::DestroyEvent(IEvent* event) { delete event; }

}  // namespace Thread
}  // namespace QZCore
