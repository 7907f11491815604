#include <gtest/gtest.h>

#include "Core/CrossPlat/Util/Random.h"

using namespace QZCore::Util;

TEST(Random, StaysInTheConsoleRangeAndRepeatsForASeed) {
    SRand(1234);
    int first[16];
    for (int& v : first) {
        v = Rand();
        EXPECT_GE(v, 0);
        EXPECT_LE(v, kRandMax);
    }
    SRand(1234);
    for (int v : first) EXPECT_EQ(v, Rand());
}

TEST(Random, MatchesTheClassicRuntimeSequence) {
    // The first values of the C runtime's reference generator for seed 1.
    SRand(1);
    EXPECT_EQ(16838, Rand());
    EXPECT_EQ(5758, Rand());
    EXPECT_EQ(10113, Rand());
}
