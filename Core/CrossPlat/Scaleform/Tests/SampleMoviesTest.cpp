// The sample disc's movies, as the build made them, load through the game's file opener, loader and movie
// player from the disc, and play as written.
#include <functional>

#include "App/File/Tests/DiscMounts.h"
#include "Core/CrossPlat/Locale/ITranslator.h"
#include "Core/CrossPlat/Scaleform/Movie.h"
#include "Core/CrossPlat/Scaleform/MoviePlayer.h"
#include "Core/CrossPlat/Scaleform/QZFileOpener.h"
#include "Core/CrossPlat/Scaleform/Tests/ScaleformFixture.h"

#if defined(TAVIMO_SAMPLE_DISC_DIR)

namespace {

using QZCore::Scaleform::ASValue;

struct Keys : QZCore::Locale::ITranslator {
    bool Translate(const std::string& key, bool, std::string& text) override {
        if (key.size() > 2 && key.front() == '<' && key.back() == '>') {
            text = "[" + key.substr(1, key.size() - 2) + "]";
            return true;
        }
        text = key;
        return false;
    }
};

class Player : public QZCore::Scaleform::MoviePlayer {
public:
    explicit Player(QZCore::Locale::ITranslator* t) : MoviePlayer(t) {}
    std::vector<std::string> calls;
    // The answer to a call, by its name and arguments; without one every call is answered "done".
    std::function<ASValue(const std::string&, const std::vector<ASValue>&)> answer;
    bool ExternalInterfaceCallback(const std::string& name, const std::vector<ASValue>& args) override {
        std::string s = name + "(";
        for (const ASValue& a : args) s += std::to_string(int(a.GetType())) + ":" + a.GetString() + ";";
        calls.push_back(s + ")");
        const ASValue reply = answer ? answer(name, args) : ASValue("done");
        if (reply.GetType() != ASValue::Undefined) SetExternalInterfaceRetVal(reply);
        return MoviePlayer::ExternalInterfaceCallback(name, args);
    }
};

class SampleMovies : public ScaleformTest {
protected:
    void SetUp() override {
        ScaleformTest::SetUp();
        disc_.reset(new TestSupport::DiscMounts(TAVIMO_SAMPLE_DISC_DIR));
        loader_ = scaleform_->CreateLoader(disc_->App(), *holder_);
    }
    void TearDown() override {
        scaleform_->DestroyLoader(loader_);
        loader_ = nullptr;
        disc_.reset();
        ScaleformTest::TearDown();
    }
    std::unique_ptr<TestSupport::DiscMounts> disc_;
};

TEST_F(SampleMovies, EveryMovieLoadsFromTheDiscAndDraws) {
    for (const char* name : {"flash/mainmenu.swf", "flash/intro.swf", "flash/exceptionhandler.swf"}) {
        FlashTest::ManualQueue queue;
        QZCore::Scaleform::Movie movie(name, *loader_, *device_, &queue);
        queue.RunAll();
        Player player(nullptr);
        player.SetMovie(movie);
        ASSERT_TRUE(player.TickLoad()) << name;
        player.Advance(0);
        player.Render();
        EXPECT_GT(holder_->Recorder().triangles + holder_->Recorder().quads, 0) << name;
        EXPECT_EQ(movie.GetMovieDef()->GetFrameRect(), GRectF(0, 0, 1280, 720)) << name;
        player.ClearMovie();
    }
}

TEST_F(SampleMovies, TheMainMenuPlaysItsLabelsStopsCallsAndKeys) {
    Keys keys;
    loader_->GetFileOpener()->PreloadFile("flash/mainmenu.swf", nullptr);
    ASSERT_TRUE(loader_->GetFileOpener()->IsFilePreloaded("flash/mainmenu.swf"));
    QZCore::Scaleform::Movie movie("flash/mainmenu.swf", *loader_, *device_, nullptr);
    Player player(&keys);
    player.SetMovie(movie);
    ASSERT_TRUE(player.TickLoad());
    player.Advance(0);
    GFxMovieView* v = player.GetMovieView();
    std::string text;
    ASSERT_TRUE(GFxHost::GetFieldText(v, "_root.title", &text));
    EXPECT_EQ(text, "[MENU.SURVIVAL]");
    ASSERT_TRUE(GFxHost::GetFieldText(v, "_root.playButton.label", &text));
    EXPECT_EQ(text, "[MENU.CONFIRM]");
    // Intro, then the idle frame stops the timeline.
    for (int i = 0; i < 10; ++i) player.Advance(1.0f / 30);
    unsigned frame;
    bool playing;
    ASSERT_TRUE(GFxHost::GetClipState(v, "_root", &frame, &playing));
    EXPECT_EQ(frame, 3u);
    EXPECT_FALSE(playing);
    ASSERT_TRUE(GFxHost::GetClipState(v, "_root.playButton", &frame, &playing));
    EXPECT_EQ(frame, 1u);
    EXPECT_FALSE(playing);
    // The spinner loops through its label.
    ASSERT_TRUE(GFxHost::GetClipState(v, "_root.spinner", &frame, &playing));
    EXPECT_TRUE(playing);
    std::vector<ASValue> args = {ASValue("over")};
    player.Invoke("_root.playButton.gotoAndStop", args, nullptr);
    ASSERT_TRUE(GFxHost::GetClipState(v, "_root.playButton", &frame, &playing));
    EXPECT_EQ(frame, 2u);
    player.SetVariable("status", ASValue("<MENU.STATUS>"));
    ASSERT_TRUE(GFxHost::GetFieldText(v, "status", &text));
    EXPECT_EQ(text, "[MENU.STATUS]");
    GFxHost::QueueCall("MainMenu.swf", "NavEvent", {GFxHost::Value::Str("play"), GFxHost::Value::Num(1)});
    player.Advance(1.0f / 30);
    ASSERT_EQ(player.calls.size(), 1u);
    EXPECT_EQ(player.calls[0], "NavEvent(4:play;3:;)");
    std::vector<GFxHost::CallReply> replies = GFxHost::TakeCallReplies();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].reply.text, "done");
    player.ClearMovie();
    loader_->GetFileOpener()->UnloadFile("flash/mainmenu.swf");
}

