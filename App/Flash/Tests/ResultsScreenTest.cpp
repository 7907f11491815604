// The results screen: the count of the score and bonuses with what it sends the movie and the sounds it
// plays, the feedback video for the result, and what it records: the track's high-score table and the
// per-track statistics in the score-table container, as the next start reads them back.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "App/DataTracking/DanceItemLists.h"
#include "App/DataTracking/Item.h"
#include "App/DataTracking/ItemList.h"
#include "App/Flash/FlashMovieBuilder.h"
#include "App/Flash/ResultFlash.h"
#include "App/Flash/Tests/FlashFixture.h"
#include "App/Flash/Tests/VideoRequests.h"
#include "App/Game/GameConfig.h"
#include "App/Main/StartupConfig.h"
#include "App/Scoring/Scoreboard.h"
#include "App/Scoring/Tests/ScoringFakes.h"
#include "App/Scoring/Tests/ScoringGlobals.h"
#include "App/Sound/SoundManager.h"
#include "App/Tracks/TrackConfigLoader.h"
#include "ConsoleSdk/NAND.h"
#include "Core/Plat/File/Wii/Tests/ScoreboardsLayout.h"
#include "Core/Plat/File/Wii/WiiWriteableFileSystem.h"

namespace {

using FlashMovies::ResultFlash;
using FlashTestSupport::ColourMovie;
using FlashTestSupport::RecordingVideos;
using QZCore::File::WiiWriteableFileSystem;
using Score::Bonus;
using Score::GlobalStats;
using Score::Scoreboard;

// The sound effects the screen starts, with their arguments.
class RecordingSounds : public Sound::Manager {
public:
    bool DoSfx(const std::string& name, float position, int oneOnly, bool looping, unsigned long strip) override {
        started.push_back(name);
        if (position != 0.5f || oneOnly != 1 || looping || strip != 2) wrongArguments.push_back(name);
        return true;
    }
    std::vector<std::string> started;
    std::vector<std::string> wrongArguments;
};

typedef std::vector<std::pair<Bonus, u32>> Bonuses;

class ResultsScreenTest : public FlashTestSupport::FlashFixture {
protected:
    void SetUp() override {
        FlashFixture::SetUp();
        char pattern[] = "/tmp/tvrXXXXXX";
        if (mkdtemp(pattern) != nullptr) root_ = pattern;
        Host::Nand::SetRoot(root_);
        Scoreboard::ForgetEntries();
        videos_ = FlashTestSupport::InstallVideos();
        delete Globals::SetSoundManager(nullptr);
        sounds_ = new RecordingSounds();
        Globals::SetSoundManager(sounds_);
        MakePlayer();
        Globals::ItemListManager()->DataBind();
        AddMovie("flash/results.swf", ColourMovie("102040"));
        AddMovie("flash/dialogmessage.swf", ColourMovie("000000"));
        Players(Score::MODE_PARTY, {0});
    }
    void TearDown() override {
        Globals::GameConfig()->SetTrack(nullptr);
        Globals::GameConfig()->SetScoreboardFileSystem(nullptr);
        Globals::GameConfig()->TeamManager().Reset();
        Globals::GameConfig()->ScoreManager().Reset();
        Scoreboard::ForgetEntries();
        for (Tracks::TrackConfig* t : tracks_) delete t;
        box_.reset();
        Globals::SetSoundManager(nullptr);
        delete sounds_;
        Globals::SetSoundManager(new Sound::Manager());
        FlashFixture::TearDown();
        Host::Nand::Restart();
        if (!root_.empty()) std::system(("rm -rf '" + root_ + "'").c_str());
    }

