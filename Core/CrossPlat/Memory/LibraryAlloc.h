#pragma once
// The allocation functions handed to the open-source libraries in place of the C library's own. Each
// block carries its requested size in the 32-bit word in front of the returned pointer; the header is
// 16 bytes so the pointers keep the C allocator's alignment on a 64-bit host.
#include <cstddef>

extern "C" {

// Null when the request cannot be represented (no size wraps into a small block); otherwise never null:
// running out of memory ends on the fatal screen.
void* QZMalloc(std::size_t size);
void* QZCalloc(std::size_t count, std::size_t size);
// Null p: as QZMalloc. Size 0: frees p and returns null. A block never shrinks: a request that fits the
// stored size returns p unchanged. Otherwise a new block receives the stored size's bytes.
void* QZRealloc(void* p, std::size_t size);
void QZFree(void* p);

}  // extern "C"

namespace QZCore {
namespace Memory {
const std::size_t kLibraryAllocHeader = 16;
}
}  // namespace QZCore
