#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "ConsoleSdk/OSArena.h"
#include "ConsoleSdk/Tests/TempFolder.h"
#include "Core/CrossPlat/Config/PlatConfig.h"
#include "Core/CrossPlat/Core/Tests/MinimalPlatApp.h"
#include "Core/CrossPlat/Memory/OperatorNew.h"
#include "Core/CrossPlat/Metrics/Metrics.h"
#include "Core/CrossPlat/Sound/ISoundDevices.h"
#include "Core/CrossPlat/Display/IDevice.h"
#include "Core/CrossPlat/Display/IDisplayDevices.h"
#include "Core/Plat/Core/Wii/WiiApp.h"
#include "Core/Plat/Memory/Wii/WiiMemory.h"
#include "Core/Plat/SaveGame/Wii/WiiSaveGame.h"

namespace {

using QZCore::Core::WiiApp;

const QZCore::Config::WiiConfig::SaveGameIconNames kBanners = {
    "banner-gb.bin", "banner-us.bin", "banner-de.bin", "banner-fr.bin", "banner-ca.bin",
    "banner-es.bin", "banner-mx.bin", "banner-it.bin", "banner-nl.bin", "banner-jp.bin",
    "banner-cn.bin", "banner-tw.bin", "banner-kr.bin",
};

QZCore::Config::WiiConfig MakeConfig(bool withMenu) {
    QZCore::Config::WiiConfig config;
    config.SetApplicationName("Tavimo");
    config.SetSaveFileName("TavimoApp");
    config.SetSaveGameIconNames(&kBanners);
    config.SetSupportedVideoModes(QZCore::Config::WiiConfig::NTSC | QZCore::Config::WiiConfig::WIDESCREEN);
    if (withMenu) config.SetHBMPath("HBM");
    return config;
}

// Each service is made after everything it is given and goes before what it holds; the engine's metrics
// registry exists from just after the scheduler until just after the disc file system has gone.
TEST(WiiAppTest, ServicesAreCreatedAndDestroyedInOrder) {
    std::vector<std::string> log;
    WiiApp::SetServiceLog(&log);
    char name[] = "tavimo";
    char* argv[] = {name};
    {
        WiiApp app(1, argv, MakeConfig(true));
        EXPECT_TRUE(QZCore::Metrics::Metrics::IsInitialised());
        EXPECT_NE(nullptr, app.GetHomeButtonMenu());
        // The sound devices answer their one device, which the graphics factory hands to video players.
        ASSERT_NE(nullptr, app.GetSoundDevices());
        EXPECT_NE(nullptr, app.GetSoundDevices()->GetPrimaryDevice());
        // The Flash service is made with the display's renderer holder.
        ASSERT_NE(nullptr, app.GetScaleform());
        EXPECT_NE(nullptr, app.GetDisplayDevices()->GetPrimaryDevice()->GetScaleformRenderer());
        // The banner follows the console's language (US English unless the host says otherwise).
        EXPECT_EQ("banner-us.bin", app.GetWiiSaveGame()->GetBannerFileName());
        const std::vector<std::string> created = {
            "assert",  "reset and power", "timer",       "scheduler",   "mutexes",
            "metrics", "memory metrics",  "file system", "display",     "input",
            "sound",   "Flash",           "video",       "graphics",    "vision",
            "HOME Button Menu", "locale", "save game",   "awards",      "placeholders"};
        EXPECT_EQ(created, log);
        log.clear();
    }
    EXPECT_FALSE(QZCore::Metrics::Metrics::IsInitialised());
    const std::vector<std::string> destroyed = {
        "~placeholders", "~awards",      "~save game",       "~locale",  "~HOME Button Menu",
        "~vision",       "~graphics",    "~video",           "~Flash",   "~sound",   "~input",
        "~display",      "~file system", "~memory metrics",  "~metrics", "~mutexes",
        "~scheduler",    "~timer",       "~reset and power", "~assert"};
    EXPECT_EQ(destroyed, log);

    // Without a menu folder there is no HOME Button Menu, and nothing else changes.
    log.clear();
    {
        WiiApp app(1, argv, MakeConfig(false));
        EXPECT_EQ(nullptr, app.GetHomeButtonMenu());
        EXPECT_EQ(QZCore::Core::IPlatApp::PAUSE_NONE, app.GetPauseState());
    }
    EXPECT_EQ(log.end(), std::find(log.begin(), log.end(), "HOME Button Menu"));
    EXPECT_EQ(38u, log.size());
    WiiApp::SetServiceLog(nullptr);
}

// The heaps go with the application that laid them out. Memory that engine code brought up on first use,
// as a test program's fixtures do, outlives an application that Create did not make, so the next fixture of
// the same program can make its application and globals again.
TEST(WiiAppMemoryTest, DestroyLeavesMemoryThatCreateDidNotLayOut) {
    using QZCore::Memory::WiiMemory;
    WiiMemory::EnsureInitialised();
    QZCore::Core::IPlatApp::Destroy(new TestSupport::MinimalPlatApp());
    ASSERT_TRUE(WiiMemory::IsInitialised());
    int* p = new int(7);
    EXPECT_TRUE(QZCore::Memory::IsEngineMemory(p));
    delete p;
}

[[noreturn]] void CreateThenDestroy() {
    using QZCore::Memory::WiiMemory;
    WiiMemory::Shutdown();
    Host::ResetArenas();
    QZCore::Config::PlatConfig config;
    config.wii = MakeConfig(false);
    char name[] = "tavimo";
    char* argv[] = {name};
    QZCore::Core::IPlatApp* app = QZCore::Core::IPlatApp::Create(1, argv, config);
    const bool upWhileTheAppLives = WiiMemory::IsInitialised();
    QZCore::Core::IPlatApp::Destroy(app);
    std::_Exit(upWhileTheAppLives && !WiiMemory::IsInitialised() ? 0 : 2);
}

// In a process of its own: what the tests before left in the memory (the engine's objects, the pointers to them
// its statics keep) would be among the blocks of the memory laid out again.
// Create takes the console storage's folder (TAVIMO_STORAGE): one of the test's own.
TEST(WiiAppMemoryDeathTest, DestroyShutsDownTheMemoryCreateLaidOut) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempFolder storage;
    const char* const before = std::getenv("TAVIMO_STORAGE");
    const std::string kept = before ? before : "";
    setenv("TAVIMO_STORAGE", storage.Path().c_str(), 1);
    EXPECT_EXIT(CreateThenDestroy(), ::testing::ExitedWithCode(0), "");
    if (before) {
        setenv("TAVIMO_STORAGE", kept.c_str(), 1);
    } else {
        unsetenv("TAVIMO_STORAGE");
    }
}

}  // namespace
