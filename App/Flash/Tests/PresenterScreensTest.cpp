// The screens that start the presenter's videos (their three video calls) and the loading screen: what
// reaches the menu video manager, what the loading screen answers from the chosen track and the per-track
// statistics, and the introduction the dance game waits for.
#include <memory>

#include "App/Flash/FlashMovieBuilder.h"
#include "App/Flash/LoadingScreenFlash.h"
#include "App/Flash/PlayBinkMovie.h"
#include "App/Flash/Tests/FlashFixture.h"
#include "App/Flash/Tests/VideoRequests.h"
#include "App/Game/GameConfig.h"
#include "App/Main/StartupConfig.h"
#include "App/Scoring/Scoreboard.h"
#include "App/Speech/SubtitleManager.h"
#include "App/Tracks/TrackConfigLoader.h"
#include "Core/Plat/File/Wii/WiiWriteableFileSystem.h"

namespace {

using FlashTestSupport::ColourMovie;
using FlashTestSupport::RecordingVideos;
using GFxHost::Value;
using Play = RecordingVideos::Play;

// The base is never built for a file of its own; a screen of it is enough to test its calls.
class BinkScreen : public FlashMovies::PlayBinkMovie {
public:
    using PlayBinkMovie::PlayBinkMovie;
};

class PresenterScreensTest : public FlashTestSupport::FlashFixture {
protected:
    void SetUp() override {
        FlashFixture::SetUp();
        Score::Scoreboard::ForgetEntries();
        videos_ = FlashTestSupport::InstallVideos();
    }
    void TearDown() override {
        Globals::GameConfig()->SetTrack(nullptr);
        Globals::GameConfig()->SetScoreboardFileSystem(nullptr);
        Score::Scoreboard::ForgetEntries();
        for (Tracks::TrackConfig* t : tracks_) delete t;
        box_.reset();
        FlashFixture::TearDown();
    }
    template <typename S>
    std::unique_ptr<S> Make(const std::string& file) {
        AddMovie(file, ColourMovie("202020"));
        std::unique_ptr<S> screen(new S(file.c_str(), 3, true));
        WaitLoaded(*screen);
        return screen;
    }
    std::unique_ptr<FlashMovies::LoadingScreenFlash> Loading() {
        AddMovie("flash/loading.swf", ColourMovie("202020"));
        FlashMovies::AppFlashMovie* made = FlashMovies::FlashMovieBuilder().CreateFlashMovie("loading.swf");
        auto* screen = dynamic_cast<FlashMovies::LoadingScreenFlash*>(made);
        EXPECT_NE(nullptr, screen);
        if (!screen) delete made;
        std::unique_ptr<FlashMovies::LoadingScreenFlash> owned(screen);
        if (owned) WaitLoaded(*owned);
        return owned;
    }
    // A track of the catalogue, as its folder's configuration file describes it.
    Tracks::TrackConfig* Track(const std::string& attributes) {
        const std::string folder = "TRACK:/T/", file = "config.xml";
        const std::string xml = "<TrackConfig><Track " + attributes + "/></TrackConfig>";
        Tracks::TrackConfigLoader loader(tracks_, folder, file);
        loader.ParseBuffer(xml.data(), static_cast<s32>(xml.size()));
        EXPECT_NE(nullptr, loader.GetTrackConfig()) << attributes;
        return loader.GetTrackConfig();
    }
    // The score-table container on the console storage, made and empty.
    QZCore::File::WiiWriteableFileSystem& Container() {
        std::vector<QZCore::File::WiiWriteableFileSystem::FileStructureInfo> files;
        for (const StartupConfig::ScoreboardFile& f : StartupConfig::ScoreboardFiles())
            files.emplace_back(f.fileName, f.fileSize);
        box_.reset(new QZCore::File::WiiWriteableFileSystem(files, "scoreboards", *Globals::App()->GetThreadScheduler()));
        EXPECT_TRUE(box_->Create());
        return *box_;
    }
    // Statistics written into the container the way the results screen writes them.
    // The statistics are the program's: they hold only these entries until the screen reads them back.
    void SaveStatistics(const std::vector<Score::GlobalStats::Entry>& entries) {
        Score::Scoreboard::ForgetEntries();
        Score::GlobalStats stats;
        for (const Score::GlobalStats::Entry& e : entries) stats.AddEntry(e);
        stats.Save(*box_);
        ASSERT_TRUE(TestSupport::PollUntil([&] { return stats.OperationComplete(); }));
        Score::Scoreboard::ForgetEntries();
    }
    static Score::GlobalStats::Entry Stats(u32 id, u32 shortPlays, u32 shortBest, u32 longPlays, u32 longBest) {
        Score::GlobalStats::Entry e(static_cast<int>(id));
        e.shortTimesPlayed = shortPlays;
        e.shortHighScore = shortBest;
        e.longTimesPlayed = longPlays;
        e.longHighScore = longBest;
        return e;
    }