// The sample screens' own functions answer what the game sends them.
class SampleScreens : public SampleMovies {
protected:
    // Loads one of the disc's movies into the player, its first frame built.
    void Open(const char* name) {
        Close();
        movie_.reset(new QZCore::Scaleform::Movie(name, *loader_, *device_, nullptr));
        player_.reset(new Player(nullptr));
        player_->SetMovie(*movie_);
        ASSERT_TRUE(player_->TickLoad()) << name;
        player_->Advance(0);
    }
    void Close() {
        if (player_) player_->ClearMovie();
        player_.reset();
        movie_.reset();
    }
    void TearDown() override {
        Close();
        SampleMovies::TearDown();
    }
    ASValue Call(const char* path, std::vector<ASValue> args) {
        ASValue result;
        player_->Invoke(path, args, &result);
        return result;
    }
    std::string Field(const char* path) {
        std::string text;
        EXPECT_TRUE(GFxHost::GetFieldText(player_->GetMovieView(), path, &text)) << path;
        return text;
    }
    double Number(const char* path) {
        GFxValue v;
        EXPECT_TRUE(player_->GetMovieView()->GetVariable(&v, path)) << path;
        return v.IsBool() ? (v.GetBool() ? 1 : 0) : v.GetNumber();
    }
    std::unique_ptr<QZCore::Scaleform::Movie> movie_;
    std::unique_ptr<Player> player_;
};

TEST_F(SampleScreens, TheHudShowsScoresBarsAndTheSlotsInUse) {
    Open("flash/hud.swf");
    Call("_root.setPlayerName", {ASValue(0u), ASValue("Ann")});
    Call("_root.setPlayerTotalScore", {ASValue(0u), ASValue(1234u)});
    Call("_root.setPlayerMultiplier", {ASValue(0u), ASValue(3u)});
    EXPECT_EQ(Field("_root.player0.name"), "Ann");
    EXPECT_EQ(Field("_root.player0.score"), "1234");
    EXPECT_EQ(Field("_root.player0.multiplier"), "x3");
    EXPECT_EQ(Field("_root.player1.score"), "0");
    Call("_root.setPerformanceBar", {ASValue(0.0f), ASValue(0.5f)});
    EXPECT_NEAR(Number("_root.player0.frame.bar._xscale"), 50, 0.1);
    Call("_root.setPerformanceBar", {ASValue(0.0f), ASValue(7.0f)});
    EXPECT_NEAR(Number("_root.player0.frame.bar._xscale"), 100, 0.1);
    Call("_root.setTrackProgress", {ASValue(0.25f)});
    EXPECT_NEAR(Number("_root.progress._xscale"), 25, 0.1);
    Call("_root.setPlayerVisible", {ASValue(1u), ASValue(false)});
    EXPECT_EQ(Number("_root.player1._visible"), 0);
    EXPECT_EQ(Number("_root.player0._visible"), 1);
    Call("_root.resetPlayer", {ASValue(0u)});
    EXPECT_EQ(Field("_root.player0.score"), "0");
}

