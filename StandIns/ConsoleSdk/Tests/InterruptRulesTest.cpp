// Work that falls due on the console clock (an alarm's handler, the audio frame callback) runs at interrupt time,
// under one set of rules whichever host thread delivers it: it takes no console mutex, never waits on the clock
// and makes no blocking call; breaking a rule stops the program naming the work. Its stack has a guard.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ConsoleSdk/AX.h"
#include "ConsoleSdk/AXHost.h"
#include "ConsoleSdk/DVD.h"
#include "ConsoleSdk/Host.h"
#include "ConsoleSdk/HostDisc.h"
#include "ConsoleSdk/OS.h"
#include "ConsoleSdk/OSInternal.h"
#include "ConsoleSdk/Tests/TempFolder.h"
#include "ConsoleSdk/Tests/UseStack.h"
#include "ConsoleSdk/VI.h"

namespace {

// What the work below calls on: a mutex the interrupted main thread holds, a semaphore with a count to take and a
// thread record that never ran.
OSMutex gHeld;
OSSemaphore gSignalled;
OSThread gNeverStarted;

void LockHeld(OSAlarm*, OSContext*) { OSLockMutex(&gHeld); }

// Where the alarm that locks the held mutex comes due: the main thread holds the mutex throughout, and the
// clock is moved by the main thread itself, by another console thread, or by the real-time clock's thread.
enum class Mover { MainThread, ConsoleThread, RealTimeThread };

void* SleepTwoMilliseconds(void*) {
    OSSleepTicks(OSMillisecondsToTicks(2));
    return nullptr;
}

void MainHoldsTheMutexWhileTheAlarmFalls(Mover mover) {
    ::alarm(60);  // a run that hangs is ended by the host's alarm signal
    Host::SetClockVirtual(mover != Mover::RealTimeThread);
    OSInitMutex(&gHeld);
    OSLockMutex(&gHeld);
    static OSAlarm alarm;
    OSCreateAlarm(&alarm);
    OSSetAlarm(&alarm, OSMillisecondsToTicks(1), LockHeld);
    switch (mover) {
        case Mover::MainThread:
            OSSleepTicks(OSMillisecondsToTicks(2));
            break;
        case Mover::ConsoleThread: {
            // The main thread waits for the console thread, whose sleep is the last wait: that thread moves the clock.
            static std::vector<uint8_t> stack(0x8000);
            static OSThread thread;
            OSCreateThread(&thread, SleepTwoMilliseconds, nullptr, stack.data() + stack.size(),
                           static_cast<uint32_t>(stack.size()), 16, 0);
            OSResumeThread(&thread);
            OSJoinThread(&thread, nullptr);
            break;
        }
        case Mover::RealTimeThread:
            std::this_thread::sleep_for(std::chrono::seconds(2));
            break;
    }
    OSUnlockMutex(&gHeld);
    std::exit(0);
}

TEST(InterruptRulesDeathTest, AHandlerThatLocksAMutexTheInterruptedThreadHoldsStopsWhoeverMovedTheClock) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        Mover mover;
        const char* name;
    } cases[] = {{Mover::MainThread, "the main thread"},
                 {Mover::ConsoleThread, "another console thread"},
                 {Mover::RealTimeThread, "the real-time clock's thread"}};
    for (const auto& c : cases) {
        EXPECT_EXIT(MainHoldsTheMutexWhileTheAlarmFalls(c.mover), ::testing::ExitedWithCode(1),
                    "an alarm's handler \\(code at 0x[0-9a-f]+\\) called OSLockMutex at interrupt time")
            << "the clock moved by " << c.name;
    }
}

// The work that makes the call below, falling due while the main thread sleeps holding the mutex.
void (*gCall)() = nullptr;

void MainThreadHoldsTheMutex() {
    ::alarm(60);
    Host::SetClockVirtual(true);
    OSInitMutex(&gHeld);
    OSLockMutex(&gHeld);
    OSInitSemaphore(&gSignalled, 1);
}

void CallFromAnAlarm() {
    MainThreadHoldsTheMutex();
    OSAlarm alarm;
    OSCreateAlarm(&alarm);
    OSSetAlarm(&alarm, OSMillisecondsToTicks(1), [](OSAlarm*, OSContext*) { gCall(); });
    OSSleepTicks(OSMillisecondsToTicks(2));
    std::exit(0);
}

void CallFromTheAudioFrame() {
    MainThreadHoldsTheMutex();
    AXHost::SetManualFrames(false);
    AXInit();
    AXRegisterCallback([] { gCall(); });
    OSSleepTicks(OSMillisecondsToTicks(4));
    std::exit(0);
}

const struct {
    void (*run)();
    const char* name;
} kWorks[] = {{CallFromAnAlarm, "an alarm's handler"}, {CallFromTheAudioFrame, "AX's audio frame callback"}};

