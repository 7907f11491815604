#pragma once
#include <string>

#include "Core/CrossPlat/Math/RunningAverage.h"
#include "Core/CrossPlat/Metrics/Metrics.h"
#include "Core/CrossPlat/Timer/Stopwatch.h"

namespace QZCore {
namespace Metrics {

// Times sections of work as a share of the frame: Start and Stop bracket each section (several per frame
// add up), and every frame's share goes into a running average over the last N frames.
class StopwatchMetrics : public Metrics {
public:
    // Needs Init to have run (the stopwatch comes from the registry's timer).
    StopwatchMetrics(const std::string& name, u32 runningAverageLength);
    ~StopwatchMetrics() override;

    void Start() { timer_->Start(); }
    void Stop() { timer_->Stop(); }

    // The share of this frame spent in the sections replaces the oldest sample; the stopwatch restarts.
    void Update(float dt) override;
    // "name: 12.3%" of the average share, or null when it is 0.05 percent or less.
    const char* GetText() const override;

    float GetAverageShare() const { return timerAverage_.GetAverage(); }
    const std::string& GetName() const { return name_; }

private:
    std::string name_;
    Timer::Stopwatch* timer_;
    mutable char text_[64];
    Math::RunningAverage<float, float, float> timerAverage_;
};

}  // namespace Metrics
}  // namespace QZCore
