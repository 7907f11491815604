#pragma once
#include "Core/CrossPlat/Math/Vector.h"

namespace QZCore {
namespace Input {

// Angular velocity, in the units the platform delivers.
class IGyroscope {
public:
    virtual Math::Vector3<float> GetValue() const = 0;
    virtual ~IGyroscope() {}
};

}  // namespace Input
}  // namespace QZCore
