/*
 * Hands a task to a queue or runs it in place, then settles who deletes it. A null loaderQueue_
 * means the task is done and the runner must delete it itself.
 */
#include "Core/CrossPlat/Thread/TaskRunner.h"

namespace QZCore {
namespace Thread {

TaskRunner::TaskRunner(ITask* task, ITaskQueue* queue)
    : loaderQueue_(queue), loaderTask_(task), calledIsFinished_(false) {
    if (loaderQueue_) {
        loaderQueue_->IncRefCount();
        loaderQueue_->Insert(*loaderTask_);
    } else {
        loaderTask_->Execute();
        calledIsFinished_ = true;
    }
}

TaskRunner::~TaskRunner() {
    if (loaderQueue_) {
        // Abort comes first because the next call may delete the task at once.
        loaderTask_->Abort();
        loaderQueue_->DeleteAfterExecution(loaderTask_);
        loaderQueue_->DecRefCount();
        loaderQueue_ = nullptr;
    } else {
        delete loaderTask_;
    }
}

bool TaskRunner::IsFinished() const {
    if (calledIsFinished_) return true;
    if (loaderQueue_->Contains(loaderTask_)) return false;
    loaderQueue_->DecRefCount();
    loaderQueue_ = nullptr;
    calledIsFinished_ = true;
    return true;
}

}  // namespace Thread
}  // namespace QZCore
