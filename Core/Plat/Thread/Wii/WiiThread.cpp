#include "Core/Plat/Thread/Wii/WiiThread.h"

#include "ConsoleSdk/OS.h"
#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/Plat/Memory/Wii/WiiMemory.h"

namespace QZCore {
namespace Thread {

WiiThread::WiiThread(WiiSchedulerTask& schedulerTask, const std::string& name, ITask& task, u32 stackSize,
                     Priority priority)
    : schedulerTask_(schedulerTask),
      name_(name),
      // Stacks live in the first memory, as the console wants them.
      stack_(static_cast<u8*>(Memory::WiiMemory::MEM1().Alloc(stackSize ? stackSize : 1))),
      stackSize_(stackSize),
      osThread_(new OSThread),
      task_(task),
      threadInfo_{osThread_, priority, 0} {
    BOOL created = OSCreateThread(osThread_, Entry, this, stack_ + stackSize_, stackSize_,
                                  WiiSchedulerTask::kManagedPriority, 0);
    QZ_ASSERT_MSG(created, "Cannot create thread %s", name_.c_str());
    schedulerTask_.Insert(threadInfo_);
    OSResumeThread(osThread_);
}

WiiThread::~WiiThread() {
    OSJoinThread(osThread_, nullptr);
    // A priority change after the task returned puts the thread back in the rotation: take it out for good
    // before its record goes.
    schedulerTask_.Remove(threadInfo_);
    delete osThread_;
    Memory::Policy::Free(stack_);
}

void WiiThread::SetPriority(Priority priority) { schedulerTask_.ChangePriority(threadInfo_, priority); }

void* WiiThread::Entry(void* param) {
    WiiThread* self = static_cast<WiiThread*>(param);
    self->task_.Execute();
    self->schedulerTask_.Remove(self->threadInfo_);
    return nullptr;
}

}  // namespace Thread
}  // namespace QZCore
