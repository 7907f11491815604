// The track selection over a small catalogue on the in-memory disc: the styles and track lists it gives the
// movie, the track and version it stores, the previews it asks for, the best scores and play counts it
// reads from statistics saved on the console storage, and the survival warning. Also the remote
// calibration overlay, and which class the builder makes for each of these movies.
#include <memory>

#include "App/Flash/DialogFlashMovie.h"
#include "App/Flash/FlashMovieBuilder.h"
#include "App/Flash/LoadingScreenFlash.h"
#include "App/Flash/RemoteCalibrationFlash.h"
#include "App/Flash/Tests/FlashFixture.h"
#include "App/Flash/Tests/SavedStatistics.h"
#include "App/Flash/TrackSelectFlash.h"
#include "App/Game/GameConfig.h"
#include "App/Main/DanceParts.h"
#include "App/Tracks/AudioPreview.h"
#include "App/Tracks/TrackManager.h"

namespace {

using FlashMovies::TrackSelectLightFlash;
using FlashTestSupport::ColourMovie;
using GFxHost::Value;
// Argument order, as the score test below reads it back: track id, plays and best score of the
// short version, then plays and best score of the long one. Stats(3, 2, 1200, 5, 3400) is track 3
// played 2 times with best 1200, and 5 times with best 3400 in its long version.
const auto Stats = FlashTestSupport::SavedStatistics::Entry;

// The attributes go into the XML as they are, so a caller escapes markup itself: a style named
// <SONG_STYLE.CLUB> must be passed with &lt; and &gt;. The one en-us cover is the default, which
// is why the track lists name cover_en-us.jpg.
std::string Track(const std::string& attributes) {
    return "<?xml version=\"1.0\"?><TrackConfig><Track " + attributes +
           "/><Cover lang=\"en-us\" default=\"true\"/></TrackConfig>";
}

// Fixture for the tests below. A test normally calls Catalogue() first and then Screen(), because
// the screen answers from the tracks that are loaded by then.
class TrackSelectTest : public FlashTestSupport::FlashFixture {
protected:
    void SetUp() override {
        FlashFixture::SetUp();
        stats_.reset(new FlashTestSupport::SavedStatistics());
        // Both movies are put on the disc before a test makes a screen, since the builder stops
        // the program on a missing movie. Tests that open another movie add it themselves.
        AddMovie("flash/trackselect.swf", ColourMovie("102030"));
        AddMovie("flash/dialogmessage.swf", ColourMovie("303030"));
    }
    void TearDown() override {
        // The game configuration hands out the chosen track as a pointer, so the choice is dropped
        // while the globals still exist. The base fixture is taken down last, the reverse of
        // SetUp.
        Globals::GameConfig()->SetTrack(nullptr);
        stats_.reset();
        FlashFixture::TearDown();
    }
    // The catalogue, easiest first: A (club, uid 1), B (polka, uid 2), C (club, uid 3), D (pop, uid 4).
    void Catalogue(bool empty = false) {
        app_->files.Add("tracks/config.xml", "<Catalogue><AlbamArt width=\"8\" height=\"8\"/></Catalogue>");
        // An empty catalogue still has its own config.xml and only lacks tracks, so the load can
        // finish in both cases.
        if (!empty) {
            app_->files.Add("tracks/A/config.xml",
                            Track("name=\"Alpha\" artist=\"Ann\" uid=\"1\" difficulty=\"1\" "
                                  "style=\"&lt;SONG_STYLE.CLUB&gt;\""));
            app_->files.Add("tracks/B/config.xml",
                            Track("name=\"Beta\" artist=\"Bo\" uid=\"2\" difficulty=\"2\" style=\"Polka\""));
            app_->files.Add("tracks/C/config.xml", Track("name=\"Gamma\" artist=\"Cy\" uid=\"3\" difficulty=\"3\" "
                                                         "style=\"&lt;SONG_STYLE.CLUB&gt;\""));
            // Difficulty 200 is deliberately above 127: passed through a signed byte it would come
            // out as -56, while the difficulty list must give 200.
            app_->files.Add("tracks/D/config.xml", Track("name=\"Delta\" artist=\"Di\" uid=\"4\" difficulty=\"200\" "
                                                         "style=\"&lt;SONG_STYLE.POP&gt;\""));
        }
        Tracks::TrackManager& tracks = *Globals::TrackManager();
        tracks.Load();
        // Load() may return before the tracks are there, so wait for them. A failed ASSERT here
        // leaves only this helper, not the test that called it.
        ASSERT_TRUE(TestSupport::PollUntil([&] { return tracks.IsLoaded(); }));
    }
    // Makes a screen through the real builder, waits until it is loaded and runs its first frame.
    // The file is named without the "flash/" folder it has on the disc. The result is null when
    // the builder gives another class than S, so callers check it before use.
    template <typename S = FlashMovies::TrackSelectFlash>
    std::unique_ptr<S> Screen(const std::string& file = "trackselect.swf") {
        FlashMovies::AppFlashMovie* made = FlashMovies::FlashMovieBuilder().CreateFlashMovie(file);
        S* screen = dynamic_cast<S*>(made);
        EXPECT_NE(nullptr, screen) << file;
        // A movie of the wrong class has no owner yet and would leak. Deleting null is harmless if
        // the builder made nothing.
        if (!screen) delete made;
        std::unique_ptr<S> owned(screen);
        if (owned) {
            // The track covers are read while the catalogue ticks.
            EXPECT_TRUE(TestSupport::PollUntil([&] {
                // The wait has to tick the track manager itself, as nothing else in this loop
                // does, and the screen is not loaded until its covers are.
                Globals::TrackManager()->Tick(0.0f);
                return owned->IsLoaded();
            })) << file;
            owned->Advance(0.0f);
            // Invoked() returns the calls recorded since it was last asked and forgets them.
            // Dropping those of the first frame lets a test compare only the calls it caused.
            Invoked(*owned);
        }
        return owned;
    }
    // Name of the track stored in the game configuration, with a fixed text for no track so that
    // the tables can compare plain strings.
    std::string Chosen() {
        Tracks::TrackConfig* track = Globals::GameConfig()->TrackConfig();
        return track ? track->GetName() : "(none)";
    }
    // The preview is reported by the path that was asked for, so a test needs neither a sound file
    // nor any playing.
    std::string Requested() {
        Tracks::AudioPreview* preview = Globals::TrackManager()->GetAudioPreview();
        return preview ? preview->GetRequestedTrack() : "(no preview)";
    }

