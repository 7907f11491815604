#include "ConsoleSdk/Host.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <new>
#include <thread>

#include "ConsoleSdk/OS.h"
#include "ConsoleSdk/OSInternal.h"

namespace Host {

std::string Setting(const char* name, const std::string& fallback) {
    std::string key = std::string("TAVIMO_") + name;
    const char* value = std::getenv(key.c_str());
    if (!value || !*value) return fallback;
    return value;
}

int SettingInt(const char* name, int fallback) {
    std::string value = Setting(name);
    if (value.empty()) return fallback;
    char* end = nullptr;
    long v = std::strtol(value.c_str(), &end, 10);
    if (end == value.c_str() || *end != '\0') return fallback;
    return static_cast<int>(v);
}

bool MotionRecordWanted() { return !Setting("DANCE_MOTION").empty(); }

void RecordMotionLine(const std::string& line) {
    static std::mutex mutex;
    static std::FILE* file = nullptr;
    static bool failed = false;
    std::lock_guard<std::mutex> lock(mutex);
    if (!file && !failed) {
        const std::string path = Setting("DANCE_MOTION");
        file = path.empty() ? nullptr : std::fopen(path.c_str(), "w");
        if (!file) {
            failed = true;
            std::fprintf(stderr, "The dance's motion record cannot be written to %s\n", path.c_str());
        }
    }
    if (!file) return;
    std::fputs(line.c_str(), file);
    std::fputc('\n', file);
    std::fflush(file);
}

bool SettingBool(const char* name, bool fallback) {
    std::string value = Setting(name);
    if (value.empty()) return fallback;
    return value == "1" || value == "true" || value == "yes" || value == "on";
}

// One record per host thread that waits on the clock: the word the thread sleeps on and where it stands with
// the clock. Guarded by the clock's mutex, except `next` (guarded by the mutex of the ClockCondition the
// thread is queued on) and `baton`.
struct ClockWaiter {
    // How a waiting thread is let go: kIdle while it waits, kParked once it sleeps in the kernel on this word,
    // kGo once it may run. Set to kGo, under the clock's mutex, only by whoever makes it runnable: the thread
    // then runs on without taking the mutex again, so handing the processor over costs one wake-up of the
    // thread that gets it and nothing for the others.
    std::atomic<uint32_t> baton{0};
    ClockWaiter* next = nullptr;  // in a ClockCondition's queue
    ClockWaiter* prevSleeper = nullptr;
    ClockWaiter* nextSleeper = nullptr;
    ClockWaiter* nextReady = nullptr;
    int64_t deadline = 0;
    bool sleeping = false;   // in the clock's list of sleepers, until `deadline`
    bool leapPoint = false;  // the deadline is a retrace
    bool leap = false;       // the thread waits for the next retrace
    bool participant = false;
    bool blocked = false;
    bool signalled = false;  // woken by a notify or by the clock
    bool entered = false;    // a started thread has taken its place in the queue for the processor
    uint32_t generation = 0;
    bool initialised = false;
    pid_t tid = 0;  // the host thread's id
    int cpu = -1;   // the host processor the thread is bound to; -1: any of the process's
};

namespace {

const uint32_t kIdle = 0, kParked = 1, kGo = 2;

// With the virtual clock the threads that take part share one processor, as on the console: only the one
// that holds it runs; the others wait, either blocked (on the clock or a ClockCondition) or ready, queued
// for the processor in the order they were woken. The holder gives it up only where it waits, yields or
// ends, so the order of everything the threads do depends on the script alone, never on the host. In real
// mode the threads run side by side.
struct Clock {
    std::mutex mutex;
    std::condition_variable started;  // a started thread entered
    // Written under the mutex; read without it by a thread that was let go (WaitClockUntil).
    std::atomic<bool> isVirtual;
    int64_t virtualTicks = 0;
    int64_t calendarOffset = 0;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    // Threads that take part and are not blocked: the holder, the ready ones, and started ones not yet in
    // the queue. The main thread takes part from the start and holds the processor.
    int running = 1;
    // Blocked threads that take part and wait for the next retrace.
    int leapers = 0;
    bool advancing = false;
    // Bumped in a forked child, where only the forking thread lives on: records of the others are stale.
    uint32_t generation = 0;
    ClockWaiter* holder = nullptr;
    ClockWaiter* readyFirst = nullptr;
    ClockWaiter* readyLast = nullptr;
    ClockWaiter* sleepers = nullptr;
    // The host processors the process may use, and hand-overs since the threads last settled on one.
    cpu_set_t hostCpus;
    bool bindable = false;
    uint32_t handOvers = 0;

