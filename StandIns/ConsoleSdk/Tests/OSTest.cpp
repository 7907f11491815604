#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "ConsoleSdk/Host.h"
#include "ConsoleSdk/OS.h"

namespace {

void WaitForState(OSThread* thread, int state) {
    while (OSGetThreadState(thread) != state) std::this_thread::yield();
}

// Uses about `bytes` of stack in 1 KiB frames.
int UseStack(int bytes) {
    volatile char frame[1024];
    frame[0] = static_cast<char>(bytes);
    frame[1023] = 1;
    if (bytes <= 1024) return frame[0] + frame[1023];
    return UseStack(bytes - 1024) + frame[1023];
}

struct StackUse {
    int bytes;
};

void* UseStackEntry(void* param) {
    UseStack(static_cast<StackUse*>(param)->bytes);
    return param;
}

// Runs a thread with the given stack and stack use to its end.
void RunWithStack(uint32_t stackSize, int use) {
    std::vector<uint8_t> stack(stackSize);
    StackUse request{use};
    OSThread thread;
    ASSERT_TRUE(OSCreateThread(&thread, UseStackEntry, &request, stack.data() + stack.size(), stackSize, 16, 0));
    OSResumeThread(&thread);
    void* result = nullptr;
    ASSERT_TRUE(OSJoinThread(&thread, &result));
    EXPECT_EQ(&request, result);
}

TEST(OSThreadTest, StartsSuspendedRunsOnResumeAndHandsBackItsResult) {
    static std::atomic<OSThread*> seen{nullptr};
    OSThread thread;
    std::vector<uint8_t> stack(0x4000);
    ASSERT_TRUE(OSCreateThread(
        &thread, [](void* p) -> void* { seen = OSGetCurrentThread(); return p; }, &thread,
        stack.data() + stack.size(), 0x4000, 20, 0));
    EXPECT_EQ(OS_THREAD_STATE_SUSPENDED, OSGetThreadState(&thread));
    EXPECT_EQ(20, OSGetThreadPriority(&thread));
    EXPECT_EQ(1, OSResumeThread(&thread));
    void* result = nullptr;
    EXPECT_TRUE(OSJoinThread(&thread, &result));
    EXPECT_EQ(&thread, result);
    EXPECT_EQ(&thread, seen.load());
    EXPECT_EQ(OS_THREAD_STATE_EXITED, OSGetThreadState(&thread));
    EXPECT_FALSE(OSJoinThread(&thread, nullptr));
    EXPECT_FALSE(OSCreateThread(&thread, UseStackEntry, nullptr, nullptr, 0x1000, 32, 0));
    EXPECT_FALSE(OSJoinThread(OSGetCurrentThread(), nullptr));
}

TEST(OSThreadTest, AThreadCanUseMostOfTheStackItWasGiven) {
    RunWithStack(0x4000, 0x3000);
    RunWithStack(0x10000, 0xE000);
}

TEST(OSThreadDeathTest, AThreadThatOverrunsItsStackFaults) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(RunWithStack(0x2000, 0x40000 * 4), "");
}

TEST(OSMutexTest, IsRecursiveAndMakesOthersWaitUntilFullyUnlocked) {
    static OSMutex mutex;
    static std::atomic<bool> got{false};
    OSInitMutex(&mutex);
    OSLockMutex(&mutex);
    OSLockMutex(&mutex);
    EXPECT_TRUE(OSTryLockMutex(&mutex));
    OSThread thread;
    std::vector<uint8_t> stack(0x4000);
    ASSERT_TRUE(OSCreateThread(
        &thread,
        [](void*) -> void* {
            BOOL tried = OSTryLockMutex(&mutex);
            OSLockMutex(&mutex);
            got = true;
            OSUnlockMutex(&mutex);
            return reinterpret_cast<void*>(static_cast<intptr_t>(tried));
        },
        nullptr, stack.data() + stack.size(), 0x4000, 16, 0));
    OSResumeThread(&thread);
    WaitForState(&thread, OS_THREAD_STATE_WAITING);
    OSUnlockMutex(&mutex);
    OSUnlockMutex(&mutex);
    EXPECT_FALSE(got);
    OSUnlockMutex(&mutex);
    void* tried = reinterpret_cast<void*>(1);
    OSJoinThread(&thread, &tried);
    EXPECT_TRUE(got);
    EXPECT_EQ(nullptr, tried);
}

TEST(OSSemaphoreTest, CallsReturnTheCountBeforeTheyChangedIt) {
    OSSemaphore semaphore;
    OSInitSemaphore(&semaphore, 0);
    EXPECT_EQ(0, OSTryWaitSemaphore(&semaphore));
    EXPECT_EQ(0, OSSignalSemaphore(&semaphore));
    EXPECT_EQ(1, OSSignalSemaphore(&semaphore));
    EXPECT_EQ(2, OSGetSemaphoreCount(&semaphore));
    EXPECT_EQ(2, OSWaitSemaphore(&semaphore));
    EXPECT_EQ(1, OSTryWaitSemaphore(&semaphore));
    EXPECT_EQ(0, OSGetSemaphoreCount(&semaphore));
}

