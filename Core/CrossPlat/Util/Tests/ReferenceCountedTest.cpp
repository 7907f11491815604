#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Core/CrossPlat/Thread/Mutex.h"
#include "Core/CrossPlat/Thread/Tests/HostScheduler.h"
#include "Core/CrossPlat/Util/ReferenceCounted.h"

namespace {

using QZCore::Util::ReferenceCounted;

// Every engine mutex counts a reference on its scheduler, and mutexes are made and dropped on every thread:
// once the platform has created the shared count mutex, no count is lost.
TEST(ReferenceCountedTest, MutexesMadeOnSeveralThreadsKeepTheSchedulerCountExact) {
    TestSupport::HostScheduler scheduler;
    ReferenceCounted::CreateMutex(scheduler);
    const u32 base = scheduler.GetRefCount();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&scheduler] {
            for (int i = 0; i < 500; ++i) {
                QZCore::Thread::Mutex a(scheduler, "a");
                QZCore::Thread::Mutex b(scheduler, "b");
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(base, scheduler.GetRefCount());
    ReferenceCounted::DestroyMutex();
    EXPECT_EQ(base - 1, scheduler.GetRefCount());  // the count mutex's own reference went with it
}

// A count changed on another thread while the platform creates the shared mutex reads the mutex once: the
// change is locked or unlocked as a whole, and the read does not race with the creation.
TEST(ReferenceCountedTest, CountsChangedWhileTheMutexArrivesStayBalanced) {
    TestSupport::HostScheduler scheduler;
    ReferenceCounted counted("counted");
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    std::thread user([&] {
        while (!stop) {
            counted.IncRefCount();
            counted.DecRefCount();
            ++rounds;
        }
    });
    while (rounds < 1000) std::this_thread::yield();
    ReferenceCounted::CreateMutex(scheduler);
    const int after = rounds + 1000;
    while (rounds < after) std::this_thread::yield();
    stop = true;
    user.join();
    EXPECT_EQ(0u, counted.GetRefCount());
    ReferenceCounted::DestroyMutex();
}

}  // namespace
