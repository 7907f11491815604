/*
 * Hands out aligned heap blocks and frees them.
 */
#include "Core/Plat/Graphics/Wii/GraphicsMemory.h"

#include <cstdlib>

#include "Core/CrossPlat/Debug/Assert.h"

namespace QZCore {
namespace Graphics {

void* AllocGraphicsMemory(u32 size, u32 alignment) {
    if (alignment < 32) alignment = 32;
    // Rounds up because aligned_alloc takes multiples of the alignment: 33 bytes become 64, and an
    // empty request still gets one unit.
    const size_t rounded = (static_cast<size_t>(size) + alignment - 1) / alignment * alignment;
    void* p = std::aligned_alloc(alignment, rounded ? rounded : alignment);
    QZ_ASSERT_MSG(p != nullptr, "Out of graphics memory (%u bytes)", size);
    return p;
}

void FreeGraphicsMemory(void* p) { std::free(p); }

}  // namespace Graphics
}  // namespace QZCore
