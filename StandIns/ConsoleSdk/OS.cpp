#include "ConsoleSdk/OS.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>

#include "ConsoleSdk/GXHost.h"
#include "ConsoleSdk/Host.h"
#include "ConsoleSdk/InterruptStack.h"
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

namespace {

// Never destroyed: alarms may be delivered until the process ends. Static storage, not the game's heaps.
Host::InterruptStack& TheInterruptStack() {
    alignas(Host::InterruptStack) static unsigned char storage[sizeof(Host::InterruptStack)];
    static Host::InterruptStack* stack =
        new (storage) Host::InterruptStack(1024 * 1024, "the interrupt stack", &Host::DescribeDueWork);
    return *stack;
}

}  // namespace

void RunAtInterruptTime(void (*work)(void*), void* arg) {
    // The interrupt lock keeps every other thread off the stack.
    InterruptsOff off;
    TheInterruptStack().Run(work, arg);
}

bool AtInterruptTime() { return TheInterruptStack().RunsHere(); }

const char* InterruptStackLow() { return TheInterruptStack().Low(); }

const char* InterruptStackHigh() { return TheInterruptStack().High(); }

void DispatchAlarmsHere(void*) { DispatchAlarms(); }

void SetAlarmsPending() { alarmsPending = true; }

bool TakeAlarmsPending() { return alarmsPending.exchange(false); }

void ClockAdvanced() {
    if (interruptsHeld) {
        // Delivered once this thread enables interrupts again, as the hardware would.
        SetAlarmsPending();
        return;
    }
    RunAtInterruptTime(&DispatchAlarmsHere, nullptr);
}

}  // namespace OSStandIn

namespace {

struct FatalScreen {
    GXColor foreground, background;
    const char* message;
};

void* DrawFatalScreen(void* arg) {
    const FatalScreen* f = static_cast<const FatalScreen*>(arg);
    GXHost::DrawFatalScreen(f->foreground, f->background, f->message);
    return nullptr;
}

}  // namespace

extern "C" {

OSTime OSGetTime(void) { return Host::CalendarOffsetTicks() + Host::ClockTicks(); }

OSTick OSGetTick(void) { return static_cast<OSTick>(OSGetTime()); }

void OSSleepTicks(OSTime ticks) {
    Host::RefuseAtInterruptTime("OSSleepTicks");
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

void OSFatal(GXColor foreground, GXColor background, const char* message) {
    std::fflush(stdout);
    if (!Host::Setting("FRAME_PNG").empty()) {
        // Its picture, when one is asked for, is made on a host thread of its own: the failing thread's
        // stack may be small, and the game's memory may be what ran out.
        FatalScreen screen = {foreground, background, message};
        pthread_t drawer;
        if (pthread_create(&drawer, nullptr, DrawFatalScreen, &screen) == 0) pthread_join(drawer, nullptr);
    }
    // No printf here: on an unbuffered stream it takes a large buffer on the stack, and a fatal error can
    // come from a thread with a small one (the scheduler's tick runs the display checks on 4 KiB).
    std::fputs(message ? message : "", stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
#if defined(TAVIMO_FUZZ)
    // Under the fuzzer a fatal error is a finding: an abort makes it keep the input that led here.
    std::abort();
#else
    std::_Exit(1);
#endif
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
    while (OSStandIn::TakeAlarmsPending()) OSStandIn::RunAtInterruptTime(&OSStandIn::DispatchAlarmsHere, nullptr);
    OSStandIn::interruptsHeld = false;
    OSStandIn::InterruptLock().unlock();
    return FALSE;
}

BOOL OSRestoreInterrupts(BOOL level) {
    if (level) return OSEnableInterrupts();
    return OSDisableInterrupts();
}

}  // extern "C"