// A move that earns no bonus comes with the multiplier 0, which shows none (not "x0"); so does a new dance.
TEST_F(SampleScreens, TheHudShowsNoMultiplierForAMoveWithoutBonus) {
    Open("flash/hud.swf");
    EXPECT_EQ(Field("_root.player0.multiplier"), "");
    Call("_root.setPlayerMultiplier", {ASValue(0u), ASValue(5u)});
    EXPECT_EQ(Field("_root.player0.multiplier"), "x5");
    Call("_root.setPlayerMultiplier", {ASValue(0u), ASValue(0u)});
    EXPECT_EQ(Field("_root.player0.multiplier"), "");
    Call("_root.setPlayerMultiplier", {ASValue(0u), ASValue(2u)});
    Call("_root.resetPlayer", {ASValue(0u)});
    EXPECT_EQ(Field("_root.player0.multiplier"), "");
}

// A move's bonus shows over the score, none for the 0 of a move without one; the survival lives show as a mark
// and their number, none for the 0 of a dance without lives; a reset of the slot takes the bonus, not the lives.
TEST_F(SampleScreens, TheHudShowsTheMovesBonusAndTheLives) {
    Open("flash/hud.swf");
    EXPECT_EQ(Field("_root.player0.bonusField"), "");
    EXPECT_EQ(Number("_root.player0.lifeMark._visible"), 0);
    Call("_root.setPlayerBonusScore", {ASValue(0u), ASValue(250u)});
    Call("_root.setPlayerLives", {ASValue(0u), ASValue(3u)});
    EXPECT_EQ(Field("_root.player0.bonusField"), "+250");
    EXPECT_EQ(Field("_root.player0.livesField"), "3");
    EXPECT_EQ(Number("_root.player0.lifeMark._visible"), 1);
    EXPECT_EQ(Field("_root.player1.bonusField"), "");
    Call("_root.resetPlayer", {ASValue(0u)});
    EXPECT_EQ(Field("_root.player0.bonusField"), "");
    EXPECT_EQ(Field("_root.player0.livesField"), "3");
    Call("_root.setPlayerBonusScore", {ASValue(0u), ASValue(0u)});
    Call("_root.setPlayerLives", {ASValue(0u), ASValue(0u)});
    EXPECT_EQ(Field("_root.player0.bonusField"), "");
    EXPECT_EQ(Field("_root.player0.livesField"), "");
    EXPECT_EQ(Number("_root.player0.lifeMark._visible"), 0);
}

// The main menu's title and both buttons carry their keys, which the translator turns into the texts.
TEST_F(SampleMovies, TheMainMenuLabelsItsTitleAndBothButtons) {
    Keys keys;
    QZCore::Scaleform::Movie movie("flash/menumain.swf", *loader_, *device_, nullptr);
    Player player(&keys);
    player.SetMovie(movie);
    ASSERT_TRUE(player.TickLoad());
    player.Advance(0);
    std::string text;
    for (const auto& field :
         {std::make_pair("_root.title", "[MENU.MAIN]"), std::make_pair("_root.playButton.label", "[MENU.PLAY]"),
          std::make_pair("_root.optionsButton.label", "[MENU.OPTIONS]")}) {
        ASSERT_TRUE(GFxHost::GetFieldText(player.GetMovieView(), field.first, &text)) << field.first;
        EXPECT_EQ(text, field.second);
    }
    player.ClearMovie();
}

TEST_F(SampleScreens, TheOverlayAnswersFromItsOwnNotices) {
    Open("flash/overlay.swf");
    const std::vector<ASValue> award = {ASValue(5u), ASValue(0u)}, fade = {ASValue(4u), ASValue(0u)};
    EXPECT_FALSE(Call("_root.IsVisible", award).GetBool());
    Call("_root.ShowNotificationString", {ASValue(5u), ASValue("Award"), ASValue(30u)});
    Call("_root.ShowNotification", fade);
    EXPECT_TRUE(Call("_root.IsVisible", award).GetBool());
    EXPECT_EQ(Field("_root.awardField"), "Award");
    // An award's notice goes by itself after about 3 s; the fade stays until the game hides it.
    for (int i = 0; i < 80; ++i) player_->Advance(1.0f / 30);
    EXPECT_TRUE(Call("_root.IsVisible", award).GetBool());
    for (int i = 0; i < 20; ++i) player_->Advance(1.0f / 30);
    EXPECT_FALSE(Call("_root.IsVisible", award).GetBool());
    EXPECT_TRUE(Call("_root.IsVisible", fade).GetBool());
    Call("_root.HideNotification", fade);
    EXPECT_FALSE(Call("_root.IsVisible", fade).GetBool());
}

