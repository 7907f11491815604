/*
 * Passes inserted tasks to the one thread inside Execute. The mutex guards the waiting list and
 * the running entry, and the event wakes the thread for new work or the end request. A task moves
 * from the list to executingTaskInfo_ in one locked step, so Contains and DeleteAfterExecution do
 * not lose sight of it in between.
 */
#include "Core/CrossPlat/Thread/TaskQueue.h"

namespace QZCore {
namespace Thread {

TaskQueue::TaskQueue(IScheduler& scheduler)
    : ITaskQueue("TaskQueue Queue"),
      ITask("TaskQueue Task"),
      executingTaskInfo_{nullptr, false},
      mutex_(new Mutex(scheduler, "TaskQueue")),
      event_(new Event(scheduler)),
      pauseCounter_(0),
      terminateWhenEmpty_(false) {}

TaskQueue::~TaskQueue() {
    delete event_;
    delete mutex_;
    queue_.clear();
}

void TaskQueue::Insert(ITask& task) {
    mutex_->Lock();
    task.IncRefCount();
    queue_.push_back(TaskInfo{&task, false});
    mutex_->Unlock();
    // The event remembers a signal nobody waits for, so a task added between the thread's empty
    // check and its Wait is not missed.
    event_->Signal();
}

bool TaskQueue::Remove(ITask& task) {
    ScopedLock lock(*mutex_);
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
        if (it->task == &task) {
            queue_.erase(it);
            task.DecRefCount();
            return true;
        }
    }
    return false;
}

bool TaskQueue::Contains(ITask* task) {
    ScopedLock lock(*mutex_);
    if (executingTaskInfo_.task == task && task) return true;
    for (const TaskInfo& info : queue_) {
        if (info.task == task) return true;
    }
    return false;
}

void TaskQueue::DeleteAfterExecution(ITask* task) {
    bool held = false;
    mutex_->Lock();
    // An idle queue has a null running entry, so a null task must not match it here.
    if (task && executingTaskInfo_.task == task) {
        executingTaskInfo_.deleteAfterExecute = true;
        held = true;
    } else {
        for (TaskInfo& info : queue_) {
            if (info.task == task) {
                info.deleteAfterExecute = true;
                held = true;
                break;
            }
        }
    }
    mutex_->Unlock();
    if (!held) delete task;
}

void TaskQueue::TerminateWhenEmpty() {
    mutex_->Lock();
    terminateWhenEmpty_ = true;
    mutex_->Unlock();
    event_->Signal();
}

void TaskQueue::Execute() {
    for (;;) {
        if (pauseCounter_ == 0) {
            mutex_->Lock();
            if (!queue_.empty()) {
                executingTaskInfo_ = queue_.front();
                queue_.pop_front();
            } else if (terminateWhenEmpty_) {
                event_->Signal();
                mutex_->Unlock();
                return;
            }
            mutex_->Unlock();
        }
        if (executingTaskInfo_.task) {
            ITask* task = executingTaskInfo_.task;
            event_->Signal();
            task->Execute();
            // The reference goes back before the entry is cleared, so once Contains answers false
            // the queue's share is already gone from the count.
            task->DecRefCount();
            mutex_->Lock();
            // Read from the entry under the lock, because DeleteAfterExecution may set the flag
            // while the task runs.
            if (executingTaskInfo_.deleteAfterExecute) delete task;
            executingTaskInfo_ = TaskInfo{nullptr, false};
            mutex_->Unlock();
        } else {
            event_->Wait();
        }
    }
}

}  // namespace Thread
}  // namespace QZCore
