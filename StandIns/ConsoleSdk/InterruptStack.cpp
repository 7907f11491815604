#include "ConsoleSdk/InterruptStack.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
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

// The handlers of SIGSEGV and SIGBUS before the guard's (one for every interrupt stack), for the faults that are
// not an overflow.
struct sigaction gBefore[2];

size_t RoundUp(size_t value, size_t unit) { return (value + unit - 1) / unit * unit; }

// A fault on a stack that overflowed leaves no room there for its handler: it runs on the thread's stack for
// signals. A thread that runs work on an interrupt stack is given one the first time (it keeps one it has: the
// sanitizers give every thread one), and gives it back when it ends.
struct SignalStack {
    void* memory = nullptr;
    size_t size = 0;
    bool checked = false;

    void Ensure() {
        if (checked) return;
        checked = true;
        stack_t current;
        if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
        size_t bytes = 64 * 1024;
#ifdef _SC_SIGSTKSZ
        const long wanted = sysconf(_SC_SIGSTKSZ);
        if (wanted > 0 && static_cast<size_t>(wanted) > bytes) bytes = static_cast<size_t>(wanted);
#endif
        bytes = RoundUp(bytes, static_cast<size_t>(sysconf(_SC_PAGESIZE)));
        void* mapping = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED) return;
        stack_t mine = {};
        mine.ss_sp = mapping;
        mine.ss_size = bytes;
        if (sigaltstack(&mine, nullptr) != 0) {
            munmap(mapping, bytes);
            return;
        }
        memory = mapping;
        size = bytes;
    }
    ~SignalStack() {
        if (!memory) return;
        stack_t off = {};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
        munmap(memory, size);
    }
};
thread_local SignalStack tSignalStack;

// Text for a signal handler, written without the C library's buffers.
void Say(const char* text) {
    size_t n = 0;
    while (text[n]) ++n;
    while (n > 0) {
        const ssize_t written = write(STDERR_FILENO, text, n);
        if (written <= 0) return;
        text += written;
        n -= static_cast<size_t>(written);
    }
}

}  // namespace

InterruptStack::InterruptStack(size_t bytes, const char* name, DescribeWork describe)
    : size_(bytes), name_(name), describe_(describe) {}

// A fault on the calling thread. One in the guard of the stack the thread runs work on is the work running off its
// end; the others are passed on to the handler that was there before, or to the host's own action.
void InterruptStack::OnFault(int signal, siginfo_t* info, void* context) {
    const InterruptStack* stack = tRunning;
    const char* at = static_cast<const char*>(info->si_addr);
    if (stack && stack->base_ && at < stack->base_ && at >= stack->base_ - kGuardBytes) stack->Overflowed();
    const struct sigaction& before = gBefore[signal == SIGBUS ? 1 : 0];
    if (before.sa_flags & SA_SIGINFO) {
        if (before.sa_sigaction) {
            before.sa_sigaction(signal, info, context);
            return;
        }
    } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
        before.sa_handler(signal);
        return;
    }
    // The host's action: the faulting instruction runs again once this returns and faults with nothing in the way;
    // a signal sent by a program is sent again.
    struct sigaction host = {};
    host.sa_handler = SIG_DFL;
    sigemptyset(&host.sa_mask);
    sigaction(signal, &host, nullptr);
    if (info->si_code <= 0) raise(signal);
}

void InterruptStack::Overflowed() const {
    char work[192] = "work";
    if (describe_) describe_(work, sizeof(work));
    // The stack's size in decimal, by hand.
    char digits[24];
    char* size = digits + sizeof(digits) - 1;
    *size = '\0';
    for (size_t v = size_; v != 0 || *size == '\0'; v /= 10) *--size = static_cast<char>('0' + v % 10);
    Say(name_);
    Say(" overflowed in ");
    Say(work);
    Say(": work at interrupt time has ");
    Say(size);
    Say(" bytes of stack\n");
    _exit(1);
}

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
    size_ = RoundUp(size_, page);
    // The guard below the stack (whole pages of any size up to 256 KiB): address space the host never backs.
    void* mapping =
        mmap(nullptr, kGuardBytes + size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED) Fatal(name_, "the host has no memory for it");
    char* base = static_cast<char*>(mapping) + kGuardBytes;
    if (mprotect(base, size_, PROT_READ | PROT_WRITE) != 0) Fatal(name_, "the host has no memory for it");
    // Running off its end lands on the guard, and the fault is told apart from the others.
    static bool guarded = false;
    if (!guarded) {
        guarded = true;
        struct sigaction action = {};
        action.sa_sigaction = &InterruptStack::OnFault;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        sigaction(SIGSEGV, &action, &gBefore[0]);
        sigaction(SIGBUS, &action, &gBefore[1]);
    }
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
    tSignalStack.Ensure();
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
