#pragma once
#include "Core/CrossPlat/Input/Accelerometer.h"
#include "Core/CrossPlat/Input/Gyroscope.h"
#include "Core/CrossPlat/Math/NoiseFilter.h"
#include "Core/CrossPlat/Math/RunningAverage.h"
#include "Core/CrossPlat/Math/Vector.h"
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Input {

// Signal conditioning of one Wii Remote: two-rate noise filters on the raw acceleration and MotionPlus
// rates, the engine's axis convention, clamping of the acceleration, and tracking of the slow drift of the
// gyroscope's zero point while the remote is held still.
class WiiRemoteFilters {
public:
    // Every constant is given for 200 samples per second and converted to the given rate. A rate below 1
    // is a programming error.
    explicit WiiRemoteFilters(float sampleRate);
    WiiRemoteFilters(const WiiRemoteFilters&) = delete;
    WiiRemoteFilters& operator=(const WiiRemoteFilters&) = delete;

    // One raw accelerometer sample in g, in the driver's axes.
    void AddAccelerationSample(const Math::Vector3<float>& acceleration);
    // One raw MotionPlus sample, in the driver's axes.
    void AddAngVelocitySample(const Math::Vector3<float>& angularVelocity);
    // Forgets the zero point and the steady count; filters and the average window carry on.
    void Reset();

    const IAccelerometer& GetAccelerometer() const { return accelerometer_; }
    const IGyroscope& GetMotionPlus() const { return motionPlus_; }

    // Zero-drift tracking step for one remapped, filtered rate.
    void UpdateAngVelZero(const Math::Vector3<float>& angularVelocity);

    // The per-sample constant for a constant c given at 200 samples per second: c applied n times,
    // n = round(200 / rate).
    static float PerSampleConstant(float c, float sampleRate);

    u32 GetSteadyCounter() const { return steadyCounter_; }
    Math::Vector3<float> GetAngVelZero() const { return angVelZero_; }

private:
    Accelerometer accelerometer_;
    Gyroscope motionPlus_;
    Math::NoiseFilter filterAccX_;
    Math::NoiseFilter filterAccY_;
    Math::NoiseFilter filterAccZ_;
    Math::NoiseFilter filterAngVelX_;
    Math::NoiseFilter filterAngVelY_;
    Math::NoiseFilter filterAngVelZ_;
    Math::Vector3<float> prevAcceleration_;
    u32 steadyCounter_;
    u32 minSteadyCount_;
    Math::RunningAverage<Math::Vector3<float>, Math::Vector3<float>, float> angVelAverage_;
    Math::Vector3<float> angVelZero_;
    float zeroPointFilterConstant_;
};

}  // namespace Input
}  // namespace QZCore
