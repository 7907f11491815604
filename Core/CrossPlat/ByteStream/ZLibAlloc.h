#pragma once
// zlib's allocation hooks for the engine's inflate streams: working memory comes from the Temp policy.
#include <zlib.h>

namespace QZCore {
namespace ByteStream {

voidpf ZLibAlloc(voidpf opaque, uInt items, uInt size);
void ZLibFree(voidpf opaque, voidpf address);

}  // namespace ByteStream
}  // namespace QZCore
