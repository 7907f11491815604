/*
 * Turns raw acceleration and angular velocity samples into smoothed values in the game's axes and
 * removes the gyro's drift. Each axis has its own noise filter, and both sensors then get the same
 * axis change. The acceleration tells whether the remote lies still; while it does, the averaged
 * rate slowly becomes the zero point subtracted from the rates. AddAccelerationSample therefore
 * has to run before AddAngVelocitySample for each sample time.
 */
#include "Core/CrossPlat/Input/WiiRemoteFilters.h"

#include <cmath>

#include "Core/CrossPlat/Debug/Assert.h"

namespace QZCore {
namespace Input {

namespace {

const float kReferenceRate = 200.0f;
const float kAccelerationLimit = 3.4f;
const float kFilterBelow = 0.05f;
const float kFilterAbove = 0.3f;
const float kZeroPointFilter = 0.01f;

// Refuses rates the constants cannot be derived from (below 1, or not a number), before anything
// divides by them or sizes the average window with them.
float CheckedRate(float sampleRate) {
    // NaN fails this comparison too, so it is refused like a low rate.
    QZ_ASSERT_MSG(sampleRate >= 1.0f, "WiiRemoteFilters: sample rate %f below 1 per second",
                  static_cast<double>(sampleRate));
    return sampleRate;
}

Math::NoiseFilter MakeFilter(float threshold, float sampleRate) {
    return Math::NoiseFilter(threshold, WiiRemoteFilters::PerSampleConstant(kFilterBelow, sampleRate),
                             WiiRemoteFilters::PerSampleConstant(kFilterAbove, sampleRate));
}

}  // namespace

float WiiRemoteFilters::PerSampleConstant(float c, float sampleRate) {
    // At 100 samples per second n is 2, so c = 0.3 gives 1 - 0.7 * 0.7 = 0.51; above 400, n and
    // the result are 0.
    int n = static_cast<int>(roundf(kReferenceRate / CheckedRate(sampleRate)));
    float keep = 1.0f;
    for (int i = 0; i < n; ++i) keep *= (1.0f - c);
    return 1.0f - keep;
}

WiiRemoteFilters::WiiRemoteFilters(float sampleRate)
    : accelerometer_(kAccelerationLimit),
      filterAccX_(MakeFilter(0.02f, CheckedRate(sampleRate))),
      filterAccY_(MakeFilter(0.02f, sampleRate)),
      filterAccZ_(MakeFilter(0.035f, sampleRate)),
      filterAngVelX_(MakeFilter(0.02f, sampleRate)),
      filterAngVelY_(MakeFilter(0.02f, sampleRate)),
      filterAngVelZ_(MakeFilter(0.02f, sampleRate)),
      prevAcceleration_(0.0f, 0.0f, 0.0f),
      steadyCounter_(0),
      minSteadyCount_(static_cast<u32>(sampleRate)),
      angVelAverage_(static_cast<u32>(sampleRate), Math::Vector3<float>(0.0f, 0.0f, 0.0f)),
      angVelZero_(0.0f, 0.0f, 0.0f),
      zeroPointFilterConstant_(PerSampleConstant(kZeroPointFilter, sampleRate)) {}

void WiiRemoteFilters::AddAccelerationSample(const Math::Vector3<float>& a) {
    filterAccX_.AddSample(a.x);
    filterAccY_.AddSample(a.y);
    filterAccZ_.AddSample(a.z);
    accelerometer_.SetValue(
        Math::Vector3<float>(filterAccX_.GetValue(), -filterAccZ_.GetValue(), filterAccY_.GetValue()));
}

void WiiRemoteFilters::AddAngVelocitySample(const Math::Vector3<float>& w) {
    filterAngVelX_.AddSample(w.x);
    filterAngVelY_.AddSample(w.y);
    filterAngVelZ_.AddSample(w.z);
    Math::Vector3<float> r(-filterAngVelZ_.GetValue(), filterAngVelX_.GetValue(), filterAngVelY_.GetValue());
    // Runs before the subtraction, so this sample is already corrected with the updated zero
    // point.
    UpdateAngVelZero(r);
    motionPlus_.SetValue(r - angVelZero_);
}

void WiiRemoteFilters::UpdateAngVelZero(const Math::Vector3<float>& r) {
    Math::Vector3<float> a = accelerometer_.GetValue();
    float change = (a - prevAcceleration_).Length();
    float magnitude = a.Length();
    // Stored before the early return, so the next sample is compared with this one even if it was
    // shaken.
    prevAcceleration_ = a;
    if (!(magnitude > 0.92f && magnitude < 1.08f && change < 0.04f)) {
        steadyCounter_ = 0;
        return;
    }
    // Takes in still samples only, so a swing cannot distort the average.
    angVelAverage_.AddSample(r);
    Math::Vector3<float> m = angVelAverage_.GetAverage();
    if ((r - m).Length() < 0.03f) {
        ++steadyCounter_;
        // At 200 samples per second, the 201st steady sample in a row is the first to move the
        // zero point.
        if (steadyCounter_ > minSteadyCount_) {
            angVelZero_ += (m - angVelZero_) * zeroPointFilterConstant_;
        }
    } else {
        steadyCounter_ = 0;
    }
}

// Leaves the average window and the filters as they are, so counting can resume without refilling
// them.
void WiiRemoteFilters::Reset() {
    steadyCounter_ = 0;
    angVelZero_ = Math::Vector3<float>(0.0f, 0.0f, 0.0f);
}

}  // namespace Input
}  // namespace QZCore
