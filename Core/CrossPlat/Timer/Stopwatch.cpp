/*
 * Owns a stopwatch obtained from the timer, forwards calls to it and remembers whether it was last
 * started or stopped.
 */
#include "Core/CrossPlat/Timer/Stopwatch.h"

namespace QZCore {
namespace Timer {

Stopwatch::Stopwatch(ITimer& timer) : timer_(timer), stopwatch_(nullptr), isRunning_(false) {
    timer_.IncRefCount();
    stopwatch_ = timer_.CreateStopwatch();
}

Stopwatch::~Stopwatch() {
    timer_.DestroyStopwatch(stopwatch_);
    timer_.DecRefCount();
}

void Stopwatch::Start() {
    stopwatch_->Start();
    isRunning_ = true;
}

void Stopwatch::Stop() {
    stopwatch_->Stop();
    isRunning_ = false;
}

// The running flag keeps its value, as a reset neither starts nor stops the count.
void Stopwatch::Reset() { stopwatch_->Reset(); }

double Stopwatch::GetTime() const { return stopwatch_->GetTime(); }

}  // namespace Timer
}  // namespace QZCore
