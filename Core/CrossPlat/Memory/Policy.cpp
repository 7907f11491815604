/*
 * Sends each allocation through a policy's ordered list of allocators, and each release to
 * whichever registered allocator owns the address. Policies may share allocators, and a block can
 * be freed without knowing its policy. Registration also drives the arena totals: an allocator
 * lying inside another is left out, since its host already counts that memory. An allocator must
 * be registered before Free can find its blocks, and unregistered before it is destroyed, because
 * its base destructor does not unlink it.
 */
#include "Core/CrossPlat/Memory/Policy.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/Thread/Mutex.h"

namespace QZCore {
namespace Memory {

IntrusiveList Policy::gAllocatorList = {nullptr, nullptr, 0};

namespace {

std::atomic<u64> gArenaUse{0};
std::atomic<u64> gArenaPeak{0};

// Negative deltas work through unsigned wrap-around: with 1000 in use, adding -112 as a u64 gives
// 888. A failed exchange reloads peak, so the loop ends once this thread's value is stored or
// another thread has stored one at least as high.
void AddArenaUse(s64 delta) {
    const u64 use = gArenaUse.fetch_add(static_cast<u64>(delta), std::memory_order_relaxed) + static_cast<u64>(delta);
    u64 peak = gArenaPeak.load(std::memory_order_relaxed);
    while (use > peak && !gArenaPeak.compare_exchange_weak(peak, use, std::memory_order_relaxed)) {
    }
}

void (*gFlashHeapReporter)() = nullptr;

void WriteToStandardError(const char* line) {
    std::fputs(line, stderr);
    std::fputc('\n', stderr);
}

ReportWriter gReportWriter = WriteToStandardError;

// Holds an allocator's mutex for one scope; an allocator without a mutex is used unlocked. The
// pointer is kept so that the same mutex is released.
class AllocatorLock {
public:
    explicit AllocatorLock(const IAllocator& a) : mutex_(a.GetMutex()) {
        if (mutex_) mutex_->Lock();
    }
    ~AllocatorLock() {
        if (mutex_) mutex_->Unlock();
    }

private:
    Thread::Mutex* mutex_;
};

}  // namespace

void SetReportWriter(ReportWriter writer) { gReportWriter = writer ? writer : WriteToStandardError; }

void WriteReportLine(const char* format, ...) {
    // The fixed buffer keeps reporting free of the heap, which matters when memory has run out.
    // Longer lines are cut to 255 characters.
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    gReportWriter(line);
}

// The array ends at its first null entry or after kMaxAllocators, and a null array gives an empty
// policy. Its order is the order in which Alloc tries the allocators.
Policy::Policy(IAllocator* const* allocators, IAllocator::Flags defaultFlags, u32 minAlignment)
    : defaultFlags_(defaultFlags), minAlignment_(minAlignment), totalAllocators_(0) {
    for (u32 i = 0; i < kMaxAllocators; ++i) allocators_[i] = nullptr;
    while (allocators && totalAllocators_ < kMaxAllocators && allocators[totalAllocators_]) {
        allocators_[totalAllocators_] = allocators[totalAllocators_];
        ++totalAllocators_;
    }
}

// The copy can raise the minimum alignment but not lower it.
Policy::Policy(const Policy& other, u32 minAlignment)
    : defaultFlags_(other.defaultFlags_),
      minAlignment_(other.minAlignment_ > minAlignment ? other.minAlignment_ : minAlignment),
      totalAllocators_(other.totalAllocators_) {
    for (u32 i = 0; i < kMaxAllocators; ++i) allocators_[i] = other.allocators_[i];
}

void* Policy::Alloc(u32 size, IAllocator::Flags flags, u32 alignment) const {
    flags = flags | defaultFlags_;
    if (minAlignment_ > alignment) alignment = minAlignment_;
    for (u32 i = 0; i < totalAllocators_; ++i) {
        IAllocator& a = *allocators_[i];
        void* p;
        {
            // The lock ends with this scope, before the next allocator is tried and before
            // ReportAllAllocators locks each one again.
            AllocatorLock lock(a);
            p = a.Alloc(size, flags, alignment);
        }
        if (p) return p;
    }
    WriteReportLine("Out of memory: %u bytes (alignment %u, flags %u)", size, alignment, static_cast<u32>(flags));
    ReportAllAllocators();
    QZ_ASSERT(false);
    return nullptr;
}

void Policy::ReportAllAllocators() const {
    // The first allocator of a list (usually the pool) failing is routine, so it is not reported.
    for (u32 i = 0; i < totalAllocators_; ++i) {
        AllocatorLock lock(*allocators_[i]);
        if (i != 0) allocators_[i]->Report();
    }
    if (gFlashHeapReporter) gFlashHeapReporter();
}

void Policy::Free(void* p) {
    if (!p) return;
    IAllocator* owner = FindOwner(p);
    QZ_ASSERT_MSG(owner != nullptr, "Memory: freeing %p, which no allocator owns", p);
    AllocatorLock lock(*owner);
    owner->Free(p);
}

// The first match wins, and registration adds at the front. A pool inside a heap must therefore be
// registered after the heap, or the heap would claim the pool's blocks.
IAllocator* Policy::FindOwner(const void* p) {
    for (IAllocator* a = gAllocatorList.firstNode_; a; a = a->next_) {
        if (a->IsOwner(p)) return a;
    }
    return nullptr;
}

u32 Policy::GetTotalAllocatedMemory() const {
    u32 total = 0;
    for (u32 i = 0; i < totalAllocators_; ++i) total += allocators_[i]->GetAllocatedMemory();
    return total;
}

// Changes before registration are not lost: RegisterAllocator adds whatever is in use at that
// time.
void IAllocator::NoteUseChange(s64 delta) {
    if (list_ && !carvedOut_) AddArenaUse(delta);
}

u64 Policy::GetArenaUse() { return gArenaUse.load(std::memory_order_relaxed); }

u64 Policy::GetArenaPeak() { return gArenaPeak.load(std::memory_order_relaxed); }

// The peak restarts at the current use, not at zero, as that memory is still taken.
void Policy::ResetArenaPeak() { gArenaPeak.store(gArenaUse.load()); }

void Policy::RegisterAllocator(IAllocator& a) {
    // An allocator inside another's range (the pool in a heap) adds nothing to the arenas' use: its block
    // is counted by its host. Registration happens while the memory is set up, single-threaded.
    a.carvedOut_ = false;
    for (IAllocator* other = gAllocatorList.firstNode_; other; other = other->next_) {
        if (other->IsOwner(a.GetRangeStart())) a.carvedOut_ = true;
        // Handles a host registered after its guest. If a pool with 300 bytes in use came first
        // and its heap now has 5000, the 300 are taken off again before the 5000 are added.
        if (!other->carvedOut_ && a.IsOwner(other->GetRangeStart())) {
            other->carvedOut_ = true;
            AddArenaUse(-static_cast<s64>(other->GetAllocatedMemory()));
        }
    }
    if (!a.carvedOut_) AddArenaUse(a.GetAllocatedMemory());
    a.next_ = gAllocatorList.firstNode_;
    a.prev_ = nullptr;
    if (gAllocatorList.firstNode_) {
        gAllocatorList.firstNode_->prev_ = &a;
    } else {
        gAllocatorList.lastNode_ = &a;
    }
    gAllocatorList.firstNode_ = &a;
    a.list_ = &gAllocatorList;
    ++gAllocatorList.numNodes_;
}

void Policy::UnregisterAllocator(IAllocator& a) {
    // Makes the call harmless for an allocator that is not registered, or no longer is.
    if (a.list_ != &gAllocatorList) return;
    if (!a.carvedOut_) AddArenaUse(-static_cast<s64>(a.GetAllocatedMemory()));
    if (a.prev_) {
        a.prev_->next_ = a.next_;
    } else {
        gAllocatorList.firstNode_ = a.next_;
    }
    if (a.next_) {
        a.next_->prev_ = a.prev_;
    } else {
        gAllocatorList.lastNode_ = a.prev_;
    }
    a.next_ = nullptr;
    a.prev_ = nullptr;
    a.list_ = nullptr;
    --gAllocatorList.numNodes_;
}

void Policy::SetFlashHeapReporter(void (*reporter)()) { gFlashHeapReporter = reporter; }

// Returns the number of registered allocators even when it exceeds max; with three allocators and
// max 2, two entries are filled and 3 comes back.
u32 GetAllocatorUsage(AllocatorUsage* usage, u32 max) {
    const IntrusiveList& list = Policy::GetAllocatorList();
    u32 n = 0;
    for (IAllocator* a = list.firstNode_; a; a = a->GetNextNode(), ++n) {
        if (n >= max) continue;
        Thread::Mutex* m = a->GetMutex();
        if (m) m->Lock();
        AllocatorUsage& u = usage[n];
        u.name = a->GetName();
        u.used = a->GetAllocatedMemory();
        u.free = a->GetAvailableMemory();
        u.largestFree = a->GetLargestFreeBlock();
        u.peak = a->GetMaxAllocatedMemory();
        if (m) m->Unlock();
        u.carvedOut = false;
        // Worked out afresh from the ranges, because carvedOut_ is private to IAllocator and
        // Policy.
        for (IAllocator* host = list.firstNode_; host; host = host->GetNextNode()) {
            if (host != a && host->IsOwner(a->GetRangeStart())) u.carvedOut = true;
        }
    }
    return n;
}

void WriteMemoryReport() {
    AllocatorUsage usage[16];
    const u32 n = GetAllocatorUsage(usage, 16);
    u64 total = 0;
    WriteReportLine("Memory report (bytes):");
    // n can be larger than the array, hence the second bound.
    for (u32 i = 0; i < n && i < 16; ++i) {
        const AllocatorUsage& u = usage[i];
        WriteReportLine("  %-24s used %10u  free %10u  largest free %10u  peak %10u%s", u.name, u.used, u.free,
                        u.largestFree, u.peak, u.carvedOut ? "  (inside another allocator)" : "");
        // A carved-out allocator's range is already part of its host's used bytes. The sum is
        // 64-bit because several arenas together can pass 4 GiB.
        if (!u.carvedOut) total += static_cast<u64>(u.used) + u.free;
    }
    const u64 peak = Policy::GetArenaPeak();
    WriteReportLine("  peak use %llu of %llu bytes (%.1f of %.1f MiB), all arenas at one moment",
                    static_cast<unsigned long long>(peak), static_cast<unsigned long long>(total), peak / 1048576.0,
                    total / 1048576.0);
}

}  // namespace Memory
}  // namespace QZCore
