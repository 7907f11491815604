/*
 * Runs counting tasks through the general purpose and loader queues on a host scheduler, checking
 * that each task executes once and that destroying the first queue drains it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "App/Main/GeneralPurposeQueue.h"
#include "App/Main/LoaderQueue.h"
#include "Core/CrossPlat/Thread/ITaskQueue.h"
#include "Core/CrossPlat/Thread/TaskRunner.h"
#include "Core/CrossPlat/Thread/Tests/HostScheduler.h"

namespace {

class CountTask : public QZCore::Thread::ITask {
public:
    explicit CountTask(std::atomic<int>& count) : ITask("CountTask"), count_(count) {}
    void Execute() override { ++count_; }

private:
    // Held by reference and raised from the queue's thread, so the counter is atomic and must
    // outlive the queue.
    std::atomic<int>& count_;
};

TEST(QueuesTest, GeneralPurposeQueueRunsItsTasksAndEndsAfterThem) {
    TestSupport::HostScheduler scheduler;
    std::atomic<int> count(0);
    {
        GeneralPurposeQueue queue(0x10000, scheduler);
        QZCore::Thread::TaskRunner runner(new CountTask(count), queue.GetQueue());
        while (!runner.IsFinished()) std::this_thread::yield();
        EXPECT_EQ(1, count.load());
        // Nothing waits for these three; only the queue's destruction at the end of the scope
        // guarantees they have run.
        for (int i = 0; i < 3; ++i) {
            CountTask* task = new CountTask(count);
            queue.GetQueue()->Insert(*task);
            queue.GetQueue()->DeleteAfterExecution(task);
        }
    }  // the queue finishes what it holds before its thread ends
    // One task through the runner plus three inserted directly: 1 + 3 = 4.
    EXPECT_EQ(4, count.load());
}

TEST(QueuesTest, LoaderQueueRunsTasksOnTheReadAheadThread) {
    TestSupport::HostScheduler scheduler;
    std::atomic<int> count(0);
    // Declared after the scheduler and counter, so it is destroyed before them.
    LoaderQueue loader(0x10000, scheduler);
    ASSERT_NE(nullptr, loader.GetReadAheadManager());
    QZCore::Thread::TaskRunner runner(new CountTask(count), loader.GetQueue());
    while (!runner.IsFinished()) std::this_thread::yield();
    EXPECT_EQ(1, count.load());
}

}  // namespace
