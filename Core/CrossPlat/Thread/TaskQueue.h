#pragma once
#include <list>

#include "Core/CrossPlat/Thread/Event.h"
#include "Core/CrossPlat/Thread/ITask.h"
#include "Core/CrossPlat/Thread/ITaskQueue.h"
#include "Core/CrossPlat/Thread/Mutex.h"

namespace QZCore {
namespace Thread {

// A task queue that is itself the task its thread runs: create a Thread running the queue, insert tasks,
// and to end it call TerminateWhenEmpty() and then destroy the thread. Tasks still waiting when the queue is
// destroyed are neither released nor deleted.
class TaskQueue : public ITaskQueue, public ITask {
public:
    explicit TaskQueue(IScheduler& scheduler);
    ~TaskQueue() override;
    TaskQueue(const TaskQueue&) = delete;
    TaskQueue& operator=(const TaskQueue&) = delete;

    void Insert(ITask& task) override;
    bool Remove(ITask& task) override;
    bool Contains(ITask* task) override;
    void DeleteAfterExecution(ITask* task) override;

    // The thread ends once no task waits and the running one has returned.
    void TerminateWhenEmpty();

    // The queue's thread body.
    void Execute() override;

private:
    struct TaskInfo {
        ITask* task;
        bool deleteAfterExecute;
    };

    std::list<TaskInfo> queue_;
    TaskInfo executingTaskInfo_;
    Mutex* mutex_;
    Event* event_;
    u32 pauseCounter_;
    bool terminateWhenEmpty_;
};

}  // namespace Thread
}  // namespace QZCore