    Clock() {
        bindable = sched_getaffinity(0, sizeof(hostCpus), &hostCpus) == 0 && CPU_COUNT(&hostCpus) > 1;
        isVirtual = !SettingBool("REALTIME", false);
        int64_t seconds = 0;
        if (!ParseCalendar(Setting("CLOCK_START"), &seconds)) {
            if (isVirtual) {
                seconds = CalendarSeconds(2012, 1, 1, 12, 0, 0);
            } else {
                std::time_t now = std::time(nullptr);
                std::tm local{};
                localtime_r(&now, &local);
                seconds = CalendarSeconds(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                          local.tm_min, local.tm_sec);
            }
        }
        calendarOffset = seconds * static_cast<int64_t>(OS_TIMER_CLOCK);
    }
};

// The main thread's record lives as long as the process (threads may still hand it the processor while
// the process exits); the others are the threads' own.
ClockWaiter& MainWaiter() {
    alignas(ClockWaiter) static unsigned char storage[sizeof(ClockWaiter)];
    static ClockWaiter* waiter = new (storage) ClockWaiter();
    return *waiter;
}

thread_local ClockWaiter* tSelf = nullptr;
thread_local ClockWaiter tWaiter;

Clock& TheClock() {
    // Never destroyed: the retrace and interrupt threads wait on it until the process ends. It lives in
    // static storage rather than on the heap, whose blocks may belong to the game's memory.
    alignas(Clock) static unsigned char storage[sizeof(Clock)];
    static Clock* clock = [] {
        Clock* c = new (storage) Clock();
        // Built on the main thread, which takes part and holds the processor.
        ClockWaiter& main = MainWaiter();
        main.initialised = true;
        main.participant = true;
        main.tid = static_cast<pid_t>(syscall(SYS_gettid));
        c->holder = &main;
        tSelf = &main;
        return c;
    }();
    return *clock;
}

ClockWaiter& Self(Clock&) {
    if (!tSelf) {
        tSelf = &tWaiter;
        tWaiter.tid = static_cast<pid_t>(syscall(SYS_gettid));
    }
    return *tSelf;
}

bool Counts(const Clock& c, const ClockWaiter& w) { return w.participant && w.generation == c.generation; }

// The fork of a death test leaves one thread: the clock forgets the others.
void PrepareFork() { TheClock().mutex.lock(); }
void ParentAfterFork() { TheClock().mutex.unlock(); }
void ChildAfterFork() {
    Clock& c = TheClock();
    ++c.generation;
    c.sleepers = nullptr;
    c.readyFirst = c.readyLast = nullptr;
    c.holder = nullptr;
    c.leapers = 0;
    c.advancing = false;
    c.running = 0;
    ClockWaiter& w = Self(c);
    w.sleeping = false;
    w.blocked = false;
    w.generation = c.generation;
    w.tid = static_cast<pid_t>(syscall(SYS_gettid));
    if (w.participant) {
        c.running = 1;
        c.holder = &w;
    }
    c.mutex.unlock();
}

// Built while the process starts, single-threaded and before the game's memory exists: its settings strings
// must not be allocated later by whichever console thread first reads the time, racing the main thread's
// set-up of the heaps.
const bool gClockBuilt = (TheClock(), pthread_atfork(PrepareFork, ParentAfterFork, ChildAfterFork), true);

int64_t RealTicks(Clock& c) {
    auto elapsed = std::chrono::steady_clock::now() - c.start;
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
    // 60.75 ticks per microsecond.
    return static_cast<int64_t>(static_cast<double>(ns) * (OS_TIMER_CLOCK / 1e9));
}

// The helpers below run with the clock's mutex held.

void MaybeAdvance(Clock& c, std::unique_lock<std::mutex>& lock);

// A thread that takes part may run: it holds the processor (or the clock is real).
bool MayRun(const Clock& c, const ClockWaiter& w) { return !c.isVirtual || !Counts(c, w) || c.holder == &w; }

// Binds a thread to one host processor (-1: any of the process's).
void Bind(Clock& c, ClockWaiter& w, int cpu) {
    if (w.cpu == cpu || !c.bindable || !Counts(c, w)) return;
    cpu_set_t set;
    if (cpu < 0) {
        set = c.hostCpus;
    } else {
        CPU_ZERO(&set);
        CPU_SET(cpu, &set);
    }
    if (sched_setaffinity(w.tid, sizeof(set), &set) == 0) w.cpu = cpu;
}

// With the virtual clock only one thread that takes part runs at a time, so they share one host processor
// too: the thread given the processor goes to the host processor of the thread that gives it, where waking
// it needs no other processor woken. Every so often the thread given it is left free instead, so that the
// host may settle the threads on another processor when theirs is busy with other work.
const uint32_t kHandOversBetweenSettling = 1024;

void BindForHandOver(Clock& c, ClockWaiter& w) {
    if (!c.bindable) return;
    if (!c.isVirtual) {
        Bind(c, w, -1);
        return;
    }
    if (++c.handOvers % kHandOversBetweenSettling == 0) {
        Bind(c, w, -1);
        return;
    }
    const int here = sched_getcpu();
    if (here >= 0 && CPU_ISSET(here, &c.hostCpus)) Bind(c, w, here);
}

// A thread let go while its waker holds the clock's mutex is woken from the kernel only once the waker has
// released the mutex: woken at once, on the same host processor it would preempt its waker, run into the
// mutex the waker still holds and hand the host processor back and forth twice more for nothing. The wakes
// a thread owes, in the order it let the threads go.
struct OwedWakes {
    std::atomic<uint32_t>* batons[16];
    int count = 0;
};
thread_local OwedWakes tOwed;

// The work that falls due on the clock (an alarm's handler, the audio frame) the calling thread runs now, if any:
// it runs at interrupt time.
thread_local const DueWork* tDueWork = nullptr;

// Work that falls due runs where the clock moves, at interrupt time, on whichever thread moved it. Were it to
// wait, the clock would wait for it and it for the clock, and the run would hang; were it to lock a console mutex,
// it would get one the interrupted thread holds when that thread moved the clock, and wait for it when another did.
// It stops the program instead, naming itself and what it did, whichever thread delivers it.
[[noreturn]] void RefuseDueWork(const char* did, const char* call, const char* after) {
    std::fflush(stdout);
    char work[160];
    DescribeDueWork(work, sizeof(work));
    std::fprintf(stderr,
                 "Console clock: %s %s%s%s: work that falls due on the clock runs at interrupt time, whichever thread "
                 "delivers it, and takes no console mutex, never waits and makes no blocking call\n",
                 work, did, call, after);
    std::fflush(stderr);
    std::_Exit(1);
}

void CheckMayWait(const char* call) {
    if (tDueWork) RefuseDueWork("tried to wait (", call, ")");
}

void WakeNow(std::atomic<uint32_t>* baton) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(baton), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

// Wakes the threads the calling thread let go; called once it released the clock's mutex.
void PayOwedWakes() {
    for (int i = 0; i < tOwed.count; ++i) WakeNow(tOwed.batons[i]);
    tOwed.count = 0;
}

// Pays the owed wakes when it goes out of scope: declared before the clock's lock, it ends after the lock.
struct WakesAfterUnlock {
    WakesAfterUnlock() = default;
    WakesAfterUnlock(const WakesAfterUnlock&) = delete;
    WakesAfterUnlock& operator=(const WakesAfterUnlock&) = delete;
    ~WakesAfterUnlock() { PayOwedWakes(); }
};

// Lets a thread go that was woken and may run; a thread asleep in the kernel is woken after the clock's
// mutex is released.
void WakeThread(Clock& c, ClockWaiter& w) {
    BindForHandOver(c, w);
    if (w.baton.exchange(kGo, std::memory_order_acq_rel) == kParked) {
        if (tOwed.count < static_cast<int>(sizeof(tOwed.batons) / sizeof(tOwed.batons[0]))) {
            tOwed.batons[tOwed.count++] = &w.baton;
        } else {
            WakeNow(&w.baton);
        }
    }
}

// Lets a waiting thread go once it was woken and may run; a thread that must still wait for the processor
// is left asleep.
void LetGo(Clock& c, ClockWaiter& w) {
    if (!w.signalled || !MayRun(c, w)) return;
    WakeThread(c, w);
}

// Queues a thread that takes part for the processor, or gives it the processor when it is free.
void MakeReady(Clock& c, ClockWaiter& w) {
    w.nextReady = nullptr;
    if (!c.isVirtual) return;
    if (!c.holder) {
        c.holder = &w;
    } else if (c.readyLast) {
        c.readyLast->nextReady = &w;
        c.readyLast = &w;
    } else {
        c.readyFirst = c.readyLast = &w;
    }
}

// The holder gives up the processor: the longest ready thread gets it.
void PassProcessor(Clock& c) {
    if (!c.isVirtual) return;
    c.holder = c.readyFirst;
    if (!c.holder) return;
    c.readyFirst = c.holder->nextReady;
    if (!c.readyFirst) c.readyLast = nullptr;
    c.holder->nextReady = nullptr;
    LetGo(c, *c.holder);
}

void Unblock(Clock& c, ClockWaiter& w) {
    if (!w.blocked) return;
    w.blocked = false;
    if (!Counts(c, w)) return;
    ++c.running;
    if (w.leap) --c.leapers;
    MakeReady(c, w);
}

void Unsleep(Clock& c, ClockWaiter& w) {
    if (!w.sleeping) return;
    w.sleeping = false;
    if (w.prevSleeper) {
        w.prevSleeper->nextSleeper = w.nextSleeper;
    } else {
        c.sleepers = w.nextSleeper;
    }
    if (w.nextSleeper) w.nextSleeper->prevSleeper = w.prevSleeper;
    w.prevSleeper = w.nextSleeper = nullptr;
}

// Wakes a waiter: it counts as running from now, queued for the processor.
void Signal(Clock& c, ClockWaiter& w) {
    w.signalled = true;
    Unsleep(c, w);
    Unblock(c, w);
    LetGo(c, w);
}

void WakeDueSleepers(Clock& c) {
    // Oldest sleeper first, so that threads due together queue for the processor in a fixed order.
    ClockWaiter* last = c.sleepers;
    while (last && last->nextSleeper) last = last->nextSleeper;
    for (ClockWaiter* w = last; w;) {
        ClockWaiter* prev = w->prevSleeper;
        if (w->deadline <= c.virtualTicks) Signal(c, *w);
        w = prev;
    }
}

// Where the clock goes next while every thread that takes part waits (INT64_MAX: nowhere), and whether the
// sleeps due by then end there. While a thread waits for the next retrace the clock leaps to it: the sleeps
// due by then end there, at once; alarms on the way are delivered at their times.
struct Stop {
    int64_t ticks;
    bool endsSleeps;
};

Stop NextStop(Clock& c) {
    int64_t earliest = INT64_MAX, earliestLeapPoint = INT64_MAX;
    for (ClockWaiter* w = c.sleepers; w; w = w->nextSleeper) {
        earliest = std::min(earliest, w->deadline);
        if (w->leapPoint) earliestLeapPoint = std::min(earliestLeapPoint, w->deadline);
    }
    const bool leaping = c.leapers > 0 && earliestLeapPoint != INT64_MAX;
    Stop stop = {leaping ? earliestLeapPoint : earliest, true};
    // An alarm already due waits for the thread that holds interrupts disabled to deliver it.
    const int64_t alarm = OSStandIn::NextAlarmTime();
    if (alarm != INT64_MAX && alarm - c.calendarOffset > c.virtualTicks && alarm - c.calendarOffset < stop.ticks) {
        stop.ticks = alarm - c.calendarOffset;
        stop.endsSleeps = !leaping;
    }
    return stop;
}

bool AlarmDue(Clock& c) {
    const int64_t alarm = OSStandIn::NextAlarmTime();
    return alarm != INT64_MAX && alarm - c.calendarOffset <= c.virtualTicks;
}

void Advance(Clock& c, std::unique_lock<std::mutex>& lock);

struct AdvanceCall {
    Clock* c;
    std::unique_lock<std::mutex>* lock;
};

// The rest of an advance, at interrupt time: the alarms due now first.
void AdvanceAtInterruptTime(void* p) {
    AdvanceCall& call = *static_cast<AdvanceCall*>(p);
    OSStandIn::DispatchAlarms();
    call.lock->lock();
    Advance(*call.c, *call.lock);
    call.lock->unlock();
}

// Moves the virtual clock from stop to stop while every thread that takes part waits. At each stop the threads
// due are queued for the processor and the alarms due delivered before any of those threads runs (the one
// given the processor is woken once the calling thread has released the clock's mutex). Alarms are delivered at
// interrupt time: at the first stop where one is due the rest of the advance goes on there, so that a run of
// stops costs one switch to the interrupt stack, not one a stop.
void Advance(Clock& c, std::unique_lock<std::mutex>& lock) {
    // With interrupts disabled by this thread, the alarms due wait until it enables them, as on the hardware.
    const bool held = !OSStandIn::AtInterruptTime() && OSStandIn::InterruptsDisabledHere();
    while (c.isVirtual && c.running == 0) {
        // An alarm may be due before the clock moves: one due with the real clock that no host thread had
        // delivered yet when the clock turned virtual.
        if (held || !AlarmDue(c)) {
            const Stop stop = NextStop(c);
            if (stop.ticks == INT64_MAX) break;
            if (stop.ticks > c.virtualTicks) c.virtualTicks = stop.ticks;
            if (stop.endsSleeps) WakeDueSleepers(c);
            if (!AlarmDue(c)) continue;
        }
        // Alarm handlers may wake threads; the clock stays put meanwhile.
        lock.unlock();
        if (held) {
            OSStandIn::SetAlarmsPending();
        } else if (OSStandIn::AtInterruptTime()) {
            OSStandIn::DispatchAlarms();
        } else {
            // Back here once a thread may run or the clock has nowhere to go; a thread that blocked again
            // meanwhile left the advance to this one, so the loop looks again.
            AdvanceCall call = {&c, &lock};
            OSStandIn::RunAtInterruptTime(&AdvanceAtInterruptTime, &call);
        }
        lock.lock();
    }
}

void MaybeAdvance(Clock& c, std::unique_lock<std::mutex>& lock) {
    if (!c.isVirtual || c.running != 0 || c.advancing) return;
    c.advancing = true;
    Advance(c, lock);
    c.advancing = false;
}

// Puts a record among the sleepers until `ticks`: newest first, woken oldest first.
void Sleep(Clock& c, ClockWaiter& w, int64_t ticks, bool leapPoint) {
    w.deadline = ticks;
    w.leapPoint = leapPoint;
    w.signalled = false;
    w.sleeping = true;
    w.prevSleeper = nullptr;
    w.nextSleeper = c.sleepers;
    if (c.sleepers) c.sleepers->prevSleeper = &w;
    c.sleepers = &w;
}

// The calling thread is about to wait: it stops counting as running and gives up the processor.
void Block(Clock& c, ClockWaiter& w, std::unique_lock<std::mutex>& lock) {
    if (w.blocked) return;
    w.blocked = true;
    if (!Counts(c, w)) return;
    --c.running;
    if (w.leap) ++c.leapers;
    if (c.holder == &w) PassProcessor(c);
    MaybeAdvance(c, lock);
}

// Waits until the calling thread was woken and holds the processor; returns with the clock's mutex released.
void WaitToRun(Clock& c, ClockWaiter& w, std::unique_lock<std::mutex>& lock) {
    if (w.signalled && MayRun(c, w)) {
        lock.unlock();
        PayOwedWakes();
        return;
    }
    w.baton.store(kIdle, std::memory_order_relaxed);
    lock.unlock();
    PayOwedWakes();
    uint32_t state = kIdle;
    if (!w.baton.compare_exchange_strong(state, kParked, std::memory_order_acquire)) return;
    while (w.baton.load(std::memory_order_acquire) == kParked) {
        syscall(SYS_futex, &w.baton, FUTEX_WAIT_PRIVATE, kParked, nullptr, nullptr, 0);
    }
}

}  // namespace

bool ClockIsVirtual() {
    Clock& c = TheClock();
    std::lock_guard<std::mutex> lock(c.mutex);
    return c.isVirtual;
}

void SetClockVirtual(bool isVirtual) {
    WakesAfterUnlock owed;
    Clock& c = TheClock();
    std::lock_guard<std::mutex> lock(c.mutex);
    if (c.isVirtual == isVirtual) return;
    if (isVirtual) {
        c.virtualTicks = RealTicks(c);
    } else {
        // Carry on from the virtual time so the clock never runs backwards.
        c.start = std::chrono::steady_clock::now() -
                  std::chrono::nanoseconds(static_cast<int64_t>(c.virtualTicks / (OS_TIMER_CLOCK / 1e9)));
    }
    c.isVirtual = isVirtual;
    if (isVirtual) {
        // Threads already running go on until they wait; the caller holds the processor.
        ClockWaiter& self = Self(c);
        c.holder = Counts(c, self) ? &self : nullptr;
        return;
    }
    // Sleepers on the virtual clock go on in real time; threads queued for the processor run. All of them, this
    // one too, may use every host processor again.
    Bind(c, Self(c), -1);
    while (c.sleepers) Signal(c, *c.sleepers);
    for (ClockWaiter* w = c.readyFirst; w;) {
        ClockWaiter* next = w->nextReady;
        w->nextReady = nullptr;
        LetGo(c, *w);
        w = next;
    }
    c.readyFirst = c.readyLast = c.holder = nullptr;
}

int64_t ClockTicks() {
    Clock& c = TheClock();
    std::lock_guard<std::mutex> lock(c.mutex);
    return c.isVirtual ? c.virtualTicks : RealTicks(c);
}

void AdvanceClock(int64_t ticks) {
    WakesAfterUnlock owed;
    if (ticks <= 0) return;
    Clock& c = TheClock();
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        if (!c.isVirtual) return;
        c.virtualTicks += ticks;
        WakeDueSleepers(c);
    }
    OSStandIn::ClockAdvanced();
}

