#include <gtest/gtest.h>

#include "Core/CrossPlat/Util/WildCard.h"

using QZCore::Util::WildCard;

TEST(WildCard, MatchesPatternsAndReportsMalformedOnes) {
    struct Case {
        const char* pattern;
        const char* text;
        int expected;
    } cases[] = {
        {"*.swf", "menu.swf", 1},
        {"*.swf", "menu.swfx", 0},
        {"a*b", "axxbxb", 1},
        {"a*b", "axxbxc", 0},
        {"[z-a]x", "mx", 1},
        {"[^a-c]", "b", 0},
        {"[^a-c]", "d", 1},
        {"abc\\", "abcd", -1},
        {"abc\\", "abc", 0},
        {"[a-]", "a", -3},
        {"[ab", "a", -2},
        {"img://cache_covers_*", "img://cache_covers_track1.jpg", 1},
        {"img://cache_covers_*", "img://cache_backdrops_x", 0},
        {"img://pimsa*", "img://pimsa_640x480", 1},
        {"img://camera_feed", "img://camera_feed", 1},
        {"img://camera_feed", "img://camera_feedx", 0},
        {"?b?", "abc", 1},
        {"?b?", "ab", 0},
        {"\\*x", "*x", 1},
        {"\\*x", "ax", 0},
        {"[\\]]", "]", 1},
        {"Ab", "ab", 0},
        {"*", "", 1},
        {"", "", 1},
        {"", "a", 0},
        {"a**", "abc", 1},
        {"*a*c*", "xxaxxcxx", 1},
        {"*[", "abc", -2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, WildCard::Match(c.pattern, c.text)) << c.pattern << " ~ " << c.text;
    }
}
