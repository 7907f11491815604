#include "Core/CrossPlat/Math/Function.h"

#include <cmath>

#include "Core/CrossPlat/Util/Random.h"

namespace QZCore {
namespace Math {
namespace Function {

float Ceil(float value) { return static_cast<float>(std::ceil(static_cast<double>(value))); }

float Sqrt(float value) { return static_cast<float>(std::sqrt(static_cast<double>(value))); }

u32 RandBetween(u32 low, u32 high) {
    const int r = Util::Rand();
    const u32 range = high - low;
    const float scaled = static_cast<float>(range) * (static_cast<float>(r) / 32767.0f);
    // A range near 2^32 rounds up to 2^32 in single precision, which no u32 holds: the top stays the top.
    if (scaled >= 4294967296.0f) return low + range;
    return low + static_cast<u32>(scaled);
}

}  // namespace Function
}  // namespace Math
}  // namespace QZCore
