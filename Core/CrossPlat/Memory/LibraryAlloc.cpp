/*
 * Puts malloc-style functions over global new[] and delete[], storing each size in a header so
 * that QZRealloc knows how much to copy.
 */
#include "Core/CrossPlat/Memory/LibraryAlloc.h"

#include <cstring>
#include <new>

#include "Core/CrossPlat/Util/Types.h"

using QZCore::Memory::kLibraryAllocHeader;

namespace {

// Size plus header must still fit the 32-bit sizes of the engine's allocators.
const std::size_t kMaxRequest = 0xFFFFFFFFu - kLibraryAllocHeader;

u32& StoredSize(void* p) { return *reinterpret_cast<u32*>(static_cast<u8*>(p) - sizeof(u32)); }

}  // namespace

extern "C" {

void* QZMalloc(std::size_t size) {
    if (size > kMaxRequest) return nullptr;
    u8* q = static_cast<u8*>(::operator new[](size + kLibraryAllocHeader));
    void* p = q + kLibraryAllocHeader;
    StoredSize(p) = static_cast<u32>(size);
    return p;
}

void* QZCalloc(std::size_t count, std::size_t size) {
    // Dividing first keeps count * size from wrapping; size 0 is let through and yields an empty
    // block.
    if (size != 0 && count > kMaxRequest / size) return nullptr;
    const std::size_t n = count * size;
    void* p = QZMalloc(n);
    if (p) std::memset(p, 0, n);
    return p;
}

void* QZRealloc(void* p, std::size_t size) {
    if (!p) return QZMalloc(size);
    if (size == 0) {
        QZFree(p);
        return nullptr;
    }
    const u32 stored = StoredSize(p);
    // The stored size stays at its old value, so the block can later grow back in place.
    if (stored >= size) return p;
    void* q = QZMalloc(size);
    if (!q) return nullptr;  // p stays valid, as with the C library's realloc
    std::memcpy(q, p, stored);
    QZFree(p);
    return q;
}

void QZFree(void* p) {
    if (!p) return;
    ::operator delete[](static_cast<u8*>(p) - kLibraryAllocHeader);
}

}  // extern "C"
