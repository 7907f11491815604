#pragma once
// A stack for work done at interrupt time: the alarms' handlers and the audio DSP's frames. Such work falls
// due on the console clock and is run by whichever thread delivers the clock's interrupts, a console thread as
// often as not; a console thread's stack holds only the game's code, and what the console does in hardware
// (the DSP's mixing) never runs on it, so the work runs on a stack of its own. The switch is glibc's
// makecontext/swapcontext, of which AddressSanitizer, ThreadSanitizer and valgrind are told.
#include <cstddef>
#include <ucontext.h>

namespace Host {

class InterruptStack {
public:
    // `bytes` of stack (mapped when first run, with an inaccessible page below it, and never freed: work
    // may run on it until the process ends) and a name for the sanitizers' reports and fatal messages.
    InterruptStack(size_t bytes, const char* name);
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

private:
    static void Entry(unsigned high, unsigned low);
    void Start();
    void Arrived();
    void Work();
    void Leave();

    size_t size_;
    const char* name_;
    char* base_ = nullptr;
    ucontext_t work_;    // where the work side goes on
    ucontext_t caller_;  // where the caller goes on
    void (*fn_)(void*) = nullptr;
    void* arg_ = nullptr;
    bool running_ = false;
    // The sanitizers' records of the two sides.
    void* workFakeStack_ = nullptr;
    void* callerFakeStack_ = nullptr;
    const void* callerBottom_ = nullptr;
    size_t callerSize_ = 0;
    void* workFiber_ = nullptr;
    void* callerFiber_ = nullptr;
};

}  // namespace Host
