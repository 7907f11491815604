#pragma once

namespace QZCore {
namespace Math {

// An exponential moving average with two rates: steps larger than the noise threshold are followed
// quickly (real motion), smaller ones slowly (noise).
class NoiseFilter {
public:
    NoiseFilter(float noiseThreshold, float filterConstantBelowThreshold, float filterConstantAboveThreshold)
        : noiseThreshold_(noiseThreshold),
          filterConstantBelowThreshold_(filterConstantBelowThreshold),
          filterConstantAboveThreshold_(filterConstantAboveThreshold),
          value_(0.0f) {}

    void AddSample(float sample) {
        float d = sample - value_;
        float magnitude = d < 0.0f ? -d : d;
        if (magnitude > noiseThreshold_) {
            value_ += filterConstantAboveThreshold_ * d;
        } else {
            value_ += filterConstantBelowThreshold_ * d;
        }
    }
    float GetValue() const { return value_; }

private:
    float noiseThreshold_;
    float filterConstantBelowThreshold_;
    float filterConstantAboveThreshold_;
    float value_;
};

}  // namespace Math
}  // namespace QZCore
