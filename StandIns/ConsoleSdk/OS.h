#pragma once
// Stand-in for the console operating system's calls, written from what the engine expects of each.
// Threads are host threads; priorities are recorded (the host cannot enforce them); the time base is the
// host clock of "ConsoleSdk/Host.h" (virtual by default), seen from the console's calendar epoch.
#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "ConsoleSdk/Host.h"

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
typedef int BOOL;

typedef int64_t OSTime;
typedef uint32_t OSTick;

// The time base runs at a quarter of the 243 MHz bus clock. OSGetTime counts from 2000-01-01 00:00:00 of
// the console's local time.
#define OS_BUS_CLOCK 243000000u
#define OS_TIMER_CLOCK (OS_BUS_CLOCK / 4)
#define OSSecondsToTicks(s) ((OSTime)(s) * (OSTime)OS_TIMER_CLOCK)
#define OSMillisecondsToTicks(ms) ((OSTime)(ms) * (OSTime)(OS_TIMER_CLOCK / 1000))
#define OSMicrosecondsToTicks(us) (((OSTime)(us) * (OSTime)(OS_TIMER_CLOCK / 125000)) / 8)
#define OSTicksToSeconds(t) ((OSTime)(t) / (OSTime)OS_TIMER_CLOCK)
#define OSTicksToMilliseconds(t) ((OSTime)(t) / (OSTime)(OS_TIMER_CLOCK / 1000))
#define OSTicksToMicroseconds(t) (((OSTime)(t) * 8) / (OSTime)(OS_TIMER_CLOCK / 125000))

// ---- threads ---------------------------------------------------------------------------------------
// Priorities run from 0 (first) to 31 (last).
typedef int32_t OSPriority;
#define OS_PRIORITY_MIN 0
#define OS_PRIORITY_MAX 31

enum OSThreadState {
    OS_THREAD_STATE_EXITED = 0,     // never created, or joined
    OS_THREAD_STATE_SUSPENDED = 1,  // created, not yet resumed
    OS_THREAD_STATE_READY = 2,      // runnable (running or able to run)
    OS_THREAD_STATE_WAITING = 3,    // blocked in a mutex, semaphore, sleep or join
    OS_THREAD_STATE_MORIBUND = 4,   // its function returned; not yet joined
};

typedef void* (*OSThreadStartFunction)(void* param);

// One thread. The caller owns the structure (it must outlive the thread, which ends with OSJoinThread);
// its contents are the stand-in's.
struct OSThread {
    std::atomic<int> state{OS_THREAD_STATE_EXITED};
    std::atomic<OSPriority> priority{16};
    std::mutex lock;
    Host::ClockCondition resumed;
    Host::ClockCondition ended;
    bool finished = false;      // its function returned (guarded by lock)
    bool takesPart = true;      // in the console clock (all but the stand-in's own probe)
    bool clockEntered = false;  // taking part from now (guarded by the clock)
    int32_t suspendCount = 0;
    bool adopted = false;  // a host thread the stand-in did not create (the main thread)
    bool hasHost = false;
    pthread_t host{};
    OSThreadStartFunction function = nullptr;
    void* param = nullptr;
    void* result = nullptr;
    void* stackTop = nullptr;  // the caller's stack as given
    uint32_t stackSize = 0;
    void* hostStack = nullptr;  // the mapping the thread runs on
    size_t hostStackSize = 0;
};

// ---- mutexes, semaphores -------------------------------------------------------------------------------
// A recursive mutex: its owner may lock it again and releases it after as many unlocks. Taken and given
// back with one atomic operation each when no other thread wants it; `lock` guards only the waiting.
struct OSMutex {
    std::mutex lock;
    Host::ClockCondition freed;
    std::atomic<OSThread*> owner{nullptr};
    std::atomic<int32_t> waiters{0};
    int32_t count = 0;  // the owner's
};

// A counting semaphore.
struct OSSemaphore {
    std::mutex lock;
    Host::ClockCondition signalled;
    int32_t count = 0;
};

// ---- alarms --------------------------------------------------------------------------------------------
// Alarm handlers run at interrupt time: interrupts disabled, on whichever thread delivers them.
struct OSContext {
    uint32_t unused;
};
struct OSAlarm;
typedef void (*OSAlarmHandler)(OSAlarm* alarm, OSContext* context);
struct OSAlarm {
    OSAlarmHandler handler = nullptr;
    OSTime fire = 0;
    OSTime period = 0;
    uint64_t order = 0;
    bool armed = false;
    void* userData = nullptr;
};

