#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ConsoleSdk/Host.h"
#include "ConsoleSdk/OSFont.h"
#include "ConsoleSdk/OS.h"
#include "ConsoleSdk/OSInternal.h"
#include "ConsoleSdk/Tests/UseStack.h"
#include "ConsoleSdk/VI.h"

namespace {

// Console threads share one processor with the virtual clock: a poll gives it way.
void WaitForState(OSThread* thread, int state) {
    while (OSGetThreadState(thread) != state) OSYieldThread();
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
        &thread,
        [](void* p) -> void* {
            seen = OSGetCurrentThread();
            return p;
        },
        &thread, stack.data() + stack.size(), 0x4000, 20, 0));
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
    static std::atomic<bool> got;
    got = false;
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
    // A test that started the video interface ends its retrace thread, which would take part in the clock.
    void TearDown() override { VIHost::Reset(); }
};

std::vector<char> gFired;
void RecordFire(OSAlarm* alarm, OSContext*) { gFired.push_back(*static_cast<const char*>(OSGetAlarmUserData(alarm))); }
void CancelSelf(OSAlarm* alarm, OSContext*) {
    gFired.push_back('c');
    OSCancelAlarm(alarm);
}

// A console thread that runs `body` on a stack of its own, started at once.
class ConsoleThread {
public:
    explicit ConsoleThread(std::function<void()> body) : body_(std::move(body)), stack_(0x8000) {
        EXPECT_TRUE(OSCreateThread(
            &thread_,
            [](void* p) -> void* {
                static_cast<ConsoleThread*>(p)->body_();
                return nullptr;
            },
            this, stack_.data() + stack_.size(), static_cast<uint32_t>(stack_.size()), 16, 0));
        OSResumeThread(&thread_);
    }
    ~ConsoleThread() { OSJoinThread(&thread_, nullptr); }

private:
    std::function<void()> body_;
    std::vector<uint8_t> stack_;
    OSThread thread_;
};

TEST_F(OSClockTest, SleepOnTheMainThreadMovesTheVirtualClockByItsLength) {
    OSTime before = OSGetTime();
    OSSleepTicks(OSMillisecondsToTicks(5));
    EXPECT_EQ(before + OSMillisecondsToTicks(5), OSGetTime());
    OSSleepTicks(-100);
    OSSleepTicks(0);
    EXPECT_EQ(before + OSMillisecondsToTicks(5), OSGetTime());
}

TEST_F(OSClockTest, SleepsEndInOrderEachAtItsOwnTimeOnceEveryThreadWaits) {
    const OSTime start = OSGetTime();
    std::vector<std::pair<char, OSTime>> woke;
    {
        ConsoleThread hour([&] {
            OSSleepTicks(OSSecondsToTicks(3600));
            woke.emplace_back('h', OSGetTime() - start);
        });
        ConsoleThread twice([&] {
            OSSleepTicks(OSMillisecondsToTicks(3));
            woke.emplace_back('a', OSGetTime() - start);
            OSSleepTicks(OSMillisecondsToTicks(3));
            woke.emplace_back('b', OSGetTime() - start);
        });
        // The joins are the main thread's waits: the clock moves through the sleeps, not by real time.
    }
    const std::vector<std::pair<char, OSTime>> expected = {
        {'a', OSMillisecondsToTicks(3)}, {'b', OSMillisecondsToTicks(6)}, {'h', OSSecondsToTicks(3600)}};
    EXPECT_EQ(expected, woke);
    EXPECT_EQ(start + OSSecondsToTicks(3600), OSGetTime());
}

TEST_F(OSClockTest, TheClockStaysPutWhileAnyThreadRunsHoweverLongItTakes) {
    const OSTime start = OSGetTime();
    std::atomic<bool> woke{false};
    ConsoleThread sleeper([&] {
        OSSleepTicks(1);
        woke = true;
    });
    // The main thread keeps the processor through a host sleep: no real-time timeout moves the clock.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(start, OSGetTime());
    EXPECT_FALSE(woke);
    OSSleepTicks(OSMillisecondsToTicks(2));
    EXPECT_TRUE(woke);
    EXPECT_EQ(start + OSMillisecondsToTicks(2), OSGetTime());
}

