/*
 * Keeps the last angular velocity given to SetValue, zero at first, and returns it by value
 * without any limit.
 */
#pragma once
#include "Core/CrossPlat/Input/IGyroscope.h"

namespace QZCore {
namespace Input {

class Gyroscope : public IGyroscope {
public:
    Gyroscope() : value_(0.0f, 0.0f, 0.0f) {}
    Math::Vector3<float> GetValue() const override { return value_; }
    void SetValue(const Math::Vector3<float>& value) { value_ = value; }

private:
    Math::Vector3<float> value_;
};

}  // namespace Input
}  // namespace QZCore
