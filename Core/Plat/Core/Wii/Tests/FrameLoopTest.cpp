#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Plat/Core/Wii/FrameLoop.h"
#include "Core/Plat/Core/Wii/PlaceholderServices.h"

using QZCore::Core::IPlatApp;

namespace {

// Records every step; the HOME Button Menu opens during its tick of frame 2 and closes during frame 4.
class RecordingSteps : public QZCore::Core::IFrameSteps {
public:
    void TickInput() override { log.push_back("input"); }
    float GetDeltaT() override {
        log.push_back("dt");
        return 1.0f / 60;
    }
    IPlatApp::PauseState GetPauseState() const override {
        return menuOpen ? IPlatApp::PAUSE_ALWAYS : IPlatApp::PAUSE_NONE;
    }
    void TickHomeButtonMenu(float) override {
        log.push_back("hbm");
        ++menuTicks;
        if (menuTicks == 2) menuOpen = true;
        if (menuTicks == 4) menuOpen = false;
    }
    void TickResetPowerOff(float) override { log.push_back("reset"); }
    void Present() override { log.push_back("present"); }

    std::vector<std::string> log;
    bool menuOpen = false;
    int menuTicks = 0;
};

class CountingGame : public IPlatApp::AppMain {
public:
    explicit CountingGame(RecordingSteps& steps, int frames) : steps_(steps), frames_(frames) {}
    int Tick(float, IPlatApp::PauseState pause) override {
        steps_.log.push_back("tick");
        pauses.push_back(pause);
        return static_cast<int>(pauses.size()) >= frames_ ? 1 : 0;
    }
    std::vector<IPlatApp::PauseState> pauses;

private:
    RecordingSteps& steps_;
    int frames_;
};

TEST(FrameLoopTest, EachFrameRunsInputTickMenuResetPresentInOrder) {
    RecordingSteps steps;
    CountingGame game(steps, 2);
    QZCore::Core::RunFrames(steps, game);
    const std::vector<std::string> frame = {"input", "dt", "tick", "hbm", "reset", "present"};
    std::vector<std::string> expected = frame;
    expected.insert(expected.end(), frame.begin(), frame.end());
    EXPECT_EQ(expected, steps.log);  // the frame in which the game asks to stop still completes
}

TEST(FrameLoopTest, PauseStateIsTakenBeforeTheMenuTicks) {
    RecordingSteps steps;
    CountingGame game(steps, 6);
    QZCore::Core::RunFrames(steps, game);
    const std::vector<IPlatApp::PauseState> expected = {IPlatApp::PAUSE_NONE,   IPlatApp::PAUSE_NONE,
                                                        IPlatApp::PAUSE_ALWAYS, IPlatApp::PAUSE_ALWAYS,
                                                        IPlatApp::PAUSE_NONE,   IPlatApp::PAUSE_NONE};
    EXPECT_EQ(expected, game.pauses);
}

TEST(RestartCodeTest, ClassifiedByTheTopBitsOfTheResetCode) {
    char prog[] = "tavimo";
    char one[] = "1";
    char twelve[] = "12abc";
    char normal[] = "MPLS_NORMAL";
    char first[] = "MPLS_FIRST";
    char other[] = "MPLS_OTHER";
    char* mplsNormal[] = {one, normal};
    char* mplsFirst[] = {twelve, first};
    char* mplsOther[] = {one, other};
    char* three[] = {one, normal, prog};
    struct Case {
        u32 reset;
        int argc;
        char** argv;
        u32 expected;
    } cases[] = {
        {0x00000000u, 0, nullptr, 0},    {0x80000002u, 0, nullptr, 2},    {0x9FFFFFFFu, 0, nullptr, 0x1FFFFFFF},
        {0xA0000002u, 0, nullptr, 0},    {0xC0000000u, 2, mplsNormal, 1}, {0xC0000000u, 2, mplsFirst, 12},
        {0xC0000000u, 2, mplsOther, 0},  {0xC0000000u, 3, three, 0},      {0x80000000u, 2, mplsNormal, 0},
        {0xE0000000u, 2, mplsNormal, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, QZCore::Core::ReadRestartCode(c.reset, c.argc, c.argv)) << std::hex << c.reset;
    }
}

TEST(RestartCodeTest, CommandLineIsTheSecondArgument) {
    char a0[] = "tavimo";
    char a1[] = "-w";
    char* one[] = {a0};
    char* two[] = {a0, a1};
    EXPECT_STREQ("", QZCore::Core::ReadCommandLine(1, one));
    EXPECT_STREQ("-w", QZCore::Core::ReadCommandLine(2, two));
}

TEST(PlaceholderServicesTest, AnswerTheSameFixedValuesEveryTime) {
    QZCore::RichPresence::PlaceholderRichPresence presence;
    QZCore::RichPresence::PlaceholderDLCManager dlc;
    QZCore::RichPresence::PlaceholderTitleStorageManager titleStorage;
    QZCore::RichPresence::PlaceholderFacebookManager social;
    QZCore::QZCV::PlaceholderVision vision;
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(presence.PromptForSignIn());
        EXPECT_EQ(QZCore::RichPresence::IRichPresence::SIPS_FAILED, presence.GetSignInPromptStatus());
        EXPECT_EQ(0, presence.GetPlayerAge());
        EXPECT_TRUE(presence.PlayerSignedIn());
        EXPECT_EQ(QZCore::RichPresence::IDLCManager::DLC_NOT_AVAILABLE, dlc.NewContent(3));
        EXPECT_FALSE(dlc.RequireRemapping());
        EXPECT_FALSE(dlc.MarketplaceAvailable());
        EXPECT_FALSE(dlc.StartMarketplace(1, nullptr));
        EXPECT_EQ(0u, titleStorage.GetMaxUserDataSlots());
        EXPECT_FALSE(titleStorage.LoadUserData(0, nullptr, 0));
        social.AddFacebookStory(QZCore::RichPresence::FacebookStory());
        EXPECT_EQ(0, social.GetStoryCount());
        EXPECT_EQ(nullptr, social.GetLatestStory());
        EXPECT_EQ(QZCore::RichPresence::IFacebookManager::PA_OFFLINE, social.IsPublishingAllowed());
        EXPECT_FALSE(social.OpenNetworkStartDialog());
    }
}

}  // namespace
