#pragma once
// Shared inside the console SDK stand-in only.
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

// True when the calling thread holds the interrupt lock.
bool InterruptsDisabledHere();
// Called by the clock each time it moves forward: delivers the alarms that came due.
void ClockAdvanced();
// Delivers due alarms; the caller holds the interrupt lock.
void DispatchAlarms();
// Alarms came due while the advancing thread held the interrupt lock: delivered when it restores.
void SetAlarmsPending();
bool TakeAlarmsPending();

}  // namespace OSStandIn