// The console has one processor: its threads take turns, in the order they were woken, and give it up
// only where they wait or yield. The same program always interleaves the same way.
TEST_F(OSClockTest, ConsoleThreadsRunOneAtATimeInTheOrderTheyWereWoken) {
    for (int run = 0; run < 3; ++run) {
        std::string log;
        OSSemaphore go;
        OSInitSemaphore(&go, 0);
        {
            std::vector<std::unique_ptr<ConsoleThread>> threads;
            for (char id : {'a', 'b', 'c'}) {
                threads.emplace_back(new ConsoleThread([&log, &go, id] {
                    OSWaitSemaphore(&go);
                    for (int i = 0; i < 3; ++i) {
                        log += id;
                        OSYieldThread();
                    }
                    OSSleepTicks(OSMillisecondsToTicks(1));
                    log += static_cast<char>(id - 'a' + 'A');
                }));
            }
            OSSleepTicks(1);  // all three wait on the semaphore, in the order they started
            for (int i = 0; i < 3; ++i) OSSignalSemaphore(&go);
            log += '-';  // the main thread goes on until it waits
        }
        EXPECT_EQ("-abcabcabcABC", log) << "run " << run;
    }
}

// Taking turns, the console threads also share one host processor: the thread given the processor runs on
// the host processor of the thread that gave it (bar the odd turn where the host may move them all). With the
// real clock they run side by side again, anywhere.
// The host processors the process was given, read before any thread took a turn.
const cpu_set_t gProcessCpus = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof(set), &set);
    return set;
}();

TEST_F(OSClockTest, ThreadsTakingTurnsShareOneHostProcessor) {
    cpu_set_t all = gProcessCpus;
    if (CPU_COUNT(&all) < 2) GTEST_SKIP() << "the process has one host processor";
    const int kTurns = 400;
    OSSemaphore turn[2];
    OSInitSemaphore(&turn[0], 0);
    OSInitSemaphore(&turn[1], 0);
    int giverCpu = -1, sameCpu = 0, turns = 0;
    bool anywhereAfter[2] = {false, false};
    auto player = [&](int me) {
        for (;;) {
            OSWaitSemaphore(&turn[me]);
            if (turns == kTurns) break;
            const int here = sched_getcpu();
            sameCpu += here == giverCpu ? 1 : 0;
            ++turns;
            giverCpu = here;
            OSSignalSemaphore(&turn[1 - me]);
        }
        cpu_set_t mine;
        anywhereAfter[me] = sched_getaffinity(0, sizeof(mine), &mine) == 0 && CPU_EQUAL(&mine, &all);
    };
    {
        // Each starts out on a host processor of its own (a thread starts on its creator's).
        cpu_set_t mainBefore;
        ASSERT_EQ(0, sched_getaffinity(0, sizeof(mainBefore), &mainBefore));
        std::unique_ptr<ConsoleThread> threads[2];
        for (int cpu = 0, started = 0; started < 2; ++cpu) {
            if (!CPU_ISSET(cpu, &all)) continue;
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            ASSERT_EQ(0, sched_setaffinity(0, sizeof(one), &one));
            threads[started].reset(new ConsoleThread([&player, started] { player(started); }));
            ++started;
        }
        ASSERT_EQ(0, sched_setaffinity(0, sizeof(mainBefore), &mainBefore));
        giverCpu = sched_getcpu();
        OSSignalSemaphore(&turn[0]);
        while (turns < kTurns) OSYieldThread();
        EXPECT_GE(sameCpu, kTurns * 9 / 10) << "of " << kTurns << " turns";
        Host::SetClockVirtual(false);
        cpu_set_t mine;
        ASSERT_EQ(0, sched_getaffinity(0, sizeof(mine), &mine));
        EXPECT_TRUE(CPU_EQUAL(&mine, &all));
        OSSignalSemaphore(&turn[0]);
        OSSignalSemaphore(&turn[1]);
    }
    EXPECT_TRUE(anywhereAfter[0]);
    EXPECT_TRUE(anywhereAfter[1]);
    Host::SetClockVirtual(true);
}

TEST_F(OSClockTest, AnAlarmIsAStopOfTheClock) {
    static OSTime firedAt;
    firedAt = 0;
    OSAlarm alarm;
    OSCreateAlarm(&alarm);
    const OSTime start = OSGetTime();
    OSSetAlarm(&alarm, OSMillisecondsToTicks(4), [](OSAlarm*, OSContext*) { firedAt = OSGetTime(); });
    OSSleepTicks(OSMillisecondsToTicks(10));
    EXPECT_EQ(start + OSMillisecondsToTicks(4), firedAt);
    EXPECT_EQ(start + OSMillisecondsToTicks(10), OSGetTime());
}

