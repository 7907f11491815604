// The results intro, the pose photos and the round standings: the presenter videos they choose and the rows
// they push.
#include <memory>

#include "App/Flash/FacebookDialog.h"
#include "App/Flash/ResultsFeedbackFlash.h"
#include "App/Flash/ResultsPhotoFlash.h"
#include "App/Flash/ResultsRoundFlash.h"
#include "App/Flash/Tests/FlashFixture.h"
#include "App/Flash/Tests/VideoRequests.h"
#include "App/Game/GameConfig.h"
#include "App/Tracks/TrackManager.h"

namespace {

using FlashMovies::FacebookDialog;
using FlashMovies::ResultsPhotoFlash;
using FlashMovies::ResultsRoundFlash;
using FlashTestSupport::ColourMovie;
using FlashTestSupport::RecordingVideos;
using GFxHost::Value;

// Checks the results screens against a recording video player instead of real presenter clips.
// Each test builds a screen through Make, sets the shared game configuration, and calls the screen
// by the names its movie would use. It then reads back what was recorded: Played() hands over and
// empties the plays since the last look, while the stops are read after the screen is destroyed.
// The static choosers, PhotoVideo, BestPhoto and ChooseVideo, are also tested directly with plain
// values. The configuration is global, so each test sets up the players, mode and teams its checks
// depend on.
class ResultsScreensTest : public FlashTestSupport::FlashFixture {
protected:
    void SetUp() override {
        // The base fixture is set up first, and the recorder is installed before any test can
        // build a screen.
        FlashFixture::SetUp();
        videos_ = FlashTestSupport::InstallVideos();
    }
    // Registers a movie under the file name before the constructor asks for that name, then waits
    // for loading so the test can call the screen at once. The caller owns the result and can
    // destroy it early to inspect the stops.
    template <typename S>
    std::unique_ptr<S> Make(const std::string& file) {
        AddMovie(file, ColourMovie("202040"));
        std::unique_ptr<S> screen(new S(file.c_str(), 3, true));
        WaitLoaded(*screen);
        return screen;
    }
    // Also checks every play on the way: no movie name, and the random fallback allowed. These
    // have to be EXPECTs, because a gtest ASSERT can't be used in a function that returns a value.
    std::vector<std::string> Played() {
        std::vector<std::string> names;
        for (const RecordingVideos::Play& p : videos_->plays) {
            EXPECT_EQ("", p.movie);
            EXPECT_TRUE(p.randomIfNotFound);
            names.push_back(p.collection);
        }
        // Emptying the list makes each call report only the plays since the previous one, so an
        // empty result means the last step played nothing.
        videos_->plays.clear();
        return names;
    }
    // A game of `count` players, each in the team of its number (team mode: alternating), rounds made.
    void Game(Score::Mode mode, u8 count) {
        Game::GameConfig& config = *Globals::GameConfig();
        config.SetPlayerCount(count);
        Score::TeamManager& teams = config.TeamManager();
        // One test calls this helper several times, so the teams of the previous game are dropped
        // before the new ones are set.
        teams.Reset();
        teams.SetMode(mode);
        // Four players in team mode get teams 0, 1, 0, 1; in other modes they get 0, 1, 2, 3. The
        // teams are in place before the rounds are made from them.
        for (u8 p = 0; p < count; ++p) teams.SetTeam(p, mode == Score::MODE_TEAM ? u8(p % 2) : p);
        teams.GenarateRounds();
    }

