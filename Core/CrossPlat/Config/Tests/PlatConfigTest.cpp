/*
 * Pins what callers see of WiiConfig: the defaults of a fresh block, the cutting of long texts and
 * the null answer for an empty menu folder. Each test builds its own block, so none depends on
 * another. Texts are compared by content, null answers as pointers.
 */
#include <gtest/gtest.h>

#include <string>

#include "Core/CrossPlat/Config/PlatConfig.h"

using QZCore::Config::WiiConfig;

TEST(WiiConfigTest, UnsetBlockReportsTheDefaults) {
    WiiConfig c;
    EXPECT_STREQ("", c.GetApplicationName());
    EXPECT_EQ(0x200000u, c.GetSmallAllocationsPoolSize());
    EXPECT_EQ(0u, c.GetMaxConcurrentFilesOpen());
    EXPECT_EQ(0u, c.GetMaxConcurrentFilesRead());
    EXPECT_STREQ("", c.GetDiscCheckFilename1());
    EXPECT_STREQ("", c.GetDiscCheckFilename2());
    // All five mode bits: 1 + 2 + 4 + 8 + 16 = 31.
    EXPECT_EQ(0x1Fu, c.GetSupportedVideoModes());
    EXPECT_EQ(WiiConfig::EFB_640x456, c.GetEFBSize());
    EXPECT_EQ(WiiConfig::EFB_RGB8_Z24, c.GetEFBFormat());
    EXPECT_EQ(0x10000u, c.GetGxFifoSize());
    EXPECT_EQ(WiiConfig::STEREO, c.GetSurroundMode());
    EXPECT_FALSE(c.GetSupportBalanceBoard());
    EXPECT_EQ(WiiConfig::MPLUS_NOT_SUPPORTED, c.GetSupportMotionPlus());
    EXPECT_STREQ("", c.GetSaveFileName());
    EXPECT_EQ(nullptr, c.GetSaveGameIconNames());
    EXPECT_EQ(nullptr, c.GetHBMPath());
}

TEST(WiiConfigTest, TextSettersCutAtTheFieldLimit) {
    WiiConfig c;
    c.SetSaveFileName("ABCDEFGHIJKLMNOPQRST");
    EXPECT_STREQ("ABCDEFGHIJKL", c.GetSaveFileName());
    // Nine characters over a field that held twelve: the terminator lands on index 9 and hides the
    // old K and L behind it.
    c.SetSaveFileName("TavimoApp");
    EXPECT_STREQ("TavimoApp", c.GetSaveFileName());

    const std::string longName(100, 'n');
    c.SetApplicationName(longName.c_str());
    // The literal 63 makes this fail if kApplicationNameMax changes.
    EXPECT_EQ(std::string(63, 'n'), c.GetApplicationName());
    c.SetDiscCheckFilenames(longName.c_str(), "AAA/ZuzEzidoFR.swf");
    EXPECT_EQ(std::string(31, 'n'), c.GetDiscCheckFilename1());
    EXPECT_STREQ("AAA/ZuzEzidoFR.swf", c.GetDiscCheckFilename2());
    c.SetHBMPath(longName.c_str());
    EXPECT_EQ(std::string(31, 'n'), c.GetHBMPath());
}

TEST(WiiConfigTest, EmptyHomeButtonMenuFolderReadsAsNull) {
    WiiConfig c;
    c.SetHBMPath("HBM");
    EXPECT_STREQ("HBM", c.GetHBMPath());
    // An empty text must undo a folder set earlier, not just match a block that never had one.
    c.SetHBMPath("");
    EXPECT_EQ(nullptr, c.GetHBMPath());
}
