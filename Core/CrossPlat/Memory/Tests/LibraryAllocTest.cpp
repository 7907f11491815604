#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "Core/CrossPlat/Memory/LibraryAlloc.h"

namespace {

TEST(LibraryAlloc, BlocksCarryTheirSizeAndKeepHostAlignment) {
    for (size_t size : {size_t(0), size_t(1), size_t(24), size_t(1000)}) {
        void* p = QZMalloc(size);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(p) % 16);
        EXPECT_EQ(size, *reinterpret_cast<uint32_t*>(static_cast<char*>(p) - 4));
        QZFree(p);
    }
    QZFree(nullptr);
}

TEST(LibraryAlloc, CallocZeroesAndRefusesOverflowingProducts) {
    unsigned char* p = static_cast<unsigned char*>(QZCalloc(10, 12));
    ASSERT_NE(nullptr, p);
    for (int i = 0; i < 120; ++i) EXPECT_EQ(0, p[i]);
    QZFree(p);
    // Products that wrap (in 64 or 32 bits) or leave no room for the size word are refused; one that wraps
    // round to a small size would otherwise hand out a block far smaller than asked.
    EXPECT_EQ(nullptr, QZCalloc(SIZE_MAX / 4 + 2, 4));
    EXPECT_EQ(nullptr, QZCalloc(SIZE_MAX / 2, 4));
    EXPECT_EQ(nullptr, QZCalloc(0x10000, 0x10000));
    EXPECT_EQ(nullptr, QZCalloc(1, 0xFFFFFFFF));
    EXPECT_EQ(nullptr, QZMalloc(0xFFFFFFFF));
    EXPECT_EQ(nullptr, QZMalloc(SIZE_MAX - 2));
    void* empty = QZCalloc(0, 100);
    EXPECT_NE(nullptr, empty);
    QZFree(empty);
}

TEST(LibraryAlloc, ReallocCases) {
    // Null pointer: a new block.
    char* p = static_cast<char*>(QZRealloc(nullptr, 8));
    ASSERT_NE(nullptr, p);
    std::memcpy(p, "abcdefgh", 8);
    // Smaller or equal: the same block, never shrunk.
    EXPECT_EQ(p, QZRealloc(p, 3));
    EXPECT_EQ(p, QZRealloc(p, 8));
    EXPECT_EQ(8u, *reinterpret_cast<uint32_t*>(p - 4));
    // Larger: a new block holding the stored size's bytes.
    char* q = static_cast<char*>(QZRealloc(p, 100));
    ASSERT_NE(nullptr, q);
    EXPECT_EQ(0, std::memcmp(q, "abcdefgh", 8));
    EXPECT_EQ(100u, *reinterpret_cast<uint32_t*>(q - 4));
    // A request that cannot be represented leaves the block alone.
    EXPECT_EQ(nullptr, QZRealloc(q, SIZE_MAX));
    EXPECT_EQ(0, std::memcmp(q, "abcdefgh", 8));
    // Size 0 frees.
    EXPECT_EQ(nullptr, QZRealloc(q, 0));
}

}  // namespace