// The calls that would go through silently when the main thread delivers the work (nothing to wait for, the
// mutex already its own, a thread that is no thread to join, a disc read the drive serves at once) or stop it
// naming another call: each stops the program naming itself, or the wait it is, from an alarm's handler as from the
// audio frame callback.
TEST(InterruptRulesDeathTest, EachForbiddenCallStopsTheProgramEvenWhereItWouldNotWait) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempFolder disc;
    std::ofstream(disc.File("file.bin")) << std::string(64, 'x');
    Host::DiscSetFolder(disc.Path());
    const struct {
        void (*call)();
        const char* did;
    } cases[] = {
        {[] { OSLockMutex(&gHeld); }, "called OSLockMutex at interrupt time"},
        {[] { OSTryLockMutex(&gHeld); }, "called OSTryLockMutex at interrupt time"},
        {[] { OSUnlockMutex(&gHeld); }, "called OSUnlockMutex at interrupt time"},
        {[] { OSWaitSemaphore(&gSignalled); }, "called OSWaitSemaphore at interrupt time"},
        {[] { OSSleepTicks(0); }, "called OSSleepTicks at interrupt time"},
        {[] { OSYieldThread(); }, "called OSYieldThread at interrupt time"},
        {[] { VIWaitForRetrace(); }, "called VIWaitForRetrace at interrupt time"},
        {[] { OSJoinThread(&gNeverStarted, nullptr); }, "called OSJoinThread at interrupt time"},
        {[] {
             DVDFileInfo file;
             alignas(32) static char bytes[32];
             if (DVDOpen("file.bin", &file)) DVDReadPrio(&file, bytes, 32, 0, 2);
         },
         "tried to wait \\(a wait on a ClockCondition\\)"},
    };
    for (const auto& c : cases) {
        gCall = c.call;
        for (const auto& w : kWorks) {
            EXPECT_EXIT(w.run(), ::testing::ExitedWithCode(1),
                        std::string(w.name) + " \\(code at 0x[0-9a-f]+\\) " + c.did)
                << c.did << " from " << w.name;
        }
    }
    Host::DiscSetFolder(std::string());
}

// What work at interrupt time may do: signal a semaphore, try one, read the clock, arm and cancel alarms.
TEST(InterruptRulesTest, WorkAtInterruptTimeSignalsAndArmsAsItLikes) {
    Host::SetClockVirtual(true);
    static OSSemaphore ready;
    static OSAlarm other;
    static int tried;
    OSInitSemaphore(&ready, 0);
    OSCreateAlarm(&other);
    tried = -1;
    OSAlarm alarm;
    OSCreateAlarm(&alarm);
    OSSetAlarm(&alarm, OSMillisecondsToTicks(1), [](OSAlarm*, OSContext*) {
        OSSignalSemaphore(&ready);
        tried = OSTryWaitSemaphore(&ready);
        OSSignalSemaphore(&ready);
        OSSetAlarm(&other, OSMillisecondsToTicks(1), nullptr);
        OSCancelAlarm(&other);
    });
    EXPECT_EQ(1, OSWaitSemaphore(&ready));
    EXPECT_EQ(1, tried);
}

// A one-shot alarm whose handler sets it again to fall due at once is delivered again at the next tick of the
// clock, each time: the clock moves on between, and the threads due meanwhile run.
TEST(InterruptRulesTest, AnAlarmSetAgainToFallDueAtOnceComesAtTheNextTick) {
    Host::SetClockVirtual(true);
    static std::vector<OSTime> delivered;
    delivered.clear();
    static OSAlarm alarm;
    OSCreateAlarm(&alarm);
    const OSTime start = OSGetTime();
    OSSetAlarm(&alarm, OSMillisecondsToTicks(1), [](OSAlarm* a, OSContext*) {
        delivered.push_back(OSGetTime());
        if (delivered.size() < 5) OSSetAlarm(a, 0, a->handler);
    });
    OSSleepTicks(OSMillisecondsToTicks(2));
    ASSERT_EQ(5u, delivered.size());
    for (size_t i = 0; i < delivered.size(); ++i) {
        EXPECT_EQ(start + OSMillisecondsToTicks(1) + static_cast<OSTime>(i), delivered[i]) << i;
    }
    EXPECT_EQ(start + OSMillisecondsToTicks(2), OSGetTime());
}

