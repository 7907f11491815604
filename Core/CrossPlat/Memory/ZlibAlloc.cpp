#include "Core/CrossPlat/Memory/ZlibAlloc.h"

#include "Core/CrossPlat/Memory/Policy.h"

voidpf zcalloc(voidpf, uInt items, uInt size) {
    const u64 n = static_cast<u64>(items) * size;
    if (n > 0xFFFFFFFFu) return Z_NULL;  // zlib reports Z_MEM_ERROR
    // Not zeroed: zlib initialises what it reads.
    return QZCore::Memory::Policies::Temp().Alloc(static_cast<u32>(n), QZCore::Memory::IAllocator::NORMAL, 0);
}

void zcfree(voidpf, voidpf p) { QZCore::Memory::Policy::Free(p); }
