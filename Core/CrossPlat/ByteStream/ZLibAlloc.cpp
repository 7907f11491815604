/*
 * Backs zlib's allocation hooks with malloc and free, answering Z_NULL when items times size would
 * not fit a uInt.
 */
#include "Core/CrossPlat/ByteStream/ZLibAlloc.h"

#include <cstdlib>

namespace QZCore {
namespace ByteStream {

voidpf ZLibAlloc(voidpf, uInt items, uInt size) {
    if (size && items > static_cast<uInt>(-1) / size) return Z_NULL;
    return std::malloc(static_cast<size_t>(items) * size);
}

void ZLibFree(voidpf, voidpf address) { std::free(address); }

}  // namespace ByteStream
}  // namespace QZCore
