/*
 * Tests the order in which the scheduler's rotation lifts threads, with one Reschedule call per
 * tick. The fixture holds the thread records and a readiness flag for each, and turns a run of
 * ticks into a string of thread names, with M for the main thread. Fewer credits mean more
 * frequent turns, and the expected strings spell out the resulting order.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ConsoleSdk/OS.h"
#include "Core/Plat/Thread/Wii/WiiSchedulerTask.h"

using namespace QZCore::Thread;

namespace {

// The rotation over stand-in thread records that never run: readiness is whatever the test says.
class RotationTest : public ::testing::Test {
protected:
    // A thread without an entry reads as not ready, so the main thread takes no turns until a test
    // marks it ready.
    RotationTest() : task_([this](const OSThread* t) { return ready_[t]; }) {}

    ThreadInfo& Add(const std::string& name, Priority priority, bool ready = true) {
        // Map entries do not move when others are added, so pointers to these records stay valid.
        OSThread* thread = &threads_[name];
        names_[thread] = name;
        ready_[thread] = ready;
        infos_[name] = ThreadInfo{thread, priority, 0};
        task_.Insert(infos_[name]);
        return infos_[name];
    }
    void WithoutMainThread() { task_.Remove(task_.GetMainThreadInfo()); }
    void SetReady(const std::string& name, bool ready) { ready_[&threads_[name]] = ready; }

    // Runs the ticks and names the lifted thread of each ("-" for none).
    std::string Ticks(int count) {
        std::string lifted;
        for (int i = 0; i < count; ++i) {
            task_.Reschedule();
            const ThreadInfo* info = task_.GetLiftedThread();
            lifted += info ? (info == &task_.GetMainThreadInfo() ? std::string("M") : names_[info->osThread]) : "-";
        }
        return lifted;
    }
    std::string Order() {
        std::string order;
        for (const ThreadInfo* info : task_.GetThreads()) {
            // The main thread was not made by Add and has no name here, so it is recognised by its
            // address.
            order += info == &task_.GetMainThreadInfo() ? std::string("M") : names_[info->osThread];
        }
        return order;
    }

    std::map<std::string, OSThread> threads_;
    std::map<std::string, ThreadInfo> infos_;
    std::map<const OSThread*, std::string> names_;
    std::map<const OSThread*, bool> ready_;
    // Declared last, so it is destroyed before the maps that its readiness check and its thread
    // pointers refer to.
    WiiSchedulerTask task_;
};

TEST_F(RotationTest, ALoneReadyMainThreadIsLiftedOnEveryTick) {
    ready_[task_.GetMainThreadInfo().osThread] = true;
    EXPECT_EQ("MMMM", Ticks(4));
    EXPECT_EQ(WiiSchedulerTask::kLiftedPriority, OSGetThreadPriority(task_.GetMainThreadInfo().osThread));
}

TEST_F(RotationTest, WithNothingReadyNobodyIsLiftedAndEveryCountStaysPositive) {
    Add("a", PRIORITY_LOWEST, false);
    Add("b", PRIORITY_HIGHEST, false);
    EXPECT_EQ("---", Ticks(3));
    for (const ThreadInfo* info : task_.GetThreads()) {
        EXPECT_GE(info->sliceCount, 1u);
        EXPECT_EQ(WiiSchedulerTask::kManagedPriority, OSGetThreadPriority(info->osThread));
    }
}

TEST_F(RotationTest, CreditsSetHowOftenEachReadyThreadIsLifted) {
    WithoutMainThread();
    Add("H", PRIORITY_HIGHEST);
    Add("L", PRIORITY_LOWEST);
    // H has 1 credit and L has 6, so L gets one turn after every six of H: a cycle of seven ticks,
    // seen twice.
    EXPECT_EQ("HHHHHHLHHHHHHL", Ticks(14));
    // Only the lifted thread is one step up; the one before it is back with the others.
    EXPECT_EQ(WiiSchedulerTask::kLiftedPriority, OSGetThreadPriority(&threads_["L"]));
    EXPECT_EQ(WiiSchedulerTask::kManagedPriority, OSGetThreadPriority(&threads_["H"]));
}

TEST_F(RotationTest, ReadyThreadsOfEqualPriorityAlternate) {
    Add("a", PRIORITY_NORMAL);
    Add("b", PRIORITY_NORMAL);
    ready_[task_.GetMainThreadInfo().osThread] = true;
    EXPECT_EQ("MabMab", Ticks(6));
}

TEST_F(RotationTest, AThreadWhoseCreditsRanOutWhileWaitingTakesTheNextTurnOnceReady) {
    WithoutMainThread();
    Add("H", PRIORITY_HIGHEST);
    ThreadInfo& waiting = Add("w", PRIORITY_NORMAL, false);
    EXPECT_EQ("HHHHH", Ticks(5));
    // The thread starts with 3 credits; five ticks without being ready bring it down to 1 and no
    // further, so it goes first once ready.
    EXPECT_EQ(1u, waiting.sliceCount);
    SetReady("w", true);
    EXPECT_EQ("wH", Ticks(2));
}

TEST_F(RotationTest, ChangingPriorityMovesAThreadOutOfAndBackIntoTheRotation) {
    ThreadInfo& a = Add("a", PRIORITY_NORMAL);
    Add("b", PRIORITY_NORMAL);
    EXPECT_EQ("Mab", Order());
    task_.ChangePriority(a, PRIORITY_CRITICAL);
    EXPECT_EQ("Mb", Order());
    EXPECT_EQ(WiiSchedulerTask::kCriticalPriority, OSGetThreadPriority(a.osThread));
    task_.ChangePriority(a, PRIORITY_LOWEST);
    // Coming back puts the thread at the end with a full 6 credits, not at its old place.
    EXPECT_EQ("Mba", Order());
    EXPECT_EQ(WiiSchedulerTask::kManagedPriority, OSGetThreadPriority(a.osThread));
    EXPECT_EQ(6u, a.sliceCount);
    // A count that differs from the full 6 shows whether setting the same priority again changes
    // anything: it must keep both place and credits.
    a.sliceCount = 2;
    task_.ChangePriority(a, PRIORITY_LOWEST);
    EXPECT_EQ("Mba", Order());
    EXPECT_EQ(2u, a.sliceCount);
}

TEST_F(RotationTest, RemovingTheLiftedThreadClearsItAndTheNextTickStartsFromTheTop) {
    WithoutMainThread();
    Add("a", PRIORITY_HIGHEST);
    ThreadInfo& b = Add("b", PRIORITY_HIGHEST);
    EXPECT_EQ("ab", Ticks(2));
    task_.Remove(b);
    EXPECT_EQ(nullptr, task_.GetLiftedThread());
    EXPECT_EQ("aa", Ticks(2));
}

TEST(SchedulerCredits, FollowThePriorityAndDefaultToNormal) {
    EXPECT_EQ(6u, WiiSchedulerTask::Credits(PRIORITY_LOWEST));
    EXPECT_EQ(4u, WiiSchedulerTask::Credits(PRIORITY_BELOW_NORMAL));
    EXPECT_EQ(3u, WiiSchedulerTask::Credits(PRIORITY_NORMAL));
    EXPECT_EQ(2u, WiiSchedulerTask::Credits(PRIORITY_ABOVE_NORMAL));
    EXPECT_EQ(1u, WiiSchedulerTask::Credits(PRIORITY_HIGHEST));
    // A value outside the priorities tested above must get the credits of normal.
    EXPECT_EQ(3u, WiiSchedulerTask::Credits(static_cast<Priority>(42)));
}

}  // namespace