    // Not deleted here. It is still read after a test has destroyed its screen, so the recorder
    // has to outlive the screen.
    RecordingVideos* videos_ = nullptr;
};

TEST_F(ResultsScreensTest, TheIntroByPlayersModeAndShownPlayer) {
    std::unique_ptr<FlashMovies::ResultsFeedbackFlash> screen =
        Make<FlashMovies::ResultsFeedbackFlash>("flash/resultsfeedback.swf");
    Game::GameConfig& config = *Globals::GameConfig();
    struct Case {
        u8 players;
        Score::Mode mode;
        u8 shown;
        const char* video;
    };
    // With one player the mode picks the video. With more, the shown player does: the survival
    // game for two still expects the first player's multiplayer intro.
    const Case cases[] = {
        {1, Score::MODE_SURVIVAL, 0, "ResultsIntroSinglePlayerSurvival"},
        {1, Score::MODE_PARTY, 1, "ResultsIntroSinglePlayer"},
        {2, Score::MODE_SURVIVAL, 0, "ResultsIntroFirstPlayerMultiPlayer"},
        {4, Score::MODE_VS, 1, "ResultsIntroSecondPlayerMultiPlayer"},
    };
    for (const Case& c : cases) {
        config.SetPlayerCount(c.players);
        config.TeamManager().SetMode(c.mode);
        config.ScoreManager().SetScoringPlayer(c.shown);
        Call(*screen, "PlayFeedbackVideo");
        EXPECT_EQ(std::vector<std::string>{c.video}, Played()) << c.video;
    }
    // The settings of the last case are still in force and would give a video, so the silence
    // comes from the extra argument alone.
    Call(*screen, "PlayFeedbackVideo", {Value::Num(1)});  // the call has no arguments
    EXPECT_TRUE(Played().empty());
    screen.reset();
    // The stops come in an order of their own, not the order of play, where survival was first.
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((std::vector<std::string>{"ResultsIntroSinglePlayer", "ResultsIntroSinglePlayerSurvival",
                                        "ResultsIntroFirstPlayerMultiPlayer", "ResultsIntroSecondPlayerMultiPlayer"}),
              videos_->stops);
}

TEST_F(ResultsScreensTest, PhotoCodesBestScoreFirstAndThePreselectedPhoto) {
    Score::ScoreManager& scores = Globals::GameConfig()->ScoreManager();
    // Perfect from 85, Amazing, Great and OK "G", Poor "B", Missed "VB"; poses the list lacks are skipped.
    const std::vector<u8> poses = {90, 20, 50, 5, 75, 0, 100};
    // Photos 1, 0, 2 and 3 score 20, 90, 50 and 5. Sorted best first, that is 90, 50, 20, 5,
    // giving VG, G, B, VB. Indices 9 and 1000000 are past the seven poses and add nothing.
    EXPECT_EQ("ResultsPhotosVGGBVB", ResultsPhotoFlash::PhotoVideo(poses, {1, 0, 2, 3, 9, 1000000}, scores));
    EXPECT_EQ("ResultsPhotosVGVGGVB", ResultsPhotoFlash::PhotoVideo(poses, {5, 4, 6, 0}, scores));
    // With no photos shown, the bare prefix is the whole name.
    EXPECT_EQ("ResultsPhotos", ResultsPhotoFlash::PhotoVideo(poses, {}, scores));
    // A photo listed twice is coded twice; duplicates aren't merged.
    EXPECT_EQ("ResultsPhotosVBVB", ResultsPhotoFlash::PhotoVideo(poses, {5, 5}, scores));
    EXPECT_EQ(6, ResultsPhotoFlash::BestPhoto(poses));
    // On equal scores the earlier photo wins, so 1 and not 2.
    EXPECT_EQ(1, ResultsPhotoFlash::BestPhoto({10, 80, 80, 5}));
    // A score of 0 never counts as a best photo, so a list of zeros gives -1, just as an empty
    // list does.
    EXPECT_EQ(-1, ResultsPhotoFlash::BestPhoto({0, 0, 0}));
    EXPECT_EQ(-1, ResultsPhotoFlash::BestPhoto({}));
}

TEST_F(ResultsScreensTest, ThePhotoVideoNeedsTheResultHasPhotosFetches) {
    std::unique_ptr<ResultsPhotoFlash> screen = Make<ResultsPhotoFlash>("flash/resultsphoto.swf");
    Tracks::TrackManager& tracks = *Globals::TrackManager();
    EXPECT_FALSE(tracks.HasCovers());
    // Before "HasPhotos" there is no result to comment on: nothing plays.
    Call(*screen, "PlayFeedbackVideo", {Value::Num(0), Value::Num(2)});
    EXPECT_TRUE(Played().empty());
    EXPECT_TRUE(tracks.HasCovers());  // the covers come back on the first frame, and only then
    // Flushed again so that the later check can show that HasPhotos doesn't bring the covers back.
    tracks.FlushCovers();
    // This index is static and outlives the screen. Starting from 3 proves that the -1 below was
    // written by HasPhotos and isn't left over.
    FacebookDialog::selectedImageIndex = 3;
    EXPECT_EQ("0", Call(*screen, "HasPhotos").ToString());  // a dance without poses
    EXPECT_EQ(-1, FacebookDialog::selectedImageIndex);
    EXPECT_FALSE(tracks.HasCovers());
    // An unexpected argument makes the call return undefined instead of a count, and the result
    // fetched before stays usable for the plays below.
    EXPECT_EQ("undefined", Call(*screen, "HasPhotos", {Value::Num(1)}).ToString());
    Call(*screen, "PlayFeedbackVideo");
    EXPECT_EQ(std::vector<std::string>{"ResultsPhotos"}, Played());
    // Unlike the intro's call, this one takes arguments: they are the shown photos. The dance has
    // no poses, so neither 4, the string nor -1 matches one, and the bare prefix plays again.
    Call(*screen, "PlayFeedbackVideo", {Value::Num(4), Value::Str("x"), Value::Num(-1)});
    EXPECT_EQ(std::vector<std::string>{"ResultsPhotos"}, Played());
    EXPECT_EQ("ResultsPhotos", screen->GetMoviePlayed());
    screen.reset();
    // Two plays of the same video still leave one stop, for the name GetMoviePlayed reports.
    EXPECT_EQ(std::vector<std::string>{"ResultsPhotos"}, videos_->stops);
}

// Team mode is decided before the player count, as the one-round team game with two players shows.
// Outside team mode, two players are compared by their two sides and larger games by the
// standings.
TEST_F(ResultsScreensTest, RoundVideoTable) {
    typedef std::vector<std::pair<u8, u32>> Scores;
    struct Case {
        Score::Mode mode;
        u8 players;
        // Counted from 1, so 3 of 3 is the last round. A value of 0 is also treated as the last
        // round.
        u8 current;
        u8 rounds;
        // Team or player number with its score, best first in every row; the choice compares
        // neighbours in this order.
        Scores teams;
        // The two sides' totals, which matter only in the two-player rows; those rows leave the
        // standings empty.
        u32 left, right;
        const char* video;  // null: nothing plays
    };
    // Many rows sit on either side of a limit. For teams, 1000 against 850 is a win but 851 is
    // close; for two players, 850 is still a small win and 849 a large one. In larger games 1035
    // against 900, exactly 15% more, is a win and 1034 isn't; a last player on 680 behind 800, 15%
    // less, is lagging, while 790 isn't. A tied lead comes before lagging: 10 behind 800 changes
    // nothing there.
    const Case cases[] = {
        // Teams: the first round, a middle one, the last.
        {Score::MODE_TEAM, 4, 1, 3, {{0, 500}, {1, 500}}, 0, 0, "EndOfRoundTeamBattleDeadHeat1stRound"},
        {Score::MODE_TEAM, 4, 1, 3, {{1, 1000}, {0, 850}}, 0, 0, "EndOfRoundTeamBattleTeamWinning1stRound"},
        {Score::MODE_TEAM, 4, 1, 3, {{1, 1000}, {0, 851}}, 0, 0, "EndOfRoundTeamBattleResultsClose1stRound"},
        {Score::MODE_TEAM, 4, 2, 3, {{0, 700}, {1, 700}}, 0, 0, "EndOfRoundTeamBattleDeadHeat"},
        {Score::MODE_TEAM, 4, 2, 3, {{0, 1000}, {1, 850}}, 0, 0, nullptr},
        {Score::MODE_TEAM, 4, 2, 3, {{0, 1000}, {1, 900}}, 0, 0, "EndOfRoundTeamBattleResultsClose"},
        {Score::MODE_TEAM, 4, 3, 3, {{0, 900}, {1, 900}}, 0, 0, "EndOfRoundTeamBattleResultsTieBreakerLastRound"},
        {Score::MODE_TEAM, 4, 0, 3, {{0, 2000}, {1, 100}}, 0, 0, "EndOfRoundTeamBattleResultsTeamWinsLastRound"},
        {Score::MODE_TEAM, 4, 3, 3, {{0, 2000}, {1, 1999}}, 0, 0, "EndOfRoundTeamBattleResultsAreCLoseLastRound"},
        // A one-round game takes the first round's videos.
        {Score::MODE_TEAM, 2, 1, 1, {{0, 10}, {1, 10}}, 0, 0, "EndOfRoundTeamBattleDeadHeat1stRound"},
        // Two players, whatever the round.
        {Score::MODE_VS, 2, 2, 3, {}, 1000, 1000, "WinnerDeclaredTwoPlayerDraw"},
        {Score::MODE_VS, 2, 1, 3, {}, 1000, 850, "WinnerDeclaredTwoPlayerP1SmallWin"},
        {Score::MODE_PARTY, 2, 1, 1, {}, 1000, 849, "WinnerDeclaredTwoPlayerP1LargeWin"},
        {Score::MODE_PARTY, 2, 1, 1, {}, 850, 1000, "WinnerDeclaredTwoPlayerP2SmallWin"},
        {Score::MODE_PARTY, 2, 1, 1, {}, 849, 1000, "WinnerDeclaredTwoPlayerP2LargeWin"},
        // More players.
        {Score::MODE_VS, 4, 1, 3, {{2, 900}, {0, 900}, {1, 800}, {3, 10}}, 0, 0,
         "EndOfRoundPartyModeResultsTiedLead1stRound"},
        {Score::MODE_VS, 4, 1, 3, {{2, 990}, {0, 900}, {1, 800}, {3, 680}}, 0, 0,
         "EndOfRoundPartyModeResultsPlayerLagging1stRound"},
        {Score::MODE_VS, 4, 1, 3, {{2, 1035}, {0, 900}, {1, 800}, {3, 790}}, 0, 0,
         "EndOfRoundPartyModeResultsPlayerWinning1stRound"},
        {Score::MODE_VS, 3, 1, 3, {{2, 1000}, {0, 900}, {1, 800}}, 0, 0, "EndOfRoundPartyModeResultsClose1stRound"},
        {Score::MODE_VS, 3, 3, 3, {{2, 1035}, {0, 900}, {1, 800}}, 0, 0, "EndOfRoundPartyModePlayerWinsLastRound"},
        {Score::MODE_VS, 3, 3, 3, {{2, 1034}, {0, 900}, {1, 800}}, 0, 0, "EndOfRoundPartyModeResultsClose1stRound"},
        {Score::MODE_VS, 3, 2, 3, {{2, 900}, {0, 900}, {1, 800}}, 0, 0, "EndOfRoundPartyModeTieBreaker"},
        {Score::MODE_VS, 3, 2, 3, {{2, 901}, {0, 900}, {1, 800}}, 0, 0, "EndOfRoundPartyModeResultsEndOfRound"},
        // Fewer than two standings have nothing to compare.
        {Score::MODE_TEAM, 4, 1, 3, {{0, 500}}, 0, 0, nullptr},
        {Score::MODE_VS, 3, 1, 3, {{0, 500}}, 0, 0, nullptr},
        {Score::MODE_PARTY, 1, 1, 1, {}, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        // Filled by position, so the values must follow the order of the fields in Standings.
        const ResultsRoundFlash::Standings game{c.mode, c.players, c.current, c.rounds, c.teams, c.left, c.right};
        const char* video = ResultsRoundFlash::ChooseVideo(game);
        // EXPECT_STREQ accepts two null pointers as equal, which is how the silent rows pass. The
        // label prints a dash for them.
        EXPECT_STREQ(c.video, video) << int(c.mode) << " " << int(c.current) << " " << (c.video ? c.video : "-");
    }
}

TEST_F(ResultsScreensTest, RoundRowsAndTheVideoOfTheGameBeingPlayed) {
    MakePlayer();
    std::unique_ptr<ResultsRoundFlash> screen = Make<ResultsRoundFlash>("flash/roundresults.swf");
    Game(Score::MODE_TEAM, 4);
    Globals::GameConfig()->TeamManager().SetRoundsCount(2);
    // Throws away whatever was invoked during loading, so the next read holds only the pushed
    // rows.
    Invoked(*screen);
    Call(*screen, "GetResultData");
    // Every total is 0 before a dance: the team manager's order.
    EXPECT_EQ((std::vector<std::string>{"_root.pushItem(0, \"Ana\", 0, 0)", "_root.pushItem(2, \"\", 0, 0)",
                                        "_root.pushItem(1, \"\", 1, 0)", "_root.pushItem(3, \"\", 1, 0)"}),
              Invoked(*screen));
    // One row for each team, not each player: the team's number and its total.
    Call(*screen, "GetTeamResultData");
    EXPECT_EQ((std::vector<std::string>{"_root.pushTeamItem(0, 0)", "_root.pushTeamItem(1, 0)"}), Invoked(*screen));
    // Neither call takes arguments, so both of these push no rows.
    Call(*screen, "GetResultData", {Value::Num(0)});
    Call(*screen, "GetTeamResultData", {Value::Str("x")});
    EXPECT_TRUE(Invoked(*screen).empty());
    // No round counted yet: the last round's tie.
    Call(*screen, "PlayFeedbackVideo");
    EXPECT_EQ(std::vector<std::string>{"EndOfRoundTeamBattleResultsTieBreakerLastRound"}, Played());
    // Two players: their totals, a draw.
    Game(Score::MODE_PARTY, 2);
    // Both totals are 0, and equal sides give the draw whatever the round.
    Call(*screen, "PlayFeedbackVideo");
    EXPECT_EQ(std::vector<std::string>{"WinnerDeclaredTwoPlayerDraw"}, Played());
    // Two players before their match is made: no sides to compare, nothing.
    Globals::GameConfig()->TeamManager().Reset();
    // The player count is still two, so a 0 to 0 draw would play if missing sides were read as
    // zeros.
    Call(*screen, "PlayFeedbackVideo");
    EXPECT_TRUE(Played().empty());
    // Party with one player: one standing, nothing.
    Game(Score::MODE_PARTY, 1);
    Call(*screen, "PlayFeedbackVideo");
    EXPECT_TRUE(Played().empty());
    screen.reset();
    const std::vector<std::string> stops(std::begin(ResultsRoundFlash::kVideos), std::end(ResultsRoundFlash::kVideos));
    // Only two of these videos were played in this test, yet the whole set is stopped, so the
    // stops don't depend on what was played. A video added to the table has to be added here too,
    // in the same position.
    EXPECT_EQ((std::vector<std::string>{
                  "EndOfRoundTeamBattleDeadHeat1stRound", "EndOfRoundTeamBattleTeamWinning1stRound",
                  "EndOfRoundTeamBattleResultsClose1stRound", "EndOfRoundTeamBattleResultsTieBreakerLastRound",
                  "EndOfRoundTeamBattleResultsTeamWinsLastRound", "EndOfRoundTeamBattleResultsAreCLoseLastRound",
                  "EndOfRoundTeamBattleDeadHeat", "EndOfRoundTeamBattleResultsClose", "WinnerDeclaredTwoPlayerDraw",
                  "WinnerDeclaredTwoPlayerP1LargeWin", "WinnerDeclaredTwoPlayerP1SmallWin",
                  "WinnerDeclaredTwoPlayerP2LargeWin", "WinnerDeclaredTwoPlayerP2SmallWin",
                  "EndOfRoundPartyModeResultsTiedLead1stRound", "EndOfRoundPartyModeResultsPlayerLagging1stRound",
                  "EndOfRoundPartyModeResultsPlayerWinning1stRound", "EndOfRoundPartyModeResultsClose1stRound",
                  "EndOfRoundPartyModePlayerWinsLastRound", "EndOfRoundPartyModeTieBreaker",
                  "EndOfRoundPartyModeResultsEndOfRound"}),
              videos_->stops);
}

}  // namespace