DueWork::DueWork(const char* name, const void* code) : name_(name), code_(code), outer_(tDueWork) { tDueWork = this; }

DueWork::~DueWork() { tDueWork = outer_; }

void RefuseAtInterruptTime(const char* call) {
    if (tDueWork) RefuseDueWork("called ", call, " at interrupt time");
}

size_t DescribeDueWork(char* out, size_t size) {
    if (size == 0) return 0;
    size_t n = 0;
    auto put = [out, size, &n](const char* text) {
        while (*text && n + 1 < size) out[n++] = *text++;
    };
    const DueWork* work = tDueWork;
    put(work ? work->name() : "work at interrupt time");
    if (work && work->code()) {
        // By hand: snprintf is no call for a signal handler.
        char hex[2 * sizeof(uintptr_t) + 1];
        size_t digits = 0;
        for (uintptr_t v = reinterpret_cast<uintptr_t>(work->code()); v != 0 || digits == 0; v >>= 4) {
            hex[digits++] = "0123456789abcdef"[v & 0xF];
        }
        char reversed[sizeof(hex)];
        for (size_t i = 0; i < digits; ++i) reversed[i] = hex[digits - 1 - i];
        reversed[digits] = '\0';
        put(" (code at 0x");
        put(reversed);
        put(")");
    }
    out[n] = '\0';
    return n;
}

