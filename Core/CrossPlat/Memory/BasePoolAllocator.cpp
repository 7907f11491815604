/*
 * Serves small blocks from pages that each hold one size class, with a page table at the front of
 * the range instead of block headers. Alloc rounds a request up to a class, uses the head of that
 * class's page list and opens a page from the shared free list when the class has none. Free
 * derives the page from the address, chains the block back in and returns an emptied page to the
 * shared list. A full page sits on no list, so a listed page has a block to give. No method here
 * locks; the caller holds the mutex from GetMutex, as Policy::Alloc and Policy::Free do.
 */
#include "Core/CrossPlat/Memory/BasePoolAllocator.h"

#include <cstdint>
#include <cstring>

#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/Memory/AsanPoison.h"

namespace QZCore {
namespace Memory {

// Sizes must ascend and end with the page size, or the searches in InitLookupTable and Alloc would
// run off the table. Sizes such as 2720 pack a page tightly: three blocks fill 8160 of 8192 bytes.
const u16 BasePoolAllocator::maxSizePerBucket[kNumBuckets] = {
    16,  32,  48,  64,  80,  96,  112, 128, 144,  160,  176,  192,  224,  256,  288,  320,
    384, 448, 512, 576, 672, 736, 816, 896, 1024, 1168, 1360, 1632, 2048, 2720, 4096, 8192};
u8 BasePoolAllocator::sizeToBucket[kPageSize / 16];
u16 BasePoolAllocator::numBlocksPerBucket[kNumBuckets];
bool BasePoolAllocator::tableInitialised = false;

namespace {

// The other eight bits of bucketAndNext hold the class, which limits page indices to 24 bits; the
// constructor asserts this.
const u32 kNextMask = 0x00FFFFFF;

// The record a free block holds at its start.
struct FreeRecord {
    u16 next;       // offset of the next free block of the page; kNone ends the chain
    u16 neverUsed;  // blocks below this one that were never handed out (only on a fresh page's last block)
};

QZ_MEMORY_BOOKKEEPING inline u32 NextPage(const BasePoolAllocator::PageInfo& info) {
    return info.bucketAndNext & kNextMask;
}
QZ_MEMORY_BOOKKEEPING inline u32 Bucket(const BasePoolAllocator::PageInfo& info) { return info.bucketAndNext >> 24; }
QZ_MEMORY_BOOKKEEPING inline void SetNextPage(BasePoolAllocator::PageInfo& info, u32 next) {
    info.bucketAndNext = (info.bucketAndNext & ~kNextMask) | (next & kNextMask);
}

}  // namespace

// Entry i covers sizes 16 * i + 1 to 16 * (i + 1). A request of 100 bytes reads entry (100 - 1) /
// 16 = 6, which was filled for 112 bytes and names class 6.
void BasePoolAllocator::InitLookupTable() {
    u32 bucket = 0;
    for (u32 i = 0; i < kPageSize / 16; ++i) {
        while (maxSizePerBucket[bucket] < 16 * (i + 1)) ++bucket;
        sizeToBucket[i] = static_cast<u8>(bucket);
    }
    for (u32 c = 0; c < kNumBuckets; ++c) numBlocksPerBucket[c] = static_cast<u16>(kPageSize / maxSizePerBucket[c]);
    tableInitialised = true;
}

QZ_MEMORY_BOOKKEEPING BasePoolAllocator::BasePoolAllocator(const char* name, void* base, u32 size)
    : poolBase_(nullptr),
      poolEnd_(nullptr),
      numPages_(0),
      firstPage_(0),
      allocatedMem_(0),
      maxAllocatedMem_(0),
      firstFreePage_(0),
      mutex_(nullptr) {
    const std::uintptr_t lo = reinterpret_cast<std::uintptr_t>(base);
    // The start is rounded up and the end down to whole pages, since Alloc's alignment rule relies
    // on page starts being multiples of 8192. A base of 0x10100 with size 0x10000 gives 0x12000 to
    // 0x20000, seven pages.
    const std::uintptr_t begin = (lo + kPageSize - 1) & ~std::uintptr_t(kPageSize - 1);
    const std::uintptr_t end = (lo + size) & ~std::uintptr_t(kPageSize - 1);
    poolBase_ = reinterpret_cast<u8*>(begin);
    // A range without one whole aligned page becomes an empty pool instead of a negative length.
    poolEnd_ = reinterpret_cast<u8*>(end > begin ? end : begin);
    numPages_ = static_cast<u32>((poolEnd_ - poolBase_) / kPageSize);
    QZ_ASSERT(numPages_ <= kNextMask);
    // The table takes the first pages, one for the seven in the example above. Page 0 is therefore
    // never a data page, and index 0 can mean "none" in every list.
    firstPage_ = (numPages_ * static_cast<u32>(sizeof(PageInfo)) + kPageSize - 1) / kPageSize;

    if (!tableInitialised) InitLookupTable();
    std::strncpy(name_, name ? name : "", sizeof(name_) - 1);
    name_[sizeof(name_) - 1] = '\0';
    for (u32 c = 0; c < kNumBuckets; ++c) bucketFirstPage_[c] = 0;

    QZ_MEMORY_POISON(base, size);
    PageInfo* pages = Pages();
    if (firstPage_ < numPages_) firstFreePage_ = firstPage_;
    for (u32 p = firstPage_; p < numPages_; ++p) {
        pages[p].firstFreeBlock = kNone;
        pages[p].numUsedBlocks = 0;
        pages[p].bucketAndNext = p + 1 < numPages_ ? p + 1 : 0;
    }
}

// Moves a page from the shared list to the head of the class's list. Only the last block gets a
// record, so opening a page costs the same for every class. For class size 2720 the record lies at
// offset 5440 with neverUsed 2; Alloc then hands out offsets 0, 2720 and finally 5440.
QZ_MEMORY_BOOKKEEPING bool BasePoolAllocator::InitNewPage(u32 bucket) {
    if (firstFreePage_ == 0) return false;
    const u32 page = firstFreePage_;
    PageInfo& info = Pages()[page];
    firstFreePage_ = NextPage(info);
    info.bucketAndNext = (bucket << 24) | (bucketFirstPage_[bucket] & kNextMask);
    bucketFirstPage_[bucket] = page;
    const u32 n = numBlocksPerBucket[bucket];
    const u32 last = (n - 1) * maxSizePerBucket[bucket];
    info.numUsedBlocks = 0;
    info.firstFreeBlock = static_cast<u16>(last);
    FreeRecord* record = reinterpret_cast<FreeRecord*>(PageStart(page) + last);
    record->next = kNone;
    record->neverUsed = static_cast<u16>(n - 1);
    return true;
}

QZ_MEMORY_BOOKKEEPING void* BasePoolAllocator::Alloc(u32 size, Flags, u32 alignment) {
    if (size > kPageSize) return nullptr;
    u32 c = size == 0 ? 0 : sizeToBucket[(size - 1) / 16];
    // A request of 100 bytes aligned to 64 starts at class 112, which is no multiple of 64, and
    // moves on to 128. The loop ends at 8192 at the latest, a multiple of every alignment let
    // through here.
    if (alignment != 0) {
        if (alignment > kPageSize || (alignment & (alignment - 1)) != 0) return nullptr;
        // Blocks sit at multiples of their class size from a page start, so a class whose size is a
        // multiple of the alignment meets it.
        while (maxSizePerBucket[c] % alignment != 0) ++c;
    }
    // Without a page for the class the request falls through to the policy's next allocator (no report
    // here: that is routine once the pool is full).
    if (bucketFirstPage_[c] == 0 && !InitNewPage(c)) return nullptr;

    const u32 page = bucketFirstPage_[c];
    PageInfo& info = Pages()[page];
    u8* start = PageStart(page);
    FreeRecord* b = reinterpret_cast<FreeRecord*>(start + info.firstFreeBlock);
    const u32 classSize = maxSizePerBucket[c];
    u8* result;
    ++info.numUsedBlocks;
    // Released blocks are chained in front of the fresh page's record, so they are reused before
    // untouched ones.
    if (b->next != kNone) {
        result = reinterpret_cast<u8*>(b);
        info.firstFreeBlock = b->next;
    } else if (b->neverUsed > 0) {
        // The record's own block stays first in the chain while the blocks below it go out, lowest
        // address first.
        result = reinterpret_cast<u8*>(b) - b->neverUsed * classSize;
        --b->neverUsed;
    } else {
        // This was the page's last block. The full page leaves the class list, where it is the
        // head, and Free lists it again.
        result = reinterpret_cast<u8*>(b);
        info.firstFreeBlock = kNone;
        bucketFirstPage_[c] = NextPage(info);
    }
    // The class size is counted, not the request, because Free can recover only the class size.
    allocatedMem_ += classSize;
    if (allocatedMem_ > maxAllocatedMem_) maxAllocatedMem_ = allocatedMem_;
    NoteUseChange(classSize);
    QZ_MEMORY_UNPOISON(result, size);
    return result;
}

// p must be the exact start of a live block of this pool: the page index and the block offset both
// come straight from the address.
QZ_MEMORY_BOOKKEEPING void BasePoolAllocator::Free(void* p) {
    if (!p) return;
    u8* q = static_cast<u8*>(p);
    const u32 page = static_cast<u32>((q - poolBase_) / kPageSize);
    PageInfo* pages = Pages();
    PageInfo& info = pages[page];
    const u32 c = Bucket(info);
    const u32 classSize = maxSizePerBucket[c];
    QZ_MEMORY_POISON(p, classSize);

    // Relisting a full page has to precede the empty-page check below. A page of class 8192 goes
    // from full to empty in one call, and the unlinking expects to find it on the list.
    if (info.firstFreeBlock == kNone) {
        SetNextPage(info, bucketFirstPage_[c]);
        bucketFirstPage_[c] = page;
    }
    FreeRecord* record = reinterpret_cast<FreeRecord*>(q);
    record->next = info.firstFreeBlock;
    record->neverUsed = 0;
    info.firstFreeBlock = static_cast<u16>(q - PageStart(page));

    if (--info.numUsedBlocks == 0) {
        // An empty page leaves its class and can serve any class again.
        if (bucketFirstPage_[c] == page) {
            bucketFirstPage_[c] = NextPage(info);
        } else {
            // Pages are linked one way, so taking one out from behind the head means walking to
            // its predecessor.
            u32 p2 = bucketFirstPage_[c];
            while (NextPage(pages[p2]) != page) p2 = NextPage(pages[p2]);
            SetNextPage(pages[p2], NextPage(info));
        }
        // The old class bits remain in the entry until InitNewPage overwrites the whole word.
        SetNextPage(info, firstFreePage_);
        firstFreePage_ = page;
    }
    allocatedMem_ -= classSize;
    NoteUseChange(-static_cast<s64>(classSize));
}

bool BasePoolAllocator::IsOwner(const void* p) const {
    const u8* q = static_cast<const u8*>(p);
    return q >= poolBase_ && q < poolEnd_;
}

// Page tails too short for a block count as available: a full page of 2720-byte blocks still adds
// 32 bytes.
u32 BasePoolAllocator::GetAvailableMemory() const {
    const u32 dataPages = numPages_ > firstPage_ ? numPages_ - firstPage_ : 0;
    return dataPages * kPageSize - GetAllocatedMemory();
}

u32 BasePoolAllocator::GetLargestFreeBlock() const {
    if (firstFreePage_ != 0) return kPageSize;
    for (u32 c = kNumBuckets; c-- > 0;) {
        if (bucketFirstPage_[c] != 0) return maxSizePerBucket[c];
    }
    return 0;
}

void BasePoolAllocator::Report() const {
    WriteReportLine("%s: used %u, free %u, largest free block %u, peak %u", name_, GetAllocatedMemory(),
                    GetAvailableMemory(), GetLargestFreeBlock(), GetMaxAllocatedMemory());
}

}  // namespace Memory
}  // namespace QZCore
