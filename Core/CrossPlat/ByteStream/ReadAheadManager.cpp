/*
 * Shares one background thread between block loads for streams and queued tasks. Each pass of
 * Execute deletes removed streams, then ticks one stream, and turns to a single queued task only
 * when ChooseStream picks no stream. With neither to do it sleeps on event_. Other threads only
 * edit the two lists under mutex_ and signal the event; ticking, running tasks and deleting
 * streams happen on the manager's thread with the mutex released.
 */
#include "Core/CrossPlat/ByteStream/ReadAheadManager.h"

#include <vector>

#include "Core/CrossPlat/Debug/Assert.h"

namespace QZCore {
namespace ByteStream {

ReadAheadManager::ReadAheadManager(Thread::IScheduler& threadScheduler, u32 stackSize, Thread::Priority priority,
                                   u32 cpuNumber)
    : threadScheduler_(threadScheduler), managerTask_(nullptr), thread_(nullptr) {
    managerTask_ = new ManagerTask(threadScheduler_);
    thread_ = new Thread::Thread(threadScheduler_, "ReadAhead Manager", *managerTask_, stackSize, priority, cpuNumber);
}

ReadAheadManager::~ReadAheadManager() {
    // A stream still registered would keep the thread from ever finishing.
    u32 live = managerTask_->CountLiveStreams();
    QZ_ASSERT_MSG(live == 0, "ReadAheadManager destroyed while %u read-ahead streams are registered", live);
    // Terminate only raises a flag: tasks still queued are run before the loop ends. The thread
    // goes before the task object it was given by reference.
    managerTask_->Terminate();
    delete thread_;
    delete managerTask_;
}

void ReadAheadManager::Insert(ILoaderState* loader) { managerTask_->InsertStream(loader); }

void ReadAheadManager::RemoveAndDelete(ILoaderState* loader) { managerTask_->RemoveStream(loader); }

Thread::ITaskQueue& ReadAheadManager::GetLoaderQueue() const { return *managerTask_; }

// The active stream keeps its turn up to 0.75, so loads don't hop between streams at every block.
// With the active stream at 0.8, another at 0.2 takes over, while one at 0.3 has to wait until the
// active stream is full.
ReadAheadManager::Choice ReadAheadManager::ChooseStream(bool activeRegistered, float activeRatio, bool anyStream,
                                                        float emptiestRatio, bool tasksQueued) {
    if (!anyStream) emptiestRatio = 1.0f;
    if (activeRegistered && activeRatio < 0.75f) return CHOOSE_ACTIVE;
    if (emptiestRatio < 0.25f) return CHOOSE_EMPTIEST;
    if (activeRegistered && activeRatio < 1.0f) return CHOOSE_ACTIVE;
    // Streams above half full give way to queued tasks once the active one is full. At 0.6 with a
    // task queued the answer is CHOOSE_NONE and the task runs; at exactly 0.5 the stream still
    // goes first.
    if (emptiestRatio > 0.5f && tasksQueued) return CHOOSE_NONE;
    if (emptiestRatio < 1.0f) return CHOOSE_EMPTIEST;
    return CHOOSE_NONE;
}

ReadAheadManager::ManagerTask::ManagerTask(Thread::IScheduler& scheduler)
    : ITaskQueue("ReadAheadManager::ManagerTask Queue"),
      ITask("ReadAheadManager::ManagerTask Task"),
      executingTaskInfo_{nullptr, false},
      activeLoader_(nullptr),
      mutex_(scheduler, "ReadAheadManager"),
      event_(scheduler),
      terminate_(false),
      isFinished_(false) {}

ReadAheadManager::ManagerTask::~ManagerTask() {}

// The reference taken here is dropped by TickQueue after the run, or by Remove.
void ReadAheadManager::ManagerTask::Insert(Thread::ITask& task) {
    {
        Thread::ScopedLock lock(mutex_);
        task.IncRefCount();
        taskQueue_.push_back(TaskInfo{&task, false});
    }
    event_.Signal();
}

// Finds only tasks still waiting. One that is already executing has left the list, so the result
// is false and the task runs to its end.
bool ReadAheadManager::ManagerTask::Remove(Thread::ITask& task) {
    Thread::ScopedLock lock(mutex_);
    for (auto it = taskQueue_.begin(); it != taskQueue_.end(); ++it) {
        if (it->task == &task) {
            taskQueue_.erase(it);
            task.DecRefCount();
            return true;
        }
    }
    return false;
}

bool ReadAheadManager::ManagerTask::Contains(Thread::ITask* task) {
    Thread::ScopedLock lock(mutex_);
    if (executingTaskInfo_.task == task) return true;
    for (const TaskInfo& info : taskQueue_) {
        if (info.task == task) return true;
    }
    return false;
}

// A running or waiting task is only marked, and TickQueue deletes it after its run.
void ReadAheadManager::ManagerTask::DeleteAfterExecution(Thread::ITask* task) {
    {
        Thread::ScopedLock lock(mutex_);
        if (executingTaskInfo_.task == task) {
            executingTaskInfo_.deleteAfterExecute = true;
            return;
        }
        for (TaskInfo& info : taskQueue_) {
            if (info.task == task) {
                info.deleteAfterExecute = true;
                return;
            }
        }
    }
    // Neither running nor queued, so the task is deleted at once on the caller's thread, outside
    // the lock.
    delete task;
}

void ReadAheadManager::ManagerTask::InsertStream(ILoaderState* loader) {
    {
        Thread::ScopedLock lock(mutex_);
        loader->IncRefCount();
        // The loader gets its event before it enters the list, so it can wake the thread from its
        // first recycled block on. The event belongs to this object and has to outlive the
        // loader's use of it.
        loader->SetEvent(&event_);
        streams_.push_back(StreamInfo{loader, false});
    }
    event_.Signal();
}

// Only marks the stream. TickStreams calls Tick with the mutex released, so deleting the loader on
// the caller's thread could pull it out from under a running load.
void ReadAheadManager::ManagerTask::RemoveStream(ILoaderState* loader) {
    {
        Thread::ScopedLock lock(mutex_);
        for (StreamInfo& s : streams_) {
            if (s.loader == loader) s.mustDelete = true;
        }
    }
    event_.Signal();
}

u32 ReadAheadManager::ManagerTask::CountLiveStreams() {
    Thread::ScopedLock lock(mutex_);
    u32 n = 0;
    for (const StreamInfo& s : streams_) n += s.mustDelete ? 0 : 1;
    return n;
}

void ReadAheadManager::ManagerTask::Terminate() {
    {
        Thread::ScopedLock lock(mutex_);
        terminate_ = true;
    }
    event_.Signal();
}

void ReadAheadManager::ManagerTask::DeleteRemovedStreams() {
    std::vector<ILoaderState*> dead;
    {
        Thread::ScopedLock lock(mutex_);
        for (auto it = streams_.begin(); it != streams_.end();) {
            if (it->mustDelete) {
                // Otherwise a new loader allocated at the same address would be taken for the
                // active stream.
                if (activeLoader_ == it->loader) activeLoader_ = nullptr;
                dead.push_back(it->loader);
                it = streams_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Deleted outside the lock, so callers of Insert or RemoveStream don't wait while loaders free
    // their buffers and inputs.
    for (ILoaderState* loader : dead) {
        loader->DecRefCount();
        delete loader;
    }
}

// Ratios are gathered under the manager's mutex, and each query takes the loader's own mutex
// inside it. Code holding a loader's mutex must therefore never take this one; loaders just signal
// the event.
bool ReadAheadManager::ManagerTask::TickStreams() {
    ILoaderState* emptiest = nullptr;
    float emptiestRatio = 1.0f;
    bool activeRegistered = false;
    float activeRatio = 1.0f;
    bool tasksQueued;
    {
        Thread::ScopedLock lock(mutex_);
        for (const StreamInfo& s : streams_) {
            if (s.mustDelete) continue;
            float ratio = s.loader->GetBufferFillRatio();
            // On equal ratios the later stream wins.
            if (!emptiest || ratio <= emptiestRatio) {
                emptiest = s.loader;
                emptiestRatio = ratio;
            }
            if (s.loader == activeLoader_) {
                activeRegistered = true;
                activeRatio = ratio;
            }
        }
        tasksQueued = !taskQueue_.empty();
    }
    ILoaderState* chosen = nullptr;
    switch (ChooseStream(activeRegistered, activeRatio, emptiest != nullptr, emptiestRatio, tasksQueued)) {
        case CHOOSE_ACTIVE:
            chosen = activeLoader_;
            break;
        case CHOOSE_EMPTIEST:
            chosen = emptiest;
            break;
        case CHOOSE_NONE:
            break;
    }
    // When nothing is chosen the active stream is forgotten, and a later pass starts again from
    // the emptiest one.
    activeLoader_ = chosen;
    if (!chosen) return false;
    // The pointer stays valid without the lock because streams are deleted on this thread alone,
    // between ticks.
    chosen->Tick();
    return true;
}

bool ReadAheadManager::ManagerTask::TickQueue() {
    Thread::ITask* task;
    {
        Thread::ScopedLock lock(mutex_);
        if (taskQueue_.empty()) return false;
        // Moved from the queue to executingTaskInfo_ under one lock, so Contains and
        // DeleteAfterExecution find the task in one place or the other.
        executingTaskInfo_ = taskQueue_.front();
        taskQueue_.pop_front();
        task = executingTaskInfo_.task;
    }
    // Runs unlocked, so a task may itself insert, remove or query tasks.
    task->Execute();
    task->DecRefCount();
    Thread::ITask* toDelete = nullptr;
    {
        Thread::ScopedLock lock(mutex_);
        // Read after the run, since DeleteAfterExecution may have set the mark while the task was
        // executing.
        if (executingTaskInfo_.deleteAfterExecute) toDelete = task;
        executingTaskInfo_ = TaskInfo{nullptr, false};
    }
    delete toDelete;
    return true;
}

void ReadAheadManager::ManagerTask::Execute() {
    for (;;) {
        DeleteRemovedStreams();
        // Starting over after each block or task lets a stream that has drained in the meantime go
        // ahead of the next task.
        if (TickStreams()) continue;
        if (TickQueue()) continue;
        bool wait;
        {
            Thread::ScopedLock lock(mutex_);
            if (terminate_ && streams_.empty() && taskQueue_.empty()) {
                isFinished_ = true;
                return;
            }
            // While terminating only removed streams can remain: the next pass deletes them.
            wait = !terminate_;
        }
        // The wait happens with the mutex released, because the callers that signal the event need
        // that mutex first.
        if (wait) event_.Wait();
    }
}

}  // namespace ByteStream
}  // namespace QZCore