void PokeClock() {
    WakesAfterUnlock owed;
    Clock& c = TheClock();
    std::unique_lock<std::mutex> lock(c.mutex);
    MaybeAdvance(c, lock);
}

void WaitClockUntil(int64_t ticks, bool leapPoint) {
    CheckMayWait("WaitClockUntil");
    WakesAfterUnlock owed;
    Clock& c = TheClock();
    ClockWaiter& w = Self(c);
    std::unique_lock<std::mutex> lock(c.mutex);
    if (c.isVirtual) {
        if (c.virtualTicks >= ticks) return;
        Sleep(c, w, ticks, leapPoint);
        Block(c, w, lock);
        WaitToRun(c, w, lock);
        if (c.isVirtual) return;
        lock.lock();
    }
    // Real time (also for a sleep the switch to real time cut short).
    int64_t now = RealTicks(c);
    if (ticks > now) {
        lock.unlock();
        std::this_thread::sleep_for(
            std::chrono::nanoseconds(static_cast<int64_t>((ticks - now) / (OS_TIMER_CLOCK / 1e9))));
    }
}

void SetClockLeap(bool on) {
    Clock& c = TheClock();
    ClockWaiter& w = Self(c);
    std::lock_guard<std::mutex> lock(c.mutex);
    w.leap = on;
}