// The end of a dance: the fade's text stays drawn while the subtitles come and go in their own places (the dance
// game shows the menu place empty and the dance's place again every frame), and the overlay answers that the
// fade is up only once the screen has faded, about a second later; hiding it takes the text away.
TEST_F(SampleScreens, TheFadeAtTheEndOfADanceKeepsItsTextWhateverTheSubtitlesDo) {
    Open("flash/overlay.swf");
    const std::vector<ASValue> fade = {ASValue(4u), ASValue(0u)};
    Call("_root.ShowNotificationString", {ASValue(4u), ASValue("<LABEL.NORMALCOMPLETE>"), ASValue(0u)});
    for (int frame = 0; frame < 20; ++frame) {
        Call("_root.ShowNotificationString", {ASValue(2u), ASValue(""), ASValue(1u)});
        Call("_root.ShowNotificationString", {ASValue(2u), ASValue(frame < 10 ? "" : "Nice moves"), ASValue(0u)});
        player_->Advance(1.0f / 30);
        EXPECT_EQ(Field("_root.fadeField"), "<LABEL.NORMALCOMPLETE>") << frame;
        EXPECT_EQ(Number("_root.fadeField._visible"), 1) << frame;
        EXPECT_FALSE(Call("_root.IsVisible", fade).GetBool()) << frame;
    }
    EXPECT_EQ(Field("_root.gameSubtitle"), "Nice moves");
    EXPECT_EQ(Field("_root.menuSubtitle"), "");
    for (int frame = 0; frame < 12; ++frame) player_->Advance(1.0f / 30);
    EXPECT_TRUE(Call("_root.IsVisible", fade).GetBool());
    EXPECT_EQ(Field("_root.fadeField"), "<LABEL.NORMALCOMPLETE>");
    EXPECT_NEAR(Number("_root.blackout._alpha"), 100, 1);
    Call("_root.HideNotification", fade);
    EXPECT_FALSE(Call("_root.IsVisible", fade).GetBool());
    EXPECT_EQ(Number("_root.fadeField._visible"), 0);
    EXPECT_EQ(Field("_root.gameSubtitle"), "Nice moves");
}

// A long line's pieces come with the spaces that parted them from the piece before: each is shown without them
// (in either place), and a piece of spaces alone shows no subtitle and no box.
TEST_F(SampleScreens, TheOverlayShowsASubtitlePieceWithoutTheSpacesAroundIt) {
    Open("flash/overlay.swf");
    Call("_root.ShowNotificationString", {ASValue(2u), ASValue(" Grab your remote. "), ASValue(1u)});
    EXPECT_EQ(Field("_root.menuSubtitle"), "Grab your remote.");
    EXPECT_EQ(Number("_root.menuBox._visible"), 1);
    Call("_root.ShowNotificationString", {ASValue(2u), ASValue("  Are you ready?"), ASValue(0u)});
    EXPECT_EQ(Field("_root.gameSubtitle"), "Are you ready?");
    Call("_root.ShowNotificationString", {ASValue(2u), ASValue("   "), ASValue(1u)});
    EXPECT_EQ(Field("_root.menuSubtitle"), "");
    EXPECT_EQ(Number("_root.menuBox._visible"), 0);
}

