#pragma once
#include "Core/CrossPlat/Memory/IAllocator.h"

namespace QZCore {
namespace Memory {

// First-fit heap over one address range. Blocks are whole 128-byte granules with an 8-byte header in
// front of the caller's data, so every pointer handed out is 128-byte aligned. The free list runs in
// address order between two sentinel records; requests with REVERSE are taken from the top.
class BaseFirstFitAllocator : public IAllocator {
public:
    static const u32 kGranule = 128;
    static const u32 kHeaderSize = 8;

    BaseFirstFitAllocator(const char* name, void* base, u32 size);
    ~BaseFirstFitAllocator() override {}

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
    const void* GetRangeStart() const override;

    // The number of free blocks between the sentinels (for checks of the free list's shape).
    u32 CountFreeBlocks() const;

    // The block records, laid out inside the managed range; every link is a distance in bytes.
    struct Block {
        u32 offsetToNextBlock_;  // this block's size, header included
        u32 offsetToPrevBlock_;  // distance back to the previous block; bit 0 is the FREE flag
    };
    struct FreeBlock : Block {
        u32 offsetToNextFreeBlock_;
        u32 offsetToPrevFreeBlock_;
    };

private:
    char name_[64];
    FreeBlock* headSentinel_;
    FreeBlock* tailSentinel_;
    u32 allocatedMem_;
    u32 maxAllocatedMem_;
    Thread::Mutex* mutex_;
};

}  // namespace Memory
}  // namespace QZCore
