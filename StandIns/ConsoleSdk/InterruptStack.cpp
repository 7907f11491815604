#include "ConsoleSdk/InterruptStack.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define INTERRUPT_STACK_ASAN 1
#elif defined(__SANITIZE_THREAD__)
#define INTERRUPT_STACK_TSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define INTERRUPT_STACK_ASAN 1
#elif __has_feature(thread_sanitizer)
#define INTERRUPT_STACK_TSAN 1
#endif
#endif
#ifdef INTERRUPT_STACK_ASAN
#include <sanitizer/common_interface_defs.h>
#endif
#ifdef INTERRUPT_STACK_TSAN
#include <sanitizer/tsan_interface.h>
#endif
#if defined(__has_include)
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#define INTERRUPT_STACK_VALGRIND 1
#endif
#endif

namespace Host {

namespace {

[[noreturn]] void Fatal(const char* name, const char* what) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", name, what);
    std::fflush(stderr);
    std::_Exit(1);
}

using Swap = int (*)(ucontext_t*, const ucontext_t*);

// AddressSanitizer's own swapcontext clears the shadow of the whole stack it switches to and warns, once a
// process, that it may report falsely; the switches here tell it of both stacks themselves (below), so the C
// library's is called.
Swap SwapContext() {
#ifdef INTERRUPT_STACK_ASAN
    static const Swap swap = [] {
        void* libc = dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD);
        void* own = libc ? dlsym(libc, "swapcontext") : nullptr;
        return own ? reinterpret_cast<Swap>(own) : &swapcontext;
    }();
    return swap;
#else
    return &swapcontext;
#endif
}

// The stack the calling thread runs work on, if any.
thread_local const InterruptStack* tRunning = nullptr;

}  // namespace

InterruptStack::InterruptStack(size_t bytes, const char* name) : size_(bytes), name_(name) {}

// The work side: it runs a piece of work each time it is switched to, then switches back. Each time it may go
// on on another host thread: it touches thread-local data only in functions of their own, which find the
// data afresh each time they are called.
__attribute__((noinline)) void InterruptStack::Entry(unsigned high, unsigned low) {
    InterruptStack* self =
        reinterpret_cast<InterruptStack*>(static_cast<uintptr_t>((static_cast<uint64_t>(high) << 32) | low));
    for (;;) {
        self->Arrived();
        self->Work();
        self->Leave();
    }
}

__attribute__((noinline)) void InterruptStack::Arrived() {
#ifdef INTERRUPT_STACK_ASAN
    __sanitizer_finish_switch_fiber(workFakeStack_, &callerBottom_, &callerSize_);
#endif
}

__attribute__((noinline)) void InterruptStack::Work() {
    tRunning = this;
    fn_(arg_);
    tRunning = nullptr;
}

__attribute__((noinline)) void InterruptStack::Leave() {
#ifdef INTERRUPT_STACK_ASAN
    __sanitizer_start_switch_fiber(&workFakeStack_, callerBottom_, callerSize_);
#endif
#ifdef INTERRUPT_STACK_TSAN
    __tsan_switch_to_fiber(callerFiber_, 0);
#endif
    SwapContext()(&work_, &caller_);
}

void InterruptStack::Start() {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    size_ = (size_ + page - 1) / page * page;
    void* mapping = mmap(nullptr, size_ + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED) Fatal(name_, "the host has no memory for it");
    // Running off its end faults.
    mprotect(mapping, page, PROT_NONE);
    char* base = static_cast<char*>(mapping) + page;
    if (getcontext(&work_) != 0) Fatal(name_, "getcontext failed");
    work_.uc_stack.ss_sp = base;
    work_.uc_stack.ss_size = size_;
    work_.uc_link = nullptr;
    // makecontext passes int arguments: the address in two halves (the high one 0 where addresses are 32 bits).
    const uint64_t self = reinterpret_cast<uintptr_t>(this);
    makecontext(&work_, reinterpret_cast<void (*)()>(&InterruptStack::Entry), 2, static_cast<unsigned>(self >> 32),
                static_cast<unsigned>(self & 0xFFFFFFFFu));
#ifdef INTERRUPT_STACK_VALGRIND
    VALGRIND_STACK_REGISTER(base, base + size_);
#endif
#ifdef INTERRUPT_STACK_TSAN
    workFiber_ = __tsan_create_fiber(0);
    __tsan_set_fiber_name(workFiber_, name_);
#endif
    base_ = base;
}

bool InterruptStack::RunsHere() const { return tRunning == this; }

void InterruptStack::Run(void (*work)(void*), void* arg) {
    if (RunsHere()) {
        work(arg);
        return;
    }
    if (running_) Fatal(name_, "work was started on it while other work ran there");
    if (!base_) Start();
    fn_ = work;
    arg_ = arg;
    running_ = true;
#ifdef INTERRUPT_STACK_ASAN
    __sanitizer_start_switch_fiber(&callerFakeStack_, base_, size_);
#endif
#ifdef INTERRUPT_STACK_TSAN
    callerFiber_ = __tsan_get_current_fiber();
    __tsan_switch_to_fiber(workFiber_, 0);
#endif
    SwapContext()(&caller_, &work_);
#ifdef INTERRUPT_STACK_ASAN
    __sanitizer_finish_switch_fiber(callerFakeStack_, nullptr, nullptr);
#endif
    running_ = false;
}

}  // namespace Host
