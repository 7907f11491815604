#pragma once
#include "Core/CrossPlat/Thread/ITask.h"
#include "Core/CrossPlat/Util/ReferenceCounted.h"

namespace QZCore {
namespace Thread {

// A first-in first-out queue of tasks run one at a time by one thread.
class ITaskQueue : public Util::ReferenceCounted {
public:
    explicit ITaskQueue(const char* name = "ITaskQueue") : ReferenceCounted(name) {}
    // Appends the task; the queue holds a reference while it waits or runs.
    virtual void Insert(ITask& task) = 0;
    // Takes a waiting task out; false when it was not waiting (a running task is not affected).
    virtual bool Remove(ITask& task) = 0;
    // True while the task waits or runs.
    virtual bool Contains(ITask* task) = 0;
    // Has the queue delete the task once it has run; deletes it at once when the queue no longer holds it.
    virtual void DeleteAfterExecution(ITask* task) = 0;
    virtual ~ITaskQueue() {}
};

}  // namespace Thread
}  // namespace QZCore
