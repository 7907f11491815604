#pragma once
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Util {
namespace Func {

// Copies length bytes (in 32-byte cache lines where both ends are aligned). Callers pass flags 0 and rely
// only on the copy. A length of zero or less copies nothing.
void FastCopy(void* dest, const void* src, int length, u32 flags);
// Fills length bytes with the low byte of value.
void FastSet(void* dest, int value, int length, u32 flags);

}  // namespace Func
}  // namespace Util
}  // namespace QZCore
