/*
 * Tests threads, mutexes, events and the tick check with a live scheduler and running console
 * threads. The test body acts as the main thread and shares one processor with the threads it
 * creates, so its polling loops yield until a flag or a thread state changes. Tasks borrow the
 * test's locals by reference, so each test lets its thread finish before those locals go.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "ConsoleSdk/OS.h"
#include "Core/CrossPlat/Thread/Event.h"
#include "Core/CrossPlat/Thread/Mutex.h"
#include "Core/CrossPlat/Thread/Thread.h"
#include "Core/Plat/Memory/Wii/WiiMemory.h"
#include "Core/Plat/Thread/Wii/WiiEvent.h"
#include "Core/Plat/Thread/Wii/WiiMutex.h"
#include "Core/Plat/Thread/Wii/WiiScheduler.h"
#include "Core/Plat/Thread/Wii/WiiThread.h"

using namespace QZCore::Thread;

namespace {

class FunctionTask : public ITask {
public:
    template <typename F>
    explicit FunctionTask(F f) : body_(f) {}
    void Execute() override { body_(); }

private:
    std::function<void()> body_;
};

// Console threads share one processor with the virtual clock: a poll gives it way.
void WaitForState(OSThread* thread, int state) {
    while (OSGetThreadState(thread) != state) OSYieldThread();
}

// The tick check is a plain function without arguments, so its results go through globals.
std::atomic<int> gTickChecks{0};
void CountTick() { ++gTickChecks; }

TEST(WiiScheduler, RunsTasksOnThreadsThatAreNotTheMainThread) {
    WiiScheduler scheduler;
    EXPECT_TRUE(scheduler.IsMainThread());
    // Starts true so that a task that never ran fails the test as well.
    std::atomic<bool> ranOnMain{true};
    FunctionTask task([&] { ranOnMain = scheduler.IsMainThread(); });
    {
        // The end of the block destroys the thread, which must have finished the task before the
        // flag is read.
        Thread thread(scheduler, "Worker", task, 0x4000, PRIORITY_BELOW_NORMAL);
    }
    EXPECT_FALSE(ranOnMain);
    EXPECT_EQ(0u, scheduler.GetRefCount());
}

TEST(WiiScheduler, ThreadStacksComeFromTheFirstMemory) {
    QZCore::Memory::WiiMemory::EnsureInitialised();
    WiiScheduler scheduler;
    QZCore::Memory::BaseFirstFitAllocator* mem1 = QZCore::Memory::WiiMemory::GetMEM1Heap();
    // Taken after the scheduler exists, so that its own memory is not counted. The task spins
    // until released, which keeps the stack allocated while it is measured.
    const u32 before = mem1->GetAllocatedMemory();
    std::atomic<bool> release{false};
    FunctionTask task([&] {
        while (!release) OSYieldThread();
    });
    IThread* thread = scheduler.CreateThread("Worker", task, 0x10000, PRIORITY_NORMAL);
    EXPECT_GE(mem1->GetAllocatedMemory() - before, 0x10000u);
    release = true;
    scheduler.DestroyThread(thread);
    EXPECT_EQ(before, mem1->GetAllocatedMemory());
}

TEST(WiiScheduler, ThreadsLeaveTheRotationWhenTheirTaskReturnsAndCriticalOnesNeverEnter) {
    WiiScheduler scheduler;
    WiiSchedulerTask& rotation = scheduler.GetSchedulerTask();
    std::atomic<bool> release{false};
    FunctionTask task([&] {
        while (!release) OSYieldThread();
    });
    WiiThread* thread = static_cast<WiiThread*>(scheduler.CreateThread("Worker", task, 0x4000, PRIORITY_NORMAL));
    // Two entries: the main thread and the worker. Critical priority takes the worker out, leaving
    // one.
    EXPECT_EQ(2u, rotation.GetThreads().size());
    scheduler.SetThreadPriority(thread, PRIORITY_CRITICAL);
    EXPECT_EQ(1u, rotation.GetThreads().size());
    EXPECT_EQ(WiiSchedulerTask::kCriticalPriority, OSGetThreadPriority(thread->GetOSThread()));
    scheduler.SetThreadPriority(thread, PRIORITY_HIGHEST);
    EXPECT_EQ(2u, rotation.GetThreads().size());
    release = true;
    // In this state the task has returned, but the thread has not yet been destroyed.
    WaitForState(thread->GetOSThread(), OS_THREAD_STATE_MORIBUND);
    EXPECT_EQ(1u, rotation.GetThreads().size());
    // A priority change after the task returned must not leave a dangling entry once the thread is gone.
    scheduler.SetThreadPriority(thread, PRIORITY_LOWEST);
    scheduler.DestroyThread(thread);
    EXPECT_EQ(1u, rotation.GetThreads().size());
}

TEST(WiiScheduler, TheSchedulerThreadRunsTheRegisteredTickCheck) {
    WiiScheduler::SetTickCheck(CountTick);
    {
        WiiScheduler scheduler;
        while (gTickChecks < 3) OSYieldThread();
    }
    // Keeps CountTick from being called by the schedulers of later tests.
    WiiScheduler::SetTickCheck(nullptr);
}

// The display clears its check before it goes: clearing must wait for a check that is under way, or the
// scheduler thread would go on inside a display that no longer exists.
std::atomic<bool> gCheckEntered{false};
std::atomic<bool> gCheckMayLeave{false};
std::atomic<bool> gClearReturned{false};
std::atomic<bool> gClearReturnedDuringCheck{false};
void SlowCheck() {
    gCheckEntered = true;
    while (!gCheckMayLeave) OSYieldThread();
    // Sampled as the check's last act: true here means the clear came back while the check was
    // still running.
    gClearReturnedDuringCheck = gClearReturned.load();
}

TEST(WiiScheduler, ClearingTheTickCheckWaitsForACheckUnderWay) {
    WiiScheduler scheduler;
    WiiScheduler::SetTickCheck(SlowCheck);
    while (!gCheckEntered) OSYieldThread();
    // A separate host thread does the clearing, so that it can block while this one goes on to
    // release the check.
    std::thread clearer([] {
        WiiScheduler::SetTickCheck(nullptr);
        gClearReturned = true;
    });
    // Give a clear that does not wait the chance to return while the check still runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    gCheckMayLeave = true;
    // The check ends only when the scheduler thread gets the processor.
    while (!gClearReturned) OSYieldThread();
    clearer.join();
    EXPECT_FALSE(gClearReturnedDuringCheck);
    EXPECT_TRUE(gClearReturned);
}

TEST(WiiMutex, KeepsACopyOfItsNameAndIsRecursive) {
    char name[] = "Original";
    WiiMutex mutex(name);
    // Overwrites the caller's buffer; a mutex that kept only the pointer would now report the new
    // text.
    std::strcpy(name, "Changed");
    EXPECT_EQ("Original", mutex.GetName());

    WiiScheduler scheduler;
    mutex.Lock();
    mutex.Lock();
    std::atomic<bool> got{false};
    FunctionTask task([&] {
        mutex.Lock();
        got = true;
        mutex.Unlock();
    });
    WiiThread* thread = static_cast<WiiThread*>(scheduler.CreateThread("Locker", task, 0x4000, PRIORITY_NORMAL));
    WaitForState(thread->GetOSThread(), OS_THREAD_STATE_WAITING);
    // Two locks need two unlocks: after this first one the mutex is still held once, so the
    // waiting worker must not get in.
    mutex.Unlock();
    EXPECT_FALSE(got);
    mutex.Unlock();
    scheduler.DestroyThread(thread);
    EXPECT_TRUE(got);
}

TEST(WiiEvent, TwoSignalsBeforeAWaitCountAsOne) {
    WiiScheduler scheduler;
    Event event(scheduler);
    event.Signal();
    event.Signal();
    event.Wait();  // returns at once
    std::atomic<bool> woke{false};
    FunctionTask task([&] {
        event.Wait();
        woke = true;
    });
    WiiThread* thread = static_cast<WiiThread*>(scheduler.CreateThread("Waiter", task, 0x4000, PRIORITY_NORMAL));
    // The worker blocks only if the one Wait above used up both signals; a counted second signal
    // would let it through.
    WaitForState(thread->GetOSThread(), OS_THREAD_STATE_WAITING);
    EXPECT_FALSE(woke);
    event.Signal();
    scheduler.DestroyThread(thread);
    EXPECT_TRUE(woke);
}

TEST(WiiSchedulerDeathTest, AMutexUnlockedByAThreadThatDoesNotHoldItIsFatal) {
    WiiMutex mutex("M");
    // Nothing has locked the mutex, so the unlock must end the process with this message; the
    // death test runs it in a child process.
    EXPECT_DEATH(mutex.Unlock(), "does not hold");
}

}  // namespace
