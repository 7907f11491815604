#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <thread>

#include "ConsoleSdk/OS.h"
#include "ConsoleSdk/OSInternal.h"

namespace {

thread_local OSThread* currentThread = nullptr;
// The record of a host thread the stand-in did not create, freed with the host thread.

#if defined(TAVIMO_SANITIZE) || defined(TAVIMO_TSAN)
// The sanitizers' frames are several times larger than plain ones.
const size_t kStackScale = 4;
#else
const size_t kStackScale = 1;
#endif

#ifdef TAVIMO_TSAN
// ThreadSanitizer wants room for its thread-local state plus some working stack on every stack it is given.
const size_t kMinHostStack = 1024 * 1024 + 128 * 1024;
#else
const size_t kMinHostStack = 0;
#endif

size_t PageSize() {
    static size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

size_t RoundUp(size_t value, size_t unit) { return (value + unit - 1) / unit * unit; }

// Console threads take part in the console clock from their creation (announced by the creator) until
// their function returns.
void* Entry(void* arg) {
    OSThread* thread = static_cast<OSThread*>(arg);
    currentThread = thread;
    if (thread->takesPart) Host::EnterClockThread(&thread->clockEntered);
    {
        std::unique_lock<std::mutex> lock(thread->lock);
        thread->resumed.Wait(lock, [thread] { return thread->suspendCount <= 0; });
    }
    thread->state = OS_THREAD_STATE_READY;
    void* result = thread->function(thread->param);
    {
        std::lock_guard<std::mutex> lock(thread->lock);
        thread->result = result;
        thread->state = OS_THREAD_STATE_MORIBUND;
        thread->finished = true;
        // A joiner counts as running before this thread stops counting, so the clock cannot move between.
        thread->ended.NotifyAll();
    }
    if (thread->takesPart) Host::LeaveClockThread();
    return nullptr;
}

// Creates the host thread on a mapping of `usable` bytes (plus the host's own reserve) with no access below
// it. Returns false when the host refuses.
// A thread that takes part in the console clock is announced to it and entered before this returns.
bool StartHostThread(OSThread* thread, size_t usable, void* (*entry)(void*), bool takesPart = true);

// How much of a thread's stack the host takes before the thread's function runs (thread descriptor,
// thread-local storage, the entry frames), measured once with a probe thread on the same path.
size_t HostReserve() {
    static size_t reserve = [] {
        struct Probe {
            char* top = nullptr;
            char* frame = nullptr;
        };
        static Probe probe;
        OSThread thread;
        thread.function = [](void*) -> void* {
            probe.frame = static_cast<char*>(__builtin_frame_address(0));
            return nullptr;
        };
        thread.suspendCount = 0;
        // Deep enough for any host: ThreadSanitizer's per-thread state alone is close to a megabyte of
        // thread-local storage, which the host places on the stack it is given.
        if (!StartHostThread(&thread, 4 * 1024 * 1024, Entry, false)) return static_cast<size_t>(64 * 1024);
        pthread_join(thread.host, nullptr);
        probe.top = static_cast<char*>(thread.hostStack) + thread.hostStackSize;
        size_t measured = static_cast<size_t>(probe.top - probe.frame);
        munmap(thread.hostStack, thread.hostStackSize);
        return measured + 256;
    }();
    return reserve;
}

bool StartHostThread(OSThread* thread, size_t usable, void* (*entry)(void*), bool takesPart) {
    size_t page = PageSize();
    size_t depth = RoundUp(usable, page);
    size_t total = std::max({depth + page, RoundUp(static_cast<size_t>(PTHREAD_STACK_MIN), page), kMinHostStack});
    thread->finished = false;
    thread->clockEntered = false;
    thread->takesPart = takesPart;
    void* base = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (base == MAP_FAILED) return false;
    // Everything below the usable depth faults.
    if (mprotect(base, total - depth, PROT_NONE) != 0) {
        munmap(base, total);
        return false;
    }
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    if (takesPart) Host::AnnounceClockThread();
    bool ok = pthread_attr_setstack(&attr, base, total) == 0 && pthread_create(&thread->host, &attr, entry, thread) == 0;
    pthread_attr_destroy(&attr);
    if (!ok) {
        if (takesPart) Host::WithdrawClockThread();
        munmap(base, total);
        return false;
    }
    if (takesPart) Host::WaitClockThreadEntered(&thread->clockEntered);
    thread->hostStack = base;
    thread->hostStackSize = total;
    thread->hasHost = true;
    return true;
}

}  // namespace

namespace OSStandIn {

WaitScope::WaitScope() : thread_(OSGetCurrentThread()) { thread_->state = OS_THREAD_STATE_WAITING; }

WaitScope::~WaitScope() { thread_->state = OS_THREAD_STATE_READY; }

}  // namespace OSStandIn

extern "C" {

BOOL OSCreateThread(OSThread* thread, OSThreadStartFunction function, void* param, void* stackTop,
                    uint32_t stackSize, OSPriority priority, uint16_t) {
    if (!thread || !function || priority < OS_PRIORITY_MIN || priority > OS_PRIORITY_MAX) return FALSE;
    thread->function = function;
    thread->param = param;
    thread->result = nullptr;
    thread->stackTop = stackTop;
    thread->stackSize = stackSize;
    thread->priority = priority;
    thread->suspendCount = 1;
    thread->adopted = false;
    thread->state = OS_THREAD_STATE_SUSPENDED;
    size_t usable = static_cast<size_t>(stackSize) * kStackScale + HostReserve();
    if (!StartHostThread(thread, usable, Entry)) {
        thread->state = OS_THREAD_STATE_EXITED;
        return FALSE;
    }
    return TRUE;
}

int32_t OSResumeThread(OSThread* thread) {
    std::lock_guard<std::mutex> lock(thread->lock);
    int32_t before = thread->suspendCount;
    if (thread->suspendCount > 0 && --thread->suspendCount == 0) thread->resumed.NotifyAll();
    return before;
}

BOOL OSJoinThread(OSThread* thread, void** result) {
    Host::RefuseAtInterruptTime("OSJoinThread");
    if (!thread || thread->adopted || !thread->hasHost || thread == currentThread) return FALSE;
    {
        // The clock sees the wait for the thread's end; the host join after it is brief.
        std::unique_lock<std::mutex> lock(thread->lock);
        OSStandIn::WaitScope waiting;
        thread->ended.Wait(lock, [thread] { return thread->finished; });
    }
    pthread_join(thread->host, nullptr);
    thread->hasHost = false;
    munmap(thread->hostStack, thread->hostStackSize);
    thread->hostStack = nullptr;
    thread->hostStackSize = 0;
    thread->state = OS_THREAD_STATE_EXITED;
    if (result) *result = thread->result;
    return TRUE;
}

BOOL OSSetThreadPriority(OSThread* thread, OSPriority priority) {
    if (!thread || priority < OS_PRIORITY_MIN || priority > OS_PRIORITY_MAX) return FALSE;
    thread->priority = priority;
    return TRUE;
}

OSPriority OSGetThreadPriority(OSThread* thread) { return thread->priority; }

OSThread* OSGetCurrentThread(void) {
    if (!currentThread) {
        // Kept without the heap: the game's heaps lock mutexes, which ask for the current thread.
        thread_local OSThread adoptedThread;
        adoptedThread.adopted = true;
        adoptedThread.state = OS_THREAD_STATE_READY;
        currentThread = &adoptedThread;
    }
    return currentThread;
}

int32_t OSGetThreadState(const OSThread* thread) { return thread->state; }

BOOL OSIsThreadTerminated(OSThread* thread) {
    int state = thread->state;
    return state == OS_THREAD_STATE_MORIBUND || state == OS_THREAD_STATE_EXITED;
}

void OSYieldThread(void) {
    Host::RefuseAtInterruptTime("OSYieldThread");
    Host::YieldClock();
}

}  // extern "C"
