// The leaderboard: the local table paged five rows at a time, the recorded movie calls, the online calls
// that end in the error dialog, the row pictures and the presenter's reaction to the players' places.
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "App/Flash/DialogFlashMovie.h"
#include "App/Flash/LeaderboardFlash.h"
#include "App/Flash/Tests/FlashFixture.h"
#include "App/Flash/Tests/VideoRequests.h"
#include "App/Game/GameConfig.h"
#include "App/Scoring/Scoreboard.h"
#include "ConsoleSdk/NAND.h"
#include "Core/CrossPlat/Graphics/IBitmap.h"
#include "Core/Plat/File/Wii/WiiWriteableFileSystem.h"

namespace {

using FlashMovies::LeaderboardFlash;
using FlashTestSupport::ColourMovie;
using FlashTestSupport::RecordingVideos;
using GFxHost::Value;
using QZCore::File::WiiWriteableFileSystem;

class LeaderboardTest : public FlashTestSupport::FlashFixture {
protected:
    void SetUp() override {
        FlashFixture::SetUp();
        // A console storage of this test's own: tests run side by side.
        char pattern[] = "/tmp/tvlXXXXXX";
        if (mkdtemp(pattern) != nullptr) root_ = pattern;
        Host::Nand::SetRoot(root_);
        Score::Scoreboard::ForgetEntries();
        Score::Scoreboard::EnableAccess(true);
        videos_ = FlashTestSupport::InstallVideos();
        LoadManager();
        AddMovie("flash/dialogmessage.swf", ColourMovie("ffff00"));
    }
    void TearDown() override {
        Globals::GameConfig()->SetScoreboardFileSystem(nullptr);
        Score::Scoreboard::ForgetEntries();
        box_.reset();
        FlashFixture::TearDown();
        if (!root_.empty()) std::system(("rm -rf '" + root_ + "'").c_str());
    }
    // The survival table "scoreboards/0" of `records` records; entry i named "P<i+1>" with the given scores.
    void Table(u32 records, const std::vector<s32>& scores) {
        box_.reset(new WiiWriteableFileSystem({{"scoreboards/0", records * 32}}, "scoreboards", app_->scheduler));
        ASSERT_TRUE(box_->Create());
        std::vector<u8> bytes(records * 32, 0);
        for (size_t i = 0; i < scores.size() && i < records; ++i) {
            const std::string name = "P" + std::to_string(i + 1);
            std::copy(name.begin(), name.end(), bytes.begin() + 32 * i + 12);
            const u32 s = u32(scores[i]);
            for (int b = 0; b < 4; ++b) bytes[32 * i + 28 + b] = u8(s >> (24 - 8 * b));
        }
        QZCore::File::IWriteableFile* file = box_->OpenWriteableFile("scoreboards/0", true);
        ASSERT_NE(nullptr, file);
        file->Write(bytes.data(), u32(bytes.size()), 0);
        box_->CloseFile(file);
        Globals::GameConfig()->SetScoreboardFileSystem(box_.get());
    }
    std::unique_ptr<LeaderboardFlash> Screen(const std::string& file = "flash/top10.swf") {
        AddMovie(file, ColourMovie("402010"));
        std::unique_ptr<LeaderboardFlash> screen(new LeaderboardFlash(file.c_str(), 3, true));
        WaitLoaded(*screen);
        screen->Advance(0.0f);
        Invoked(*screen);
        return screen;
    }
    // What the screen pushed until it reported loading done, without the per-frame loading-icon calls.
    std::vector<std::string> Rows(LeaderboardFlash& screen) {
        std::vector<std::string> rows;
        const bool done = TestSupport::PollUntil([&] {
            for (const std::string& line : Invoked(screen))
                if (line.compare(0, 22, "_root.hideLoadingIcon(") != 0) rows.push_back(line);
            if (!rows.empty() && rows.back() == "_root.setLoadingDone(true)") return true;
            screen.Advance(0.0f);
            return false;
        });
        EXPECT_TRUE(done);
        return rows;
    }
    std::vector<std::string> Page(LeaderboardFlash&, s32 first, s32 last, bool down, bool up) {
        std::vector<std::string> rows;
        for (s32 p = first; p <= last; ++p)
            rows.push_back("_root.pushItem(\"P" + std::to_string(p) + "\", " + std::to_string(1000 - p) + ", " +
                           std::to_string(p) + ")");
        rows.push_back(std::string("_root.showDownArrow(") + (down ? "true" : "false") + ")");
        rows.push_back(std::string("_root.showUpArrow(") + (up ? "true" : "false") + ")");
        rows.push_back("_root.setLoadingDone(true)");
        return rows;
    }
    static std::vector<s32> Scores(u32 count) {
        std::vector<s32> scores;
        for (u32 i = 1; i <= count; ++i) scores.push_back(s32(1000 - i));
        return scores;
    }
    void CloseDialog() {
        GFxHost::QueueCall("dialogmessage.swf", "CloseDialog", {Value::Num(FlashMovies::FDCR_OK)});
        Manager().Tick(0.1f);
    }

