#pragma once
// Shared inside the console SDK stand-in only.
#include <cstddef>

#include "ConsoleSdk/OS.h"

namespace OSStandIn {

// True on the process's first thread (the console's main thread).
bool IsMainHostThread();
// Marks the calling thread as waiting for the lifetime of the scope.
class WaitScope {
public:
    WaitScope();
    ~WaitScope();

private:
    OSThread* thread_;
};

// Interrupts disabled for the lifetime of a scope (nests).
class InterruptsOff {
public:
    InterruptsOff() : level_(OSDisableInterrupts()) {}
    ~InterruptsOff() { OSRestoreInterrupts(level_); }
    InterruptsOff(const InterruptsOff&) = delete;
    InterruptsOff& operator=(const InterruptsOff&) = delete;

private:
    BOOL level_;
};

// True when the calling thread holds the interrupt lock.
bool InterruptsDisabledHere();
// Work at interrupt time (the alarms' handlers, the audio DSP's frames) runs with interrupts disabled on the
// interrupt stack, a stack of its own (InterruptStack.h), never on a console thread's. RunAtInterruptTime
// disables interrupts if the caller has not and runs work(arg) there (at once when the caller runs there
// already); AtInterruptTime is true while the calling thread runs there.
void RunAtInterruptTime(void (*work)(void*), void* arg);
bool AtInterruptTime();
// The interrupt stack's lowest and highest addresses (null before it was first used), for tests.
const char* InterruptStackLow();
const char* InterruptStackHigh();
// Called by the clock each time it moves forward: delivers the alarms that came due.
void ClockAdvanced();
// Delivers due alarms; the caller runs at interrupt time (above).
void DispatchAlarms();
// DispatchAlarms at interrupt time, for RunAtInterruptTime.
void DispatchAlarmsHere(void*);
// The time (OSGetTime) of the earliest armed alarm, INT64_MAX when none is armed.
int64_t NextAlarmTime();
// Alarms came due while the advancing thread held the interrupt lock: delivered when it restores.
void SetAlarmsPending();
bool TakeAlarmsPending();

}  // namespace OSStandIn

namespace Host {

// How a console thread takes part in the clock (what StartClockThread does for a host thread): its creator
// announces it before starting it and waits until it entered (queued for the processor, so that the order
// of threads never depends on the host); the thread enters first thing and leaves when its function
// returns. `entered` is the flag the two share (guarded by the clock).
void AnnounceClockThread();
// The announced thread could not be started.
void WithdrawClockThread();
void EnterClockThread(bool* entered);
void WaitClockThreadEntered(const bool* entered);
void LeaveClockThread();
// Lets the clock move on if every thread that takes part waits (after an alarm was armed).
void PokeClock();

// Work that falls due on the console clock runs where the clock moves, at interrupt time: an alarm's handler,
// the audio DSP's frame and the program's callback in it. For the lifetime of the scope the calling thread runs
// such work, under one set of rules whichever host thread delivers it: a console mutex, a wait on the clock
// (WaitClockUntil, a ClockCondition, YieldClock) or a blocking call inside it stops the program with a message
// naming the work: `name`, and the address of its code when one is given.
class DueWork {
public:
    explicit DueWork(const char* name, const void* code = nullptr);
    ~DueWork();
    DueWork(const DueWork&) = delete;
    DueWork& operator=(const DueWork&) = delete;

    const char* name() const { return name_; }
    const void* code() const { return code_; }

private:
    const char* name_;
    const void* code_;
    const DueWork* outer_;
};

// Called first thing by each console call that work at interrupt time may not make (the console mutex's calls,
// waits, blocking calls; `call` is its name): while the calling thread runs due work, stops the program naming
// the work and the call. Costs a look at one thread-local pointer otherwise.
void RefuseAtInterruptTime(const char* call);

// Writes what the calling thread runs at interrupt time into `out` (the due work's name and code, or "work at
// interrupt time" when it runs none), cut to `size` bytes with its end; returns the length. Safe in a signal
// handler: the interrupt stack's guard names the work that ran off its end.
size_t DescribeDueWork(char* out, size_t size);

}  // namespace Host
