#include <gtest/gtest.h>

#include <cstring>

#include "ConsoleSdk/OSArena.h"

namespace {

long Bytes(void* lo, void* hi) { return static_cast<char*>(hi) - static_cast<char*>(lo); }

TEST(OSArena, ArenasHaveTheConsoleSizesAndSettableBounds) {
    Host::SetConsoleSimulatedMem2Size(Host::kRetailMem2Size);
    EXPECT_EQ(Host::kRetailMem2Size, OSGetConsoleSimulatedMem2Size());
    EXPECT_EQ(24l << 20, Bytes(OSGetMEM1ArenaLo(), OSGetMEM1ArenaHi()));
    EXPECT_EQ(64l << 20, Bytes(OSGetMEM2ArenaLo(), OSGetMEM2ArenaHi()));

    // Taking memory from the bottom moves the low bound; the memory is usable.
    char* lo = static_cast<char*>(OSGetMEM2ArenaLo());
    OSSetMEM2ArenaLo(lo + 4096);
    std::memset(lo, 0x5A, 4096);
    EXPECT_EQ(lo + 4096, OSGetMEM2ArenaLo());
    char* hi1 = static_cast<char*>(OSGetMEM1ArenaHi());
    OSSetMEM1ArenaHi(hi1 - 128);
    EXPECT_EQ(hi1 - 128, OSGetMEM1ArenaHi());

    Host::ResetArenas();
    EXPECT_EQ(lo, OSGetMEM2ArenaLo());
    EXPECT_EQ(hi1, OSGetMEM1ArenaHi());
}

TEST(OSArena, ADevelopmentConsoleHasTwiceTheSecondMemory) {
    Host::SetConsoleSimulatedMem2Size(Host::kDevelopmentMem2Size);
    EXPECT_EQ(128u << 20, OSGetConsoleSimulatedMem2Size());
    EXPECT_EQ(128l << 20, Bytes(OSGetMEM2ArenaLo(), OSGetMEM2ArenaHi()));
    static_cast<char*>(OSGetMEM2ArenaHi())[-1] = 1;
    Host::SetConsoleSimulatedMem2Size(Host::kRetailMem2Size);
    EXPECT_EQ(64l << 20, Bytes(OSGetMEM2ArenaLo(), OSGetMEM2ArenaHi()));
}

}  // namespace
