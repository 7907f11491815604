#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "Core/CrossPlat/Util/Endianness.h"
#include "Core/CrossPlat/Util/StringFunc.h"

using namespace QZCore::Util;

TEST(CStrPrintf, CutsToTheArrayAndAlwaysTerminates) {
    char small[10];
    Func::CStrPrintf(small, "%s", "01234567890123456789");
    EXPECT_STREQ("012345678", small);

    char buffer[16];
    Func::CStrPrintf(buffer, sizeof(buffer), "%d-%s", 42, "x");
    EXPECT_STREQ("42-x", buffer);
}

TEST(CStrPrintf, SizeZeroWritesNothing) {
    char guard[4] = {'a', 'b', 'c', 'd'};
    Func::CStrPrintf(guard + 1, 0, "%s", "xyz");
    EXPECT_EQ(0, std::memcmp(guard, "abcd", 4));
}

TEST(CStrToS64, ParsesSignsSpacesAndStopsAtTheFirstNonDigit) {
    struct Case {
        const char* text;
        s64 expected;
    } cases[] = {
        {"  -42x", -42},
        {"+", 0},
        {"", 0},
        {"abc", 0},
        {"\t\n+17", 17},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"18446744073709551617", 1},
        {"\xA0"
         "5",
         0},
        {"12 34", 12},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, Func::CStrToS64(c.text)) << c.text;
}

TEST(CStrToS32Saturated, ReadsLikeTheConsolesTextToIntAndSaturates) {
    struct Case {
        const char* text;
        s32 expected;
    } cases[] = {
        {" \t+42x", 42},
        {"-1", -1},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-99999999999999999999", -2147483647 - 1},
        {"", 0},
        {"-", 0},
        {"0012", 12},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, Func::CStrToS32Saturated(c.text)) << c.text;
}

TEST(ReplaceFirstConversion, OnlyTheFirstMatchingConversionTakesTheValue) {
    struct Case {
        const char* text;
        const char* conversions;
        const char* expected;
    } cases[] = {
        {"Free %u blocks. 100%% sure.", "udisx", "Free 7 blocks. 100% sure."},
        {"%s %n %d %d", "di", "%s %n 7 %d"},
        {"%5d and %lu", "ud", "7 and %lu"},
        {"trailing %", "d", "trailing %"},
        {"none", "d", "none"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Func::ReplaceFirstConversion(c.text, "7", c.conversions)) << c.text;
}

TEST(CStrCompareCi, ComparesUpToTheLengthOrTheEndFoldingOnlyAsciiLetters) {
    struct Case {
        const char* a;
        const char* b;
        s32 length;
        bool expected;
    } cases[] = {
        {"ABC", "abd", 2, true},  {"ABC", "abd", 3, false},  {"ABC", "ab", 3, false}, {"ABC", "abc", 200, true},
        {"x", "y", 0, true},      {"x", "y", -5, true},      {"[", "{", 1, false},    {"\xC4", "\xE4", 1, false},
        {"abc", "ABCD", 3, true}, {"abc", "ABCD", 4, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, CStrCompareCi(c.a, c.b, c.length)) << c.a << " / " << c.b << " / " << c.length;
    }
}

TEST(CStrCompareCi, ComparesLongStringsInPlaceWithoutReadingPastTheirEnd) {
    // Exact-size heap copies: a read past either terminator shows under the address sanitizer.
    std::string longA(300, 'q'), longB(300, 'Q');
    std::unique_ptr<char[]> a(new char[longA.size() + 1]), b(new char[longB.size() + 1]);
    std::memcpy(a.get(), longA.c_str(), longA.size() + 1);
    std::memcpy(b.get(), longB.c_str(), longB.size() + 1);
    EXPECT_TRUE(CStrCompareCi(a.get(), b.get(), 1000));
    b[299] = 'r';
    EXPECT_FALSE(CStrCompareCi(a.get(), b.get(), 300));
    EXPECT_TRUE(CStrCompareCi(a.get(), b.get(), 299));

    std::unique_ptr<char[]> shortText(new char[2]{'A', '\0'});
    EXPECT_FALSE(CStrCompareCi(shortText.get(), a.get(), 128));
}

TEST(Endianness, ThisHostIsLittleEndian) {
    EXPECT_TRUE(Endianness::IsLittleEndian);
    EXPECT_FALSE(Endianness::IsBigEndian);
}