    std::unique_ptr<FlashTestSupport::SavedStatistics> stats_;
};

TEST_F(TrackSelectTest, TheBuilderMakesTheseScreensWithTheirInputs) {
    struct Case {
        const char* file;
        const char* kind;
        u32 flags;
    };
    const Case cases[] = {
        {"trackselect.swf", "select", 3},        {"trackselectgame.swf", "select", 3},
        {"trackselectlight.swf", "light", 3},    {"loading.swf", "loading", 3},
        {"loadingmulti.swf", "loading", 3},      {"remotecalibration.swf", "calibration", 0},
    };
    for (const Case& c : cases) {
        // A movie that is not on the disc stops the program: each is there.
        AddMovie(std::string("flash/") + c.file, ColourMovie("000000"));
    }
    for (const Case& c : cases) {
        std::unique_ptr<FlashMovies::AppFlashMovie> made(FlashMovies::FlashMovieBuilder().CreateFlashMovie(c.file));
        ASSERT_NE(nullptr, made) << c.file;
        // The first cast that fits gives the kind. If the light screen were derived from the full
        // one it would be reported as "select", so its "light" row also shows that the two are
        // separate classes.
        const std::string kind = dynamic_cast<FlashMovies::TrackSelectFlash*>(made.get())       ? "select"
                                 : dynamic_cast<TrackSelectLightFlash*>(made.get())             ? "light"
                                 : dynamic_cast<FlashMovies::LoadingScreenFlash*>(made.get())   ? "loading"
                                 : dynamic_cast<FlashMovies::RemoteCalibrationFlash*>(made.get()) ? "calibration"
                                                                                                  : "other";
        EXPECT_EQ(c.kind, kind) << c.file;
        // Input flags are 3 for the selection and loading screens and 0 for the calibration
        // overlay.
        EXPECT_EQ(c.flags, made->GetInputFlags()) << c.file;
    }
}

TEST_F(TrackSelectTest, StylesAndTrackListsForAStyleAndForAll) {
    Catalogue();
    std::unique_ptr<FlashMovies::TrackSelectFlash> screen = Screen();
    ASSERT_NE(nullptr, screen);
    // The reply comes back in two steps: the list is stored in a movie variable, then the movie is
    // told to update. Styles are listed once each in catalogue order, so A gives 0 for club, B
    // gives 1 for Polka, C adds nothing and D gives 2 for pop.
    Call(*screen, "GetStyles");
    EXPECT_EQ("[<SONG_STYLE.CLUB>, Polka, <SONG_STYLE.POP>]", Variable(*screen, "_root.styleList"));
    EXPECT_EQ(std::vector<std::string>({"_root.updateGenreList()"}), Invoked(*screen));

    // The five lists run in parallel: entry n of each describes the same track. The style is an
    // index into the style list, and -1 asks for all tracks.
    struct Case {
        double style;
        const char* names;
        const char* files;
        const char* artists;
        const char* genres;
        const char* difficulties;
    };
    const Case cases[] = {
        {-1, "[Alpha, Beta, Gamma, Delta]",
         "[TRACK:/A/cover_en-us.jpg, TRACK:/B/cover_en-us.jpg, TRACK:/C/cover_en-us.jpg, "
         "TRACK:/D/cover_en-us.jpg]",
         "[Ann, Bo, Cy, Di]",
         "[<SONG_STYLE.CLUB>, Polka, <SONG_STYLE.CLUB>, <SONG_STYLE.POP>]", "[1, 2, 3, 200]"},
        {0, "[Alpha, Gamma]", "[TRACK:/A/cover_en-us.jpg, TRACK:/C/cover_en-us.jpg]",
         "[Ann, Cy]", "[<SONG_STYLE.CLUB>, <SONG_STYLE.CLUB>]", "[1, 3]"},
        {2, "[Delta]", "[TRACK:/D/cover_en-us.jpg]", "[Di]", "[<SONG_STYLE.POP>]", "[200]"},
        // A style the catalogue does not have: no track, and no read past the styles.
        {3, "[]", "[]", "[]", "[]", "[]"},
        {1000000, "[]", "[]", "[]", "[]", "[]"},
    };
    // One screen serves every row, so a shorter answer must replace a longer one completely: after
    // the four tracks of -1, style 0 must leave two, and style 3 after style 2 must leave none of
    // Delta.
    for (const Case& c : cases) {
        Call(*screen, "GetTracks", {Value::Num(c.style)});
        EXPECT_EQ(c.names, Variable(*screen, "_root.trackNames")) << c.style;
        EXPECT_EQ(c.files, Variable(*screen, "_root.trackFiles")) << c.style;
        EXPECT_EQ(c.artists, Variable(*screen, "_root.trackArtists")) << c.style;
        EXPECT_EQ(c.genres, Variable(*screen, "_root.trackGenres")) << c.style;
        EXPECT_EQ(c.difficulties, Variable(*screen, "_root.trackDifficulties")) << c.style;
        EXPECT_EQ(std::vector<std::string>({"_root.updateTrackList()"}), Invoked(*screen)) << c.style;
    }
}

TEST_F(TrackSelectTest, AnEmptyCatalogueGivesEmptyLists) {
    Catalogue(true);
    std::unique_ptr<FlashMovies::TrackSelectFlash> screen = Screen();
    ASSERT_NE(nullptr, screen);
    Call(*screen, "GetStyles");
    EXPECT_EQ("[]", Variable(*screen, "_root.styleList"));
    Call(*screen, "GetTracks", {Value::Num(-1)});
    EXPECT_EQ("[]", Variable(*screen, "_root.trackNames"));
    EXPECT_EQ("[]", Variable(*screen, "_root.trackDifficulties"));
    EXPECT_EQ(std::vector<std::string>({"_root.updateGenreList()", "_root.updateTrackList()"}), Invoked(*screen));
    // With all styles chosen, index 0 is already past the end of an empty list, so no track may be
    // stored.
    Call(*screen, "SetTrack", {Value::Num(-1), Value::Num(0)});
    EXPECT_EQ("(none)", Chosen());
}

TEST_F(TrackSelectTest, TheChosenTrackVersionAndPreview) {
    Catalogue();
    Globals::TrackManager()->CacheCovers();
    std::unique_ptr<FlashMovies::TrackSelectFlash> screen = Screen();
    ASSERT_NE(nullptr, screen);
    // The index counts within the chosen style, not the catalogue: style 0 holds Alpha and Gamma,
    // so {0, 1} is Gamma, while {-1, 1} is Beta. The -7 row shows that another negative style also
    // means all tracks.
    struct Case {
        double style;
        double index;
        const char* chosen;  // (none) while nothing valid was chosen yet
        const char* preview;
    };
    const Case cases[] = {
        {0, 1, "Gamma", "TRACK:/C/preview.ogg"},
        {-1, 1, "Beta", "TRACK:/B/preview.ogg"},
        {-7, 3, "Delta", "TRACK:/D/preview.ogg"},
        // Outside the lists: the choice and the preview stay.
        {0, 2, "Delta", "TRACK:/D/preview.ogg"},
        {0, -1, "Delta", "TRACK:/D/preview.ogg"},
        {3, 0, "Delta", "TRACK:/D/preview.ogg"},
        {1000000, 0, "Delta", "TRACK:/D/preview.ogg"},
        {2, 0, "Delta", "TRACK:/D/preview.ogg"},
        {1, 0, "Beta", "TRACK:/B/preview.ogg"},
    };
    // The choice and the preview carry over from row to row, so the order of the table matters:
    // the rejected rows expect Delta because {-7, 3} stored it. SetTrack and PlayPreview get the
    // same pair and must each refuse a bad one.
    for (const Case& c : cases) {
        Call(*screen, "SetTrack", {Value::Num(c.style), Value::Num(c.index)});
        EXPECT_EQ(c.chosen, Chosen()) << c.style << " " << c.index;
        Call(*screen, "PlayPreview", {Value::Num(c.style), Value::Num(c.index)});
        EXPECT_EQ(c.preview, Requested()) << c.style << " " << c.index;
    }
    // Both values are set and read back, so a getter that gave a constant would fail one of them.
    Call(*screen, "SetLongTrack", {Value::Bool(true)});
    EXPECT_EQ("true", Call(*screen, "GetLongTrack").ToString());
    Call(*screen, "SetLongTrack", {Value::Bool(false)});
    EXPECT_EQ("false", Call(*screen, "GetLongTrack").ToString());

    // Leaving the screen stops the preview and brings the menu music back.
    Tracks::AudioPreview* preview = Globals::TrackManager()->GetAudioPreview();
    // The preview must be busy at this point, or finding it idle after the screen is gone would
    // prove nothing. It belongs to the track manager, so the pointer is still good after the
    // reset.
    ASSERT_NE(Tracks::AudioPreview::FadeState_Idle, preview->GetFadeState());
    screen.reset();
    EXPECT_EQ(Tracks::AudioPreview::FadeState_Idle, preview->GetFadeState());
    EXPECT_EQ("", preview->GetRequestedTrack());
}

TEST_F(TrackSelectTest, BestScoresAndPlayCountsFromTheSavedStatistics) {
    Catalogue();
    stats_->MakeContainer();
    // Saved before the screen is made, so that the screen finds the entries when it loads. The
    // entries are matched by track id, not by their place: Gamma is at index 2 but has id 3, the
    // first entry here.
    stats_->Save({Stats(3, 2, 1200, 5, 3400), Stats(0, 7, 70, 8, 880), Stats(1, 1, 10, 1, 11)});
    std::unique_ptr<FlashMovies::TrackSelectFlash> screen = Screen();
    ASSERT_NE(nullptr, screen);
    Score::TeamManager& teams = Globals::GameConfig()->TeamManager();
    struct Case {
        Score::Mode mode;
        bool longVersion;
        double index;  // of the whole catalogue
        const char* best;
        const char* plays;
    };
    const Case cases[] = {
        {Score::MODE_PARTY, false, 2, "1200", "2"},   // Gamma, uid 3
        {Score::MODE_PARTY, true, 2, "3400", "5"},
        {Score::MODE_TEAM, true, 0, "11", "1"},       // Alpha, uid 1
        {Score::MODE_PARTY, true, 1, "0", "0"},       // Beta was never played
        {Score::MODE_PARTY, true, 4, "0", "0"},       // past the catalogue
        {Score::MODE_PARTY, true, -1, "0", "0"},
        // Survival: the entry of id 0 and its long fields, whatever the index.
        {Score::MODE_SURVIVAL, false, 2, "880", "8"},
        {Score::MODE_SURVIVAL, true, 99, "880", "8"},
    };
    // The movie passes only an index. The mode and the version come from the game configuration,
    // so both are set before each pair of calls.
    for (const Case& c : cases) {
        teams.SetMode(c.mode);
        Globals::GameConfig()->SetLongTrack(c.longVersion);
        EXPECT_EQ(c.best, Call(*screen, "GetHighscore", {Value::Num(c.index)}).ToString()) << c.mode << c.index;
        EXPECT_EQ(c.plays, Call(*screen, "GetTimesPlayed", {Value::Num(c.index)}).ToString()) << c.mode << c.index;
    }
    // Two entries of one track: the later one counts.
    teams.SetMode(Score::MODE_PARTY);
    // The long version is still on from the last row of the table, so the long fields of the new
    // entry are expected: 3600 and 6, not 1500 and 4. The same screen answers, so it looks the
    // entry up at each call.
    Score::GlobalStats().AddEntry(Stats(3, 4, 1500, 6, 3600));
    EXPECT_EQ("3600", Call(*screen, "GetHighscore", {Value::Num(2)}).ToString());
    EXPECT_EQ("6", Call(*screen, "GetTimesPlayed", {Value::Num(2)}).ToString());
}

// Without a score-table container (no console storage) the screen loads, and every track has no entry.
TEST_F(TrackSelectTest, WithoutAContainerTheScreenLoadsWithNoStatistics) {
    Catalogue();
    // Makes sure of the condition under test: this test makes no container, and the game
    // configuration must not have one from elsewhere.
    ASSERT_EQ(nullptr, Globals::GameConfig()->ScoreboardFiles());
    AddMovie("flash/trackselectlight.swf", ColourMovie("102030"));
    // The light screen is used here, which also shows that it answers the two statistics calls.
    std::unique_ptr<TrackSelectLightFlash> screen = Screen<TrackSelectLightFlash>("trackselectlight.swf");
    ASSERT_NE(nullptr, screen);
    EXPECT_EQ("0", Call(*screen, "GetHighscore", {Value::Num(0)}).ToString());
    EXPECT_EQ("0", Call(*screen, "GetTimesPlayed", {Value::Num(0)}).ToString());
}

TEST_F(TrackSelectTest, TheSurvivalWarningShowsOnlyInSurvivalAndCanBeShownAgain) {
    MakePlayer();
    Catalogue();
    LoadManager();
    std::unique_ptr<FlashMovies::TrackSelectFlash> screen = Screen();
    ASSERT_NE(nullptr, screen);
    FlashMovies::DialogFlashMovie* dialog = screen->GetSurvivalWarningDialog();
    ASSERT_NE(nullptr, dialog);
    // Clears what the dialog was told while loading, so the first row below sees only the calls of
    // its own warning.
    Invoked(*dialog);
    Globals::GameConfig()->TeamManager().SetMode(Score::MODE_PARTY);
    Call(*screen, "ShowSurvivalWarning");
    // In party mode the request is ignored and the manager gets no dialog.
    EXPECT_EQ(nullptr, Manager().GetModalDialog());

    Globals::GameConfig()->TeamManager().SetMode(Score::MODE_SURVIVAL);
    struct Case {
        u8 players;
        const char* message;
    };
    const Case cases[] = {{1, "<DIALOG.SURVIVAL_SINGLE>"}, {2, "<DIALOG.SURVIVAL_MULTI>"}};
    // Two rounds on the same dialog: the second passes only if the first left it closed, taken
    // down and made ready again.
    for (const Case& c : cases) {
        Globals::GameConfig()->SetPlayerCount(c.players);
        Call(*screen, "ShowSurvivalWarning");
        ASSERT_EQ(dialog, Manager().GetModalDialog()) << int(c.players);
        EXPECT_EQ(std::vector<std::string>({"_root.showDialog()", "_root.setMessage(\"" + std::string(c.message) +
                                                                      "\")",
                                            "_root.setTitle(\"<MENU.SURVIVAL>\")", "_root.setState(1, \"\")"}),
                  Invoked(*dialog));
        // The player closes it; the manager takes it down, and the screen's next frame makes it ready again.
        Call(*dialog, "CloseDialog", {Value::Num(FlashMovies::FDCR_OK)});
        EXPECT_FALSE(dialog->IsOpen());
        Manager().Tick(0.0f);
        EXPECT_EQ(nullptr, Manager().GetModalDialog());
        screen->Advance(0.0f);
        EXPECT_TRUE(dialog->IsOpen());
        // The OK of this round must be gone, or the next warning would start with an answer
        // already given.
        EXPECT_EQ(FlashMovies::FDCR_NONE, dialog->GetResult());
        // Closing and reopening may call the movie too, so those calls are dropped before the next
        // round compares its exact list.
        Invoked(*dialog);
    }
}

// The screen can be left while its warning is up (the movie behind the dialog still takes the player's
// buttons): the warning goes with it, and the screen manager keeps no dialog that no longer exists.
TEST_F(TrackSelectTest, LeavingTheScreenTakesItsWarningDown) {
    MakePlayer();
    Catalogue();
    LoadManager();
    std::unique_ptr<FlashMovies::TrackSelectFlash> screen = Screen();
    ASSERT_NE(nullptr, screen);
    Globals::GameConfig()->TeamManager().SetMode(Score::MODE_SURVIVAL);
    Call(*screen, "ShowSurvivalWarning");
    ASSERT_EQ(screen->GetSurvivalWarningDialog(), Manager().GetModalDialog());
    // The screen goes without the dialog being closed first, so taking it off the manager is up to
    // the screen's own destruction.
    screen.reset();
    EXPECT_EQ(nullptr, Manager().GetModalDialog());
    // A tick would touch the modal dialog if the manager still held one.
    Manager().Tick(0.0f);
    // Another screen's dialog can be shown.
    std::unique_ptr<FlashMovies::TrackSelectFlash> next = Screen();
    ASSERT_NE(nullptr, next);
    Call(*next, "ShowSurvivalWarning");
    EXPECT_EQ(next->GetSurvivalWarningDialog(), Manager().GetModalDialog());
    // The second warning is still up when the test ends. Its screen is a local and is destroyed
    // before TearDown runs, so the same path is taken once more.
    Manager().Tick(0.0f);
}

TEST_F(TrackSelectTest, TheCalibrationOverlayRelaysTheDanceTracksCalls) {
    AddMovie("flash/remotecalibration.swf", ColourMovie("000000"));
    // No catalogue is loaded for the overlay, as it needs no tracks.
    std::unique_ptr<FlashMovies::RemoteCalibrationFlash> screen = Screen<FlashMovies::RemoteCalibrationFlash>(
        "remotecalibration.swf");
    ASSERT_NE(nullptr, screen);
    screen->SetPlayerCount(2);
    screen->SetPlayerName(0, "Ana");
    // An empty name is passed on as an empty string, not left out. The states below are set for
    // player 1 first, so the recorded list also shows that calls keep their order.
    screen->SetPlayerName(1, "");
    screen->SetState(1, FlashMovies::RemoteCalibrationFlash::CALIBRATION_DONE);
    screen->SetState(0, FlashMovies::RemoteCalibrationFlash::CALIBRATION_NO_PLAYER);
    EXPECT_EQ(std::vector<std::string>({"_root.setPlayerCount(2)", "_root.setPlayerName(0, \"Ana\")",
                                        "_root.setPlayerName(1, \"\")", "_root.setState(1, 2)",
                                        "_root.setState(0, 3)"}),
              Invoked(*screen));
    // The console's dance track reaches the overlay through its parts; no movie is left alone.
    App::DanceParts& parts = App::DanceParts::Get();
    parts.SetCalibrationPlayerCount(screen.get(), 1);
    parts.SetCalibrationPlayerName(screen.get(), 0, "Bo");
    parts.SetCalibrationState(screen.get(), 0, FlashMovies::RemoteCalibrationFlash::CALIBRATION_DONE);
    // Four calls are made through the parts but only three are expected below: the one with a null
    // movie must do nothing.
    parts.SetCalibrationState(nullptr, 0, FlashMovies::RemoteCalibrationFlash::CALIBRATION_DONE);
    EXPECT_EQ(std::vector<std::string>(
                  {"_root.setPlayerCount(1)", "_root.setPlayerName(0, \"Bo\")", "_root.setState(0, 2)"}),
              Invoked(*screen));
    // The common calls only.
    EXPECT_EQ("\"Wii\"", Call(*screen, "GetPlatform").ToString());
    // A call that the overlay does not know is reported as not handled by returning false.
    EXPECT_FALSE(screen->ExternalInterfaceCallback("GetGamemode", {}));
}

}  // namespace