// The loading screens, once the game starts the presenter's introduction, load the presenter's video and ask every
// half second whether the menu videos are idle again; the first yes tells the game the introduction has
// finished, once. The two-player screen also lists the players of the match as its code asks the game about them
// (left slot first): a slot without a player (-1) and a player the game has no name for make no row, no team
// (255) shows none, and a player asked about again (the next round's introduction) keeps its row.
TEST_F(SampleScreens, TheLoadingScreensTellTheEndOfTheIntroductionAndListThePlayers) {
    struct Match {
        int left, right;
        const char* names;
        const char* teams;
    };
    const Match matches[] = {{2, 1, "Guest 2\nGuest", "\n1"}, {5, -1, "", ""}, {1, 2, "Guest\nGuest 2", "1\n"}};
    for (const char* name : {"flash/loading.swf", "flash/loadingmulti.swf"}) {
        const bool multi = std::string(name) == "flash/loadingmulti.swf";
        for (const Match& match : matches) {
            if (!multi && &match != matches) break;
            Open(name);
            bool idle = false;
            player_->answer = [&](const std::string& call, const std::vector<ASValue>& args) {
                if (call == "IsBinkMovieIdle") return ASValue(idle);
                if (call == "GetLeftPlayer") return ASValue(match.left);
                if (call == "GetRightPlayer") return ASValue(match.right);
                const int player = args.empty() ? -1 : args[0].GetInt();
                if (call == "GetPlayerName") return player == 5 ? ASValue() : ASValue(player == 1 ? "Guest" : "Guest 2");
                if (call == "GetPlayerTeam") return ASValue(player == 1 ? 0 : 255);
                return ASValue();
            };
            Call("_root.playPimsa", {});
            if (multi) {
                EXPECT_EQ(Field("_root.playerNamesField"), match.names) << match.left;
                EXPECT_EQ(Field("_root.playerTeamsField"), match.teams) << match.left;
            }
            player_->calls.clear();
            for (int frame = 0; frame < 45; ++frame) player_->Advance(1.0f / 30);
            const std::vector<std::string> asked(3, "IsBinkMovieIdle()");
            EXPECT_EQ(player_->calls, asked) << name;
            idle = true;
            for (int frame = 0; frame < 45; ++frame) player_->Advance(1.0f / 30);
            const std::vector<std::string> told = {"IsBinkMovieIdle()", "IsBinkMovieIdle()", "IsBinkMovieIdle()",
                                                   "IsBinkMovieIdle()", "PimsaFinished()"};
            EXPECT_EQ(player_->calls, told) << name;
            GFxHost::TakeCallReplies();
        }
    }
}

// The sample menus' D-pad (movies/common/menu.txt): the light goes to the nearest button in the key's direction, by
// where the buttons stand, and stays where none stands that way. The main menu's grid: play and survival side by
// side, versus and options under them, the MotionPlus video's button below in the middle.
TEST_F(SampleScreens, TheMainMenusDpadLightsTheNearestButtonInItsDirection) {
    Open("flash/menumain.swf");
    for (int i = 0; i < 8; ++i) player_->Advance(1.0f / 30);  // past the frames that take no press
    const char* const names[] = {"playButton", "survivalButton", "versusButton", "optionsButton", "motionPlusButton"};
    enum { kPlay, kSurvival, kVersus, kOptions, kMotionPlus };
    const UInt keys[4] = {38, 40, 37, 39};
    const char* const keyNames[4] = {"up", "down", "left", "right"};
    // From each button: the one lit after up, down, left and right.
    const int lit[5][4] = {
        {kPlay, kVersus, kPlay, kSurvival},
        {kSurvival, kOptions, kPlay, kSurvival},
        {kPlay, kMotionPlus, kVersus, kOptions},
        {kSurvival, kMotionPlus, kVersus, kOptions},
        {kVersus, kMotionPlus, kVersus, kOptions},
    };
    GFxMovieView* view = player_->GetMovieView();
    for (int from = 0; from < 5; ++from) {
        for (int k = 0; k < 4; ++k) {
            Call("_root.light", {ASValue(u32(from))});
            view->HandleEvent(GFxKeyEvent(GFxEvent::KeyDown, keys[k]));
            view->HandleEvent(GFxKeyEvent(GFxEvent::KeyUp, keys[k]));
            const int to = int(Number("_root.lit"));
            EXPECT_EQ(lit[from][k], to) << keyNames[k] << " from " << names[from] << " lit "
                                        << (to >= 0 && to < 5 ? names[to] : "?");
            for (int b = 0; b < 5; ++b)
                EXPECT_EQ(b == to, Number((std::string("_root.") + names[b] + ".lit._visible").c_str()) == 1)
                    << names[b] << " after " << keyNames[k] << " from " << names[from];
        }
    }
}

