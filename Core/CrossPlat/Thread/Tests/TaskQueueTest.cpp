/*
 * Checks the order, removal, reference counts and deletion of queued tasks, with a thread running
 * the queue once a test starts it. Each RecordingTask writes to a Record owned by the test, which
 * stays readable after the task is gone. A Gate holds a task inside Execute, so the test can act
 * while that task is known to be running. StopThread joins the thread, after which its results can
 * be checked without polling.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Core/CrossPlat/Thread/TaskQueue.h"
#include "Core/CrossPlat/Thread/TaskRunner.h"
#include "Core/CrossPlat/Thread/Tests/HostScheduler.h"
#include "Core/CrossPlat/Thread/Thread.h"

using namespace QZCore::Thread;

namespace {

// Opens once; every task waiting on it then goes on.
class Gate {
public:
    void Open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void Pass() {
        std::unique_lock<std::mutex> lock(mutex_);
        // The condition is tested before sleeping, so a task that arrives after Open goes straight
        // through.
        changed_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

// What the test wants to know about one task after it may have been deleted.
struct Record {
    std::atomic<bool> started{false};
    std::atomic<bool> executed{false};
    std::atomic<bool> abortedBeforeRun{false};
    std::atomic<bool> aborted{false};
    std::atomic<bool> deleted{false};
};

class RecordingTask : public ITask {
public:
    RecordingTask(Record& record, Gate* gate = nullptr, std::vector<int>* order = nullptr, int id = 0)
        : ITask("RecordingTask"), record_(record), gate_(gate), order_(order), id_(id) {}
    ~RecordingTask() override { record_.deleted = true; }
    void Execute() override {
        // Taken before the gate, so it tells an abort of a waiting task from one sent during the
        // run.
        record_.abortedBeforeRun = record_.aborted.load();
        record_.started = true;
        if (gate_) gate_->Pass();
        // Not locked: tasks run one at a time on the queue's thread, and the test reads the vector
        // only after the join.
        if (order_) order_->push_back(id_);
        record_.executed = true;
    }
    void Abort() override { record_.aborted = true; }

private:
    Record& record_;
    Gate* gate_;
    std::vector<int>* order_;
    int id_;
};

void WaitUntil(const std::atomic<bool>& flag) {
    while (!flag) std::this_thread::yield();
}

class TaskQueueTest : public ::testing::Test {
protected:
    TaskQueueTest() : queue_(scheduler_) {}
    ~TaskQueueTest() override { StopThread(); }

    void StartThread() { thread_.reset(new Thread(scheduler_, "Test Queue", queue_, 0x10000, PRIORITY_NORMAL)); }
    void StopThread() {
        if (!thread_) return;
        // Must come first, since destroying the thread waits for Execute to return, which it does
        // only once this request is made.
        queue_.TerminateWhenEmpty();
        thread_.reset();
    }

    TestSupport::HostScheduler scheduler_;
    TaskQueue queue_;
    std::unique_ptr<Thread> thread_;
};

TEST(TaskRunnerTest, WithoutAQueueRunsTheTaskBeforeTheConstructorReturns) {
    Record record;
    {
        TaskRunner runner(new RecordingTask(record), nullptr);
        EXPECT_TRUE(record.executed);
        EXPECT_TRUE(runner.IsFinished());
        EXPECT_FALSE(record.deleted);
    }
    EXPECT_TRUE(record.deleted);
    EXPECT_FALSE(record.aborted);
}

TEST_F(TaskQueueTest, RunsTasksInOrderAndStillRunsWaitingOnesAfterTerminateWhenEmpty) {
    Gate gate;
    std::vector<int> order;
    Record records[3];
    RecordingTask first(records[0], &gate, &order, 1);
    RecordingTask second(records[1], nullptr, &order, 2);
    RecordingTask third(records[2], nullptr, &order, 3);
    queue_.Insert(first);
    queue_.Insert(second);
    queue_.Insert(third);
    EXPECT_EQ(1u, second.GetRefCount());
    StartThread();
    // The first task cannot finish before the gate opens, so the end is requested while the other
    // two still wait.
    queue_.TerminateWhenEmpty();
    gate.Open();
    thread_.reset();  // joins: the thread ended on its own once the queue was empty
    EXPECT_EQ((std::vector<int>{1, 2, 3}), order);
    EXPECT_EQ(0u, first.GetRefCount());
    EXPECT_EQ(0u, third.GetRefCount());
}

TEST_F(TaskQueueTest, TheRunningTaskIsContainedButCannotBeRemoved) {
    Gate gate;
    Record record;
    StartThread();
    TaskRunner runner(new RecordingTask(record, &gate), &queue_);
    WaitUntil(record.started);
    EXPECT_TRUE(queue_.Contains(runner.GetTask()));
    EXPECT_FALSE(runner.IsFinished());
    EXPECT_FALSE(queue_.Remove(*runner.GetTask()));
    // Remove searches only the waiting list, so the refused call leaves the queue's reference in
    // place.
    EXPECT_EQ(1u, runner.GetTask()->GetRefCount());
    gate.Open();
    while (!runner.IsFinished()) std::this_thread::yield();
    EXPECT_TRUE(record.executed);
    EXPECT_FALSE(queue_.Contains(runner.GetTask()));
    EXPECT_EQ(0u, runner.GetTask()->GetRefCount());
    EXPECT_TRUE(runner.IsFinished());
}

TEST_F(TaskQueueTest, RemoveTakesOutAWaitingTaskWhichThenNeverRuns) {
    Gate gate;
    Record blockerRecord, record;
    RecordingTask blocker(blockerRecord, &gate);
    RecordingTask removed(record);
    queue_.Insert(blocker);
    queue_.Insert(removed);
    // No thread runs yet, so both tasks are certain to be waiting; the second call finds nothing
    // and must not drop another reference.
    EXPECT_TRUE(queue_.Remove(removed));
    EXPECT_FALSE(queue_.Remove(removed));
    EXPECT_EQ(0u, removed.GetRefCount());
    StartThread();
    gate.Open();
    StopThread();
    EXPECT_TRUE(blockerRecord.executed);
    EXPECT_FALSE(record.started);
}

TEST_F(TaskQueueTest, RunnerDestroyedWhileItsTaskWaitsAbortsItAndTheQueueDeletesItAfterItRan) {
    Gate gate;
    Record blockerRecord, record;
    RecordingTask blocker(blockerRecord, &gate);
    queue_.Insert(blocker);
    StartThread();
    WaitUntil(blockerRecord.started);
    {
        // The blocker holds the queue's thread, so this task is still waiting when the runner goes
        // out of scope.
        TaskRunner runner(new RecordingTask(record), &queue_);
        EXPECT_FALSE(runner.IsFinished());
    }
    EXPECT_TRUE(record.aborted);
    EXPECT_FALSE(record.deleted);
    gate.Open();
    StopThread();
    // Abort does not take a task off the queue: it still runs, and finds the request already made.
    EXPECT_TRUE(record.abortedBeforeRun);
    EXPECT_TRUE(record.executed);
    EXPECT_TRUE(record.deleted);
    // The queue has two reference counts, one from each base, so the cast picks the one TaskRunner
    // uses.
    EXPECT_EQ(0u, static_cast<ITaskQueue&>(queue_).GetRefCount());
}

TEST_F(TaskQueueTest, RunnerDestroyedWhileItsTaskRunsHasTheQueueDeleteItWhenItReturns) {
    Gate gate;
    Record record;
    StartThread();
    {
        TaskRunner runner(new RecordingTask(record, &gate), &queue_);
        // Without this wait the runner could be destroyed while its task was still queued, which
        // is the case tested above.
        WaitUntil(record.started);
    }
    EXPECT_TRUE(record.aborted);
    EXPECT_FALSE(record.deleted);
    gate.Open();
    StopThread();
    EXPECT_TRUE(record.deleted);
}

TEST_F(TaskQueueTest, RunnerDestroyedAfterTheTaskFinishedUnseenDeletesItAtOnce) {
    Record record;
    StartThread();
    {
        TaskRunner runner(new RecordingTask(record), &queue_);
        // The loop below polls the queue and not IsFinished, so the runner still holds the queue
        // and its destructor goes through DeleteAfterExecution.
        ITask* task = runner.GetTask();
        while (queue_.Contains(task)) std::this_thread::yield();
    }
    EXPECT_TRUE(record.executed);
    EXPECT_TRUE(record.deleted);
}

TEST_F(TaskQueueTest, DeleteAfterExecutionOfAnUnknownTaskDeletesItAndIgnoresNull) {
    Record record;
    queue_.DeleteAfterExecution(new RecordingTask(record));
    EXPECT_TRUE(record.deleted);
    queue_.DeleteAfterExecution(nullptr);
    // With no task running the queue's running entry is null, and asking for null must not match
    // it.
    EXPECT_FALSE(queue_.Contains(nullptr));
}

}  // namespace