    // The game's players: their numbers in this mode, each in a team of his own, one round.
    void Players(Score::Mode mode, const std::vector<u8>& players) {
        Score::TeamManager& teams = Globals::GameConfig()->TeamManager();
        teams.Reset();
        teams.SetMode(mode);
        for (u8 p : players) teams.SetTeam(p, p);
        teams.SetRoundsCount(1);
        teams.GenarateRounds();
        Globals::GameConfig()->SetPlayerCount(static_cast<u8>(players.size()));
    }
    Tracks::TrackConfig* Track(u32 uid) {
        const std::string xml = "<TrackConfig><Track name=\"T\" uid=\"" + std::to_string(uid) + "\"/></TrackConfig>";
        // The loader keeps the folder and file names it is given.
        const std::string folder = "TRACK:/T/", file = "config.xml";
        Tracks::TrackConfigLoader loader(tracks_, folder, file);
        loader.ParseBuffer(xml.data(), static_cast<s32>(xml.size()));
        EXPECT_NE(nullptr, loader.GetTrackConfig()) << uid;
        return loader.GetTrackConfig();
    }
    // The score-table container, made on the console storage (or read back from it).
    WiiWriteableFileSystem& Container(bool readBack = false) {
        std::vector<WiiWriteableFileSystem::FileStructureInfo> files;
        for (const StartupConfig::ScoreboardFile& f : StartupConfig::ScoreboardFiles())
            files.emplace_back(f.fileName, f.fileSize);
        box_.reset();
        box_.reset(new WiiWriteableFileSystem(files, "scoreboards", *Globals::App()->GetThreadScheduler()));
        EXPECT_TRUE(readBack ? box_->Load() : box_->Create());
        Globals::GameConfig()->SetScoreboardFileSystem(box_.get());
        return *box_;
    }
    // The scoring slot's result, as the score manager holds it after a dance.
    Score::DanceScoreData& Result(u8 slot = 0) {
        Score::ScoreManager& scores = Globals::GameConfig()->ScoreManager();
        scores.SetScoringPlayer(slot);
        return const_cast<Score::DanceScoreData&>(scores.GetLastDanceScoreData(slot));
    }
    void SetResult(u32 danceScore, const Bonuses& bonuses, Score::Rank rank = Score::Rank_B) {
        Score::DanceScoreData& r = Result();
        r.danceScore = danceScore;
        r.totalScore = danceScore;
        r.bonuses = bonuses;
        r.rank_ = rank;
        r.survival_ = false;
        r.track_ = 0;
    }
    std::unique_ptr<ResultFlash> Screen() {
        FlashMovies::AppFlashMovie* made = FlashMovies::FlashMovieBuilder().CreateFlashMovie("results.swf");
        std::unique_ptr<ResultFlash> screen(dynamic_cast<ResultFlash*>(made));
        if (!screen) {
            delete made;
            ADD_FAILURE() << "results.swf is not the results screen";
            return screen;
        }
        WaitLoaded(*screen);
        screen->Advance(0.0f);
        Invoked(*screen);
        return screen;
    }
    // The movie asks for the result; the screen counts it out at `dt` a frame until it has shown the grade
    // (at most `frames` frames). What it sent the movie, a line a call.
    std::vector<std::string> Count(ResultFlash& screen, float dt, int frames = 400) {
        Call(screen, "GetResultData");
        std::vector<std::string> sent;
        frames_ = 0;
        for (int f = 0; f < frames && screen.IsSendingResults(); ++f, ++frames_) {
            screen.Advance(dt);
            for (const std::string& line : Invoked(screen)) sent.push_back(line);
        }
        EXPECT_FALSE(screen.IsSendingResults()) << "the count did not end";
        return sent;
    }
    // Advances the screen until both its table and its statistics are written.
    void Recorded(ResultFlash& screen) {
        ASSERT_TRUE(TestSupport::PollUntil([&] {
            screen.Advance(0.0f);
            return screen.GetScoreboardState() == ResultFlash::SCOREBOARD_DONE &&
                   screen.GetStatsState() == ResultFlash::SCOREBOARD_DONE;
        }));
    }
    // The results of a dance of track 3's long version scoring `score`, counted out until the table and the
    // statistics are recorded: what the run printed meanwhile.
    std::string Long3Results(u32 score) {
        Globals::GameConfig()->SetTrack(Track(3));
        Globals::GameConfig()->SetLongTrack(true);
        SetResult(score, {});
        std::unique_ptr<ResultFlash> screen = Screen();
        if (!screen) return std::string();
        testing::internal::CaptureStdout();
        Count(*screen, 1.0f);
        Recorded(*screen);
        return testing::internal::GetCapturedStdout();
    }
    // The lines of one script function.
    static std::vector<std::string> Only(const std::vector<std::string>& sent, const std::string& function) {
        std::vector<std::string> out;
        for (const std::string& line : sent)
            if (line.compare(0, function.size() + 1, function + "(") == 0) out.push_back(line);
        return out;
    }
    // The totals the screen showed, in order.
    static std::vector<u32> Totals(const std::vector<std::string>& sent) {
        std::vector<u32> out;
        for (const std::string& line : Only(sent, "_root.setTotalScore"))
            out.push_back(static_cast<u32>(std::stoul(line.substr(line.find(", ") + 2))));
        return out;
    }
    // A table's scores, best first (a table file always holds ten records).
    static std::vector<s32> Scores(const Scoreboard& table) {
        std::vector<s32> out;
        for (const Scoreboard::Entry& e : table.GetEntries()) out.push_back(e.score);
        return out;
    }
    static const GlobalStats::Entry* Stats(u32 id) {
        const GlobalStats::Entry* found = nullptr;
        for (const GlobalStats::Entry& e : GlobalStats().GetEntries())
            if (e.trackID == id) found = &e;
        return found;
    }