// One choice a showing: a choice that asks the game a question (the main menu's MotionPlus video) takes no press
// until the menu runs again after the question (the game holds it while its dialog is up) and for a quarter of a
// second (8 frames) after, and one that leaves the screen (play) takes none after it.
TEST_F(SampleScreens, AMenuTakesOneChoiceUntilItsQuestionIsAnsweredAndNoneOnceItLeaves) {
    Open("flash/menumain.swf");
    for (int i = 0; i < 8; ++i) player_->Advance(1.0f / 30);
    GFxMovieView* view = player_->GetMovieView();
    auto pressA = [&] {
        view->HandleEvent(GFxKeyEvent(GFxEvent::KeyDown, 13));
        view->HandleEvent(GFxKeyEvent(GFxEvent::KeyUp, 13));
    };
    auto made = [&](const std::string& call) {
        int n = 0;
        for (const std::string& c : player_->calls) n += c.compare(0, call.size(), call) == 0;
        return n;
    };
    Call("_root.light", {ASValue(4u)});
    pressA();
    pressA();
    EXPECT_EQ(1, made("PlayMotionPlusVideo("));
    player_->Advance(1.0f / 30);  // the frame of the question
    pressA();
    EXPECT_EQ(1, made("PlayMotionPlusVideo("));
    player_->Advance(1.0f / 30);  // the menu runs again: the question was answered
    pressA();
    for (int i = 0; i < 7; ++i) player_->Advance(1.0f / 30);
    pressA();
    EXPECT_EQ(1, made("PlayMotionPlusVideo("));
    player_->Advance(1.0f / 30);
    pressA();
    EXPECT_EQ(2, made("PlayMotionPlusVideo("));
    for (int i = 0; i < 12; ++i) player_->Advance(1.0f / 30);
    Call("_root.light", {ASValue(0u)});
    pressA();
    for (int i = 0; i < 3; ++i) {
        pressA();
        player_->Advance(1.0f / 30);
    }
    EXPECT_EQ(1, made("NavEvent(4:play;)"));
    EXPECT_EQ(1, made("SetGamemode("));
    EXPECT_EQ(2, made("PlayMotionPlusVideo("));
}

// The error screen takes its panel away when the game closes it, and shows it again after the game's reset for
// the next error.
TEST_F(SampleScreens, TheErrorScreenClosesAndComesBackForTheNextError) {
    Open("flash/exceptionhandler.swf");
    player_->SetVariable("_root.numButtons", ASValue(2u));
    player_->Advance(1.0f / 30);
    EXPECT_EQ(Number("_root.panel._visible"), 1);
    EXPECT_EQ(Number("_root.buttonB._visible"), 1);
    player_->SetVariable("_root.closeMenu", ASValue(true));
    player_->Advance(1.0f / 30);
    for (const char* gone : {"_root.dim._visible", "_root.panel._visible", "_root.titleField._visible", "_root.buttonA._visible"})
        EXPECT_EQ(Number(gone), 0) << gone;
    player_->Reset();
    player_->Advance(1.0f / 30);
    EXPECT_EQ(Number("_root.panel._visible"), 1);
    EXPECT_EQ(Number("_root.buttonB._visible"), 1);
}

// The message dialog shows what the game sets: its title and message, and the buttons of its state (yes and no
// for a question, OK in state 1), from "showDialog" to "hideDialog".
TEST_F(SampleScreens, TheMessageDialogShowsItsTitleMessageAndButtons) {
    Open("flash/dialogmessage.swf");
    EXPECT_EQ(Number("_root.panel._visible"), 0);
    Call("_root.showDialog", {});
    Call("_root.setMessage", {ASValue("<DIALOG.MESSAGEQUIT>")});
    Call("_root.setTitle", {ASValue("<DIALOG.TITLEQUIT>")});
    EXPECT_EQ(Field("_root.titleField"), "<DIALOG.TITLEQUIT>");
    EXPECT_EQ(Field("_root.messageField"), "<DIALOG.MESSAGEQUIT>");
    EXPECT_EQ(Field("_root.yesButton.label"), "<LABEL.YES>");
    for (const char* shown : {"_root.panel._visible", "_root.titleField._visible", "_root.yesButton._visible",
                              "_root.noButton._visible"})
        EXPECT_EQ(Number(shown), 1) << shown;
    EXPECT_EQ(Number("_root.okButton._visible"), 0);
    Call("_root.setState", {ASValue(1u), ASValue("")});
    EXPECT_EQ(Number("_root.okButton._visible"), 1);
    EXPECT_EQ(Number("_root.yesButton._visible"), 0);
    Call("_root.hideDialog", {});
    EXPECT_EQ(Number("_root.panel._visible"), 0);
    EXPECT_EQ(Number("_root.okButton._visible"), 0);
}

