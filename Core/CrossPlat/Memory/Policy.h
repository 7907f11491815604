#pragma once
#include "Core/CrossPlat/Memory/IAllocator.h"

namespace QZCore {
namespace Memory {

// An ordered list of up to eight allocators tried in turn, each under its own mutex. A request that no
// allocator can serve reports every allocator and ends on the fatal screen: Alloc never returns null.
class Policy {
public:
    static const u32 kMaxAllocators = 8;

    // allocators: a null-terminated list of at most eight.
    Policy(IAllocator* const* allocators, IAllocator::Flags defaultFlags, u32 minAlignment);
    // The same allocators and flags as other, aligned to at least minAlignment.
    Policy(const Policy& other, u32 minAlignment);

    void* Alloc(u32 size, IAllocator::Flags flags = IAllocator::NORMAL, u32 alignment = 0) const;
    // Frees a block of any registered allocator; null is ignored, a pointer no allocator owns is fatal.
    static void Free(void* p);

    u32 GetTotalAllocatedMemory() const;
    // The report half of the out-of-memory path, without the stop.
    void ReportAllAllocators() const;

    IAllocator::Flags GetDefaultFlags() const { return defaultFlags_; }
    u32 GetMinAlignment() const { return minAlignment_; }
    u32 GetNumAllocators() const { return totalAllocators_; }
    IAllocator* GetAllocator(u32 i) const { return allocators_[i]; }

    static void RegisterAllocator(IAllocator& allocator);
    static void UnregisterAllocator(IAllocator& allocator);
    // The registered allocator owning p, most recently registered first, or null.
    static IAllocator* FindOwner(const void* p);
    static const IntrusiveList& GetAllocatorList() { return gAllocatorList; }

    // The Flash library's heap report, written after the allocators' when a policy runs out of memory.
    static void SetFlashHeapReporter(void (*reporter)());

    // The arenas' use: what the registered allocators that own their memory outright have handed out, now
    // and at its highest at any one moment (not the sum of each allocator's own peak, which may fall at
    // different times). ResetArenaPeak starts the peak again from now (tests).
    static u64 GetArenaUse();
    static u64 GetArenaPeak();
    static void ResetArenaPeak();

private:
    IAllocator::Flags defaultFlags_;
    u32 minAlignment_;
    IAllocator* allocators_[kMaxAllocators];
    u32 totalAllocators_;

    static IntrusiveList gAllocatorList;
};

// The process-wide policies, supplied by the platform layer.
namespace Policies {
const Policy& Normal();    // global new and delete, general objects
const Policy& Temp();      // short-lived buffers, taken from the top of the heaps
const Policy& Large();     // large streaming buffers
const Policy& Graphics();  // bitmaps and other graphics memory, aligned to 32
const Policy& Fast();      // data kept in the first memory
const Policy& Sound();     // sound sample buffers
}  // namespace Policies

// Usage of one allocator, for the memory report.
struct AllocatorUsage {
    const char* name;
    u32 used;
    u32 free;
    u32 largestFree;
    u32 peak;
    bool carvedOut;  // lives inside another registered allocator's range
};

// Fills up to max entries from the registered allocators (most recently registered first); returns the
// number of registered allocators.
u32 GetAllocatorUsage(AllocatorUsage* usage, u32 max);
// Writes the memory report through the report writer: one line per allocator with its own peak, then the
// arenas' true peak (Policy::GetArenaPeak) against their total size.
void WriteMemoryReport();

}  // namespace Memory
}  // namespace QZCore
