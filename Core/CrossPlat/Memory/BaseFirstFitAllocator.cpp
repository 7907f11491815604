/*
 * Serves blocks of varying size from one range given by the caller, with all block bookkeeping in
 * headers inside that range. Every block stores its distance to the blocks just below and above
 * it; free blocks also store distances to their free neighbours, in address order. Alloc takes the
 * first free block that is large enough and splits off what it does not need. Free returns a block
 * and merges it with free neighbours, so two ordinary free blocks never touch. A sentinel at each
 * end, flagged free, gives every block a neighbour on both sides.
 */
#include "Core/CrossPlat/Memory/BaseFirstFitAllocator.h"

#include <cstdint>
#include <cstring>

#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/Memory/AsanPoison.h"

namespace QZCore {
namespace Memory {

namespace {

typedef BaseFirstFitAllocator::Block Block;
typedef BaseFirstFitAllocator::FreeBlock FreeBlock;

// Kept in bit 0 of offsetToPrevBlock_, which the block distances leave unused. Read that field
// through PrevDistance, or the flag becomes part of the distance.
const u32 kFreeFlag = 1;
const u32 kSentinelSize = 16;

template <class T, class U>
QZ_MEMORY_BOOKKEEPING inline T* At(U* p, long bytes) {
    return reinterpret_cast<T*>(reinterpret_cast<u8*>(p) + bytes);
}
// The result is unsigned, so `to` must not lie below `from`.
QZ_MEMORY_BOOKKEEPING inline u32 Distance(const void* from, const void* to) {
    return static_cast<u32>(static_cast<const u8*>(to) - static_cast<const u8*>(from));
}
QZ_MEMORY_BOOKKEEPING inline bool IsFree(const Block* b) { return (b->offsetToPrevBlock_ & kFreeFlag) != 0; }
QZ_MEMORY_BOOKKEEPING inline u32 PrevDistance(const Block* b) { return b->offsetToPrevBlock_ & ~kFreeFlag; }
QZ_MEMORY_BOOKKEEPING inline Block* NextBlock(Block* b) { return At<Block>(b, b->offsetToNextBlock_); }
QZ_MEMORY_BOOKKEEPING inline Block* PrevBlock(Block* b) { return At<Block>(b, -static_cast<long>(PrevDistance(b))); }
QZ_MEMORY_BOOKKEEPING inline FreeBlock* NextFree(FreeBlock* b) { return At<FreeBlock>(b, b->offsetToNextFreeBlock_); }
QZ_MEMORY_BOOKKEEPING inline FreeBlock* PrevFree(FreeBlock* b) {
    return At<FreeBlock>(b, -static_cast<long>(b->offsetToPrevFreeBlock_));
}
// Keeps the free flag of b, so a neighbour's distance can be changed without knowing its state.
QZ_MEMORY_BOOKKEEPING inline void SetPrevDistance(Block* b, u32 distance) {
    b->offsetToPrevBlock_ = distance | (b->offsetToPrevBlock_ & kFreeFlag);
}
// Makes a and b neighbours on the free list, a below b.
QZ_MEMORY_BOOKKEEPING inline void LinkFree(FreeBlock* a, FreeBlock* b) {
    a->offsetToNextFreeBlock_ = Distance(a, b);
    b->offsetToPrevFreeBlock_ = Distance(a, b);
}
// Only the two neighbours change; b keeps its old links, which are stale from here on.
QZ_MEMORY_BOOKKEEPING inline void UnlinkFree(FreeBlock* b) { LinkFree(PrevFree(b), NextFree(b)); }

}  // namespace

// Lays out head sentinel, one free block covering the usable range, and tail sentinel, then links
// the three.
QZ_MEMORY_BOOKKEEPING BaseFirstFitAllocator::BaseFirstFitAllocator(const char* name, void* base, u32 size)
    : headSentinel_(nullptr), tailSentinel_(nullptr), allocatedMem_(0), maxAllocatedMem_(0), mutex_(nullptr) {
    std::strncpy(name_, name ? name : "", sizeof(name_) - 1);
    name_[sizeof(name_) - 1] = '\0';

    const std::uintptr_t lo = reinterpret_cast<std::uintptr_t>(base);
    const std::uintptr_t hi = lo + size;
    // It is the address after the header that is aligned to the granule, not the header. Since
    // block sizes are whole granules, every later block inherits this alignment. Room for the head
    // sentinel is left below.
    const std::uintptr_t firstData = (lo + kSentinelSize + kHeaderSize + kGranule - 1) & ~std::uintptr_t(kGranule - 1);
    const std::uintptr_t first = firstData - kHeaderSize;
    QZ_ASSERT_MSG(hi >= first + kGranule + kSentinelSize, "Heap %s: range of %u bytes is too small", name_, size);
    // Rounded down to whole granules; bytes left over above the tail sentinel are never handed
    // out.
    const u32 firstSize = static_cast<u32>((hi - kSentinelSize - first) / kGranule * kGranule);

    QZ_MEMORY_POISON(base, size);
    headSentinel_ = reinterpret_cast<FreeBlock*>(first - kSentinelSize);
    FreeBlock* firstBlock = reinterpret_cast<FreeBlock*>(first);
    tailSentinel_ = At<FreeBlock>(firstBlock, firstSize);
    // Field by field: the range is poisoned, and only this code may touch it.
    headSentinel_->offsetToNextBlock_ = kSentinelSize;
    // Flagged free like the tail, but never a merge partner: Free compares against both sentinels
    // explicitly.
    headSentinel_->offsetToPrevBlock_ = kFreeFlag;
    firstBlock->offsetToNextBlock_ = firstSize;
    firstBlock->offsetToPrevBlock_ = kSentinelSize | kFreeFlag;
    tailSentinel_->offsetToNextBlock_ = 0;
    tailSentinel_->offsetToPrevBlock_ = firstSize | kFreeFlag;
    headSentinel_->offsetToPrevFreeBlock_ = 0;
    tailSentinel_->offsetToNextFreeBlock_ = 0;
    LinkFree(headSentinel_, firstBlock);
    LinkFree(firstBlock, tailSentinel_);
}

// Returns null, with nothing changed, when the alignment is above the granule or not a power of
// two, when the size is too large, or when no free block fits. REVERSE searches from the highest
// free block downwards and cuts from its top, which keeps such blocks away from those allocated
// from the bottom.
QZ_MEMORY_BOOKKEEPING void* BaseFirstFitAllocator::Alloc(u32 size, Flags flags, u32 alignment) {
    if (alignment > kGranule || (alignment & (alignment - 1)) != 0) return nullptr;
    // A request whose rounded size would pass 32 bits cannot be served (and must not wrap to a small block).
    if (size > 0xFFFFFFFFu - kHeaderSize - (kGranule - 1)) return nullptr;
    // The header is included and the sum rounded up to a granule, so even a request of 0 bytes
    // gets a block of its own.
    const u32 need = (size + kHeaderSize + kGranule - 1) & ~(kGranule - 1);

    FreeBlock* chosen = nullptr;
    if ((flags & REVERSE) == 0) {
        for (FreeBlock* b = NextFree(headSentinel_); b != tailSentinel_; b = NextFree(b)) {
            if (b->offsetToNextBlock_ < need) continue;
            if (b->offsetToNextBlock_ > need) {
                // The lower part is handed out; the rest takes the block's place on the free list.
                FreeBlock* rest = At<FreeBlock>(b, need);
                FreeBlock* prevFree = PrevFree(b);
                FreeBlock* nextFree = NextFree(b);
                rest->offsetToNextBlock_ = b->offsetToNextBlock_ - need;
                rest->offsetToPrevBlock_ = need | kFreeFlag;
                // Must follow the setting of the rest's size, because NextBlock steps by that size
                // to find the block above.
                SetPrevDistance(NextBlock(rest), rest->offsetToNextBlock_);
                LinkFree(prevFree, rest);
                LinkFree(rest, nextFree);
                // Changed last: the size of the rest was derived from the old value.
                b->offsetToNextBlock_ = need;
            } else {
                UnlinkFree(b);
            }
            chosen = b;
            break;
        }
    } else {
        for (FreeBlock* b = PrevFree(tailSentinel_); b != headSentinel_; b = PrevFree(b)) {
            if (b->offsetToNextBlock_ < need) continue;
            if (b->offsetToNextBlock_ > need) {
                // The upper part is handed out; the lower part stays free where it is.
                const u32 remaining = b->offsetToNextBlock_ - need;
                // With a free block of 96 and a need of 32, the top part starts at offset 64 and
                // the free block shrinks to 64, its links untouched.
                FreeBlock* top = At<FreeBlock>(b, remaining);
                top->offsetToNextBlock_ = need;
                top->offsetToPrevBlock_ = remaining | kFreeFlag;
                SetPrevDistance(NextBlock(top), need);
                b->offsetToNextBlock_ = remaining;
                chosen = top;
            } else {
                UnlinkFree(b);
                chosen = b;
            }
            break;
        }
    }
    if (!chosen) return nullptr;

    // Clears only the flag; the distance to the block below stays.
    chosen->offsetToPrevBlock_ &= ~kFreeFlag;
    // Usage counts whole blocks, header and rounding included, and Free subtracts the same size.
    allocatedMem_ += chosen->offsetToNextBlock_;
    if (allocatedMem_ > maxAllocatedMem_) maxAllocatedMem_ = allocatedMem_;
    NoteUseChange(chosen->offsetToNextBlock_);
    void* p = At<void>(chosen, kHeaderSize);
    // Only the requested bytes are opened; the rounding slack behind them stays poisoned, so a
    // small overrun is reported too.
    QZ_MEMORY_UNPOISON(p, size);
    return p;
}

// p must be null or a pointer that Alloc of this heap returned and that has not been freed since,
// because the header in front of it is used unchecked.
QZ_MEMORY_BOOKKEEPING void BaseFirstFitAllocator::Free(void* p) {
    if (!p) return;
    FreeBlock* block = At<FreeBlock>(p, -static_cast<long>(kHeaderSize));
    QZ_MEMORY_POISON(p, block->offsetToNextBlock_ - kHeaderSize);
    allocatedMem_ -= block->offsetToNextBlock_;
    NoteUseChange(-static_cast<s64>(block->offsetToNextBlock_));
    block->offsetToPrevBlock_ |= kFreeFlag;

    FreeBlock* prev = static_cast<FreeBlock*>(PrevBlock(block));
    if (IsFree(prev) && prev != headSentinel_) {
        // Merge into the free block below, which keeps its place on the free list.
        prev->offsetToNextBlock_ += block->offsetToNextBlock_;
        SetPrevDistance(NextBlock(prev), prev->offsetToNextBlock_);
        // The merge with the block above must now extend the combined block.
        block = prev;
    } else if (prev == headSentinel_) {
        // The order matters: the second call overwrites the head's forward link, which the first
        // still reads.
        LinkFree(block, NextFree(headSentinel_));
        LinkFree(headSentinel_, block);
    } else {
        // The block below is in use: the next free block above (the tail sentinel at the latest) shows
        // where the block goes on the address-ordered free list.
        Block* next = NextBlock(block);
        while (!IsFree(next)) next = NextBlock(next);
        FreeBlock* after = static_cast<FreeBlock*>(next);
        // Reads the old predecessor of `after` before the next call replaces it with the block.
        LinkFree(PrevFree(after), block);
        LinkFree(block, after);
    }

    FreeBlock* next = static_cast<FreeBlock*>(NextBlock(block));
    if (next != tailSentinel_ && IsFree(next)) {
        // The upper block must leave the free list before it is absorbed. Freeing 32 between free
        // blocks of 64 and 96 first gives 96, then 192, as a single list entry.
        UnlinkFree(next);
        block->offsetToNextBlock_ += next->offsetToNextBlock_;
        SetPrevDistance(NextBlock(block), block->offsetToNextBlock_);
    }
}

// A pure range test: addresses of headers and of free memory inside the range also count as owned.
bool BaseFirstFitAllocator::IsOwner(const void* p) const {
    const u8* first = reinterpret_cast<const u8*>(headSentinel_) + kSentinelSize;
    const u8* q = static_cast<const u8*>(p);
    return q >= first && q < reinterpret_cast<const u8*>(tailSentinel_);
}

// The header of the first block, not the first address that Alloc can return.
const void* BaseFirstFitAllocator::GetRangeStart() const {
    return reinterpret_cast<const u8*>(headSentinel_) + kSentinelSize;
}

u32 BaseFirstFitAllocator::GetAvailableMemory() const {
    // A total over all free blocks, so a single request of this size can still fail when the
    // memory is fragmented.
    return Distance(GetRangeStart(), tailSentinel_) - GetAllocatedMemory();
}

QZ_MEMORY_BOOKKEEPING u32 BaseFirstFitAllocator::GetLargestFreeBlock() const {
    u32 largest = 0;
    for (FreeBlock* b = NextFree(headSentinel_); b != tailSentinel_; b = NextFree(b)) {
        if (b->offsetToNextBlock_ > largest) largest = b->offsetToNextBlock_;
    }
    // Without the header this is the largest size a single Alloc can serve; an empty free list
    // gives 0.
    return largest > kHeaderSize ? largest - kHeaderSize : 0;
}

QZ_MEMORY_BOOKKEEPING u32 BaseFirstFitAllocator::CountFreeBlocks() const {
    u32 count = 0;
    for (FreeBlock* b = NextFree(headSentinel_); b != tailSentinel_; b = NextFree(b)) ++count;
    return count;
}

void BaseFirstFitAllocator::Report() const {
    WriteReportLine("%s: used %u, free %u, largest free block %u, peak %u", name_, GetAllocatedMemory(),
                    GetAvailableMemory(), GetLargestFreeBlock(), GetMaxAllocatedMemory());
}

}  // namespace Memory
}  // namespace QZCore