void YieldClock() {
    CheckMayWait("YieldClock");
    WakesAfterUnlock owed;
    Clock& c = TheClock();
    ClockWaiter& w = Self(c);
    {
        std::unique_lock<std::mutex> lock(c.mutex);
        if (c.isVirtual && Counts(c, w)) {
            // Behind every thread that is ready, and behind the threads the clock wakes if none is.
            w.signalled = false;
            Block(c, w, lock);
            Signal(c, w);
            WaitToRun(c, w, lock);
            return;
        }
    }
    std::this_thread::yield();
}

void AnnounceClockThread() {
    Clock& c = TheClock();
    std::lock_guard<std::mutex> lock(c.mutex);
    ++c.running;
}

void WithdrawClockThread() {
    WakesAfterUnlock owed;
    Clock& c = TheClock();
    std::unique_lock<std::mutex> lock(c.mutex);
    --c.running;
    MaybeAdvance(c, lock);
}

void EnterClockThread(bool* entered) {
    WakesAfterUnlock owed;
    Clock& c = TheClock();
    ClockWaiter& w = Self(c);
    std::unique_lock<std::mutex> lock(c.mutex);
    w.participant = true;
    w.blocked = false;
    w.signalled = true;
    w.generation = c.generation;
    MakeReady(c, w);
    *entered = true;
    c.started.notify_all();
    WaitToRun(c, w, lock);
}