TEST_F(SampleScreens, ResultsTablesAndListsShowWhatTheGameSends) {
    Open("flash/results.swf");
    Call("_root.setPlayerName", {ASValue(0u), ASValue("Ann")});
    Call("_root.setTotalScore", {ASValue(0u), ASValue(4041u)});
    Call("_root.setBonusValues", {ASValue(0u), ASValue(212u)});
    Call("_root.showGrade", {ASValue(0u), ASValue(0u)});
    EXPECT_EQ(Field("_root.playerName"), "Ann");
    EXPECT_EQ(Field("_root.totalScore"), "4041");
    EXPECT_EQ(Field("_root.bonusValue"), "+212");
    EXPECT_EQ(Field("_root.gradeText"), "A+");
    Call("_root.showGrade", {ASValue(0u), ASValue(4u)});
    EXPECT_EQ(Field("_root.gradeText"), "F");

    Open("flash/top10.swf");
    for (int page = 0; page < 2; ++page) {
        Call("_root.pushItem", {ASValue("Ann"), ASValue(900), ASValue(1 + page * 5)});
        Call("_root.pushItem", {ASValue("Bo"), ASValue(800), ASValue(2 + page * 5)});
        Call("_root.setLoadingDone", {ASValue(true)});
    }
    EXPECT_EQ(Field("_root.rows"), "6.  Ann  900\n7.  Bo  800\n");
    // The places nobody holds come with an empty name and 0: they show nothing.
    Call("_root.pushItem", {ASValue("Ann"), ASValue(4425), ASValue(1)});
    for (int place = 2; place <= 5; ++place) Call("_root.pushItem", {ASValue(""), ASValue(0), ASValue(place)});
    Call("_root.setLoadingDone", {ASValue(true)});
    EXPECT_EQ(Field("_root.rows"), "1.  Ann  4425\n");
    Call("_root.showUpArrow", {ASValue(false)});
    EXPECT_EQ(Number("_root.upArrow._visible"), 0);

    // The standings: every word a heading with its key; the rows, a column a field, only what the game sends
    // (a team counted from 1, none for 255), so no word shows in one language on a console set to another.
    Open("flash/roundresults.swf");
    Call("_root.pushItem", {ASValue(2u), ASValue("Bo"), ASValue(1u), ASValue(3340u)});
    Call("_root.pushItem", {ASValue(1u), ASValue("Guest"), ASValue(0u), ASValue(2755u)});
    Call("_root.pushItem", {ASValue(0u), ASValue("Ann"), ASValue(255u), ASValue(0u)});
    Call("_root.pushTeamItem", {ASValue(1u), ASValue(3340u)});
    Call("_root.pushTeamItem", {ASValue(0u), ASValue(2755u)});
    for (const auto& field : {std::make_pair("_root.title", "<MENU.ROUNDRESULTS>"),
                              std::make_pair("_root.playerHeading", "<LABEL.PLAYER>"),
                              std::make_pair("_root.playerTeamHeading", "<LABEL.TEAM>"),
                              std::make_pair("_root.playerTotalHeading", "<LABEL.SCORE>"),
                              std::make_pair("_root.teamHeading", "<LABEL.TEAM>"),
                              std::make_pair("_root.teamTotalHeading", "<LABEL.SCORE>"),
                              std::make_pair("_root.playerNames", "Bo\nGuest\nAnn\n"),
                              std::make_pair("_root.playerTeams", "2\n1\n\n"),
                              std::make_pair("_root.playerTotals", "3340\n2755\n0\n"),
                              std::make_pair("_root.teamNumbers", "2\n1\n"),
                              std::make_pair("_root.teamTotals", "3340\n2755\n")})
        EXPECT_EQ(Field(field.first), field.second) << field.first;

    // The track list, and the highlighted track's artist, style, difficulty and cover address: the first of a
    // new list, then the one the movie's own call names in the list it shows.
    Open("flash/trackselect.swf");
    player_->SetVariableArray("_root.styleList", std::vector<std::string>{"<SONG_STYLE.POP>", "<SONG_STYLE.ROCK>"});
    player_->SetVariableArray("_root.trackNames", std::vector<std::string>{"Morning Groove", "City Lights"});
    player_->SetVariableArray("_root.trackFiles", std::vector<std::string>{"TRACK:/A/cover.jpg", "TRACK:/B/cover.jpg"});
    player_->SetVariableArray("_root.trackArtists", std::vector<std::string>{"Band", "Neon"});
    player_->SetVariableArray("_root.trackGenres", std::vector<std::string>{"<SONG_STYLE.POP>", "<SONG_STYLE.ROCK>"});
    player_->SetVariableArray("_root.trackDifficulties", std::vector<unsigned long>{1, 4});
    Call("_root.updateGenreList", {});
    Call("_root.updateTrackList", {});
    EXPECT_EQ(Field("_root.style1"), "<SONG_STYLE.ROCK>");
    EXPECT_EQ(Field("_root.style2"), "");
    EXPECT_EQ(Field("_root.row0.nameField"), "Morning Groove");
    EXPECT_EQ(Field("_root.row1.nameField"), "City Lights");
    EXPECT_EQ(Field("_root.artistField"), "Band");
    // The light on the second track (the D-pad's down, or the pointer over its row) shows it and its cover.
    Call("_root.light", {ASValue(1u)});
    EXPECT_EQ(Field("_root.artistField"), "Neon");
    EXPECT_EQ(Field("_root.genreField"), "<SONG_STYLE.ROCK>");
    EXPECT_EQ(Field("_root.difficultyField"), "* 4");
    std::string address;
    ASSERT_TRUE(GFxHost::GetVariableText(player_->GetMovieView(), "_root.coverAddress", &address));
    EXPECT_EQ(address, "img://cache_albam_art_TRACK:/B/cover.jpg");
    // Choosing it (A) names it to the game, marks its row and shows its title by the cover.
    Call("_root.choose", {ASValue(1u)});
    EXPECT_EQ(player_->calls.back().compare(0, 9, "SetTrack("), 0) << player_->calls.back();
    EXPECT_EQ(Field("_root.chosenTitleField"), "City Lights");
    GFxHost::TakeCallReplies();
}

