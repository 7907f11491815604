#pragma once
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Math {
namespace Function {

float Ceil(float value);
float Sqrt(float value);
// low + truncate((high - low) * rand() / 32767), in single precision: high only when rand() is 32767.
u32 RandBetween(u32 low, u32 high);

}  // namespace Function
}  // namespace Math
}  // namespace QZCore