void WaitClockThreadEntered(const bool* entered) {
    Clock& c = TheClock();
    std::unique_lock<std::mutex> lock(c.mutex);
    c.started.wait(lock, [entered] { return *entered; });
}

void LeaveClockThread() {
    WakesAfterUnlock owed;
    Clock& c = TheClock();
    ClockWaiter& w = Self(c);
    std::unique_lock<std::mutex> lock(c.mutex);
    if (!Counts(c, w)) return;
    w.participant = false;
    if (w.blocked) return;
    --c.running;
    if (c.holder == &w) PassProcessor(c);
    MaybeAdvance(c, lock);
}

std::thread StartClockThread(std::function<void()> body) {
    AnnounceClockThread();
    bool entered = false;
    std::thread thread([body = std::move(body), &entered] {
        EnterClockThread(&entered);
        body();
        LeaveClockThread();
    });
    WaitClockThreadEntered(&entered);
    return thread;
}

void ClockCondition::Enqueue(ClockWaiter& w) {
    w.next = nullptr;
    if (last_) {
        last_->next = &w;
    } else {
        first_ = &w;
    }
    last_ = &w;
}

void ClockCondition::CheckMayWait() { Host::CheckMayWait("a wait on a ClockCondition"); }

void ClockCondition::WaitOnce(std::unique_lock<std::mutex>& lock) {
    WakesAfterUnlock owed;
    Clock& c = TheClock();
    ClockWaiter& w = Self(c);
    {
        std::lock_guard<std::mutex> clockLock(c.mutex);
        w.signalled = false;
    }
    Enqueue(w);
    lock.unlock();
    {
        std::unique_lock<std::mutex> clockLock(c.mutex);
        if (!w.signalled) Block(c, w, clockLock);
        WaitToRun(c, w, clockLock);
    }
    lock.lock();
}

