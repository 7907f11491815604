#pragma once
#include "Core/CrossPlat/Thread/ITask.h"
#include "Core/CrossPlat/Thread/ITaskQueue.h"

namespace QZCore {
namespace Thread {

// Owns one task and submits it to a queue (or runs it at once on the calling thread when there is no
// queue). Poll IsFinished() once per frame, read the task's results, then destroy the runner, which deletes
// the task. Destroying it earlier cancels: the task is told to abort and the queue deletes it once it has
// run, or at once when it no longer holds it. Used from one thread.
class TaskRunner {
public:
    TaskRunner(ITask* task, ITaskQueue* queue);
    ~TaskRunner();
    TaskRunner(const TaskRunner&) = delete;
    TaskRunner& operator=(const TaskRunner&) = delete;

    bool IsFinished() const;
    void CheckCalledIsFinished() const {}
    ITask* GetTask() const { return loaderTask_; }

private:
    mutable ITaskQueue* loaderQueue_;
    ITask* loaderTask_;
    mutable bool calledIsFinished_;
};

}  // namespace Thread
}  // namespace QZCore
