#pragma once
// A stack for work done at interrupt time: the alarms' handlers and the audio DSP's frames. Such work falls
// due on the console clock and is run by whichever thread delivers the clock's interrupts, a console thread as
// often as not; a console thread's stack holds only the game's code, and what the console does in hardware
// (the DSP's mixing) never runs on it, so the work runs on a stack of its own. The switch is glibc's
// makecontext/swapcontext, of which AddressSanitizer, ThreadSanitizer and valgrind are told.
#include <ucontext.h>

#include <csignal>
#include <cstddef>

namespace Host {

class InterruptStack {
public:
    // Writes what the calling thread runs on the stack into `out` (at most `size` bytes with the end), safe in a
    // signal handler; returns the length.
    using DescribeWork = size_t (*)(char* out, size_t size);

    // `bytes` of stack (mapped when first run, with a guard below it, and never freed: work may run on it until
    // the process ends) and a name for the sanitizers' reports and fatal messages. Work that runs off its end
    // lands on the guard: the program stops with "<name> overflowed in <work>", the work as `describe` tells it,
    // written on a stack of the faulting thread's own for signals. Any other fault is left to the handler that
    // was there before, or to the host.
    InterruptStack(size_t bytes, const char* name, DescribeWork describe = nullptr);
    InterruptStack(const InterruptStack&) = delete;
    InterruptStack& operator=(const InterruptStack&) = delete;

    // Runs work(arg) on the stack and returns when it returns, on the caller's stack; called on the stack, it
    // runs work(arg) there at once. One thread at a time runs work on it (its user keeps the others out).
    void Run(void (*work)(void*), void* arg);
    // True while the calling thread runs work on the stack.
    bool RunsHere() const;
    // The stack's lowest and highest addresses (null before the first Run).
    const char* Low() const { return base_; }
    const char* High() const { return base_ ? base_ + size_ : nullptr; }

    // The size of the guard below the stack. The program is built to touch each page of a frame larger than a page
    // as it takes it (-fstack-clash-protection, cmake/Tavimo.cmake), so a frame of the work, however large its
    // local arrays, lands on the guard before it reaches past it; the size is there for code built without
    // (the host's libraries) that takes a frame of less than it.
    static const size_t kGuardBytes = 256 * 1024;

private:
    static void Entry(unsigned high, unsigned low);
    static void OnFault(int signal, siginfo_t* info, void* context);
    [[noreturn]] void Overflowed() const;
    void Start();
    void Arrived();
    void Work();
    void Leave();

    size_t size_;
    const char* name_;
    DescribeWork describe_;
    char* base_ = nullptr;
    ucontext_t work_;    // where the work side goes on
    ucontext_t caller_;  // where the caller goes on
    void (*fn_)(void*) = nullptr;
    void* arg_ = nullptr;
    bool running_ = false;
    // The sanitizers' records of the two sides (read only in the sanitizer builds).
    [[maybe_unused]] void* workFakeStack_ = nullptr;
    [[maybe_unused]] void* callerFakeStack_ = nullptr;
    [[maybe_unused]] const void* callerBottom_ = nullptr;
    [[maybe_unused]] size_t callerSize_ = 0;
    [[maybe_unused]] void* workFiber_ = nullptr;
    [[maybe_unused]] void* callerFiber_ = nullptr;
};

}  // namespace Host
