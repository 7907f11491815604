#pragma once
#include "Core/CrossPlat/Memory/IAllocator.h"

namespace QZCore {
namespace Memory {

// Small-block pool: 8192-byte pages, each serving one of 32 size classes from 16 to 8192 bytes. Blocks
// carry no header; a page table at the start of the pool says which class a page serves. Allocation and
// release take constant time.
class BasePoolAllocator : public IAllocator {
public:
    static const u32 kPageSize = 8192;
    static const u32 kNumBuckets = 32;
    static const u16 kNone = 0xFFFF;

    // One entry per page, in an array at the start of the pool.
    struct PageInfo {
        u16 firstFreeBlock;  // offset in the page of the first free block; kNone: the page is full
        u16 numUsedBlocks;
        u32 bucketAndNext;  // top 8 bits: the page's class; low 24 bits: the next page of its list (0: none)
    };

    // Process-wide tables, built by the first pool constructed.
    static const u16 maxSizePerBucket[kNumBuckets];
    static u8 sizeToBucket[kPageSize / 16];
    static u16 numBlocksPerBucket[kNumBuckets];
    static bool tableInitialised;

    BasePoolAllocator(const char* name, void* base, u32 size);
    ~BasePoolAllocator() override {}

    void SetMutex(Thread::Mutex* mutex) { mutex_ = mutex; }

    Thread::Mutex* GetMutex() const override { return mutex_; }
    void* Alloc(u32 size, Flags flags, u32 alignment) override;
    void Free(void* p) override;
    bool IsOwner(const void* p) const override;
    u32 GetAvailableMemory() const override;
    u32 GetAllocatedMemory() const override { return allocatedMem_; }
    u32 GetMaxAllocatedMemory() const override { return maxAllocatedMem_; }
    const char* GetName() const override { return name_; }
    void Report() const override;
    u32 GetLargestFreeBlock() const override;
    const void* GetRangeStart() const override { return poolBase_; }

    u32 GetNumPages() const { return numPages_; }
    u32 GetFirstPage() const { return firstPage_; }
    const u8* GetPoolBase() const { return poolBase_; }

private:
    static void InitLookupTable();
    bool InitNewPage(u32 bucket);
    PageInfo* Pages() const { return reinterpret_cast<PageInfo*>(poolBase_); }
    u8* PageStart(u32 page) const { return poolBase_ + page * kPageSize; }

    u8* poolBase_;
    u8* poolEnd_;
    u32 numPages_;
    u32 firstPage_;
    char name_[64];
    u32 allocatedMem_;
    u32 maxAllocatedMem_;
    u32 bucketFirstPage_[kNumBuckets];
    u32 firstFreePage_;
    Thread::Mutex* mutex_;
};

}  // namespace Memory
}  // namespace QZCore
