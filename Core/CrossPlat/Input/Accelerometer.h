/*
 * Keeps the latest acceleration vector written through SetValue, limited to the range fixed at
 * construction, and serves it through the IAccelerometer getters.
 */
#pragma once
#include "Core/CrossPlat/Input/IAccelerometer.h"

namespace QZCore {
namespace Input {

class Accelerometer : public IAccelerometer {
public:
    explicit Accelerometer(float limit) : value_(0.0f, 0.0f, 0.0f), limit_(limit) {}
    Math::Vector3<float> GetValue() const override { return value_; }
    float GetLimit() const override { return limit_; }
    // Each component is clamped to [-limit, +limit] on its own.
    void SetValue(const Math::Vector3<float>& value) {
        for (int i = 0; i < 3; ++i) {
            float c = value[i];
            // With a limit of 2, the value (3, -5, 1) is stored as (2, -2, 1), so its direction
            // can change.
            if (c > limit_) {
                c = limit_;
            } else if (c < -limit_) {
                c = -limit_;
            }
            value_[i] = c;
        }
    }

private:
    Math::Vector3<float> value_;
    float limit_;
};

}  // namespace Input
}  // namespace QZCore
