// The dance game and the dance track: the rules of a dance and of a game (tables), and the console's
// pause button and track life over the game's real global services on a platform application of fakes.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "App/DataTracking/DanceItemLists.h"
#include "App/Game/GameConfig.h"
#include "App/Input/GameControllerManagerWii.h"
#include "App/Input/GameControllerWii.h"
#include "App/Main/DanceRules.h"
#include "App/Main/Globals.h"
#include "App/Main/Wii/WiiDanceGame.h"
#include "App/Main/Wii/WiiDanceTrack.h"
#include "App/PlayerData/SaveData.h"
#include "App/VornProjects/Project.h"
#include "Core/CrossPlat/Config/PlatConfig.h"
#include "Core/CrossPlat/Core/Tests/MinimalPlatApp.h"
#include "Core/CrossPlat/File/Tests/HostScheduler.h"
#include "Core/CrossPlat/File/Tests/MemoryFileSystem.h"
#include "Core/CrossPlat/Input/DigitalButton.h"
#include "Core/CrossPlat/Input/IInputDevices.h"
#include "Core/CrossPlat/Input/IWiiRemote.h"
#include "Core/CrossPlat/Input/Tests/NullRemote.h"

namespace {

using App::DanceRules::TrackEnd;

// ---- The dance timeline ----

// Parts at 1000, 2990 and 3001; evaluators at 1000 (10 frames), 2950 (40 frames, 0.8 s of grace) and
// 2990 (20 frames); the short version ends at 3000.
const char* const kLongProject =
    "<VornProject>"
    "<Segment><SourceLength>4000</SourceLength><OutputLength>4000</OutputLength></Segment>"
    "<TagStoreEntry><TagLineName>Parts</TagLineName>"
    "<Tag><FrameNumber>1000</FrameNumber><TagName>Part</TagName></Tag>"
    "<Tag><FrameNumber>2990</FrameNumber><TagName>Part</TagName></Tag>"
    "<Tag><FrameNumber>3001</FrameNumber><TagName>Move</TagName></Tag></TagStoreEntry>"
    "<TagStoreEntry><TagLineName>End</TagLineName>"
    "<Tag><FrameNumber>3000</FrameNumber><TagName>Short</TagName></Tag></TagStoreEntry>"
    "<InputMarkup>"
    "<Evaluator><start>1000</start><length>10</length><var>ACCX</var><test>INPUT_LIMIT</test>"
    "<thresholdTest>-1</thresholdTest><weight>1</weight><combine>SUM</combine><userClass>CONTROL</userClass>"
    "<Limit><lower>0.5</lower><upper>1.5</upper></Limit></Evaluator>"
    "<Evaluator><start>2950</start><length>40</length><Grace>0.8</Grace><var>ACCX</var><test>INPUT_LIMIT</test>"
    "<thresholdTest>-1</thresholdTest><weight>1</weight><combine>SUM</combine><userClass>CONTROL</userClass>"
    "<Limit><lower>0.5</lower><upper>1.5</upper></Limit></Evaluator>"
    "<Evaluator><start>2990</start><length>20</length><var>ACCX</var><test>INPUT_LIMIT</test>"
    "<thresholdTest>-1</thresholdTest><weight>1</weight><combine>SUM</combine><userClass>CONTROL</userClass>"
    "<Limit><lower>0.5</lower><upper>1.5</upper></Limit></Evaluator>"
    "</InputMarkup></VornProject>";

struct Timeline {
    std::vector<VornProjects::Evaluator> evaluators;
    std::vector<VornProjects::Tag> parts;
    s32 shortEnd = 0;
    s32 danceEnd = 0;
};

Timeline Unroll(const VornProjects::VornProjectData& data, bool shortVersion) {
    Timeline t;
    App::DanceRules::UnrollDance(data, *data.FindTagStoreEntry("Parts"), shortVersion, t.evaluators, t.parts,
                                 t.shortEnd, t.danceEnd);
    return t;
}

Timeline Unroll(const std::string& document, bool shortVersion) {
    VornProjects::Project::VornProjectsLoaderTask task("test.vorn");
    task.ParseBuffer(document.data(), static_cast<s32>(document.size()));
    return Unroll(task.GetProjectData(), shortVersion);
}

// kLongProject's records (its tags hold no custom data), with the evaluator at `index` changed: values the
// loader keeps within the dance timeline, which the rules must take whole all the same.
Timeline UnrollChanged(bool shortVersion, size_t index, s32 length, s32 grace) {
    VornProjects::Project::VornProjectsLoaderTask task("test.vorn");
    task.ParseBuffer(kLongProject, static_cast<s32>(std::strlen(kLongProject)));
    VornProjects::VornProjectData data;
    data.segments = task.GetProjectData().segments;
    data.tagStoreEntries = task.GetProjectData().tagStoreEntries;
    data.evaluators = task.GetProjectData().evaluators;
    data.evaluators.at(index).length = length;
    data.evaluators.at(index).grace = grace;
    return Unroll(data, shortVersion);
}

TEST(DanceRulesTest, TheShortVersionIsCutAtItsShortTag) {
    const Timeline cut = Unroll(kLongProject, true);
    ASSERT_EQ(20, cut.evaluators[1].grace);
    // 2950 + 40 stays and moves the end to 2950 + 40 + 20; 2990 + 20 ends after the cut and goes; so does the
    // "Part" at 3001.
    ASSERT_EQ(2u, cut.evaluators.size());
    EXPECT_EQ(1000, cut.evaluators[0].frame);
    EXPECT_EQ(2950, cut.evaluators[1].frame);
    ASSERT_EQ(2u, cut.parts.size());
    EXPECT_EQ(2990, cut.parts.back().frame);
    EXPECT_EQ(3010, cut.shortEnd);
    EXPECT_EQ(3010, cut.danceEnd);

    // The long version keeps everything and ends with its last "Parts" tag.
    const Timeline whole = Unroll(kLongProject, false);
    EXPECT_EQ(3u, whole.evaluators.size());
    EXPECT_EQ(3u, whole.parts.size());
    EXPECT_EQ(-1, whole.shortEnd);
    EXPECT_EQ(3001, whole.danceEnd);

    // Without a "Short" tag the short version plays to the end.
    std::string noShort = kLongProject;
    noShort.replace(noShort.find("<TagName>Short"), 14, "<TagName>Other");
    const Timeline uncut = Unroll(noShort, true);
    EXPECT_EQ(-1, uncut.shortEnd);
    EXPECT_EQ(3u, uncut.parts.size());
    EXPECT_EQ(3001, uncut.danceEnd);
}

// A project's numbers are summed without wrapping: a test whose length runs to the end of the 32-bit range
// ends after the cut, and a grace as long holds the short end at the end of the range.
TEST(DanceRulesTest, TheShortCutSumsHugeLengthsAndGracesWhole) {
    const Timeline cut = UnrollChanged(true, 0, INT32_MAX, 0);
    ASSERT_EQ(1u, cut.evaluators.size());
    EXPECT_EQ(2950, cut.evaluators[0].frame);
    EXPECT_EQ(3010, cut.shortEnd);

    EXPECT_EQ(INT32_MAX, UnrollChanged(true, 1, 40, INT32_MAX).shortEnd);
    EXPECT_EQ(INT32_MAX, UnrollChanged(true, 1, 40, INT32_MAX).danceEnd);
}

TEST(DanceRulesTest, TheProgressBarWaitsForAFrameAndAnEnd) {
    struct Case {
        s32 frame, end;
        float progress;
    } const cases[] = {{0, 100, 0.0f}, {-3, 100, 0.0f}, {50, 0, 0.0f}, {50, 100, 0.5f}, {150, 100, 1.5f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(c.progress, App::DanceRules::TrackProgress(c.frame, c.end)) << c.frame;
}

TEST(DanceRulesTest, TheClosingTextsNameTheWinnerNeverAsAFormat) {
    using App::DanceRules::PlayerWinsText;
    EXPECT_EQ("Ann wins!", PlayerWinsText("%s wins!", "Ann"));
    // A translation or a name holding conversions shows them as written.
    EXPECT_EQ("Bo wins %s %d %n 100%", PlayerWinsText("%s wins %s %d %n 100%%", "Bo"));
    EXPECT_EQ("%n%s%x wins!", PlayerWinsText("%s wins!", "%n%s%x"));
    EXPECT_EQ("Winner: ", PlayerWinsText("Winner: %s", ""));
    const std::string longName(150, 'x');
    EXPECT_EQ(std::string(99, 'x'), PlayerWinsText("%s wins!", longName));
    // Survival lost: the player with more lives wins; equal lives or one player lose.
    using App::DanceRules::SurvivalLostText;
    EXPECT_EQ("Ann wins!", SurvivalLostText(2, 2, 0, "%s wins!", "Ann", "Bo"));
    EXPECT_EQ("Bo wins!", SurvivalLostText(2, 0, 1, "%s wins!", "Ann", "Bo"));
    EXPECT_EQ("<LABEL.SURVIVALLOSER>", SurvivalLostText(2, 1, 1, "%s wins!", "Ann", "Bo"));
    EXPECT_EQ("<LABEL.SURVIVALLOSER>", SurvivalLostText(1, 0, 0, "%s wins!", "Ann", ""));
    EXPECT_STREQ("<LABEL.SURVIVALWINNER>", App::DanceRules::CompletedText(true));
    EXPECT_STREQ("<LABEL.NORMALCOMPLETE>", App::DanceRules::CompletedText(false));
}

// ---- Progress counters ----

class ProgressTest : public ::testing::Test {
protected:
    ProgressTest() {
        std::memset(&progress_, 0, sizeof(progress_));
        lists_.DataBind(progress_);
    }
    s32 Profile(const char* name) { return lists_.GetList(DataTracking::ITEMLIST_PROFILE)->GetItem(name)->Get(); }
    DataTracking::ItemList& ProfileList() { return *lists_.GetList(DataTracking::ITEMLIST_PROFILE); }

    PlayerData::ProgressData progress_;
    DataTracking::DanceItemListManager lists_;
};

TEST_F(ProgressTest, RankCountersCountOncePerTrackAndVersion) {
    TrackEnd track;
    track.uid = 4;
    track.longVersion = true;
    // A first A on a long track counts C, B and A.
    App::DanceRules::RecordRank(Score::Rank_A, track, Tracks::TrackStyle_Pop, progress_, ProfileList());
    EXPECT_EQ(1, Profile("c_rank_tracks"));
    EXPECT_EQ(1, Profile("b_rank_tracks"));
    EXPECT_EQ(1, Profile("a_rank_tracks"));
    EXPECT_EQ(0, Profile("ap_rank_tracks"));
    EXPECT_TRUE(progress_.tracksA[4] && progress_.tracksB[4] && progress_.tracksC[4]);
    // A+ then adds only A+ and its style; a second A+ adds nothing.
    for (int i = 0; i < 2; ++i)
        App::DanceRules::RecordRank(Score::Rank_APlus, track, Tracks::TrackStyle_Pop, progress_, ProfileList());
    EXPECT_EQ(1, Profile("a_rank_tracks"));
    EXPECT_EQ(1, Profile("ap_rank_tracks"));
    EXPECT_EQ(1, Profile("ap_rank_pop"));
    EXPECT_EQ(0, Profile("ap_short_rank_tracks"));
    // The short version has counters of its own; an F counts nothing; an unknown style counts nothing.
    track.longVersion = false;
    App::DanceRules::RecordRank(Score::Rank_F, track, Tracks::TrackStyle_Pop, progress_, ProfileList());
    App::DanceRules::RecordRank(Score::Rank_B, track, Tracks::TrackStyle_Total, progress_, ProfileList());
    EXPECT_EQ(0, Profile("c_short_rank_tracks"));
    App::DanceRules::RecordRank(Score::Rank_B, track, Tracks::TrackStyle_Club, progress_, ProfileList());
    EXPECT_EQ(1, Profile("c_short_rank_tracks"));
    EXPECT_EQ(1, Profile("b_short_rank_tracks"));
    EXPECT_EQ(0, Profile("a_short_rank_tracks"));
    EXPECT_EQ(0, Profile("ap_rank_club"));
}

TEST_F(ProgressTest, APlayedTrackCountsWholeMinutesAndItsFirstCompletion) {
    TrackEnd track;
    track.uid = 7;
    track.includesPimsa = true;
    track.secondsDanced = 239.0f;
    App::DanceRules::RecordTrackPlayed(track, progress_, ProfileList());
    EXPECT_EQ(3, Profile("total_game_time_played"));
    EXPECT_EQ(1, Profile("completed_tracks"));
    EXPECT_EQ(1, Profile("pimsa_tracks"));
    EXPECT_EQ(1, Profile("full_songs_played"));
    EXPECT_EQ(1, Profile("total_tracks_played"));
    track.longVersion = false;
    track.secondsDanced = 59.9f;
    App::DanceRules::RecordTrackPlayed(track, progress_, ProfileList());
    EXPECT_EQ(3, Profile("total_game_time_played"));
    EXPECT_EQ(1, Profile("completed_tracks"));
    EXPECT_EQ(1, Profile("short_songs_played"));
    EXPECT_EQ(2, Profile("total_tracks_played"));
}

TEST_F(ProgressTest, AUidBeyondTheSavedTrackSlotsWritesNoFlag) {
    PlayerData::ProgressData before;
    std::memcpy(&before, &progress_, sizeof(before));
    TrackEnd track;
    track.uid = PlayerData::kTrackSlots;
    App::DanceRules::RecordTrackPlayed(track, progress_, ProfileList());
    App::DanceRules::RecordRank(Score::Rank_APlus, track, Tracks::TrackStyle_Pop, progress_, ProfileList());
    EXPECT_EQ(0, Profile("completed_tracks"));
    EXPECT_EQ(0, Profile("ap_rank_tracks"));
    // Nothing of the record but the counters changed: the flags after each array (tracksA after tracksAP,
    // Reserved after tracksComplete) are untouched.
    const size_t from = offsetof(PlayerData::ProgressData, tracksAP);
    EXPECT_EQ(0, std::memcmp(reinterpret_cast<const char*>(&before) + from,
                             reinterpret_cast<const char*>(&progress_) + from, sizeof(before) - from));
    EXPECT_EQ(1, Profile("total_tracks_played"));
}

// ---- The end of a game ----

TEST(DanceRulesTest, OnlyTeamsLevelWithTheLeadAreTied) {
    using Totals = std::vector<std::pair<u8, u32>>;
    EXPECT_EQ((std::vector<u8>{2, 0}), App::DanceRules::TiedTeams(Totals{{2, 900}, {0, 900}, {1, 800}}));
    EXPECT_TRUE(App::DanceRules::TiedTeams(Totals{{0, 900}, {1, 800}, {2, 800}}).empty());
    EXPECT_TRUE(App::DanceRules::TiedTeams(Totals{{0, 900}}).empty());
    EXPECT_TRUE(App::DanceRules::TiedTeams(Totals{}).empty());
    EXPECT_EQ((std::vector<u8>{0, 1, 2}), App::DanceRules::TiedTeams(Totals{{0, 5}, {1, 5}, {2, 5}}));
}

TEST(DanceRulesTest, TheEndOfGameNodeFollowsTheModeAndThePlayers) {
    struct Case {
        Score::Mode mode;
        u32 players;
        const char* node;
    } const cases[] = {
        {Score::MODE_PARTY, 1, "Root"},        {Score::MODE_PARTY, 2, "Root2Player"},
        {Score::MODE_SURVIVAL, 1, "Root"},     {Score::MODE_SURVIVAL, 2, "Root2Player"},
        {Score::MODE_TEAM, 2, "RootMulti"},    {Score::MODE_TEAM, 6, "RootMulti"},
        {Score::MODE_VS, 2, "RootMultiParty"}, {Score::MODE_VS, 8, "RootMultiParty"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.node, App::DanceRules::EndOfGameNode(c.mode, c.players)) << c.mode << " " << c.players;
}

TEST(DanceRulesTest, SurvivalGoesOnWithAnotherTrackOfTheStyle) {
    Tracks::TrackConfig a, b, c;
    // A style of one track dances it again.
    EXPECT_EQ(&a, App::DanceRules::NextSurvivalTrack({&a}, &a, 12345));
    EXPECT_EQ(&a, App::DanceRules::NextSurvivalTrack({}, &a, 0));
    for (u32 r = 0; r < 4; ++r) EXPECT_EQ(&b, App::DanceRules::NextSurvivalTrack({&a, &b}, &a, r));
    EXPECT_EQ(&b, App::DanceRules::NextSurvivalTrack({&a, &b, &c}, &a, 0));
    EXPECT_EQ(&c, App::DanceRules::NextSurvivalTrack({&a, &b, &c}, &a, 1));
}

// ---- The console's game over the global services ----

class PlusRemote : public TestSupport::NullRemote {
public:
    const QZCore::Input::IButton* GetButtonPlus() const override { return &plus; }
    QZCore::Input::DigitalButton plus;
};

class FakeInput : public QZCore::Input::IInputDevices {
public:
    QZCore::Input::IWiiRemote* GetWiiRemote(u32 port) const override {
        return port < 4 && connected[port] ? const_cast<PlusRemote*>(&remotes[port]) : nullptr;
    }
    BalanceBoardSupport GetBalanceBoardSupport() const override { return BALANCEBOARD_NOT_SUPPORTED; }
    QZCore::Input::IBalanceBoard* GetBalanceBoard() const override { return nullptr; }
    PlusRemote remotes[4];
    bool connected[4] = {true, true, true, true};
};

class FakeApp : public TestSupport::MinimalPlatApp {
public:
    QZCore::Thread::IScheduler* GetThreadScheduler() const override { return &scheduler; }
    QZCore::File::IFileSystem* GetFileSystem() const override { return &files; }
    QZCore::Input::IInputDevices* GetInputDevices() const override { return &input; }
    mutable TestSupport::HostScheduler scheduler;
    mutable TestSupport::MemoryFileSystem files;
    mutable FakeInput input;
};

// A track that dances for ever and can be paused.
class DancingTrack : public App::DanceTrack {
public:
    DancingTrack() : DanceTrack(nullptr) { currentState = 6; }
    bool StartCalibration(unsigned long) override { return false; }
    bool UpdateCalibration(float) override { return true; }

protected:
    u32 FSMTick(u32, float) override { return 0; }
};

class TestGame : public App::WiiDanceGame {
public:
    TestGame() : WiiDanceGame(nullptr, nullptr, nullptr) {}
    // Dancing, a pause allowed again in `delay` seconds.
    void Dance(float delay) {
        track_ = new DancingTrack();
        currentState = kDancing;
        canPauseTimer = delay;
    }
    using WiiDanceGame::FSMTick;
};

class DanceGameTest : public ::testing::Test {
protected:
    DanceGameTest() {
        MakeMemoryThreadSafe();
        app_ = new FakeApp();
        Globals::InitiliseGlobals(app_, config_);
    }
    ~DanceGameTest() override { Globals::DestroyGlobals(); }
    void Hold(u32 port, bool held) { app_->input.remotes[port].plus.SetPressed(held); }
    GameInput::ControllerMode PortMode(u32 port) {
        return Globals::ControllerManager()->GetPortController(port)->GetActive();
    }

    QZCore::Config::PlatConfig config_;
    FakeApp* app_;
};

TEST_F(DanceGameTest, PlusIsReportedOncePerPressLowestPortFirst) {
    TestGame game;
    EXPECT_EQ(-1, game.PausedPressed());
    Hold(0, true);
    Hold(2, true);
    EXPECT_EQ(0, game.PausedPressed());
    EXPECT_EQ(2, game.PausedPressed());
    EXPECT_EQ(-1, game.PausedPressed());
    // Released and held again: reported again.
    Hold(0, false);
    EXPECT_EQ(-1, game.PausedPressed());
    Hold(0, true);
    EXPECT_EQ(0, game.PausedPressed());
    // A remote that is not connected never asks.
    app_->input.connected[3] = false;
    Hold(3, true);
    EXPECT_EQ(-1, game.PausedPressed());
}

TEST_F(DanceGameTest, APauseIsRefusedWhileTheDelayRunsAndFromPortsBeyondThePlayers) {
    Score::TeamManager& teams = Globals::GameConfig()->TeamManager();
    teams.SetMode(Score::MODE_PARTY);
    teams.SetTeam(0, 0);
    teams.SetTeam(1, 1);
    teams.GenarateRounds();
    TestGame game;
    // After a resume the pause waits 1.0 s.
    game.Dance(1.0f);
    Hold(0, true);
    for (int frame = 0; frame < 59; ++frame) {
        game.FSMTick(App::DanceGame::kDancing, 1.0f / 60);
        ASSERT_EQ(App::DanceGame::kDancing, game.GetCurrentState()) << frame;
    }
    Hold(0, false);
    game.FSMTick(App::DanceGame::kDancing, 1.0f / 60);
    game.FSMTick(App::DanceGame::kDancing, 1.0f / 60);
    EXPECT_EQ(App::DanceGame::kDancing, game.GetCurrentState());
    // Port 2 with two players: ignored.
    Hold(2, true);
    game.FSMTick(App::DanceGame::kDancing, 1.0f / 60);
    EXPECT_EQ(App::DanceGame::kDancing, game.GetCurrentState());
    // Port 1 is a player: the pause menu opens.
    Hold(1, true);
    game.FSMTick(App::DanceGame::kDancing, 1.0f / 60);
    EXPECT_EQ(App::DanceGame::kPause, game.GetCurrentState());
    teams.Reset();
}

TEST_F(DanceGameTest, ATrackDeletedBeforeItsFirstTickShutsDownSafely) {
    Globals::ControllerManager()->SetControllerActive(1, GameInput::CM_REQUIRED);
    App::DanceTrack* track = new App::WiiDanceTrack(nullptr);
    EXPECT_FALSE(track->IsLoaded());
    EXPECT_FALSE(track->CanPause());
    delete track;
    EXPECT_EQ(GameInput::CM_OPTIONAL, PortMode(1));
}

}  // namespace