// While the main thread waits for the retrace the clock leaps to it: the other threads' sleeps due by then
// end there, at once, while alarms on the way still come at their times.
TEST_F(OSClockTest, TheMainThreadsWaitForTheRetraceLeapsOverTheOtherThreadsSleepsNotOverAlarms) {
    VIInit();
    // From a retrace on, whatever the clock's time: the ticker's first sleep ends before the next one.
    VIHost::StepRetraces(1);
    std::atomic<bool> stop{false};
    std::atomic<int> wakes{0};
    ConsoleThread ticker([&] {
        while (!stop) {
            OSSleepTicks(OSMillisecondsToTicks(1));
            ++wakes;
        }
    });
    OSSleepTicks(1);
    const OSTime start = OSGetTime();
    const uint32_t retraces = VIGetRetraceCount();
    wakes = 0;
    static std::vector<OSTime> fired;
    fired.clear();
    OSAlarm alarm;
    OSCreateAlarm(&alarm);
    OSSetPeriodicAlarm(&alarm, start + OSMillisecondsToTicks(5), OSMillisecondsToTicks(5),
                       [](OSAlarm*, OSContext*) { fired.push_back(OSGetTime()); });
    VIHost::StepRetraces(10);
    OSCancelAlarm(&alarm);
    stop = true;  // the ticker ends as the test does, whatever it finds
    EXPECT_EQ(retraces + 10, VIGetRetraceCount());
    // One wake a field, not one a millisecond, nor one an alarm.
    EXPECT_EQ(10, wakes.load());
    EXPECT_GE(OSGetTime() - start, 9 * VIHost::FieldTicks());
    EXPECT_LE(OSGetTime() - start, 10 * VIHost::FieldTicks() + 10);  // fields of 1013512.4 ticks
    ASSERT_GE(fired.size(), 30u);
    for (size_t i = 0; i < fired.size(); ++i) EXPECT_EQ(start + OSMillisecondsToTicks(5 * (i + 1)), fired[i]) << i;
}

// Work at interrupt time runs on a stack of its own whichever thread runs it: here a console thread of 32 KiB
// whose work uses 256 KiB, and the main thread; work started there runs there at once.
TEST_F(OSClockTest, WorkAtInterruptTimeRunsOnAStackOfItsOwn) {
    struct Seen {
        const char* frames[2] = {nullptr, nullptr};
        bool held = false;
    };
    auto work = [](void* p) {
        Seen& seen = *static_cast<Seen*>(p);
        const char here = 0;
        seen.frames[0] = &here;
        seen.held = OSStandIn::InterruptsDisabledHere() && OSStandIn::AtInterruptTime();
        UseStack(256 * 1024);
        OSStandIn::RunAtInterruptTime(
            [](void* q) {
                const char inner = 0;
                static_cast<Seen*>(q)->frames[1] = &inner;
            },
            p);
    };
    Seen onThread, onMain;
    {
        ConsoleThread small([&] { OSStandIn::RunAtInterruptTime(work, &onThread); });
    }
    OSStandIn::RunAtInterruptTime(work, &onMain);
    EXPECT_FALSE(OSStandIn::InterruptsDisabledHere());
    EXPECT_FALSE(OSStandIn::AtInterruptTime());
    for (const Seen* seen : {&onThread, &onMain}) {
        EXPECT_TRUE(seen->held);
        for (const char* frame : seen->frames) {
            EXPECT_GE(frame, OSStandIn::InterruptStackLow());
            EXPECT_LT(frame, OSStandIn::InterruptStackHigh());
        }
        EXPECT_LT(seen->frames[1], seen->frames[0]) << "the inner work goes on below the outer";
    }
}

TEST(OSRealClockTest, SleepsFollowTheHostClock) {
    Host::SetClockVirtual(false);
    const auto before = std::chrono::steady_clock::now();
    OSSleepTicks(OSMillisecondsToTicks(5));
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(5));
    Host::SetClockVirtual(true);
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

// Work that falls due runs at interrupt time and never waits: an alarm's handler that waits on the clock, in any
// of its ways, stops the program with a message that names it and the wait.
TEST(OSClockDeathTest, AnAlarmsHandlerThatWaitsStopsTheProgramNamingItself) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static OSSemaphore never;
    const struct {
        OSAlarmHandler handler;
        const char* message;
    } cases[] = {
        {[](OSAlarm*, OSContext*) { OSSleepTicks(1); }, "OSSleepTicks"},
        {[](OSAlarm*, OSContext*) { OSWaitSemaphore(&never); }, "OSWaitSemaphore"},
        {[](OSAlarm*, OSContext*) { OSYieldThread(); }, "OSYieldThread"},
    };
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                ::alarm(60);  // a handler that waits would hang the run: the host's alarm signal ends it instead
                Host::SetClockVirtual(true);
                OSInitSemaphore(&never, 0);
                OSAlarm alarm;
                OSCreateAlarm(&alarm);
                OSSetAlarm(&alarm, OSMillisecondsToTicks(1), c.handler);
                OSSleepTicks(OSMillisecondsToTicks(2));
            },
            ::testing::ExitedWithCode(1),
            std::string("an alarm's handler \\(code at 0x[0-9a-f]+\\) called ") + c.message + " at interrupt time")
            << c.message;
    }
}

