#include "Core/Plat/SaveGame/Wii/FatalSaveThread.h"

#include "Core/CrossPlat/Thread/Event.h"
#include "Core/CrossPlat/Thread/Thread.h"

namespace QZCore {
namespace SaveGame {

FatalSaveThread::FatalSaveThread(Thread::IScheduler& scheduler, void (*work)())
    : work_(work),
      started_(false),
      leaving_(false),
      ended_(false),
      wake_(new Thread::Event(scheduler)),
      task_(*this),
      thread_(new Thread::Thread(scheduler, "FatalSave", task_, kStackSize, Thread::PRIORITY_CRITICAL)) {}

FatalSaveThread::~FatalSaveThread() {
    leaving_ = true;
    wake_->Signal();
    thread_.reset();
}

void FatalSaveThread::Start() {
    if (started_.exchange(true)) return;
    wake_->Signal();
}

void FatalSaveThread::Task::Execute() {
    while (!owner_.started_ && !owner_.leaving_) owner_.wake_->Wait();
    if (owner_.started_ && owner_.work_) owner_.work_();
    owner_.ended_ = true;
}

}  // namespace SaveGame
}  // namespace QZCore
