#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "Core/CrossPlat/Util/FastCopy.h"

using namespace QZCore::Util::Func;

namespace {

// Copies into a guarded, line-aligned buffer and checks that exactly the destination range changed.
TEST(FastCopy, CopiesExactlyTheRangeWhateverItsAlignment) {
    struct Case {
        int destOffset;
        int srcOffset;
        int count;
    } cases[] = {
        {8, 3, 8},     // inside one cache line
        {28, 1, 100},  // starts 4 bytes before a line boundary: head, whole lines, tail
        {32, 0, 64},   // whole lines only
        {5, 7, 0},     // nothing
        {5, 7, -4},    // nothing
    };
    for (const Case& c : cases) {
        alignas(32) u8 dest[256];
        u8 src[256];
        for (int i = 0; i < 256; ++i) {
            dest[i] = 0xEE;
            src[i] = static_cast<u8>(i * 7 + 1);
        }
        FastCopy(dest + c.destOffset, src + c.srcOffset, c.count, 0);
        for (int i = 0; i < 256; ++i) {
            const bool inside = i >= c.destOffset && i < c.destOffset + c.count;
            const u8 expected = inside ? src[c.srcOffset + i - c.destOffset] : 0xEE;
            ASSERT_EQ(expected, dest[i]) << "offset " << c.destOffset << " count " << c.count << " at " << i;
        }
    }
}

TEST(FastSet, FillsWithTheLowByteAndNothingElse) {
    u8 buffer[16];
    std::memset(buffer, 0, sizeof(buffer));
    FastSet(buffer + 2, 0x1AB, 5, 0);
    for (int i = 0; i < 16; ++i) EXPECT_EQ((i >= 2 && i < 7) ? 0xAB : 0, buffer[i]) << i;
    FastSet(buffer, 0xFF, 0, 0);
    EXPECT_EQ(0, buffer[0]);
}

}  // namespace