// The chosen track's row is marked in every list that holds it: the whole catalogue where it was chosen, a
// style's list where it stands in another row, and no row of a list without it.
TEST_F(SampleScreens, TheTrackSelectionMarksTheChosenTrackInEveryListThatHoldsIt) {
    Open("flash/trackselect.swf");
    auto list = [&](std::vector<std::string> names) {
        player_->SetVariableArray("_root.trackNames", names);
        player_->SetVariableArray("_root.trackFiles", names);
        player_->SetVariableArray("_root.trackArtists", names);
        player_->SetVariableArray("_root.trackGenres", names);
        player_->SetVariableArray("_root.trackDifficulties", std::vector<unsigned long>(names.size(), 1));
        Call("_root.updateTrackList", {});
    };
    auto marked = [&]() {
        std::string rows;
        for (int i = 0; i < 6; ++i) {
            const std::string mark = "_root.row" + std::to_string(i) + ".mark._visible";
            rows += Number(mark.c_str()) != 0 ? '*' : '.';
        }
        return rows;
    };
    list({"Morning Groove", "City Lights", "Neon Avenue"});
    EXPECT_EQ(marked(), "......");
    Call("_root.choose", {ASValue(1u)});
    EXPECT_EQ(marked(), ".*....");
    // Right: the first style's list, which the game answers with its tracks.
    Call("_root.showTracks", {ASValue(0u)});
    list({"City Lights"});
    EXPECT_EQ(marked(), "*.....");
    Call("_root.showTracks", {ASValue(1u)});
    list({"Morning Groove", "Neon Avenue"});
    EXPECT_EQ(marked(), "......");
    Call("_root.showTracks", {ASValue(-1)});
    list({"Morning Groove", "City Lights", "Neon Avenue"});
    EXPECT_EQ(marked(), ".*....");
    EXPECT_EQ(Field("_root.chosenTitleField"), "City Lights");
    GFxHost::TakeCallReplies();
}

// The screens that ask the game with their own calls show the answers: the awards list the arrays the call
// sets (each award's name by its key, and whether it is earned), the statistics each answer in its row.
TEST_F(SampleScreens, TheAwardsAndStatisticsShowTheAnswersToTheirCalls) {
    Open("flash/awards.swf");
    player_->SetVariableArray("_root.awardNames", std::vector<std::string>{"start_the_party", "50_per_cent"});
    player_->SetVariableArray("_root.awardStates", std::vector<bool>{false, true});
    Call("_root.showAwards", {});
    EXPECT_EQ(player_->calls.back(), "GetAwardsData()");
    EXPECT_EQ(Field("_root.award0.nameField"), "<ACHIEVEMENT.N_START_THE_PARTY>");
    EXPECT_EQ(Field("_root.award0.earnedField"), "");
    EXPECT_EQ(Field("_root.award1.nameField"), "<ACHIEVEMENT.N_50_PER_CENT>");
    EXPECT_EQ(Field("_root.award1.earnedField"), "<LABEL.EARNED>");
    EXPECT_EQ(Field("_root.award2.nameField"), "");

    // The statistics ask for each name and value as they open (this player answers each "done").
    Open("flash/stats.swf");
    player_->Advance(1.0f / 30);
    EXPECT_EQ(player_->calls.size(), 26u);
    EXPECT_EQ(Field("_root.row12.nameField"), "done");
    EXPECT_EQ(Field("_root.row0.valueField"), "done");
    GFxHost::TakeCallReplies();
}

}  // namespace

#endif
