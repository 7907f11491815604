/*
 * Supplies libjpeg's memory hooks from the engine's Normal policy. Since jMemAvail grants the full
 * maximum, libjpeg has no reason to spill to a backing store, and opening one is an error.
 */
#include "Core/CrossPlat/Memory/JpegMemory.h"

#include <jerror.h>

#include "Core/CrossPlat/Memory/Policy.h"

namespace {
void* Get(std::size_t size) {
    // The policy takes 32-bit sizes; without this check the cast would turn 4 GiB + 16 into 16.
    if (size > 0xFFFFFFFFu) return nullptr;  // libjpeg reports its own out-of-memory error
    return QZCore::Memory::Policies::Normal().Alloc(static_cast<u32>(size), QZCore::Memory::IAllocator::NORMAL, 0);
}
}  // namespace

void* jGetSmall(j_common_ptr, std::size_t size) { return Get(size); }
void jFreeSmall(j_common_ptr, void* object, std::size_t) { QZCore::Memory::Policy::Free(object); }
void* jGetLarge(j_common_ptr, std::size_t size) { return Get(size); }
void jFreeLarge(j_common_ptr, void* object, std::size_t) { QZCore::Memory::Policy::Free(object); }
long jMemAvail(j_common_ptr, long, long maxBytesNeeded, long) { return maxBytesNeeded; }
void jOpenBackStore(j_common_ptr cinfo, void*, long) { ERREXIT(cinfo, JERR_NO_BACKING_STORE); }
long jMemInit(j_common_ptr) { return 0; }
void jMemTerm(j_common_ptr) {}