// The same for a periodic alarm its handler sets again starting now or at a time already past that falls due now:
// it comes at the next tick, and its period runs from there.
TEST(InterruptRulesTest, APeriodicAlarmSetAgainToFallDueAtOnceComesAtTheNextTick) {
    Host::SetClockVirtual(true);
    static std::vector<OSTime> delivered;
    static OSTime startBack, period;
    const struct {
        OSTime startBack, period;
    } cases[] = {{0, OSMillisecondsToTicks(1)}, {100, 1}, {100, 50}};
    for (const auto& c : cases) {
        startBack = c.startBack;
        period = c.period;
        delivered.clear();
        static OSAlarm alarm;
        OSCreateAlarm(&alarm);
        OSSetAlarm(&alarm, OSMillisecondsToTicks(1), [](OSAlarm* a, OSContext*) {
            delivered.push_back(OSGetTime());
            if (delivered.size() < 5) {
                OSSetPeriodicAlarm(a, OSGetTime() - startBack, period, a->handler);
            } else if (delivered.size() >= 6) {
                OSCancelAlarm(a);
            }
        });
        OSSleepTicks(OSMillisecondsToTicks(3));
        OSCancelAlarm(&alarm);
        ASSERT_EQ(6u, delivered.size()) << "start " << c.startBack << " ticks back, period " << c.period;
        for (size_t i = 1; i < 5; ++i) {
            EXPECT_EQ(delivered[0] + static_cast<OSTime>(i), delivered[i])
                << i << ": start " << c.startBack << " ticks back, period " << c.period;
        }
        EXPECT_EQ(delivered[4] + c.period, delivered[5]) << "start " << c.startBack << " ticks back, period " << c.period;
    }
}

// A handler that sets itself again for ever holds nothing up: with the virtual clock the main thread's sleep ends
// at its time; with the real clock the thread that delivers the alarms lets the others disable interrupts between
// two deliveries (cancelling the alarm does).
void SetAgainAtOnce(OSAlarm* alarm, OSContext*) { OSSetAlarm(alarm, 0, alarm->handler); }

TEST(InterruptRulesDeathTest, AnAlarmSetAgainForEverLetsTheClockGoOn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::alarm(10);  // a delivery that never ends is ended by the host's alarm signal
            Host::SetClockVirtual(true);
            static OSAlarm alarm;
            OSCreateAlarm(&alarm);
            const OSTime start = OSGetTime();
            OSSetAlarm(&alarm, 0, SetAgainAtOnce);
            OSSleepTicks(2000);
            std::exit(OSGetTime() == start + 2000 ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            ::alarm(10);
            Host::SetClockVirtual(false);
            static OSAlarm alarm;
            OSCreateAlarm(&alarm);
            OSSetAlarm(&alarm, 0, SetAgainAtOnce);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            OSCancelAlarm(&alarm);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Work that runs off the end of the interrupt stack lands on its guard and says so, naming the work; any other
// fault, at interrupt time or on a console thread's own stack, is the host's as before.
bool DiedOtherwise(int status) { return !(WIFEXITED(status) && WEXITSTATUS(status) == 0); }

// One frame larger than the interrupt stack and its guard together, written at its far end first.
__attribute__((noinline)) int UseOneLargeFrame() {
    volatile char frame[1536 * 1024];
    frame[0] = 1;
    frame[sizeof(frame) - 1] = 2;
    return frame[0] + frame[sizeof(frame) - 1];
}

TEST(InterruptRulesDeathTest, OverrunningTheInterruptStackSaysSoNamingTheWork) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Frame by frame, and in one frame that would reach past the guard, from each kind of work.
    for (void (*call)() : {+[] { UseStack(64 * 1024 * 1024); }, +[] { UseOneLargeFrame(); }}) {
        gCall = call;
        for (const auto& w : kWorks) {
            EXPECT_EXIT(w.run(), ::testing::ExitedWithCode(1),
                        "the interrupt stack overflowed in " + std::string(w.name) + " \\(code at 0x[0-9a-f]+\\)")
                << w.name;
        }
    }
    // A console thread that ran work at interrupt time, then overflows its own stack.
    EXPECT_EXIT(
        {
            Host::SetClockVirtual(true);
            std::vector<uint8_t> stack(0x2000);
            OSThread thread;
            OSCreateThread(
                &thread,
                [](void*) -> void* {
                    OSStandIn::RunAtInterruptTime([](void*) {}, nullptr);
                    return reinterpret_cast<void*>(static_cast<intptr_t>(UseStack(0x100000)));
                },
                nullptr, stack.data() + stack.size(), 0x2000, 16, 0);
            OSResumeThread(&thread);
            OSJoinThread(&thread, nullptr);
            std::exit(0);
        },
        DiedOtherwise, ::testing::Not(::testing::HasSubstr("overflowed")));
    // A stray write at interrupt time.
    EXPECT_EXIT(
        {
            Host::SetClockVirtual(true);
            OSStandIn::RunAtInterruptTime([](void*) { *static_cast<volatile int*>(nullptr) = 1; }, nullptr);
            std::exit(0);
        },
        DiedOtherwise, ::testing::Not(::testing::HasSubstr("overflowed")));
}

}  // namespace
