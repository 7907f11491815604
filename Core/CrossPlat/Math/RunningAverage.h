/*
 * Averages the last N samples at a cost per sample that does not depend on N. The window is a ring
 * buffer: each new sample replaces the oldest, and a running total follows the change, so reading
 * the average is one division. S is the stored sample type, A the type of the total and R the type
 * of the divisor; the Detail helpers let scalars and vectors share the same class.
 */
#pragma once
#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/Math/Vector.h"
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Math {

namespace Detail {
template <typename A, typename R>
struct Averager {
    static A Divide(const A& total, R n) { return static_cast<A>(total / n); }
};
// Vector3 has no division operator, so the total is multiplied by 1 / n component by component.
template <typename T, typename R>
struct Averager<Vector3<T>, R> {
    static Vector3<T> Divide(const Vector3<T>& total, R n) {
        R reciprocal = R(1) / n;
        return Vector3<T>(static_cast<T>(total.x * reciprocal), static_cast<T>(total.y * reciprocal),
                          static_cast<T>(total.z * reciprocal));
    }
};
template <typename A, typename R>
struct Scaler {
    static A Scale(const A& value, R n) { return static_cast<A>(value * n); }
};
template <typename T, typename R>
struct Scaler<Vector3<T>, R> {
    static Vector3<T> Scale(const Vector3<T>& v, R n) {
        return Vector3<T>(static_cast<T>(v.x * n), static_cast<T>(v.y * n), static_cast<T>(v.z * n));
    }
};
// Converts a sample to the total's type before it is added, so u32 samples can be summed as
// double.
template <typename S, typename A>
struct Accumulate {
    static A From(const S& s) { return static_cast<A>(s); }
};
template <typename T>
struct Accumulate<Vector3<T>, Vector3<T>> {
    static Vector3<T> From(const Vector3<T>& s) { return s; }
};
}  // namespace Detail

// A fixed window that always holds N samples: it starts full of the default value, so early averages lean
// towards it. The total is kept incrementally (subtract the oldest, then add the newest).
template <typename S, typename A, typename R>
class RunningAverage {
public:
    // The assertion comes before the allocation because a window of 0 would later mean a modulo
    // and a division by zero.
    RunningAverage(u32 numSamples, S defaultValue)
        : numSamples_(numSamples), defaultValue_(defaultValue), samples_(nullptr), nextPosition_(0) {
        QZ_ASSERT(numSamples_ >= 1);
        samples_ = new S[numSamples_];
        for (u32 i = 0; i < numSamples_; ++i) samples_[i] = defaultValue_;
        // The total must match the buffer from the start: 4 samples of 10 give 40.
        runningTotal_ = Detail::Scaler<A, R>::Scale(Detail::Accumulate<S, A>::From(defaultValue_),
                                                   static_cast<R>(numSamples_));
    }
    ~RunningAverage() { delete[] samples_; }
    RunningAverage(const RunningAverage&) = delete;
    RunningAverage& operator=(const RunningAverage&) = delete;

    void AddSample(S sample) {
        // The oldest sample has to leave the total before its slot is overwritten. With 4 samples
        // of 10, adding 2 gives 40 - 10 + 2 = 32, an average of 8.
        runningTotal_ -= Detail::Accumulate<S, A>::From(samples_[nextPosition_]);
        runningTotal_ += Detail::Accumulate<S, A>::From(sample);
        samples_[nextPosition_] = sample;
        nextPosition_ = (nextPosition_ + 1) % numSamples_;
    }

    S GetAverage() const {
        // The cast back to S drops any fraction when S is an integer type.
        return static_cast<S>(Detail::Averager<A, R>::Divide(runningTotal_, static_cast<R>(numSamples_)));
    }

    u32 GetNumSamples() const { return numSamples_; }

private:
    u32 numSamples_;
    S defaultValue_;
    S* samples_;
    u32 nextPosition_;
    A runningTotal_;
};

}  // namespace Math
}  // namespace QZCore
