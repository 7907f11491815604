#pragma once
#include "Core/CrossPlat/Math/Vector.h"

namespace QZCore {
namespace Input {

// Acceleration in g (1.0 is gravity); every component lies within plus or minus GetLimit().
class IAccelerometer {
public:
    virtual Math::Vector3<float> GetValue() const = 0;
    virtual float GetLimit() const = 0;
    virtual ~IAccelerometer() {}
};

}  // namespace Input
}  // namespace QZCore