// Threads that wait on the clock (the retrace, alarms) are never joined: the clock must outlive the
// process's static destruction.
TEST(OSClockDeathTest, TheProcessEndsCleanlyWhileAThreadWaitsOnTheClock) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Host::SetClockVirtual(true);
            std::thread([] {
                for (;;) Host::WaitClockUntil(INT64_MAX);
            }).detach();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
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

namespace {

std::string GlyphCells(uint8_t code) {
    std::string cells;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 8; ++x) cells += OSFontHost::GlyphTexel(code, x, y) ? '#' : '.';
    return cells;
}

// The font's characters are Windows-1252's: each character maps to its byte of that set and back, and a
// character beyond the set has no code.
TEST(OSFontTest, TheFontDrawsTheWesternCharacterSet) {
    struct Case {
        uint32_t character;
        int code;  // -1: none
    } cases[] = {
        {'A', 'A'},      {' ', ' '},       {'~', '~'},       {0xE9, 0xE9} /* é */,  {0xFF, 0xFF} /* ÿ */,
        {0xA0, 0xA0},    {0x20AC, 0x80} /* € */,             {0x0153, 0x9C} /* œ */, {0x0152, 0x8C} /* Œ */,
        {0x2014, 0x97} /* — */,            {0x2013, 0x96},   {0x201E, 0x84} /* „ */, {0x2122, 0x99} /* ™ */,
        {0x0178, 0x9F} /* Ÿ */,            {0x017E, 0x9E},   {0x0192, 0x83} /* ƒ */,
        {0x0141, -1} /* Ł */,              {0x4E2D, -1} /* 中 */, {0x1F600, -1} /* an emoji */,
        {'\t', -1},      {0x7F, -1},       {0x81, -1},       {0x9C, -1} /* a C1 control, not œ */,
        {0xFFFD, -1},    {0x110000, -1},
    };
    for (const Case& c : cases) {
        uint8_t code = 0;
        EXPECT_EQ(c.code >= 0, OSFontHost::CodeOf(c.character, &code)) << std::hex << c.character;
        if (c.code >= 0) {
            EXPECT_EQ(c.code, code) << std::hex << c.character;
        }
    }
    int characters = 0;
    for (int code = 0; code < 256; ++code) {
        const uint32_t character = OSFontHost::CharacterOf(uint8_t(code));
        if (character == 0) continue;
        ++characters;
        uint8_t back = 0;
        EXPECT_TRUE(OSFontHost::CodeOf(character, &back) && back == code) << std::hex << code;
    }
    EXPECT_EQ(95 + 27 + 96, characters);
}

// Every character has a glyph of its own, never the glyph of another character it resembles (the hyphen, the
// soft hyphen and the dashes; the quotes; 'o', 'O', 'œ' and the degree sign): only the no-break space looks
// like the space. A code that draws no character shows the placeholder, an empty box that is no character's.
TEST(OSFontTest, EachCharacterHasAGlyphOfItsOwn) {
    const std::string placeholder = GlyphCells(OSFontHost::kPlaceholder);
    EXPECT_NE(std::string(96, '.'), placeholder);
    std::map<std::string, int> seen;
    for (int code = 0; code < 256; ++code) {
        const std::string glyph = GlyphCells(uint8_t(code));
        if (OSFontHost::CharacterOf(uint8_t(code)) == 0) {
            EXPECT_EQ(placeholder, glyph) << std::hex << code;
            continue;
        }
        EXPECT_NE(placeholder, glyph) << std::hex << code;
        EXPECT_EQ(code == ' ' || code == 0xA0, glyph == std::string(96, '.')) << std::hex << code;
        if (code == 0xA0) {
            EXPECT_EQ(GlyphCells(' '), glyph);
            continue;
        }
        auto same = seen.emplace(glyph, code);
        EXPECT_TRUE(same.second) << std::hex << code << " looks like " << same.first->second;
    }
    // The console's own look-up gives the placeholder's cell for a code with no character.
    static uint8_t font[OS_FONT_SIZE_ANSI] __attribute__((aligned(32)));
    ASSERT_TRUE(OSInitFont(reinterpret_cast<OSFontHeader*>(font)));
    int32_t x = 0, y = 0, px = 0, py = 0, width = 0;
    void* image = nullptr;
    OSGetFontTexture("\x81", &image, &x, &y, &width);
    OSGetFontTexture("\x7f", &image, &px, &py, &width);
    EXPECT_EQ(px, x);
    EXPECT_EQ(py, y);
    OSGetFontTexture("\x9c", &image, &x, &y, &width);
    EXPECT_NE(py * 1000 + px, y * 1000 + x) << "0x9C is the oe ligature";
}

}  // namespace
