/*
 * Turns the time gathered by a stopwatch into a share of the frame, averages it and formats it on
 * request. Each Update reads the stopwatch before resetting it, so 4 ms timed in a 16 ms frame
 * adds a sample of 0.25.
 */
#include "Core/CrossPlat/Metrics/StopwatchMetrics.h"

#include <cstdio>

#include "Core/CrossPlat/Debug/Assert.h"

namespace QZCore {
namespace Metrics {

StopwatchMetrics::StopwatchMetrics(const std::string& name, u32 runningAverageLength)
    : name_(name), timer_(nullptr), text_{}, timerAverage_(runningAverageLength, 0.0f) {
    Timer::ITimer* timer = Metrics::GetTimer();
    QZ_ASSERT_MSG(timer != nullptr, "Stopwatch metric \"%s\" made before the metrics are initialised", name.c_str());
    timer_ = new Timer::Stopwatch(*timer);
}

StopwatchMetrics::~StopwatchMetrics() { delete timer_; }

void StopwatchMetrics::Update(float dt) {
    // A zero frame time would make the share infinite; such a frame counts as nothing measured.
    const float share = dt > 0.0f ? static_cast<float>(timer_->GetTime() / dt) : 0.0f;
    timerAverage_.AddSample(share);
    timer_->Reset();
}

const char* StopwatchMetrics::GetText() const {
    const float percent = 100.0f * timerAverage_.GetAverage();
    // Written as a negated comparison so that a NaN average also gives null.
    if (!(percent > 0.05f)) return nullptr;
    // Text beyond 63 characters is cut, and the next call overwrites the returned buffer.
    std::snprintf(text_, sizeof(text_), "%s: %.1f%%", name_.c_str(), percent);
    return text_;
}

}  // namespace Metrics
}  // namespace QZCore
