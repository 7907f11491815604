#pragma once
#include <list>

#include "Core/CrossPlat/ByteStream/IReadAheadManager.h"
#include "Core/CrossPlat/Thread/Event.h"
#include "Core/CrossPlat/Thread/ITask.h"
#include "Core/CrossPlat/Thread/ITaskQueue.h"
#include "Core/CrossPlat/Thread/Mutex.h"
#include "Core/CrossPlat/Thread/Thread.h"

namespace QZCore {
namespace ByteStream {

// Owns the "ReadAhead Manager" thread: it refills the emptiest or active read-ahead stream one block at a
// time and, when every stream is full enough, runs queued tasks one at a time (it is the game's loader
// queue). Every reader must be destroyed before the manager.
class ReadAheadManager : public IReadAheadManager {
public:
    ReadAheadManager(Thread::IScheduler& threadScheduler, u32 stackSize, Thread::Priority priority, u32 cpuNumber);
    ~ReadAheadManager() override;
    ReadAheadManager(const ReadAheadManager&) = delete;
    ReadAheadManager& operator=(const ReadAheadManager&) = delete;

    void Insert(ILoaderState* loader) override;
    void RemoveAndDelete(ILoaderState* loader) override;
    Thread::IScheduler& GetThreadScheduler() const override { return threadScheduler_; }
    Thread::ITaskQueue& GetLoaderQueue() const;

    // Which stream gets the next block: the rules in order of precedence.
    enum Choice { CHOOSE_NONE, CHOOSE_ACTIVE, CHOOSE_EMPTIEST };
    static Choice ChooseStream(bool activeRegistered, float activeRatio, bool anyStream, float emptiestRatio,
                               bool tasksQueued);

    class ManagerTask;

private:
    Thread::IScheduler& threadScheduler_;
    ManagerTask* managerTask_;
    Thread::Thread* thread_;
};

class ReadAheadManager::ManagerTask : public Thread::ITaskQueue, public Thread::ITask {
public:
    explicit ManagerTask(Thread::IScheduler& scheduler);
    ~ManagerTask() override;

    void Insert(Thread::ITask& task) override;
    bool Remove(Thread::ITask& task) override;
    bool Contains(Thread::ITask* task) override;
    void DeleteAfterExecution(Thread::ITask* task) override;
    void Execute() override;

    void InsertStream(ILoaderState* loader);
    void RemoveStream(ILoaderState* loader);
    // Streams registered and not yet removed.
    u32 CountLiveStreams();
    void Terminate();

private:
    struct StreamInfo {
        ILoaderState* loader;
        bool mustDelete;
    };
    struct TaskInfo {
        Thread::ITask* task;
        bool deleteAfterExecute;
    };

    void DeleteRemovedStreams();
    bool TickStreams();
    bool TickQueue();

    std::list<StreamInfo> streams_;
    std::list<TaskInfo> taskQueue_;
    TaskInfo executingTaskInfo_;
    ILoaderState* activeLoader_;
    Thread::Mutex mutex_;
    Thread::Event event_;
    bool terminate_;
    bool isFinished_;
};

}  // namespace ByteStream
}  // namespace QZCore
