#include "Core/Plat/Input/Wii/WpadMemory.h"

#include "ConsoleSdk/OS.h"

namespace QZCore {
namespace Input {

u8* WpadMemory::memoryCurrent = nullptr;
u8* WpadMemory::memoryEnd = nullptr;

void WpadMemory::SetRegion(void* begin, u32 size) {
    memoryCurrent = static_cast<u8*>(begin);
    memoryEnd = memoryCurrent + size;
}

void* WpadMemory::Alloc(u32 size) {
    // The driver announced its size up front; a request past the end would run into the heaps.
    if (!memoryCurrent || size > static_cast<u32>(memoryEnd - memoryCurrent)) {
        OSReport("WpadMemory: request of %u bytes refused, %u left\n", size,
                 memoryCurrent ? static_cast<u32>(memoryEnd - memoryCurrent) : 0u);
        return nullptr;
    }
    void* block = memoryCurrent;
    memoryCurrent += size;
    return block;
}

u8 WpadMemory::Free(void*) { return 1; }

}  // namespace Input
}  // namespace QZCore