void ClockCondition::Wake(bool all) {
    WakesAfterUnlock owed;
    if (!first_) return;
    Clock& c = TheClock();
    std::lock_guard<std::mutex> clockLock(c.mutex);
    while (first_) {
        ClockWaiter* w = first_;
        first_ = w->next;
        if (!first_) last_ = nullptr;
        w->next = nullptr;
        Signal(c, *w);
        if (!all) break;
    }
}

void ClockCondition::NotifyOne() { Wake(false); }

void ClockCondition::NotifyAll() { Wake(true); }

int64_t CalendarOffsetTicks() {
    Clock& c = TheClock();
    std::lock_guard<std::mutex> lock(c.mutex);
    return c.calendarOffset;
}

int64_t LocalTimeSeconds() { return (CalendarOffsetTicks() + ClockTicks()) / static_cast<int64_t>(OS_TIMER_CLOCK); }

void SetLocalTimeSeconds(int64_t secondsSince2000) {
    int64_t now = ClockTicks();
    Clock& c = TheClock();
    std::lock_guard<std::mutex> lock(c.mutex);
    // Keep the tick phase within the second so that the calendar shows exactly the given second.
    int64_t perSecond = static_cast<int64_t>(OS_TIMER_CLOCK);
    c.calendarOffset = secondsSince2000 * perSecond - (now - now % perSecond);
}

