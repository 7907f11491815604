#pragma once
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Graphics {

// Memory the graphics processor reads: textures, frame buffers, the command FIFO. Aligned to at least 32
// bytes; running out is a fatal assertion, so the result is never null.
void* AllocGraphicsMemory(u32 size, u32 alignment = 32);
void FreeGraphicsMemory(void* p);

}  // namespace Graphics
}  // namespace QZCore