class OSClockTest : public ::testing::Test {
protected:
    void SetUp() override { Host::SetClockVirtual(true); }
};

std::vector<char> gFired;
void RecordFire(OSAlarm* alarm, OSContext*) { gFired.push_back(*static_cast<const char*>(OSGetAlarmUserData(alarm))); }
void CancelSelf(OSAlarm* alarm, OSContext*) {
    gFired.push_back('c');
    OSCancelAlarm(alarm);
}

TEST_F(OSClockTest, SleepOnTheMainThreadMovesTheVirtualClockByItsLength) {
    OSTime before = OSGetTime();
    OSSleepTicks(OSMillisecondsToTicks(5));
    EXPECT_EQ(before + OSMillisecondsToTicks(5), OSGetTime());
    OSSleepTicks(-100);
    OSSleepTicks(0);
    EXPECT_EQ(before + OSMillisecondsToTicks(5), OSGetTime());
}

TEST_F(OSClockTest, SleepOnAnotherThreadEndsWhenTheClockGetsThere) {
    OSTime start = OSGetTime();
    std::thread sleeper([] { OSSleepTicks(OSSecondsToTicks(3600)); });
    sleeper.join();  // the real-time grace ends the wait although nobody moved the clock
    EXPECT_EQ(start, OSGetTime());
}

TEST_F(OSClockTest, AlarmsFireAsTheClockPassesThemInOrder) {
    gFired.clear();
    const OSTime period = OSMillisecondsToTicks(4);
    OSTime start = OSGetTime();
    OSAlarm periodic, once;
    OSCreateAlarm(&periodic);
    OSCreateAlarm(&once);
    static const char p = 'p', o = 'o';
    OSSetAlarmUserData(&periodic, const_cast<char*>(&p));
    OSSetAlarmUserData(&once, const_cast<char*>(&o));
    OSSetPeriodicAlarm(&periodic, start + period, period, RecordFire);
    OSSetAlarm(&once, period * 2 + 1, RecordFire);
    Host::AdvanceClock(period - 1);
    EXPECT_TRUE(gFired.empty());
    Host::AdvanceClock(period * 2 + period / 2 + 1);
    EXPECT_EQ((std::vector<char>{'p', 'p', 'o', 'p'}), gFired);
    OSCancelAlarm(&periodic);
    Host::AdvanceClock(period * 3);
    EXPECT_EQ(4u, gFired.size());
}

TEST_F(OSClockTest, AlarmsDueWhileInterruptsAreDisabledFireWhenTheyAreRestored) {
    gFired.clear();
    OSAlarm alarm;
    OSCreateAlarm(&alarm);
    OSSetPeriodicAlarm(&alarm, OSGetTime(), 100, CancelSelf);
    BOOL level = OSDisableInterrupts();
    EXPECT_TRUE(level);
    EXPECT_FALSE(OSDisableInterrupts());  // nested: stays disabled
    Host::AdvanceClock(1000);
    EXPECT_TRUE(gFired.empty());
    OSRestoreInterrupts(FALSE);
    EXPECT_TRUE(gFired.empty());
    OSRestoreInterrupts(level);
    EXPECT_EQ(1u, gFired.size());  // the handler cancelled its own periodic alarm
    Host::AdvanceClock(1000);
    EXPECT_EQ(1u, gFired.size());
}

TEST(OSCalendarTest, CountsFromTheConsoleEpoch) {
    EXPECT_EQ(0, Host::CalendarSeconds(2000, 1, 1, 0, 0, 0));
    EXPECT_EQ(31622400, Host::CalendarSeconds(2001, 1, 1, 0, 0, 0));
    EXPECT_EQ(31622400 + 59 * 86400 + 3661, Host::CalendarSeconds(2001, 3, 1, 1, 1, 1));
    int64_t seconds = 0;
    EXPECT_TRUE(Host::ParseCalendar("2012-01-01 12:00:00", &seconds));
    EXPECT_EQ(Host::CalendarSeconds(2012, 1, 1, 12, 0, 0), seconds);
    EXPECT_TRUE(Host::ParseCalendar("2012-02-29T08:30", &seconds));
    EXPECT_EQ(Host::CalendarSeconds(2012, 2, 29, 8, 30, 0), seconds);
    for (const char* bad : {"", "2012", "2012-13-01", "2012-01-01 12", "2012-01-01 12:00:00x", "2012-01-01X12:00"}) {
        EXPECT_FALSE(Host::ParseCalendar(bad, &seconds)) << bad;
    }
    Host::SetLocalTimeSeconds(Host::CalendarSeconds(2001, 1, 1, 0, 0, 0));
    EXPECT_EQ(31622400, OSTicksToSeconds(OSGetTime()));
    EXPECT_EQ(31622400, Host::LocalTimeSeconds());
}

}  // namespace