    RecordingVideos* videos_ = nullptr;
    std::unique_ptr<WiiWriteableFileSystem> box_;
    std::string root_;
};

TEST_F(LeaderboardTest, TwelveEntriesPageFiveAtATimeWithTheirArrows) {
    Table(12, Scores(12));
    std::unique_ptr<LeaderboardFlash> screen = Screen();
    Call(*screen, "PopulateLocal", {Value::Num(5)});
    EXPECT_EQ(Page(*screen, 1, 5, true, false), Rows(*screen));
    Call(*screen, "ScrollDown", {Value::Num(5)});
    Call(*screen, "PopulateLocal", {Value::Num(5)});
    EXPECT_EQ(Page(*screen, 6, 10, true, true), Rows(*screen));
    Call(*screen, "ScrollDown", {Value::Num(5)});
    Call(*screen, "PopulateLocal", {Value::Num(5)});
    EXPECT_EQ(Page(*screen, 11, 12, false, true), Rows(*screen));
    // Past the end: the window goes back one page.
    Call(*screen, "ScrollDown", {Value::Num(5)});
    Call(*screen, "PopulateLocal", {Value::Num(5)});
    EXPECT_EQ(Page(*screen, 11, 12, false, true), Rows(*screen));
    // Up from 10 to 0, then "ScrollUp" at the first page changes nothing.
    Call(*screen, "ScrollUp", {Value::Num(5)});
    Call(*screen, "ScrollUp", {Value::Num(5)});
    Call(*screen, "ScrollUp", {Value::Num(5)});
    Call(*screen, "PopulateLocal", {Value::Num(5)});
    EXPECT_EQ(Page(*screen, 1, 5, true, false), Rows(*screen));
    // Moved below the first entry, the window starts again at the first entry.
    Call(*screen, "ScrollDown", {Value::Num(2)});
    Call(*screen, "ScrollUp", {Value::Num(5)});
    Call(*screen, "PopulateLocal", {Value::Num(5)});
    EXPECT_EQ(Page(*screen, 1, 5, true, false), Rows(*screen));
    // Wrong calls change nothing.
    Call(*screen, "ScrollDown", {Value::Str("5")});
    Call(*screen, "ScrollDown");
    Call(*screen, "PopulateLocal", {Value::Str("5")});
    Call(*screen, "PopulateLocal");
    screen->Advance(0.0f);
    for (const std::string& line : Invoked(*screen)) EXPECT_EQ("_root.hideLoadingIcon(0)", line);
}

TEST_F(LeaderboardTest, NoDownArrowAfterTheLastEntryOrBeforeAZeroScore) {
    Table(5, Scores(5));
    std::unique_ptr<LeaderboardFlash> screen = Screen();
    Call(*screen, "PopulateLocal", {Value::Num(5)});
    EXPECT_EQ(Page(*screen, 1, 5, false, false), Rows(*screen));
    screen.reset();
    Score::Scoreboard::ForgetEntries();
    Table(10, Scores(5));  // a sixth entry scoring 0
    screen = Screen();
    Call(*screen, "PopulateLocal", {Value::Num(5)});
    EXPECT_EQ(Page(*screen, 1, 5, false, false), Rows(*screen));
}

TEST_F(LeaderboardTest, AnEmptyTableOrNoContainer) {
    std::unique_ptr<LeaderboardFlash> screen = Screen();
    Call(*screen, "PopulateLocal", {Value::Num(5)});
    EXPECT_EQ((std::vector<std::string>{"_root.pushItem(\"No Data\", 0, 0, 0)", "_root.setLoadingDone(true)"}),
              Rows(*screen));
    Table(0, {});
    Call(*screen, "PopulateLocal", {Value::Num(5)});
    EXPECT_EQ((std::vector<std::string>{"_root.showDownArrow(false)", "_root.showUpArrow(false)",
                                        "_root.setLoadingDone(true)"}),
              Rows(*screen));
}

TEST_F(LeaderboardTest, OnlyTheLaterOfTwoCallsInAFrameRuns) {
    Table(12, Scores(12));
    std::unique_ptr<LeaderboardFlash> screen = Screen();
    GFxHost::QueueCall("top10.swf", "Populate", {});
    GFxHost::QueueCall("top10.swf", "PopulateLocal", {Value::Num(5)});
    screen->Advance(0.0f);
    EXPECT_FALSE(Manager().HasModalDialog());
    EXPECT_EQ(Page(*screen, 1, 5, true, false), Rows(*screen));
    GFxHost::QueueCall("top10.swf", "PopulateLocal", {Value::Num(5)});
    GFxHost::QueueCall("top10.swf", "Populate", {});
    screen->Advance(0.0f);
    EXPECT_EQ(screen->GetErrorDialog(), Manager().GetModalDialog());
}

TEST_F(LeaderboardTest, OnlineTablesEndInTheDialogAndTheLocalTableComesBack) {
    Table(12, Scores(12));
    std::unique_ptr<LeaderboardFlash> screen = Screen();
    Call(*screen, "PopulateLocal", {Value::Num(5)});
    Rows(*screen);
    Call(*screen, "ScrollDown", {Value::Num(5)});
    EXPECT_EQ("false", Call(*screen, "MyPosition").ToString());
    Call(*screen, "ShowGamercard", {Value::Num(1)});
    EXPECT_FALSE(Manager().HasModalDialog());
    Invoked(*screen->GetErrorDialog());
    Call(*screen, "Populate", {Value::Num(1)});
    FlashMovies::DialogFlashMovie* dialog = screen->GetErrorDialog();
    ASSERT_EQ(dialog, Manager().GetModalDialog());
    EXPECT_EQ((std::vector<std::string>{"_root.showDialog()", "_root.setState(1, \"\")",
                                        "_root.setTitle(\"Scoreboard are not supported\")",
                                        "_root.setMessage(\"This platform has no scoreboard implementation. You "
                                        "should not see this.\")"}),
              Invoked(*dialog));
    CloseDialog();
    EXPECT_FALSE(Manager().HasModalDialog());
    Invoked(*screen);
    screen->Advance(0.0f);
    EXPECT_EQ(std::vector<std::string>{"forceLocalLeaderboard()"}, Invoked(*screen));
    EXPECT_EQ(FlashMovies::FDCR_NONE, dialog->GetResult());
    // From the first entry, although the table was scrolled before.
    EXPECT_EQ(Page(*screen, 1, 5, true, false), Rows(*screen));
}

TEST_F(LeaderboardTest, RowPicturesForShownRowsOnly) {
    Table(12, Scores(12));
    std::unique_ptr<LeaderboardFlash> screen = Screen();
    QZCore::Scaleform::ImageLoader::ImageInfo info;
    EXPECT_FALSE(screen->LoadImageLoaderImage("img://avatar_0_", info));  // no table yet
    Call(*screen, "ScrollDown", {Value::Num(5)});
    Call(*screen, "PopulateLocal", {Value::Num(5)});
    Rows(*screen);
    EXPECT_TRUE(screen->LoadImageLoaderImage("img://avatar_1_", info));
    EXPECT_TRUE(info.isMemoryImage_);
    ASSERT_NE(nullptr, info.memImage_);
    EXPECT_EQ(info.memImage_->GetSize().x, info.targetWidth_);
    EXPECT_EQ(info.memImage_->GetSize().y, info.targetHeight_);
    QZCore::Scaleform::ImageLoader::ImageInfo letter;
    EXPECT_TRUE(screen->LoadImageLoaderImage("img://avatar_x_", letter));  // a letter reads as row 0
    QZCore::Scaleform::ImageLoader::ImageInfo refused;
    EXPECT_FALSE(screen->LoadImageLoaderImage("img://avatar_7_", refused));
    EXPECT_FALSE(screen->LoadImageLoaderImage("img://avatar_5_", refused));
    EXPECT_FALSE(screen->LoadImageLoaderImage("img://avatar_3", refused));  // too short
    EXPECT_FALSE(screen->LoadImageLoaderImage("img://avatar_", refused));
    // Rows beyond the table on the last page.
    Call(*screen, "ScrollDown", {Value::Num(5)});
    Call(*screen, "PopulateLocal", {Value::Num(5)});
    Rows(*screen);
    EXPECT_TRUE(screen->LoadImageLoaderImage("img://avatar_1_", info));
    EXPECT_FALSE(screen->LoadImageLoaderImage("img://avatar_2_", refused));
}

// Entries without a photo (every entry of a console without a camera): each shown row's loading mark goes once
// the movie has asked for its picture, not the first row's alone.
TEST_F(LeaderboardTest, EveryRowsLoadingMarkGoesWhenItsPictureIsAskedForAndHasNoPhoto) {
    Table(10, Scores(3));
    std::unique_ptr<LeaderboardFlash> screen = Screen();
    Call(*screen, "PopulateLocal", {Value::Num(5)});
    Rows(*screen);
    QZCore::Scaleform::ImageLoader::ImageInfo info;
    for (const char* address : {"img://avatar_0_", "img://avatar_1_", "img://avatar_2_"})
        EXPECT_TRUE(screen->LoadImageLoaderImage(address, info)) << address;
    std::set<std::string> hidden;
    for (int frame = 0; frame < 10; ++frame) {
        screen->Advance(0.0f);
        for (const std::string& line : Invoked(*screen)) hidden.insert(line);
    }
    for (const char* row : {"_root.hideLoadingIcon(0)", "_root.hideLoadingIcon(1)", "_root.hideLoadingIcon(2)"})
        EXPECT_EQ(1u, hidden.count(row)) << row;
}

TEST_F(LeaderboardTest, ThePresentersReactionToThePlayersPlaces) {
    std::unique_ptr<LeaderboardFlash> screen = Screen();
    Game::GameConfig& config = *Globals::GameConfig();
    Score::ScoreManager& scores = config.ScoreManager();
    config.SetPlayerCount(1);
    struct Single {
        u8 rank;
        const char* video;
    };
    for (const Single& c : {Single{3, "PostGameTop10SinglePlayer4"}, Single{0, "PostGameTop10SinglePlayer1"},
                            Single{9, "PostGameTop10SinglePlayer10"}, Single{10, "PostGameTop10SinglePlayer0"},
                            Single{200, "PostGameTop10SinglePlayer0"}}) {
        videos_->plays.clear();
        scores.SetPlayerScoreboardRank(0, c.rank);
        Call(*screen, "PlayFeedbackVideo", {Value::Num(1)});
        EXPECT_EQ((std::vector<RecordingVideos::Play>{{c.video, "", true}}), videos_->plays) << int(c.rank);
    }
    // Two players dancing against each other.
    config.SetPlayerCount(2);
    Score::TeamManager& teams = config.TeamManager();
    teams.SetMode(Score::MODE_PARTY);
    teams.SetTeam(0, 0);
    teams.SetTeam(1, 1);
    teams.GenarateRounds();
    ASSERT_NE(-1, teams.GetRightPlayer());
    struct Two {
        u8 p1, p2, shown;
        const char* video;  // null: nothing plays
    };
    const Two cases[] = {
        {10, 12, 0, "PostGameTop10MultiPlayerNoOneOnBoard"},
        {2, 10, 0, "PostGameTop10MultiPlayerP1OnBoardP2Not"},
        {2, 3, 0, "PostGameTop10MultiPlayerBothOnBoardP1OnePlaceHigher"},
        {2, 3, 1, nullptr},
        {1, 5, 0, "PostGameTop10MultiPlayerBothOnBoardP1Higher"},
        {11, 4, 1, "PostGameTop10MultiPlayerP2OnBoardP1Not"},
        {5, 4, 1, "PostGameTop10MultiPlayerBothOnBoardP2OnePlaceHigher"},
        {7, 2, 1, "PostGameTop10MultiPlayerBothOnBoardP2Higher"},
        {7, 2, 0, nullptr},
    };
    for (const Two& c : cases) {
        videos_->plays.clear();
        scores.SetPlayerScoreboardRank(0, c.p1);
        scores.SetPlayerScoreboardRank(1, c.p2);
        scores.SetScoringPlayer(c.shown);
        Call(*screen, "PlayFeedbackVideo");
        std::vector<RecordingVideos::Play> expected;
        if (c.video) expected.push_back({c.video, "", true});
        EXPECT_EQ(expected, videos_->plays) << int(c.p1) << " " << int(c.p2) << " " << int(c.shown);
    }
    // The destructor stops every reaction the screen can play.
    videos_->stops.clear();
    screen.reset();
    const std::vector<std::string> stops = {
        "PostGameTop10MultiPlayerNoOneOnBoard",
        "PostGameTop10MultiPlayerP1OnBoardP2Not",
        "PostGameTop10MultiPlayerBothOnBoardP1OnePlaceHigher",
        "PostGameTop10MultiPlayerBothOnBoardP1Higher",
        "PostGameTop10MultiPlayerP2OnBoardP1Not",
        "PostGameTop10MultiPlayerBothOnBoardP2OnePlaceHigher",
        "PostGameTop10MultiPlayerBothOnBoardP2Higher",
        "PostGameTop10SinglePlayer0",
        "PostGameTop10SinglePlayer1",
        "PostGameTop10SinglePlayer2",
        "PostGameTop10SinglePlayer3",
        "PostGameTop10SinglePlayer4",
        "PostGameTop10SinglePlayer5",
        "PostGameTop10SinglePlayer6",
        "PostGameTop10SinglePlayer7",
        "PostGameTop10SinglePlayer8",
        "PostGameTop10SinglePlayer9",
        "PostGameTop10SinglePlayer10",
    };
    EXPECT_EQ(stops, videos_->stops);
}

// A screen that goes while its error dialog is up leaves the screen manager nothing to advance.
TEST_F(LeaderboardTest, GoingWhileTheDialogIsUpWithdrawsItFromTheManager) {
    std::unique_ptr<LeaderboardFlash> screen = Screen();
    Call(*screen, "Populate");
    ASSERT_EQ(screen->GetErrorDialog(), Manager().GetModalDialog());
    screen.reset();
    EXPECT_FALSE(Manager().HasModalDialog());
    Manager().Tick(0.1f);
    Manager().Tick(0.1f);
    EXPECT_EQ(nullptr, Manager().GetModalDialog());
}

// The local table may still be loading when the screen goes: nothing of the screen is touched afterwards.
TEST_F(LeaderboardTest, GoingWhileTheTableLoads) {
    Table(12, Scores(12));
    for (int i = 0; i < 20; ++i) {
        std::unique_ptr<LeaderboardFlash> screen = Screen();
        Call(*screen, "PopulateLocal", {Value::Num(5)});
    }
    std::unique_ptr<LeaderboardFlash> screen = Screen();
    Call(*screen, "PopulateLocal", {Value::Num(5)});
    EXPECT_EQ(Page(*screen, 1, 5, true, false), Rows(*screen));
}

}  // namespace
