#pragma once
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Input {

// The remote driver's private memory: a region set aside before the heaps exist, handed out front to back
// and never reused.
class WpadMemory {
public:
    // Takes the region [begin, begin + size).
    static void SetRegion(void* begin, u32 size);
    // The next size bytes of the region, or null when they do not fit.
    static void* Alloc(u32 size);
    // Blocks are never reused; always 1.
    static u8 Free(void* block);

    static u8* memoryCurrent;
    static u8* memoryEnd;
};

}  // namespace Input
}  // namespace QZCore