    RecordingVideos* videos_ = nullptr;
    std::vector<Tracks::TrackConfig*> tracks_;
    std::unique_ptr<QZCore::File::WiiWriteableFileSystem> box_;
};

TEST_F(PresenterScreensTest, VideoCallsReachTheMenuVideoManager) {
    MakePlayer();
    Prefs().subtitles = true;
    std::unique_ptr<BinkScreen> screen = Make<BinkScreen>("flash/results.swf");
    struct Case {
        std::vector<Value> args;
        std::vector<Play> plays;
    };
    const Case cases[] = {
        {{}, {}},
        {{Value::Str("LoadingA")}, {{"LoadingA", "", true}}},
        {{Value::Str("LoadingA"), Value::Str("Clip2")}, {{"LoadingA", "Clip2", true}}},
        {{Value::Str("LoadingA"), Value::Str("Gone"), Value::Bool(false)}, {{"LoadingA", "Gone", false}}},
        {{Value::Str("LoadingA"), Value::Str(""), Value::Bool(true), Value::Num(7)}, {{"LoadingA", "", true}}},
    };
    for (const Case& c : cases) {
        videos_->plays.clear();
        EXPECT_EQ("undefined", Call(*screen, "PlayBinkMovie", c.args).ToString());
        EXPECT_EQ(c.plays, videos_->plays) << c.args.size() << " arguments";
    }

    // A stop clears the subtitles, whether or not that collection plays; without arguments nothing.
    Globals::SubtitleManager()->Set("A line of the presenter", 3.0f);
    Call(*screen, "StopBinkMovie");
    EXPECT_TRUE(videos_->stops.empty());
    EXPECT_FALSE(Globals::SubtitleManager()->GetTimingData().empty());
    Call(*screen, "StopBinkMovie", {Value::Str("NotPlaying")});
    EXPECT_EQ(std::vector<std::string>({"NotPlaying"}), videos_->stops);
    EXPECT_TRUE(Globals::SubtitleManager()->GetTimingData().empty());

    EXPECT_EQ("true", Call(*screen, "IsBinkMovieIdle").ToString());
    videos_->idle = false;
    EXPECT_EQ("false", Call(*screen, "IsBinkMovieIdle").ToString());

    // Names are exact: another letter case goes on to the bases, which do not know it.
    videos_->plays.clear();
    EXPECT_FALSE(screen->ExternalInterfaceCallback("playBinkMovie", {QZCore::Scaleform::ASValue("LoadingA")}));
    EXPECT_TRUE(videos_->plays.empty());
    // The game set-up and common calls stay available.
    EXPECT_EQ("\"Wii\"", Call(*screen, "GetPlatform").ToString());
    EXPECT_TRUE(screen->ExternalInterfaceCallback("GetGamemode", {}));
}

TEST_F(PresenterScreensTest, TheLoadingScreenAnswersTheChosenTrack) {
    Tracks::TrackConfig* track =
        Track("name=\"City Lights\" artist=\"The Lamps\" style=\"<SONG_STYLE.POP>\" difficulty=\"3\" uid=\"4\"");
    ASSERT_NE(nullptr, track);
    std::unique_ptr<FlashMovies::LoadingScreenFlash> screen = Loading();
    ASSERT_NE(nullptr, screen);
    EXPECT_EQ(3u, screen->GetInputFlags());
    // Nothing chosen: no answers about a track, and no statistics.
    EXPECT_EQ("undefined", Call(*screen, "GetTrackName").ToString());
    EXPECT_EQ("0", Call(*screen, "GetHighscore").ToString());
    Globals::GameConfig()->SetTrack(track);
    EXPECT_EQ("\"City Lights\"", Call(*screen, "GetTrackName").ToString());
    EXPECT_EQ("\"The Lamps\"", Call(*screen, "GetTrackArtist").ToString());
    EXPECT_EQ("3", Call(*screen, "GetTrackDifficulty").ToString());
    // A track never played.
    EXPECT_EQ("0", Call(*screen, "GetHighscore").ToString());
    EXPECT_EQ("0", Call(*screen, "GetTimesPlayed").ToString());
}

TEST_F(PresenterScreensTest, TheLoadingScreenReadsTheSavedStatistics) {
    Tracks::TrackConfig* track = Track("name=\"A\" uid=\"4\"");
    ASSERT_NE(nullptr, track);
    Globals::GameConfig()->SetTrack(track);
    Globals::GameConfig()->SetScoreboardFileSystem(&Container());
    SaveStatistics({Stats(4, 2, 1200, 5, 3400), Stats(0, 7, 70, 8, 880), Stats(9, 1, 1, 1, 1)});

    std::unique_ptr<FlashMovies::LoadingScreenFlash> screen = Loading();
    ASSERT_NE(nullptr, screen);
    struct Case {
        Score::Mode mode;
        bool longVersion;
        const char* best;
        const char* plays;
    };
    const Case cases[] = {
        {Score::MODE_PARTY, false, "1200", "2"},
        {Score::MODE_PARTY, true, "3400", "5"},
        {Score::MODE_VS, true, "3400", "5"},
        // Survival keeps one entry, id 0, and always its long fields.
        {Score::MODE_SURVIVAL, false, "880", "8"},
        {Score::MODE_SURVIVAL, true, "880", "8"},
    };
    for (const Case& c : cases) {
        Globals::GameConfig()->TeamManager().SetMode(c.mode);
        Globals::GameConfig()->SetLongTrack(c.longVersion);
        EXPECT_EQ(c.best, Call(*screen, "GetHighscore").ToString()) << c.mode << " " << c.longVersion;
        EXPECT_EQ(c.plays, Call(*screen, "GetTimesPlayed").ToString()) << c.mode << " " << c.longVersion;
    }
    Globals::GameConfig()->TeamManager().SetMode(Score::MODE_PARTY);

    // Two entries of one track: the later counts. A replay reads the statistics anew.
    Score::GlobalStats().AddEntry(Stats(4, 3, 1500, 6, 3600));
    EXPECT_EQ("3600", Call(*screen, "GetHighscore").ToString());
    SaveStatistics({Stats(4, 2, 1200, 9, 9999)});
    screen->ReloadStats();
    EXPECT_FALSE(screen->IsLoaded());
    WaitLoaded(*screen);
    EXPECT_EQ("9999", Call(*screen, "GetHighscore").ToString());
    EXPECT_EQ("9", Call(*screen, "GetTimesPlayed").ToString());
}

// Without a score-table container (no console storage) the statistics count as loaded, with no entries.
TEST_F(PresenterScreensTest, TheLoadingScreenLoadsWithoutAContainer) {
    Globals::GameConfig()->SetTrack(Track("name=\"A\" uid=\"4\""));
    ASSERT_EQ(nullptr, Globals::GameConfig()->ScoreboardFiles());
    std::unique_ptr<FlashMovies::LoadingScreenFlash> screen = Loading();
    ASSERT_NE(nullptr, screen);
    EXPECT_TRUE(screen->IsLoaded());
    screen->ReloadStats();
    EXPECT_TRUE(screen->IsLoaded());
    EXPECT_EQ("0", Call(*screen, "GetHighscore").ToString());
    EXPECT_EQ("0", Call(*screen, "GetTimesPlayed").ToString());
}

TEST_F(PresenterScreensTest, TheIntroductionPlaysUntilTheMovieReportsItsEnd) {
    Tracks::TrackConfig* withPresenter = Track("name=\"P\" uid=\"1\" pimsa=\"true\"");
    Tracks::TrackConfig* without = Track("name=\"Q\" uid=\"2\"");
    std::unique_ptr<FlashMovies::LoadingScreenFlash> screen = Loading();
    ASSERT_NE(nullptr, screen);
    screen->Advance(0.0f);
    Invoked(*screen);
    struct Case {
        u8 players;
        Tracks::TrackConfig* track;
        const char* collection;
    };
    const Case cases[] = {
        {1, withPresenter, "SinglePlayerLoadingPimsa"},
        {1, without, "SinglePlayerLoading"},
        {0, nullptr, "SinglePlayerLoading"},
        {2, withPresenter, "MultiPlayerLoading"},
        {4, without, "MultiPlayerLoading"},
    };
    for (const Case& c : cases) {
        Globals::GameConfig()->SetPlayerCount(c.players);
        Globals::GameConfig()->SetTrack(c.track);
        videos_->plays.clear();
        screen->PlayPimsa();
        EXPECT_EQ(std::vector<Play>({{c.collection, "", true}}), videos_->plays) << int(c.players);
        EXPECT_EQ(std::vector<std::string>({"_root.playPimsa()"}), Invoked(*screen));
        EXPECT_FALSE(screen->IsPimsaDone());
        Call(*screen, "PimsaFinished");
        EXPECT_TRUE(screen->IsPimsaDone());
    }
    // The movie's own request restarts the wait, whatever it passes.
    Call(*screen, "PlayPimsaIntro", {Value::Num(5)});
    EXPECT_FALSE(screen->IsPimsaDone());
    Call(*screen, "PimsaFinished");
    EXPECT_TRUE(screen->IsPimsaDone());
    screen->SetState(1);
    EXPECT_EQ(std::vector<std::string>({"_root.setState(1)"}), Invoked(*screen));

    // Leaving stops the three introduction collections, in this order, and their subtitles.
    MakePlayer();
    Prefs().subtitles = true;
    Globals::SubtitleManager()->Set("Welcome", 2.0f);
    ASSERT_FALSE(Globals::SubtitleManager()->GetTimingData().empty());
    videos_->stops.clear();
    screen.reset();
    EXPECT_EQ(std::vector<std::string>({"MultiPlayerLoading", "SinglePlayerLoadingPimsa", "SinglePlayerLoading"}),
              videos_->stops);
    EXPECT_TRUE(Globals::SubtitleManager()->GetTimingData().empty());
}

}  // namespace
