#include <gtest/gtest.h>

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

}  // namespace
