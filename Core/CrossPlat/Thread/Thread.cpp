/*
 * Binds one scheduler-made thread to the lifetime of its owning object, holding a count on the
 * scheduler from before the thread's creation until after its destruction.
 */
#include "Core/CrossPlat/Thread/Thread.h"

namespace QZCore {
namespace Thread {

Thread::Thread(IScheduler& scheduler, const std::string& name, ITask& task, u32 stackSize, Priority priority,
               u32 processor)
    : scheduler_(scheduler), thread_(nullptr) {
    scheduler_.IncRefCount();
    thread_ = scheduler_.CreateThread(name, task, stackSize, priority, processor);
}

Thread::~Thread() {
    scheduler_.DestroyThread(thread_);
    scheduler_.DecRefCount();
}

}  // namespace Thread
}  // namespace QZCore
