#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Core/CrossPlat/Memory/BaseFirstFitAllocator.h"
#include "LocalArena.h"

using QZCore::Memory::BaseFirstFitAllocator;
using QZCore::Memory::IAllocator;

namespace {

const u32 kArenaSize = 64 * 1024;

class FirstFitTest : public ::testing::Test {
protected:
    // The heap starts 40 bytes into the arena so the construction's rounding is exercised.
    FirstFitTest() : arena_(kArenaSize), heap_("Test Heap", arena_.Base() + 40, kArenaSize - 40) {}

    void* Alloc(u32 size, IAllocator::Flags flags = IAllocator::NORMAL) { return heap_.Alloc(size, flags, 0); }

    LocalArena arena_;
    BaseFirstFitAllocator heap_;
};

TEST_F(FirstFitTest, ConstructionLaysOutOneFreeBlockBetweenTheSentinels) {
    // base + 24 rounded up to 128 is the first caller pointer; the tail ends inside the range.
    const std::uintptr_t base = Addr(arena_.Base()) + 40;
    const std::uintptr_t first = ((base + 24 + 127) & ~std::uintptr_t(127)) - 8;
    const u32 span = static_cast<u32>((base + kArenaSize - 40 - 16 - first) / 128 * 128);
    EXPECT_EQ(span, heap_.GetAvailableMemory());
    EXPECT_EQ(0u, heap_.GetAllocatedMemory());
    EXPECT_EQ(1u, heap_.CountFreeBlocks());
    EXPECT_STREQ("Test Heap", heap_.GetName());
    EXPECT_EQ(nullptr, heap_.GetMutex());

    void* p = Alloc(1);
    EXPECT_EQ(first + 8, Addr(p));
    EXPECT_TRUE(heap_.IsOwner(p));
    EXPECT_TRUE(heap_.IsOwner(reinterpret_cast<void*>(first)));
    EXPECT_FALSE(heap_.IsOwner(reinterpret_cast<void*>(first - 1)));
    EXPECT_FALSE(heap_.IsOwner(reinterpret_cast<void*>(first + span)));
    EXPECT_TRUE(heap_.IsOwner(reinterpret_cast<void*>(first + span - 1)));
}

TEST(FirstFitNameTest, KeepsAtMost63CharactersOfTheName) {
    LocalArena arena(4096);
    const std::string longName(100, 'n');
    BaseFirstFitAllocator heap(longName.c_str(), arena.Base(), arena.Size());
    EXPECT_EQ(std::string(63, 'n'), heap.GetName());
}

TEST_F(FirstFitTest, RoundsHeaderAndDataUpToWholeGranules) {
    struct Case {
        u32 size;
        u32 blockSize;
    } cases[] = {{0, 128}, {1, 128}, {120, 128}, {121, 256}, {248, 256}, {249, 384}, {1000, 1024}};
    for (const Case& c : cases) {
        const u32 before = heap_.GetAllocatedMemory();
        void* p = Alloc(c.size);
        ASSERT_NE(nullptr, p) << c.size;
        EXPECT_EQ(0u, Addr(p) % 128) << c.size;
        EXPECT_EQ(c.blockSize, heap_.GetAllocatedMemory() - before) << c.size;
        heap_.Free(p);
        EXPECT_EQ(before, heap_.GetAllocatedMemory());
    }
}

TEST_F(FirstFitTest, AcceptsOnlyPowerOfTwoAlignmentsUpToTheGranule) {
    for (u32 alignment : {0u, 1u, 2u, 16u, 32u, 128u}) {
        void* p = heap_.Alloc(10, IAllocator::NORMAL, alignment);
        ASSERT_NE(nullptr, p) << alignment;
        EXPECT_EQ(0u, Addr(p) % 128);
        heap_.Free(p);
    }
    for (u32 alignment : {256u, 48u, 3u, 0x80000000u}) {
        EXPECT_EQ(nullptr, heap_.Alloc(10, IAllocator::NORMAL, alignment)) << alignment;
    }
    EXPECT_EQ(0u, heap_.GetAllocatedMemory());
}

TEST_F(FirstFitTest, RefusesSizesWhoseRoundingWouldWrap) {
    // (size + 8) rounded to 128 would wrap to a tiny block for these.
    for (u32 size : {0xFFFFFFFFu, 0xFFFFFFF8u, 0xFFFFFF80u, 0xFFFFFF79u}) {
        EXPECT_EQ(nullptr, Alloc(size)) << size;
        EXPECT_EQ(nullptr, Alloc(size, IAllocator::REVERSE)) << size;
    }
    EXPECT_EQ(0u, heap_.GetAllocatedMemory());
    EXPECT_EQ(nullptr, Alloc(heap_.GetAvailableMemory()));  // header does not fit
    void* all = Alloc(heap_.GetAvailableMemory() - 8);
    EXPECT_NE(nullptr, all);
    EXPECT_EQ(0u, heap_.GetAvailableMemory());
    EXPECT_EQ(nullptr, Alloc(0));
}

TEST_F(FirstFitTest, ReverseTakesTheTopOfTheHighestFreeBlockThatFits) {
    // [a 256][b 1024][c 256][d 512][e: the rest], then b and d are freed.
    void* a = Alloc(200);
    u8* b = static_cast<u8*>(Alloc(1000));
    void* c = Alloc(200);
    u8* d = static_cast<u8*>(Alloc(500));
    void* e = Alloc(heap_.GetLargestFreeBlock());
    ASSERT_TRUE(a && b && c && d && e);
    ASSERT_EQ(0u, heap_.GetAvailableMemory());
    heap_.Free(b);
    heap_.Free(d);
    EXPECT_EQ(2u, heap_.CountFreeBlocks());

    // 384 bytes fit the highest free block (d): its top part.
    EXPECT_EQ(d + 512 - 384, Alloc(300, IAllocator::REVERSE));
    // 640 bytes no longer fit d's rest (128): b's top part.
    EXPECT_EQ(b + 1024 - 640, Alloc(600, IAllocator::REVERSE));
    // A normal request comes from the bottom of the lowest free block.
    EXPECT_EQ(b, Alloc(300));
    EXPECT_EQ(d, Alloc(100));
    EXPECT_EQ(nullptr, Alloc(0));
}

TEST_F(FirstFitTest, ReverseOnAFreshHeapTakesTheTopAndNormalTheBottom) {
    const u32 available = heap_.GetAvailableMemory();
    u8* low = static_cast<u8*>(Alloc(100));
    u8* high = static_cast<u8*>(Alloc(100, IAllocator::REVERSE));
    EXPECT_EQ(low + available - 128, high);
    EXPECT_EQ(low + 128, Alloc(100));
}

TEST_F(FirstFitTest, FreeingNeighboursInEveryOrderLeavesOneFreeBlock) {
    const u32 available = heap_.GetAvailableMemory();
    int order[] = {0, 1, 2};
    do {
        // A used guard below keeps the trio away from the head sentinel; the rest of the heap lies above.
        void* guard = Alloc(10);
        void* blocks[3] = {Alloc(100), Alloc(300), Alloc(50)};
        void* above = Alloc(10);
        for (int i : order) heap_.Free(blocks[i]);
        EXPECT_EQ(2u, heap_.CountFreeBlocks());
        // The merged hole is served first fit again as one block.
        void* merged = Alloc(128 + 384 + 128 - 8);
        EXPECT_EQ(blocks[0], merged);
        heap_.Free(merged);
        heap_.Free(above);
        EXPECT_EQ(1u, heap_.CountFreeBlocks());
        heap_.Free(guard);
        EXPECT_EQ(1u, heap_.CountFreeBlocks());
        EXPECT_EQ(available, heap_.GetAvailableMemory());
    } while (std::next_permutation(order, order + 3));
}

// The same trio at the edges of the heap: against the head sentinel with the free rest above it, against
// the tail sentinel with used memory below it, and taken from the top with the free rest below it.
TEST_F(FirstFitTest, FreeingNeighboursAtTheEdgesInEveryOrderLeavesOneFreeBlock) {
    enum Placement { kBottom, kTopAboveUsed, kTopAboveFree };
    const u32 available = heap_.GetAvailableMemory();
    const u32 trio = 128 + 384 + 128;
    for (Placement placement : {kBottom, kTopAboveUsed, kTopAboveFree}) {
        int order[] = {0, 1, 2};
        do {
            void* filler = nullptr;
            void* blocks[3];
            if (placement == kTopAboveFree) {
                // Reverse requests stack downwards from the tail sentinel.
                blocks[2] = Alloc(50, IAllocator::REVERSE);
                blocks[1] = Alloc(300, IAllocator::REVERSE);
                blocks[0] = Alloc(100, IAllocator::REVERSE);
            } else {
                if (placement == kTopAboveUsed) filler = Alloc(available - trio - 8);
                blocks[0] = Alloc(100);
                blocks[1] = Alloc(300);
                blocks[2] = Alloc(50);
            }
            ASSERT_TRUE(blocks[0] && blocks[1] && blocks[2]) << placement;
            ASSERT_EQ(static_cast<u8*>(blocks[0]) + 128, blocks[1]) << placement;
            ASSERT_EQ(static_cast<u8*>(blocks[1]) + 384, blocks[2]) << placement;
            if (placement != kBottom) {
                EXPECT_EQ(available, Addr(blocks[2]) + 128 - Addr(heap_.GetRangeStart()) - 8) << placement;
            }
            if (placement == kTopAboveUsed) {
                EXPECT_EQ(0u, heap_.GetAvailableMemory());
            }
            for (int i : order) heap_.Free(blocks[i]);
            EXPECT_EQ(1u, heap_.CountFreeBlocks()) << placement << " " << order[0] << order[1] << order[2];
            if (placement == kTopAboveUsed) {
                // The hole is one block, served whole.
                void* merged = Alloc(trio - 8);
                EXPECT_EQ(blocks[0], merged);
                heap_.Free(merged);
                heap_.Free(filler);
                EXPECT_EQ(1u, heap_.CountFreeBlocks());
            }
            EXPECT_EQ(available, heap_.GetAvailableMemory());
            EXPECT_EQ(available - 8, heap_.GetLargestFreeBlock());
        } while (std::next_permutation(order, order + 3));
    }
}

TEST_F(FirstFitTest, FreeKeepsTheFreeListInAddressOrder) {
    // Freeing a high block first and then a lower one whose neighbours are in use: first fit must still
    // find the lower hole first.
    void* p[6];
    for (void*& q : p) q = Alloc(200);
    heap_.Free(p[4]);
    heap_.Free(p[1]);
    EXPECT_EQ(3u, heap_.CountFreeBlocks());
    EXPECT_EQ(p[1], Alloc(200));
    EXPECT_EQ(p[4], Alloc(200));
    // The very first block (next to the head sentinel) goes back at the front of the list.
    heap_.Free(p[0]);
    EXPECT_EQ(p[0], Alloc(1));
}

TEST_F(FirstFitTest, CountsAllocatedAndPeakMemoryInBlockSizes) {
    void* a = Alloc(500);   // 512
    void* b = Alloc(1000);  // 1024
    EXPECT_EQ(1536u, heap_.GetAllocatedMemory());
    heap_.Free(a);
    EXPECT_EQ(1024u, heap_.GetAllocatedMemory());
    EXPECT_EQ(1536u, heap_.GetMaxAllocatedMemory());
    heap_.Free(b);
    heap_.Free(nullptr);
    EXPECT_EQ(0u, heap_.GetAllocatedMemory());
    EXPECT_EQ(1536u, heap_.GetMaxAllocatedMemory());
}

// Random allocations and frees in both directions: blocks never overlap, their contents survive, and
// freeing everything restores one free block.
TEST_F(FirstFitTest, RandomWorkloadKeepsBlocksApartAndMergesBackToOne) {
    struct Live {
        u8* p;
        u32 size;
        u8 fill;
    };
    std::vector<Live> live;
    const u32 available = heap_.GetAvailableMemory();
    u32 seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int step = 0; step < 4000; ++step) {
        if (live.empty() || next() % 3 != 0) {
            const u32 size = next() % 2000;
            const IAllocator::Flags flags = next() % 2 ? IAllocator::REVERSE : IAllocator::NORMAL;
            u8* p = static_cast<u8*>(Alloc(size, flags));
            if (!p) continue;
            const u8 fill = static_cast<u8>(next());
            std::memset(p, fill, size);
            live.push_back({p, size, fill});
        } else {
            const size_t i = next() % live.size();
            for (u32 k = 0; k < live[i].size; ++k) ASSERT_EQ(live[i].fill, live[i].p[k]);
            heap_.Free(live[i].p);
            live[i] = live.back();
            live.pop_back();
        }
    }
    std::sort(live.begin(), live.end(), [](const Live& x, const Live& y) { return x.p < y.p; });
    for (size_t i = 1; i < live.size(); ++i) ASSERT_LE(live[i - 1].p + live[i - 1].size, live[i].p);
    for (const Live& l : live) heap_.Free(l.p);
    EXPECT_EQ(1u, heap_.CountFreeBlocks());
    EXPECT_EQ(available, heap_.GetAvailableMemory());
    EXPECT_EQ(available - 8, heap_.GetLargestFreeBlock());
}

}  // namespace
