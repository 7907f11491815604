/*
 * Checks the values StartupConfig works out at start-up: the platform blocks of a PlatConfig, the
 * container files with their sizes, the music level and the choice of the title piece. The tests
 * call its functions with fixed arguments and compare exact results, so a setting changed there
 * has to be changed here too. The random number is an argument of the picking functions, which
 * lets their choice be checked without a generator.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "App/Main/StartupConfig.h"

using QZCore::Config::WiiConfig;

TEST(StartupConfigTest, ConsoleBlockHoldsTheGamesSettings) {
    QZCore::Config::PlatConfig config;
    // No arguments and a null argv: the console block has to be filled without a command line.
    StartupConfig::FillPlatConfig(0, nullptr, config);
    const WiiConfig& wii = config.wii;
    EXPECT_STREQ("Tavimo", wii.GetApplicationName());
    EXPECT_EQ(0x200000u, wii.GetSmallAllocationsPoolSize());
    EXPECT_EQ(0u, wii.GetMaxConcurrentFilesOpen());
    EXPECT_EQ(1u, wii.GetMaxConcurrentFilesRead());
    EXPECT_STREQ("AAA/ZuzEzidoEN.swf", wii.GetDiscCheckFilename1());
    EXPECT_STREQ("AAA/ZuzEzidoFR.swf", wii.GetDiscCheckFilename2());
    EXPECT_EQ(0x19u, wii.GetSupportedVideoModes());
    EXPECT_EQ(WiiConfig::EFB_640x456_OR_640x528, wii.GetEFBSize());
    EXPECT_EQ(WiiConfig::EFB_RGBA6_Z24, wii.GetEFBFormat());
    EXPECT_EQ(0x140000u, wii.GetGxFifoSize());
    EXPECT_EQ(WiiConfig::STEREO, wii.GetSurroundMode());
    EXPECT_FALSE(wii.GetSupportBalanceBoard());
    EXPECT_EQ(WiiConfig::MPLUS_SUPPORTED, wii.GetSupportMotionPlus());
    EXPECT_STREQ("TavimoApp", wii.GetSaveFileName());
    EXPECT_STREQ("HBM", wii.GetHBMPath());
    const WiiConfig::SaveGameIconNames* icons = wii.GetSaveGameIconNames();
    ASSERT_NE(nullptr, icons);
    // Walks the struct as an array, which holds only while englishGB is the first of thirteen
    // const char* members lying side by side.
    const char* const* names = &icons->englishGB;
    for (int i = 0; i < 13; ++i) {
        EXPECT_STREQ("SaveGameIcons/usabanner.bin", names[i]) << i;
    }
    EXPECT_EQ(QZCore::Thread::PRIORITY_CRITICAL, config.x360.GetCameraThreadPriority());
    EXPECT_EQ(5u, config.x360.GetCameraCpuNumber());
    EXPECT_EQ(0xD00000u, config.x360.GetSmallAllocationsPoolSize());
}

TEST(StartupConfigTest, CommandLineFeedsOnlyThePcBlock) {
    char prog[] = "tavimo";
    // Both switches sit inside one word, so "-c" and "-w" have to be found anywhere in an
    // argument, not just at its start.
    char both[] = "x-c-wy";
    char none[] = "plain";
    char* oneBoth[] = {prog, both};
    char* oneNone[] = {prog, none};
    char* two[] = {prog, both, none};
    // The argument counts only when argc is 2: with 1 or 3 the defaults stay, widescreen on and
    // camera off. The width follows from the height of 640, cut to a whole number: 640 * 16 / 9
    // gives 1137 and 640 * 4 / 3 gives 853.
    struct Case {
        int argc;
        char** argv;
        bool widescreen;
        bool camera;
        u32 width;
    } cases[] = {{1, oneBoth, true, false, 1137},
                 {2, oneBoth, true, true, 1137},
                 {2, oneNone, false, false, 853},
                 {3, two, true, false, 1137}};
    for (const Case& c : cases) {
        QZCore::Config::PlatConfig config;
        StartupConfig::FillPlatConfig(c.argc, c.argv, config);
        EXPECT_EQ(c.widescreen, config.pc.GetWidescreen()) << c.argc;
        EXPECT_EQ(c.camera, config.pc.GetCameraEnabled()) << c.argc;
        EXPECT_EQ(c.width, config.pc.GetWidth()) << c.argc;
        EXPECT_EQ(640u, config.pc.GetHeight());
        EXPECT_EQ(0x500000u, config.pc.GetSmallAllocationsPoolSize());
        EXPECT_TRUE(config.pc.GetHideCursor());
    }
}

TEST(StartupConfigTest, ScoreboardContainerFilesAndStatisticsSize) {
    const std::vector<StartupConfig::ScoreboardFile> files = StartupConfig::ScoreboardFiles();
    // 1 + 28 short + 28 long + 1 for the statistics. A wrong count ends the test here, before
    // indexes up to 57 are used.
    ASSERT_EQ(58u, files.size());
    EXPECT_EQ("scoreboards/0", files[0].fileName);
    EXPECT_EQ("scoreboards/short/1", files[1].fileName);
    EXPECT_EQ("scoreboards/short/28", files[28].fileName);
    EXPECT_EQ("scoreboards/long/1", files[29].fileName);
    EXPECT_EQ("scoreboards/long/28", files[56].fileName);
    for (size_t i = 0; i < 57; ++i) EXPECT_EQ(320u, files[i].fileSize) << i;
    EXPECT_EQ("statistics/global", files[57].fileName);
    EXPECT_EQ(1140u, files[57].fileSize);
}

TEST(StartupConfigTest, MusicLevelAndTitleTrackStayInRange) {
    // Volume 0 and the out-of-range 11 both give the floor of -96; 1 and 10 are the ends of the
    // range between.
    EXPECT_EQ(-96.0f, StartupConfig::MusicLevelForVolume(0));
    EXPECT_EQ(-9.0f, StartupConfig::MusicLevelForVolume(1));
    EXPECT_EQ(0.0f, StartupConfig::MusicLevelForVolume(10));
    EXPECT_EQ(-96.0f, StartupConfig::MusicLevelForVolume(11));
    EXPECT_EQ(-1, StartupConfig::PickTitleTrack(0, 12345));  // an empty category picks nothing
    // The pick is the remainder by the track count: 32767 % 5 = 2.
    EXPECT_EQ(2, StartupConfig::PickTitleTrack(5, 32767));
    EXPECT_EQ(0, StartupConfig::PickTitleTrack(1, 0));
}

// The start-up's piece: from "title" when the library has it, else from the first category; nothing from an
// empty library.
TEST(StartupConfigTest, TheTitlePieceComesFromTitleOrTheFirstCategory) {
    Music::MusicManager::TrackList library;
    std::string category;
    EXPECT_EQ("", StartupConfig::PickTitlePiece(library, 3, &category));
    library.AddTrack("Music/M/a.ogg", 100, "menu");
    library.AddTrack("Music/M/b.ogg", 100, "menu");
    // 3 % 2 = 1, the second "menu" track.
    EXPECT_EQ("Music/M/b.ogg", StartupConfig::PickTitlePiece(library, 3, &category));
    EXPECT_EQ("menu", category);
    library.AddTrack("Music/T/t1.ogg", 120, "title");
    library.AddTrack("Music/T/t2.ogg", 96, "title");
    library.AddTrack("Music/T/t3.ogg", 96, "title");
    // Now "title" wins although "menu" was added first: 3 % 3 = 0 here and 5 % 3 = 2 below. The
    // category pointer may be left out.
    EXPECT_EQ("Music/T/t1.ogg", StartupConfig::PickTitlePiece(library, 3));
    EXPECT_EQ("Music/T/t3.ogg", StartupConfig::PickTitlePiece(library, 5, &category));
    EXPECT_EQ("title", category);
}