int64_t CalendarSeconds(int year, int month, int day, int hour, int minute, int second) {
    // Days from the civil date (March-based year so that the leap day ends the year).
    int y = year - (month <= 2 ? 1 : 0);
    int era = (y >= 0 ? y : y - 399) / 400;
    int yoe = y - era * 400;
    int mp = (month + 9) % 12;
    int doy = (153 * mp + 2) / 5 + day - 1;
    int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    int64_t daysSince1970 = static_cast<int64_t>(era) * 146097 + doe - 719468;
    const int64_t days1970To2000 = 10957;
    return (daysSince1970 - days1970To2000) * 86400 + hour * 3600 + minute * 60 + second;
}

bool ParseCalendar(const std::string& text, int64_t* secondsSince2000) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char separator = ' ';
    int consumed = 0;
    int fields = std::sscanf(text.c_str(), "%4d-%2d-%2d%n%c%2d:%2d%n:%2d%n", &year, &month, &day, &consumed,
                             &separator, &hour, &minute, &consumed, &second, &consumed);
    if (fields < 3 || (fields > 3 && fields < 6) || (fields > 3 && separator != ' ' && separator != 'T')) {
        return false;
    }
    if (static_cast<size_t>(consumed) != text.size()) return false;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59 || hour < 0 ||
        minute < 0 || second < 0) {
        return false;
    }
    *secondsSince2000 = CalendarSeconds(year, month, day, hour, minute, second);
    return true;
}

}  // namespace Host