    int frames_ = 0;  // of the last count
    std::string root_;
    RecordingVideos* videos_ = nullptr;
    RecordingSounds* sounds_ = nullptr;
    std::vector<Tracks::TrackConfig*> tracks_;
    std::unique_ptr<WiiWriteableFileSystem> box_;
};

// Without bonuses: about two seconds of counting the dance score into the total, the total, the grade;
// without a container, only the count.
TEST_F(ResultsScreenTest, TheScoreCountsIntoTheTotalThenTheGradeShows) {
    SetResult(1000, {}, Score::Rank_B);
    std::unique_ptr<ResultFlash> screen = Screen();
    ASSERT_NE(nullptr, screen);
    EXPECT_EQ(3u, screen->GetInputFlags());
    // 500 points a second, 125 a frame of 0.25 s.
    const std::vector<std::string> expected = {
        "_root.setBonusText(0, \"\")",  "_root.setBonusValues(0, 0)",   "_root.setPlayerName(0, \"Ana\")",
        "_root.setTotalScore(0, 0)",    "_root.pulsePlayerScore()",     "_root.setPlayerScore(0, 875)",
        "_root.setTotalScore(0, 125)",  "_root.setPlayerScore(0, 750)", "_root.setTotalScore(0, 250)",
        "_root.setPlayerScore(0, 625)", "_root.setTotalScore(0, 375)",  "_root.setPlayerScore(0, 500)",
        "_root.setTotalScore(0, 500)",  "_root.setPlayerScore(0, 375)", "_root.setTotalScore(0, 625)",
        "_root.setPlayerScore(0, 250)", "_root.setTotalScore(0, 750)",  "_root.setPlayerScore(0, 125)",
        "_root.setTotalScore(0, 875)",  "_root.setPlayerScore(0, 0)",   "_root.setTotalScore(0, 1000)",
        "_root.setPlayerScore(0, 0)",   "_root.setBonusValues(0, 0)",   "_root.setBonusText(0, \"\")",
        "_root.setTotalScore(0, 1000)", "_root.showGrade(0, 2)",
    };
    EXPECT_EQ(expected, Count(*screen, 0.25f));
    // A frame each to start and to post, 8 for the score, one to find no bonus, one for the grade.
    EXPECT_EQ(12, frames_);
    EXPECT_TRUE(sounds_->started.empty());
    EXPECT_EQ(ResultFlash::RESULTS_DONE, screen->GetState());
    // Without a score-table container nothing is read or written.
    EXPECT_EQ(ResultFlash::SCOREBOARD_INIT, screen->GetScoreboardState());
    EXPECT_EQ(ResultFlash::SCOREBOARD_INIT, screen->GetStatsState());
}

// Each bonus counts on its own for about two seconds, with its text and its sound.
TEST_F(ResultsScreenTest, EachBonusCountsWithItsTextAndSound) {
    struct Case {
        Bonuses bonuses;
        std::vector<std::string> texts;
        std::vector<std::string> sounds;
    };
    const Case cases[] = {
        {{{Score::Bonus_MoveStreakPerfect, 200}, {Score::Bonus_MoveStreakGreat, 200}, {Score::Bonus_PoseStreak, 200}},
         {"\"<BONUS.PERFECT>\"", "\"<BONUS.GREAT>\"", "\"<BONUS.POSE>\""},
         {"Bonus2.ogg", "Bonus3.ogg", "Bonus4.ogg"}},
        {{{Score::Bonus_PoseStreak, 200},
          {Score::Bonus_MoveStreakPerfect, 200},
          {Score::Bonus_MoveStreakGreat, 200},
          {Score::Bonus_MoveStreakOK, 200},
          {Score::Bonus_Comeback, 200},
          {Score::Bonus_Lives, 200}},
         {"\"<BONUS.POSE>\"", "\"<BONUS.PERFECT>\"", "\"<BONUS.GREAT>\"", "\"<BONUS.MOVE>\"", "\"<BONUS.COMEBACK>\"",
          "\"<BONUS.LIVES>\""},
         {"Bonus2.ogg", "Bonus3.ogg", "Bonus4.ogg", "Bonus5.ogg", "Bonus5.ogg", "Bonus5.ogg"}},
    };
    for (const Case& c : cases) {
        const u32 score = 1000 + 200 * static_cast<u32>(c.bonuses.size());
        SetResult(score, c.bonuses, Score::Rank_A);
        sounds_->started.clear();
        std::unique_ptr<ResultFlash> screen = Screen();
        ASSERT_NE(nullptr, screen);
        const std::vector<std::string> sent = Count(*screen, 0.25f);
        std::vector<std::string> texts;
        for (const std::string& line : Only(sent, "_root.setBonusText")) {
            const std::string text = line.substr(line.find(", ") + 2, line.size() - line.find(", ") - 3);
            if (text != "\"\"") texts.push_back(text);
        }
        EXPECT_EQ(c.texts, texts);
        EXPECT_EQ(c.sounds, sounds_->started);
        EXPECT_TRUE(sounds_->wrongArguments.empty());
        EXPECT_EQ(c.bonuses.size(), Only(sent, "_root.pulseBonusScore").size());
        // The total climbs to the base score, then through each bonus, and ends on the result.
        const std::vector<u32> totals = Totals(sent);
        for (size_t i = 1; i < totals.size(); ++i) EXPECT_LE(totals[i - 1], totals[i]) << i;
        for (u32 reached = 1000; reached <= score; reached += 200)
            EXPECT_NE(totals.end(), std::find(totals.begin(), totals.end(), reached)) << reached;
        EXPECT_EQ(score, totals.back());
        EXPECT_EQ("_root.showGrade(0, 1)", sent.back());
        // A frame each to start and to post, 8 for the score and 8 for each bonus, one for the grade.
        EXPECT_EQ(2 + 8 + 8 * static_cast<int>(c.bonuses.size()) + 1, frames_);
    }
}

// Counts of a single point end (at least a point a second), and a score short of its bonuses counts from 0
// instead of from a wrapped-around base.
TEST_F(ResultsScreenTest, EveryCountEndsAndNeverShowsMoreThanTheResult) {
    struct Case {
        u32 score;
        Bonuses bonuses;
        u32 highest;  // no total above this
    };
    const Case cases[] = {
        {1, {}, 1},
        {0, {}, 0},
        {101, {{Score::Bonus_MoveStreakOK, 1}}, 101},
        {3, {{Score::Bonus_MoveStreakOK, 1}, {Score::Bonus_PoseStreak, 1}}, 3},
        {100, {{Score::Bonus_MoveStreakPerfect, 300}}, 300},
        {0, {{Score::Bonus_MoveStreakPerfect, 0}}, 0},
    };
    for (const Case& c : cases) {
        SetResult(c.score, c.bonuses);
        std::unique_ptr<ResultFlash> screen = Screen();
        ASSERT_NE(nullptr, screen);
        const std::vector<std::string> sent = Count(*screen, 0.25f, 100);
        const std::vector<u32> totals = Totals(sent);
        ASSERT_FALSE(totals.empty());
        for (u32 total : totals) EXPECT_LE(total, c.highest) << c.score;
        EXPECT_EQ(c.score, totals.back());
    }
}

TEST_F(ResultsScreenTest, TheFeedbackVideoFollowsTheGradeOrTheTracksSurvived) {
    std::unique_ptr<ResultFlash> screen = Screen();
    ASSERT_NE(nullptr, screen);
    struct Case {
        Score::Mode mode;
        u32 rank;
        u32 survived;
        const char* collection;
    };
    const Case cases[] = {
        {Score::MODE_PARTY, 0, 0, "ResultsScoreGradeAPlus"}, {Score::MODE_PARTY, 1, 0, "ResultsScoreGradeA"},
        {Score::MODE_VS, 2, 3, "ResultsScoreGradeB"},        {Score::MODE_TEAM, 3, 0, "ResultsScoreGradeC"},
        {Score::MODE_PARTY, 4, 0, "ResultsScoreGradeF"},     {Score::MODE_PARTY, 5, 0, "ResultsScoreGradeF"},
        {Score::MODE_SURVIVAL, 0, 4, "ResultsScoreGradeA"},  {Score::MODE_SURVIVAL, 0, 3, "ResultsScoreGradeB"},
        {Score::MODE_SURVIVAL, 0, 2, "ResultsScoreGradeB"},  {Score::MODE_SURVIVAL, 0, 1, "ResultsScoreGradeC"},
        {Score::MODE_SURVIVAL, 0, 0, "ResultsScoreGradeF"},  {Score::MODE_SURVIVAL, 0, 5, "ResultsScoreGradeF"},
    };
    for (const Case& c : cases) {
        Globals::GameConfig()->TeamManager().SetMode(c.mode);
        Result().rank_ = static_cast<Score::Rank>(c.rank);
        Result().track_ = c.survived;
        videos_->plays.clear();
        Call(*screen, "PlayFeedbackVideo");
        EXPECT_EQ(std::vector<RecordingVideos::Play>({{c.collection, "", true}}), videos_->plays)
            << c.mode << " " << c.rank << " " << c.survived;
    }
    // The screen's own calls come before its bases'.
    EXPECT_TRUE(screen->ExternalInterfaceCallback("IsBinkMovieIdle", {}));
    EXPECT_FALSE(screen->ExternalInterfaceCallback("getResultData", {}));
    // Leaving stops the five grade videos in order.
    videos_->stops.clear();
    screen.reset();
    EXPECT_EQ(std::vector<std::string>({"ResultsScoreGradeAPlus", "ResultsScoreGradeA", "ResultsScoreGradeB",
                                        "ResultsScoreGradeC", "ResultsScoreGradeF"}),
              videos_->stops);
}

// The track's table of the version danced: a score of 0 is entered nowhere (position 11), a score below a
// full table is not placed (10); the statistics count the play either way.
TEST_F(ResultsScreenTest, TheScoreGoesIntoTheTrackTableOfTheVersionDanced) {
    Container();
    Globals::GameConfig()->SetTrack(Track(3));
    Globals::GameConfig()->SetLongTrack(true);
    {
        // A full long table of track 3.
        Scoreboard table("3", Scoreboard::ScoreboardCategory_Long, 3);
        for (int i = 0; i < 10; ++i) table.AddEntry({"", "Bo", 5000}, box_.get(), nullptr);
        table.Save(*box_);
        ASSERT_TRUE(TestSupport::PollUntil([&] { return table.OperationComplete(); }));
    }
    struct Case {
        u32 uid;
        bool longVersion;
        u32 score;
        u8 position;
    };
    const Case cases[] = {
        {3, true, 0, 11},
        {3, true, 4000, 10},
        {3, true, 6000, 0},
        {3, false, 4000, 0},
    };
    DataTracking::Item* position = Globals::ItemListManager()->GetList(u32(2))->GetItem(u32(6));
    for (const Case& c : cases) {
        Globals::GameConfig()->SetTrack(Track(c.uid));
        Globals::GameConfig()->SetLongTrack(c.longVersion);
        SetResult(c.score, {});
        Globals::GameConfig()->ScoreManager().SetPlayerScoreboardRank(0, 99);
        position->Set(5);
        std::unique_ptr<ResultFlash> screen = Screen();
        ASSERT_NE(nullptr, screen);
        Count(*screen, 1.0f);
        Recorded(*screen);
        EXPECT_EQ(c.position, Globals::GameConfig()->ScoreManager().GetPlayerScoreboardRank(0)) << c.score;
        EXPECT_EQ(0, position->Get()) << c.score;
    }
    // Read back from the container.
    Scoreboard::ForgetEntries();
    Scoreboard table("3", Scoreboard::ScoreboardCategory_Long, 3);
    table.Load(*box_);
    GlobalStats read;
    read.Load(*box_);
    ASSERT_TRUE(TestSupport::PollUntil([&] { return table.OperationComplete() && read.OperationComplete(); }));
    ASSERT_EQ(10u, table.GetEntries().size());
    EXPECT_EQ(6000, table.GetEntries()[0].score);
    EXPECT_EQ("Ana", table.GetEntries()[0].name);
    EXPECT_EQ(5000, table.GetEntries()[9].score);
    Scoreboard shortTable("3", Scoreboard::ScoreboardCategory_Short, 3);
    shortTable.Load(*box_);
    ASSERT_TRUE(TestSupport::PollUntil([&] { return shortTable.OperationComplete(); }));
    EXPECT_EQ(std::vector<s32>({4000, 0, 0, 0, 0, 0, 0, 0, 0, 0}), Scores(shortTable));
    const GlobalStats::Entry* three = Stats(3);
    ASSERT_NE(nullptr, three);
    EXPECT_EQ(3u, three->longTimesPlayed);
    EXPECT_EQ(6000u, three->longHighScore);
    EXPECT_EQ(1u, three->shortTimesPlayed);
    EXPECT_EQ(4000u, three->shortHighScore);
}

// A damaged record set: statistics filled with 57 records of ids no track has, a table holding records out of
// order and records no table can hold (a negative score, control characters in a name). The results drop them
// as they load: the new track's record is written and said so, and the new score takes its place in order.
TEST_F(ResultsScreenTest, RecordsThatCannotBeValidAreDroppedAndPlayingMendsTheFiles) {
    Container();
    std::vector<u8> garbage(57 * 20);
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<u8>(0xA5 ^ (i * 7));
    for (size_t r = 0; r < 57; ++r) garbage[r * 20] = 0x6C;  // every id far above 63
    auto record = [](const char* name, s32 score) {
        std::vector<u8> bytes(32, 0);
        std::copy(name, name + std::strlen(name), bytes.begin() + 12);
        for (int b = 0; b < 4; ++b) bytes[28 + b] = static_cast<u8>(static_cast<u32>(score) >> (24 - 8 * b));
        return bytes;
    };
    std::vector<u8> table;
    for (const std::vector<u8>& r : {record("Bo", 3000), record("\x01\x13\x7f", 1814207152), record("Cy", -5),
                                     record("Di", 9000)})
        table.insert(table.end(), r.begin(), r.end());
    table.resize(320, 0);
    for (const auto& file : {std::make_pair("statistics/global", &garbage), std::make_pair("scoreboards/long/3", &table)}) {
        QZCore::File::IWriteableFile* f = box_->OpenWriteableFile(file.first, true);
        ASSERT_NE(nullptr, f);
        f->Write(file.second->data(), static_cast<u32>(file.second->size()), 0);
        box_->CloseFile(f);
    }
    const std::string said = Long3Results(4425);
    EXPECT_NE(std::string::npos, said.find("results: statistics kept in memory")) << said;
    EXPECT_EQ(1, Globals::GameConfig()->ScoreManager().GetPlayerScoreboardRank(0));

    Scoreboard::ForgetEntries();
    Scoreboard read("3", Scoreboard::ScoreboardCategory_Long, 3);
    read.Load(*box_);
    GlobalStats stats;
    stats.Load(*box_);
    ASSERT_TRUE(TestSupport::PollUntil([&] { return read.OperationComplete() && stats.OperationComplete(); }));
    EXPECT_EQ(std::vector<s32>({9000, 4425, 3000, 0, 0, 0, 0, 0, 0, 0}), Scores(read));
    ASSERT_NE(nullptr, Stats(3));
    EXPECT_EQ(4425u, Stats(3)->longHighScore);
    // The garbage is gone: the records past the new one were emptied, and an empty record reads as survival's.
    ASSERT_EQ(2u, stats.GetEntries().size());
    EXPECT_EQ(0u, stats.GetEntries()[1].trackID);
    EXPECT_EQ(0u, stats.GetEntries()[1].longHighScore);
}

// The lines of a text, sorted: the table's and the statistics' saves end in either order.
std::vector<std::string> SortedLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The results say "written" only once the bytes are on the console storage: until the container is stored (with the
// player's data) they say the table and the statistics are kept in memory, and the store says when they are
// written. A container that is not stored in this run says they are not.
TEST_F(ResultsScreenTest, WrittenIsSaidOnceTheBytesAreOnStorage) {
    WiiWriteableFileSystem& box = Container();
    std::string said = Long3Results(4425);
    EXPECT_NE(std::string::npos,
              said.find("results: high-score table \"scoreboards/long/3\" kept in memory, to be written with the "
                        "profile's next save in about 3 s\n"))
        << said;
    EXPECT_NE(std::string::npos,
              said.find("results: statistics kept in memory, to be written with the profile's next save in about 3 s\n"))
        << said;
    EXPECT_EQ(std::string::npos, said.find(" written\n")) << said;
    testing::internal::CaptureStdout();
    Score::ContainerFile::TellStored(false);  // nothing stored yet: nothing to say
    ASSERT_TRUE(box.Save());
    Score::ContainerFile::TellStored(false);
    Score::ContainerFile::TellStored(true);  // each said once
    EXPECT_EQ((std::vector<std::string>{"save: high-score table \"scoreboards/long/3\" written", "save: statistics written"}),
              SortedLines(testing::internal::GetCapturedStdout()));

    // A later store tells the later results; a container given up tells that they are not written.
    said = Long3Results(4500);
    ASSERT_TRUE(box.Save());
    testing::internal::CaptureStdout();
    Score::ContainerFile::TellStored(true);
    EXPECT_EQ((std::vector<std::string>{"save: high-score table \"scoreboards/long/3\" written", "save: statistics written"}),
              SortedLines(testing::internal::GetCapturedStdout()));
    said = Long3Results(4600);
    box.SetAborted(true);
    testing::internal::CaptureStdout();
    Score::ContainerFile::TellStored(false);
    said = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, said.find("save: high-score table \"scoreboards/long/3\" not written (saving is off)\n"))
        << said;
    EXPECT_NE(std::string::npos, said.find("save: statistics not written (saving is off)\n")) << said;
    said = Long3Results(4700);
    EXPECT_NE(std::string::npos, said.find("results: high-score table \"scoreboards/long/3\" not written (saving is off)\n"))
        << said;
    EXPECT_NE(std::string::npos, said.find("results: statistics not written (saving is off)\n")) << said;
    box.SetAborted(false);
}

// With the tables' storage access off (saving is off this run) nothing is written, and the results say so.
TEST_F(ResultsScreenTest, TheResultsSayATableOrTheStatisticsWereNotWritten) {
    Container();
    struct AccessOff {
        AccessOff() { Scoreboard::EnableAccess(false); }
        ~AccessOff() { Scoreboard::EnableAccess(true); }
    } off;
    const std::string said = Long3Results(4425);
    EXPECT_NE(std::string::npos, said.find("results: high-score table \"scoreboards/long/3\" not written\n")) << said;
    EXPECT_NE(std::string::npos, said.find("results: statistics not written\n")) << said;
    EXPECT_EQ(std::string::npos, said.find("\" written\n")) << said;
    EXPECT_EQ(std::string::npos, said.find("statistics written\n")) << said;
}

// Survival keeps one table, "scoreboards/0", and one statistics entry, id 0, read by its long-version fields
// whichever version was danced; the score is the total with the lives' bonus.
TEST_F(ResultsScreenTest, SurvivalRecordsItsOwnTableAndTheLongFieldsOfEntryZero) {
    Container();
    Globals::GameConfig()->SetTrack(Track(3));
    Globals::GameConfig()->SetLongTrack(false);
    Players(Score::MODE_SURVIVAL, {0});
    Score::DanceScoreData& r = Result();
    r.danceScore = 2000;
    r.totalScore = 5000;
    r.bonuses = {{Score::Bonus_Lives, 3000}};
    r.survival_ = true;
    r.track_ = 3;
    std::unique_ptr<ResultFlash> screen = Screen();
    ASSERT_NE(nullptr, screen);
    const std::vector<std::string> sent = Count(*screen, 0.5f);
    EXPECT_EQ("_root.showSurvivalTrackCount(0, 3)", sent.back());
    EXPECT_EQ(5000u, Totals(sent).back());
    Recorded(*screen);
    EXPECT_EQ(0, Globals::GameConfig()->ScoreManager().GetPlayerScoreboardRank(0));
    Scoreboard::ForgetEntries();
    Scoreboard table("0", Scoreboard::ScoreboardCategory_Neither, 0);
    EXPECT_EQ("scoreboards/0", table.GetFileName());
    table.Load(*box_);
    GlobalStats read;
    read.Load(*box_);
    ASSERT_TRUE(TestSupport::PollUntil([&] { return table.OperationComplete() && read.OperationComplete(); }));
    EXPECT_EQ(std::vector<s32>({5000, 0, 0, 0, 0, 0, 0, 0, 0, 0}), Scores(table));
    ASSERT_NE(nullptr, Stats(0));
    EXPECT_EQ(1u, Stats(0)->longTimesPlayed);
    EXPECT_EQ(5000u, Stats(0)->longHighScore);
    EXPECT_EQ(0u, Stats(0)->shortTimesPlayed);
    EXPECT_EQ(nullptr, Stats(3));
}

// A guest's play is counted only for the left player of a game of more than two; its score still counts.
// An empty slot has no profile: no name, no count.
TEST_F(ResultsScreenTest, PlaysOfGuestsAndEmptySlotsAreNotCounted) {
    Container();
    Globals::GameConfig()->SetTrack(Track(3));
    Globals::GameConfig()->SetLongTrack(false);
    struct Case {
        std::vector<u8> players;
        u8 slot;
        const char* name;
        u32 plays;
    };
    const Case cases[] = {
        {{0}, 0, "\"Ana\"", 1},    {{1}, 0, "\"\"", 0},       {{0, 2}, 1, "\"\"", 0},
        {{1, 2, 3}, 0, "\"\"", 1}, {{1, 2, 3}, 1, "\"\"", 0}, {{0}, 1, "\"\"", 0},
    };
    u32 score = 100, plays = 0;
    for (const Case& c : cases) {
        Scoreboard::ForgetEntries();
        Players(Score::MODE_PARTY, c.players);
        SetResult(0, {});
        Result(c.slot).danceScore = score;
        Result(c.slot).totalScore = score;
        std::unique_ptr<ResultFlash> screen = Screen();
        ASSERT_NE(nullptr, screen);
        const std::vector<std::string> sent = Count(*screen, 1.0f);
        const std::string prefix = "_root.setPlayerName(" + std::to_string(c.slot) + ", ";
        EXPECT_EQ(std::vector<std::string>({prefix + c.name + ")"}), Only(sent, "_root.setPlayerName"));
        Recorded(*screen);
        const GlobalStats::Entry* three = Stats(3);
        ASSERT_NE(nullptr, three);
        // The statistics read back from the container hold the cases before.
        plays += c.plays;
        EXPECT_EQ(plays, three->shortTimesPlayed) << c.players.size() << " players, slot " << int(c.slot);
        EXPECT_EQ(score, three->shortHighScore);
        score += 100;
    }
}

// The dance's result written by the screen reaches the console storage in the big-endian layout, and the
// next start reads it back.
TEST_F(ResultsScreenTest, AfterADanceTheTableAndStatisticsAreStoredAndReadBack) {
    Container();
    Globals::GameConfig()->SetTrack(Track(3));
    Globals::GameConfig()->SetLongTrack(true);
    Score::ScoreManager& scores = Globals::GameConfig()->ScoreManager();
    const unsigned char ranks[5] = {95, 85, 70, 50, 0};
    const unsigned char track[5] = {100, 100, 100, 100, 100};
    scores.SetRanks(ranks, track, 5000);
    TestSupport::ScriptedDance dance;
    scores.ResetDance();
    scores.SetActivePlayers(0, -1);
    dance.slots[0].moveCount = 4;
    for (int m = 0; m < 4; ++m) dance.OnePartMove(0, 0.9f);
    scores.Update(dance, nullptr, nullptr, 1, 1.0f / 60.0f);
    scores.Update(dance, nullptr, nullptr, 2, 1.0f / 60.0f);
    scores.FinaliseDance();
    scores.SetScoringPlayer(0);
    const Score::DanceScoreData& result = scores.GetLastDanceScoreData(0);
    ASSERT_GT(result.danceScore, 0u);
    ASSERT_FALSE(result.bonuses.empty());

    std::unique_ptr<ResultFlash> screen = Screen();
    ASSERT_NE(nullptr, screen);
    const std::vector<std::string> sent = Count(*screen, 1.0f);
    EXPECT_EQ(result.danceScore, Totals(sent).back());
    Recorded(*screen);
    EXPECT_EQ(0, scores.GetPlayerScoreboardRank(0));
    screen.reset();
    ASSERT_TRUE(box_->Save());

    // "scoreboards/long/3" is the 32nd file of the container, "statistics/global" the 58th.
    const std::vector<u8> stored = TestSupport::NewestStored();
    ASSERT_EQ(box_->RequiredSpace(), stored.size());
    const size_t long3 = 31 * 320, statistics = 57 * 320;
    const u32 s = result.danceScore;
    const u8 be[4] = {u8(s >> 24), u8(s >> 16), u8(s >> 8), u8(s)};
    const std::vector<u8> record(stored.begin() + long3, stored.begin() + long3 + 32);
    std::vector<u8> expected(32, 0);
    expected[12] = 'A';
    expected[13] = 'n';
    expected[14] = 'a';
    std::copy(be, be + 4, expected.begin() + 28);
    EXPECT_EQ(expected, record);
    // The statistics file read from storage first (track 0's empty record), then track 3's.
    const std::vector<u8> stats(stored.begin() + statistics + 20, stored.begin() + statistics + 40);
    const std::vector<u8> expectedStats = {0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, be[0], be[1], be[2], be[3]};
    EXPECT_EQ(expectedStats, stats);

    // The next start: the container from storage, the program's entries gone.
    Scoreboard::ForgetEntries();
    Container(true);
    EXPECT_EQ(stored, TestSupport::NewestStored());
    Scoreboard table("3", Scoreboard::ScoreboardCategory_Long, 3);
    table.Load(*box_);
    GlobalStats read;
    read.Load(*box_);
    ASSERT_TRUE(TestSupport::PollUntil([&] { return table.OperationComplete() && read.OperationComplete(); }));
    EXPECT_EQ(std::vector<s32>({static_cast<s32>(s), 0, 0, 0, 0, 0, 0, 0, 0, 0}), Scores(table));
    EXPECT_EQ("Ana", table.GetEntries()[0].name);
    ASSERT_NE(nullptr, Stats(3));
    EXPECT_EQ(1u, Stats(3)->longTimesPlayed);
    EXPECT_EQ(s, Stats(3)->longHighScore);
}

// A table whose save waits for storage that never comes back holds the closing screen only a moment.
TEST_F(ResultsScreenTest, ClosingWaitsForABusyTableOnlyAMoment) {
    Container();
    Globals::GameConfig()->SetTrack(Track(3));
    SetResult(1000, {});
    std::unique_ptr<ResultFlash> screen = Screen();
    ASSERT_NE(nullptr, screen);
    // The save-game queue is held, so that the table's load waits behind it.
    class Hold : public QZCore::Thread::ITask {
    public:
        explicit Hold(TestSupport::Gate& gate) : ITask("Hold"), gate_(gate) {}
        void Execute() override { gate_.Pass(); }

    private:
        TestSupport::Gate& gate_;
    };
    TestSupport::Gate gate;
    gate.Close();
    Hold* hold = new Hold(gate);
    Globals::SaveGameQueue()->Insert(*hold);
    Globals::SaveGameQueue()->DeleteAfterExecution(hold);
    Call(*screen, "GetResultData");
    screen->Advance(0.1f);
    EXPECT_EQ(ResultFlash::SCOREBOARD_LOAD, screen->GetScoreboardState());
    // The table is read; then the container leaves the storage, and the table's save waits for it to be
    // made again.
    gate.Open();
    TestSupport::Drain(*Globals::SaveGameQueue());
    box_->Delete();
    screen->Advance(0.1f);
    ASSERT_EQ(ResultFlash::SCOREBOARD_SAVE, screen->GetScoreboardState());
    const auto start = std::chrono::steady_clock::now();
    screen.reset();
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(waited, ResultFlash::kTableWaitPolls * ResultFlash::kTableWaitSeconds * 0.9);
    EXPECT_LT(waited, ResultFlash::kTableWaitPolls * ResultFlash::kTableWaitSeconds + 1.5);
    // The statistics the screen let go of may still be read on the loader queue: let it end before the
    // container goes.
    TestSupport::Drain(*Globals::FileLoaderQueue());
}

}  // namespace
