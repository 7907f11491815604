#include "ConsoleSdk/OS.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "ConsoleSdk/Host.h"
#include "ConsoleSdk/OSInternal.h"

namespace OSStandIn {

bool IsMainHostThread() { return static_cast<pid_t>(syscall(SYS_gettid)) == getpid(); }

namespace {

// The lock that stands for "interrupts disabled". Allocated once and never freed, so that threads still
// running while the process exits never see it destroyed.
std::mutex& InterruptLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

thread_local bool interruptsHeld = false;
std::atomic<bool> alarmsPending{false};

}  // namespace

bool InterruptsDisabledHere() { return interruptsHeld; }

void SetAlarmsPending() { alarmsPending = true; }

bool TakeAlarmsPending() { return alarmsPending.exchange(false); }

void ClockAdvanced() {
    if (interruptsHeld) {
        // Delivered once this thread enables interrupts again, as the hardware would.
        SetAlarmsPending();
        return;
    }
    BOOL level = OSDisableInterrupts();
    DispatchAlarms();
    OSRestoreInterrupts(level);
}

}  // namespace OSStandIn

extern "C" {

OSTime OSGetTime(void) { return Host::CalendarOffsetTicks() + Host::ClockTicks(); }

OSTick OSGetTick(void) { return static_cast<OSTick>(OSGetTime()); }

void OSSleepTicks(OSTime ticks) {
    if (ticks <= 0) return;
    OSStandIn::WaitScope waiting;
    Host::WaitClockUntil(Host::ClockTicks() + ticks);
}

void OSReport(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
    std::fflush(stdout);
}

void OSFatal(GXColor, GXColor, const char* message) {
    std::fflush(stdout);
    // No printf here: on an unbuffered stream it takes a large buffer on the stack, and a fatal error can
    // come from a thread with a small one (the scheduler's tick runs the display checks on 4 KiB).
    std::fputs(message ? message : "", stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    std::_Exit(1);
}

BOOL OSDisableInterrupts(void) {
    if (OSStandIn::interruptsHeld) return FALSE;
    OSStandIn::InterruptLock().lock();
    OSStandIn::interruptsHeld = true;
    return TRUE;
}

BOOL OSEnableInterrupts(void) {
    if (!OSStandIn::interruptsHeld) return TRUE;
    // Alarms that came due meanwhile are delivered before interrupts are really enabled.
    while (OSStandIn::TakeAlarmsPending()) OSStandIn::DispatchAlarms();
    OSStandIn::interruptsHeld = false;
    OSStandIn::InterruptLock().unlock();
    return FALSE;
}

BOOL OSRestoreInterrupts(BOOL level) {
    if (level) return OSEnableInterrupts();
    return OSDisableInterrupts();
}

}  // extern "C"
