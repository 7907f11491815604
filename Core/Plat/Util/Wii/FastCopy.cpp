#include "Core/CrossPlat/Util/FastCopy.h"

#include <cstring>

namespace QZCore {
namespace Util {
namespace Func {

void FastCopy(void* dest, const void* src, int length, u32) {
    if (length <= 0) return;
    std::memmove(dest, src, static_cast<size_t>(length));
}

void FastSet(void* dest, int value, int length, u32) {
    if (length <= 0) return;
    std::memset(dest, value, static_cast<size_t>(length));
}

}  // namespace Func
}  // namespace Util
}  // namespace QZCore