typedef struct GXColor {
    uint8_t r, g, b, a;
} GXColor;

extern "C" {

// ---- time --------------------------------------------------------------------------------------------
OSTime OSGetTime(void);
OSTick OSGetTick(void);
// Blocks the calling thread for the given ticks (nothing for zero or less): a sleep on the console clock,
// which with the virtual clock ends once every other thread waits too and the clock gets there.
void OSSleepTicks(OSTime ticks);

// ---- debug output and the fatal screen ----------------------------------------------------------------
// Prints to the host's standard output (the console's debug output).
void OSReport(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The console's fatal screen: the text in the foreground colour over the background colour. The stand-in
// prints the text on stderr, writes the screen as TAVIMO_FRAME_PNG when that is set, and ends the process
// with a non-zero status.
[[noreturn]] void OSFatal(GXColor foreground, GXColor background, const char* message);

// ---- threads -------------------------------------------------------------------------------------------
// Creates a suspended thread running function(param) on a stack of stackSize bytes whose highest address is
// stackTop (stacks grow down). The stand-in runs the thread on a host stack of the same usable depth with
// an inaccessible page below it, so an overflow faults at once. FALSE on a bad priority or a host failure.
BOOL OSCreateThread(OSThread* thread, OSThreadStartFunction function, void* param, void* stackTop,
                    uint32_t stackSize, OSPriority priority, uint16_t attributes);
// Lowers the suspend count; the thread starts running when it reaches 0. Returns the count before.
int32_t OSResumeThread(OSThread* thread);
// Waits for the thread to end; its result goes to *result when not null. FALSE for a thread that was
// never created or is already joined, or for the calling thread itself.
BOOL OSJoinThread(OSThread* thread, void** result);
BOOL OSSetThreadPriority(OSThread* thread, OSPriority priority);
OSPriority OSGetThreadPriority(OSThread* thread);
OSThread* OSGetCurrentThread(void);
// One of OSThreadState.
int32_t OSGetThreadState(const OSThread* thread);
BOOL OSIsThreadTerminated(OSThread* thread);
// Gives way to other threads; with the virtual clock, time moves on when every other thread waits.
void OSYieldThread(void);

// ---- mutexes, semaphores -------------------------------------------------------------------------------
void OSInitMutex(OSMutex* mutex);
void OSLockMutex(OSMutex* mutex);
// Unlocking a mutex the caller does not hold is a fatal error.
void OSUnlockMutex(OSMutex* mutex);
BOOL OSTryLockMutex(OSMutex* mutex);

void OSInitSemaphore(OSSemaphore* semaphore, int32_t count);
// Each returns the count before the call changed it. Wait blocks while the count is 0; TryWait never blocks
// and takes a count only when there is one.
int32_t OSWaitSemaphore(OSSemaphore* semaphore);
int32_t OSTryWaitSemaphore(OSSemaphore* semaphore);
int32_t OSSignalSemaphore(OSSemaphore* semaphore);
int32_t OSGetSemaphoreCount(OSSemaphore* semaphore);

// ---- interrupts ---------------------------------------------------------------------------------------
// One process-wide lock stands for "interrupts disabled": alarm handlers and the other stand-ins'
// simulated interrupts hold it while they run. Each returns TRUE when interrupts were enabled before.
BOOL OSDisableInterrupts(void);
BOOL OSEnableInterrupts(void);
BOOL OSRestoreInterrupts(BOOL level);

// ---- alarms --------------------------------------------------------------------------------------------
void OSCreateAlarm(OSAlarm* alarm);
// Fires once, the given ticks from now.
void OSSetAlarm(OSAlarm* alarm, OSTime ticks, OSAlarmHandler handler);
// Fires at start (a time-base value) and every period after it; times already past are skipped. Either call made at
// interrupt time for an alarm due at once (a handler setting its alarm again) fires it at the next tick.
void OSSetPeriodicAlarm(OSAlarm* alarm, OSTime start, OSTime period, OSAlarmHandler handler);
void OSCancelAlarm(OSAlarm* alarm);
void OSSetAlarmUserData(OSAlarm* alarm, void* data);
void* OSGetAlarmUserData(const OSAlarm* alarm);

}  // extern "C"
