/*
 * Checks BasePoolAllocator from its lookup tables up to random traffic, on memory borrowed from a
 * LocalArena. Most tests share a fixture whose pool has four data pages, few enough to fill in a
 * handful of calls. They look at the returned addresses as page and offset, which shows which page
 * served a request and in what order blocks leave it. The allocated-memory counters confirm that a
 * block is charged at its class size and that freeing gives all of it back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Core/CrossPlat/Memory/BasePoolAllocator.h"
#include "LocalArena.h"

using QZCore::Memory::BasePoolAllocator;
using QZCore::Memory::IAllocator;

namespace {

const u32 kPage = BasePoolAllocator::kPageSize;

// A pool of 1 page-table page and 4 data pages, starting 100 bytes into its arena.
class PoolTest : public ::testing::Test {
protected:
    // The pool's range ends 6 pages and 100 bytes into the 7-page arena, so it stays inside. The
    // odd start forces the pool to round its base up.
    PoolTest() : arena_(7 * kPage), pool_("Test Pool", arena_.Base() + 100, 6 * kPage) {}

    void* Alloc(u32 size, u32 alignment = 0) { return pool_.Alloc(size, IAllocator::NORMAL, alignment); }
    u32 Offset(const void* p) const { return static_cast<u32>(Addr(p) % kPage); }
    // Counted from the pool base, so page 0 is the page table and data pages are 1 to 4.
    u32 Page(const void* p) const { return static_cast<u32>((Addr(p) - Addr(pool_.GetPoolBase())) / kPage); }

    // Declared before the pool because members are built in this order and destroyed in reverse:
    // the arena must outlive the pool built on it.
    LocalArena arena_;
    BasePoolAllocator pool_;
};

TEST(PoolTables, ClassesAndBlocksPerPage) {
    LocalArena arena(2 * kPage);
    BasePoolAllocator pool("Tables", arena.Base(), arena.Size());
    ASSERT_TRUE(BasePoolAllocator::tableInitialised);
    // Each entry is the page size divided by the class size, rounded down: class 2 holds 48-byte
    // blocks, and 8192 / 48 gives 170.
    const u16 blocks[32] = {512, 256, 170, 128, 102, 85, 73, 64, 56, 51, 46, 42, 36, 32, 28, 25,
                            21,  18,  16,  14,  12,  11, 10, 9,  8,  7,  6,  5,  4,  3,  2,  1};
    for (u32 c = 0; c < 32; ++c) EXPECT_EQ(blocks[c], BasePoolAllocator::numBlocksPerBucket[c]) << c;
    // Entry i: the smallest class of at least 16 * (i + 1) bytes.
    struct Case {
        u32 size;
        u32 bucket;
    } cases[] = {{1, 0}, {16, 0}, {17, 1}, {48, 2}, {193, 12}, {224, 12}, {1025, 25}, {4097, 31}, {8192, 31}};
    // Subtracting 1 keeps exact multiples in the lower entry: 16 gives entry 0 and 17 gives entry
    // 1. Sizes 193 and 224 use entries 12 and 13, yet both lead to bucket 12.
    for (const Case& c : cases) EXPECT_EQ(c.bucket, BasePoolAllocator::sizeToBucket[(c.size - 1) / 16]) << c.size;
}

TEST_F(PoolTest, LaysOutPagesFromAPageBoundary) {
    EXPECT_EQ(0u, Addr(pool_.GetPoolBase()) % kPage);
    EXPECT_GE(Addr(pool_.GetPoolBase()), Addr(arena_.Base()) + 100);
    EXPECT_EQ(5u, pool_.GetNumPages());  // 6 pages less the part lost to rounding the base up
    EXPECT_EQ(1u, pool_.GetFirstPage());
    EXPECT_EQ(4 * kPage, pool_.GetAvailableMemory());
    // Ownership covers the page-table page too and is half open: the last byte of page 4 belongs
    // to the pool, the byte after it does not.
    EXPECT_FALSE(pool_.IsOwner(pool_.GetPoolBase() - 1));
    EXPECT_TRUE(pool_.IsOwner(pool_.GetPoolBase()));
    EXPECT_TRUE(pool_.IsOwner(pool_.GetPoolBase() + 5 * kPage - 1));
    EXPECT_FALSE(pool_.IsOwner(pool_.GetPoolBase() + 5 * kPage));
}

TEST_F(PoolTest, ServesSizesAndAlignmentsByClass) {
    // An alignment can push a request into a larger class: 40 bytes fit class 48, but with
    // alignment 32 they take class 64. Refused are sizes above a page, alignments above a page and
    // alignments that are not a power of two, such as 24.
    struct Case {
        u32 size;
        u32 alignment;
        u32 classSize;  // 0: refused
    } cases[] = {{0, 0, 16},  {1, 0, 16},         {16, 0, 16},     {17, 0, 32},  {40, 32, 64},
                 {40, 0, 48}, {100, 64, 128},     {8192, 0, 8192}, {8193, 0, 0}, {40, 16384, 0},
                 {40, 24, 0}, {5000, 8192, 8192}, {1, 8192, 8192}};
    for (const Case& c : cases) {
        const u32 before = pool_.GetAllocatedMemory();
        void* p = Alloc(c.size, c.alignment);
        if (c.classSize == 0) {
            EXPECT_EQ(nullptr, p) << c.size << "/" << c.alignment;
            continue;
        }
        ASSERT_NE(nullptr, p) << c.size << "/" << c.alignment;
        // The counter grows by the whole class, not by the size asked for: 17 bytes cost 32.
        EXPECT_EQ(c.classSize, pool_.GetAllocatedMemory() - before) << c.size;
        if (c.alignment) {
            EXPECT_EQ(0u, Addr(p) % c.alignment);
        }
        EXPECT_EQ(0u, Addr(p) % 16);
        pool_.Free(p);
        EXPECT_EQ(before, pool_.GetAllocatedMemory());
    }
}

TEST_F(PoolTest, AFreshPageHandsOutItsBlocksFromTheBottomAndReusesTheLastFreedFirst) {
    std::vector<void*> blocks;
    for (u32 i = 0; i < 170; ++i) blocks.push_back(Alloc(48));  // class 48: 170 blocks, 32 bytes spare
    for (u32 i = 0; i < 170; ++i) {
        EXPECT_EQ(i * 48, Offset(blocks[i])) << i;
        EXPECT_EQ(Page(blocks[0]), Page(blocks[i]));
    }
    // The page is full: the next block comes from a new page.
    void* next = Alloc(48);
    EXPECT_NE(Page(blocks[0]), Page(next));
    EXPECT_EQ(0u, Offset(next));
    // Freed blocks come back last in, first out, and the full page takes requests again.
    pool_.Free(blocks[10]);
    pool_.Free(blocks[20]);
    EXPECT_EQ(blocks[20], Alloc(48));
    EXPECT_EQ(blocks[10], Alloc(48));
    // Both freed blocks are taken again, so the first page is full and this request goes to the
    // second page. Its 40 bytes use class 48, which places it one block after `next`.
    EXPECT_EQ(48, static_cast<u8*>(Alloc(40)) - static_cast<u8*>(next));
}

TEST_F(PoolTest, AnEmptiedPageServesAnyClass) {
    void* a = Alloc(16);
    void* b = Alloc(16);
    const u32 page = Page(a);
    // The page stays tied to the 16-byte class until its last block is freed; only then can the
    // 8192-byte request below take it.
    pool_.Free(a);
    pool_.Free(b);
    EXPECT_EQ(0u, pool_.GetAllocatedMemory());
    void* big = Alloc(8192);
    EXPECT_EQ(page, Page(big));
    EXPECT_EQ(0u, Offset(big));
    // The single-block class: a full page goes back to its list when freed, and to the free pages when empty.
    pool_.Free(big);
    void* small = Alloc(100);
    EXPECT_EQ(page, Page(small));
}

TEST_F(PoolTest, RunsOutWhenNoPageIsLeftForTheClass) {
    void* pages[4];
    // Each 8000-byte request takes the 8192-byte class, so four of them use up all four data
    // pages.
    for (void*& p : pages) ASSERT_NE(nullptr, p = Alloc(8000));
    EXPECT_EQ(0u, pool_.GetAvailableMemory());
    EXPECT_EQ(0u, pool_.GetLargestFreeBlock());
    EXPECT_EQ(nullptr, Alloc(1));
    pool_.Free(pages[2]);
    EXPECT_EQ(kPage, pool_.GetLargestFreeBlock());
    void* small = Alloc(1);
    EXPECT_EQ(Addr(pages[2]), Addr(small));
    EXPECT_EQ(16u, pool_.GetLargestFreeBlock());  // the rest of that page serves only its class
    // 17 bytes need the 32-byte class, which has no page, and the only page with room belongs to
    // the 16-byte class.
    EXPECT_EQ(nullptr, Alloc(17));
    // The peak stays at four full pages although only three pages and 16 bytes are in use now.
    EXPECT_EQ(4 * kPage, pool_.GetMaxAllocatedMemory());
}

TEST(PoolSmallRangeTest, ARangeWithoutADataPageServesNothing) {
    LocalArena arena(2 * kPage);
    // The page table takes the one whole page, and the 10 bytes left cannot form a data page.
    BasePoolAllocator pool("Tiny", arena.Base(), kPage + 10);
    EXPECT_EQ(0u, pool.GetAvailableMemory());
    EXPECT_EQ(nullptr, pool.Alloc(1, IAllocator::NORMAL, 0));
}

// Random traffic over every class: blocks never overlap, contents survive, and the pool empties.
TEST_F(PoolTest, RandomWorkloadKeepsBlocksApart) {
    struct Live {
        u8* p;
        u32 size;
        u8 fill;
    };
    std::vector<Live> live;
    // A fixed seed repeats the same sequence on every run, so a failure can be reproduced.
    u32 seed = 777;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int step = 0; step < 5000; ++step) {
        // Three draws in five allocate, so the live set tends to grow until the pool refuses
        // requests.
        if (live.empty() || next() % 5 < 3) {
            const u32 size = next() % 4 == 0 ? next() % 8193 : next() % 300;
            u8* p = static_cast<u8*>(Alloc(size));
            // A refusal is expected once the pool is full; the step is skipped and later frees
            // make room.
            if (!p) continue;
            const u8 fill = static_cast<u8>(next());
            std::memset(p, fill, size);
            live.push_back({p, size, fill});
        } else {
            const size_t i = next() % live.size();
            // A block that overlapped another would have had its fill overwritten by the other's
            // memset.
            for (u32 k = 0; k < live[i].size; ++k) ASSERT_EQ(live[i].fill, live[i].p[k]);
            pool_.Free(live[i].p);
            // The last entry fills the gap, which avoids shifting the vector; the order of live
            // blocks does not matter here.
            live[i] = live.back();
            live.pop_back();
        }
    }
    for (const Live& l : live) pool_.Free(l.p);
    EXPECT_EQ(0u, pool_.GetAllocatedMemory());
    EXPECT_EQ(kPage, pool_.GetLargestFreeBlock());
    // Every data page is free again: four 8192-byte blocks fit.
    for (int i = 0; i < 4; ++i) EXPECT_NE(nullptr, Alloc(8192));
}

}  // namespace
