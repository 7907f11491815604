// The network task factory's shutdown: every task is told to finish, its thread ends, and it is deleted.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "App/Network/HTTPTaskFactory.h"
#include "Core/CrossPlat/Thread/Tests/HostScheduler.h"
#include "Core/CrossPlat/Thread/Thread.h"

namespace {

std::atomic<int> gFinished{0};
std::atomic<int> gDeleted{0};

// A request that runs until it is told to finish.
class WaitingTask : public Network::HTTPTask {
public:
    ~WaitingTask() override { ++gDeleted; }
    void Execute() override {
        while (!finish_) std::this_thread::yield();
        ++gFinished;
    }
};

// A factory as a network-capable build would fill it.
class FilledFactory : public Network::HTTPTaskFactory {
public:
    explicit FilledFactory(QZCore::Thread::IScheduler& scheduler) : HTTPTaskFactory(scheduler) {}
    void Start(const std::string& name) {
        WaitingTask* task = new WaitingTask();
        QZCore::Thread::Thread* thread = new QZCore::Thread::Thread(scheduler_, "HTTP " + name, *task, 0x4000,
                                                                    QZCore::Thread::Thread::PRIORITY_NORMAL);
        existingTasks_.insert(std::make_pair(name, TaskDetails{task, false, thread}));
    }
};

TEST(HTTPTaskFactoryTest, ShutdownFinishesEveryTaskAndEndsItsThread) {
    TestSupport::HostScheduler scheduler;
    gFinished = 0;
    gDeleted = 0;
    {
        FilledFactory factory(scheduler);
        for (const char* name : {"scores", "avatar", "scores"}) factory.Start(name);  // names may repeat
    }
    EXPECT_EQ(3, gFinished.load());
    EXPECT_EQ(3, gDeleted.load());
    // An empty factory goes as quietly.
    { Network::HTTPTaskFactory empty(scheduler); }
}

}  // namespace
