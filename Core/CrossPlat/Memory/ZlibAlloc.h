#pragma once
// zlib's allocation hooks: the inflate state comes from the Temp policy. Set them on every stream the
// engine inflates (SetZlibAllocator), since the system's zlib cannot be given them any other way.
#include <zlib.h>

voidpf zcalloc(voidpf opaque, uInt items, uInt size);
void zcfree(voidpf opaque, voidpf p);

namespace QZCore {
namespace Memory {
inline void SetZlibAllocator(z_stream& stream) {
    stream.zalloc = zcalloc;
    stream.zfree = zcfree;
    stream.opaque = Z_NULL;
}
}  // namespace Memory
}  // namespace QZCore
