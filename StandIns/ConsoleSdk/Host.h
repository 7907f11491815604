#pragma once
// Host side of the console SDK stand-in: what the console's hardware or its owner would supply.
// Settings are environment variables that all begin with "TAVIMO_" (documented in docs/host-settings.md).
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace Host {

// The value of the host setting TAVIMO_<name>, or the fallback when it is unset or empty.
std::string Setting(const char* name, const std::string& fallback = std::string());
int SettingInt(const char* name, int fallback);
bool SettingBool(const char* name, bool fallback);

// The clock behind the console's time base. In virtual mode (the default for headless runs and tests)
// time only moves when the threads that live on it let it (below); in real mode it follows the host's
// monotonic clock.
bool ClockIsVirtual();
void SetClockVirtual(bool isVirtual);
// Ticks of the console time base since power-on.
int64_t ClockTicks();
// Moves the virtual clock forward at once (ignored in real mode), ending the sleeps due by then and
// delivering the alarms due by then.
void AdvanceClock(int64_t ticks);

// ---- Who the virtual clock waits for ------------------------------------------------------------------
// The virtual clock moves only when every thread that takes part waits. It then goes to the earliest
// time one of them sleeps until (WaitClockUntil) or an alarm is due, ends the sleeps due by then, delivers
// the alarms, and goes on so while all still wait. While a thread waits for the next display retrace
// (SetClockLeap), it instead goes straight to the next retrace (the earliest sleep marked as a leap point),
// ending every sleep due by then at once there; the alarms due on the way are delivered at their times. Nothing
// ever moves it after a real-time timeout, so a run does the same whatever the host's speed.
//
// Threads that take part: the process's main thread, every console thread from OSCreateThread until its
// function returns, and a stand-in's own host thread started with StartClockThread (the video interface's
// retrace thread).
// They run one at a time, and on one host processor: a thread given the processor is woken on the host
// processor of the thread that gave it, and every so often on any the host picks, so that they move off a
// busy one together. With the real clock they run side by side on any.
//
// Work that falls due on the clock is an interrupt, never a thread: the console's alarms and the audio DSP's
// frames (an alarm of the audio stand-in's own). With the virtual clock the thread that moves the clock
// delivers it, at its time, before the threads due at that time run; with the real clock a host thread
// does. It runs at interrupt time under one set of rules whichever thread delivers it: it takes no console mutex,
// never waits on the clock and makes no blocking call; breaking one stops the program, naming it (OSInternal.h:
// DueWork). An alarm its handler sets to fall due at once falls due at the next tick. What the console does in
// hardware runs on a stack of its own, with a guard that names the work that runs off its end (InterruptStack.h).
//
// A thread that takes part blocks only in ways the clock sees:
//   - sleeping until a time: WaitClockUntil;
//   - waiting for another thread: a ClockCondition (the console's mutexes, semaphores, thread start and
//     join use one);
//   - polling with nothing to do: YieldClock between polls.
// Blocking any other way (a bare condition variable, a host sleep, joining a host thread) while taking part
// holds the virtual clock still: the other threads' sleeps would never end. Threads that do not take part
// may use all of this too; the clock never waits for them.

// Starts a host thread that takes part in the clock while `body` runs. It counts as running from this call,
// so the clock cannot move before the new thread gets going.
std::thread StartClockThread(std::function<void()> body);

// Blocks the calling thread until the clock reaches the given tick count. With `leapPoint` the time is one
// the clock may leap to (the video interface's retraces).
void WaitClockUntil(int64_t ticks, bool leapPoint = false);

// While on, the calling thread's waits are waits for the next display retrace: the clock, once every
// thread that takes part waits, leaps to the next leap point. Off by default; the main thread's wait for
// the retrace and its wait for the graphics processor turn it on.
void SetClockLeap(bool on);

// The calling thread polls and has nothing to do until another thread acts: when every other thread that
// takes part waits, the clock moves on as if this one waited too.
void YieldClock();

struct ClockWaiter;

// A condition variable the clock knows of. Used like std::condition_variable with a std::mutex; a thread
// woken by Notify counts as running from the Notify on, so the clock cannot move before it gets going.
class ClockCondition {
public:
    ClockCondition() = default;
    ClockCondition(const ClockCondition&) = delete;
    ClockCondition& operator=(const ClockCondition&) = delete;

    // Blocks until pred() holds; `lock` holds the mutex that guards what pred() reads. Work that falls due on the
    // clock may not call it, whether or not pred() holds already (OSInternal.h: DueWork).
    template <class Predicate>
    void Wait(std::unique_lock<std::mutex>& lock, Predicate pred) {
        CheckMayWait();
        while (!pred()) WaitOnce(lock);
    }
    // The caller holds the mutex the waiters use. NotifyOne wakes the longest waiter.
    void NotifyOne();
    void NotifyAll();

private:
    static void CheckMayWait();
    void WaitOnce(std::unique_lock<std::mutex>& lock);
    void Enqueue(ClockWaiter& w);
    void Wake(bool all);

    ClockWaiter* first_ = nullptr;
    ClockWaiter* last_ = nullptr;
};

// The console's calendar: the time base counts from 2000-01-01 00:00:00 of the console's local time.
// At power-on it reads TAVIMO_CLOCK_START ("YYYY-MM-DD HH:MM:SS", the console's local time) when set, else
// the host's local time with the real clock, else a fixed start (2012-01-01 12:00:00) with the virtual one.
// Seconds since 2000-01-01 00:00:00 that the calendar shows now.
int64_t LocalTimeSeconds();
// Sets the calendar so that it shows the given seconds since 2000-01-01 00:00:00 now (the clock goes on
// from there).
void SetLocalTimeSeconds(int64_t secondsSince2000);
// Ticks from the calendar's epoch to power-on: OSGetTime() is this plus ClockTicks().
int64_t CalendarOffsetTicks();
// Seconds since 2000-01-01 00:00:00 of a calendar date and time (proleptic Gregorian).
int64_t CalendarSeconds(int year, int month, int day, int hour, int minute, int second);
// Parses "YYYY-MM-DD", "YYYY-MM-DD HH:MM" or "YYYY-MM-DD HH:MM:SS" ('T' may stand for the space).
bool ParseCalendar(const std::string& text, int64_t* secondsSince2000);

// The record of a dance's motion (TAVIMO_DANCE_MOTION names its file): whether one is asked for, and one line
// of it, written as it comes (the file is made by the first line).
bool MotionRecordWanted();
void RecordMotionLine(const std::string& line);

}  // namespace Host
