// The HUD controller over the two in-dance movies: what it makes, what it forwards to which movie, the
// count-down once per reset, the track progress bounds, the pause nesting and the preloaded files.
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "App/Flash/HudFeedbackFlash.h"
#include "App/Flash/HudFlash.h"
#include "App/Flash/Tests/HudFixture.h"
#include "App/Game/HudController.h"
#include "App/Game/PreRenderLayer.h"
#include "App/Sound/SoundManager.h"
#include "App/Tracks/TrackConfig.h"
#include "App/Tracks/TrackConfigLoader.h"
#include "Core/CrossPlat/Scaleform/Loader.h"
#include "Core/CrossPlat/Scaleform/QZFileOpener.h"

namespace {

using FlashTestSupport::ColourMovie;
using Game::HudController;

// The cheer's requests.
class RecordingSounds : public Sound::Manager {
public:
    // Turns each request into one line of text, so a test can compare names, order and arguments
    // at once. std::to_string prints a float with six decimals, which is why a pan of 0.5 is
    // expected as "0.500000".
    bool DoSfx(const std::string& name, float pan, int oneOnly, bool looping, unsigned long strip) override {
        calls.push_back("DoSfx " + name + " " + std::to_string(pan) + " " + std::to_string(oneOnly) + " " +
                        (looping ? "loop" : "once") + " " + std::to_string(strip));
        return true;
    }
    void Pause(const std::string& name) override { calls.push_back("Pause " + name); }
    void Unpause(const std::string& name) override { calls.push_back("Unpause " + name); }
    std::vector<std::string> calls;
};

// A controller without movies, as the scoring's stand-ins make it.
class NoMovies : public HudController {};

// Gives each test one track with three screen videos, two one-colour movies in memory and a sound
// manager that records. Hud, Feedback and Calls reach into the controller's movies, so Make has to
// run before them.
class HudControllerTest : public FlashTestSupport::HudFixture {
protected:
    void SetUp() override {
        HudFixture::SetUp();
        AddMovie("flash/hud.swf", ColourMovie("000000"));
        AddMovie("flash/feedback.swf", ColourMovie("000001"));
        AddVideo("TrackScreens/gold.bik");
        AddVideo("TrackScreens/grey.bik");
        AddVideo("TrackScreens/home.bik");
        // Each Screen element ties a performance type to a video: filename "gold" is looked up as
        // "TrackScreens/gold.bik". Only great, poor and default are given, so a test can also ask
        // for a performance that has no video.
        const std::string xml =
            "<TrackConfig><Track name=\"A\" uid=\"1\"/><Screen type=\"great\" filename=\"gold\"/>"
            "<Screen type=\"poor\" filename=\"grey\"/><Screen type=\"default\" filename=\"home\"/></TrackConfig>";
        const std::string folder = "tracks/A/", file = folder + "config.xml";  // the loader keeps both
        Tracks::TrackConfigLoader loader(tracks_, folder, file);
        loader.ParseBuffer(xml.data(), static_cast<s32>(xml.size()));
        ASSERT_EQ(1u, tracks_.size());
        // The game's manager is taken out and deleted before the recording one is built, because
        // only one effects manager may exist at a time.
        delete Globals::SetSoundManager(nullptr);
        sounds_.reset(new RecordingSounds());
        Globals::SetSoundManager(sounds_.get());
    }
    void TearDown() override {
        // The controller goes first: it was given a plain pointer to the pre-render layer, and the
        // entry it made there is taken out as it goes. The track it was built from is deleted only
        // after that.
        hud_.reset();
        preRender_.reset();
        // One effects manager at a time: the recording one goes before the game's comes back.
        Globals::SetSoundManager(nullptr);
        sounds_.reset();
        Globals::SetSoundManager(new Sound::Manager());
        for (Tracks::TrackConfig* track : tracks_) delete track;
        HudFixture::TearDown();
    }
    HudController& Make() {
        preRender_.reset(new Game::PreRenderLayer());
        hud_.reset(new HudController(Globals::ScaleformLoader(), *tracks_[0], preRender_.get()));
        // The movies load in the background, so the controller is polled until it reports them
        // loaded. Calls then throws away whatever was sent up to here, and a test starts from an
        // empty record.
        EXPECT_TRUE(TestSupport::PollUntil([&] { return hud_->IsLoaded(); }));
        Calls();
        return *hud_;
    }
    FlashMovies::HudFlash& Hud() { return *hud_->GetHUDFlash(); }
    FlashMovies::HudFeedbackFlash& Feedback() { return *hud_->GetHUDFeedbackFlash(); }
    // What each movie was sent since the last look: "hud: ..." and "feedback: ...".
    std::vector<std::string> Calls() {
        // The HUD's calls come first in the list, whatever the real order between the two movies
        // was. MoveScore reaches the feedback movie before Performance reaches the HUD, yet the
        // expected list has the feedback line after all the HUD's lines.
        std::vector<std::string> out;
        for (const std::string& call : Invoked(Hud())) out.push_back("hud: " + call);
        for (const std::string& call : Invoked(Feedback())) out.push_back("feedback: " + call);
        return out;
    }

    std::vector<Tracks::TrackConfig*> tracks_;
    std::unique_ptr<Game::PreRenderLayer> preRender_;
    std::unique_ptr<HudController> hud_;
    std::unique_ptr<RecordingSounds> sounds_;
};

TEST_F(HudControllerTest, MakesBothMoviesUndrawnUntilTheFirstTick) {
    HudController& hud = Make();
    ASSERT_NE(nullptr, hud.GetHUDFlash());
    ASSERT_NE(nullptr, hud.GetHUDFeedbackFlash());
    EXPECT_EQ("flash/hud.swf", Hud().GetFileName());
    EXPECT_EQ("flash/feedback.swf", Feedback().GetFileName());
    EXPECT_EQ(0u, Hud().GetInputFlags());
    EXPECT_EQ(0u, Feedback().GetInputFlags());
    EXPECT_TRUE(Globals::ActiveRenderLayers()->LayerExists(&Hud()));
    EXPECT_TRUE(Globals::ActiveRenderLayers()->LayerExists(&Feedback()));
    EXPECT_FALSE(Hud().renderThisFrame);
    EXPECT_FALSE(Feedback().renderThisFrame);
    // Every screen video of the track, once each; the feedback movie's pre-render entry is in the layer.
    EXPECT_EQ(3u, Feedback().GetScreenVideoCount());
    EXPECT_EQ(1u, preRender_->GetEntries().size());
    hud.Tick(0.02f);
    EXPECT_TRUE(Hud().renderThisFrame);
    EXPECT_TRUE(Feedback().renderThisFrame);

    // Reset: the default screen for both slots, one after the other.
    hud.Reset();
    EXPECT_EQ((std::vector<std::string>{"hud: _root.resetPlayer(0)", "hud: _root.resetPlayer(1)"}), Calls());
    EXPECT_EQ("TrackScreens/home.bik", Feedback().GetPendingScreen(0));
    EXPECT_EQ("TrackScreens/home.bik", Feedback().GetPendingScreen(1));

    // Keeps the address only to look it up in the layers afterwards; the movie itself is gone once
    // hud_ is reset.
    FlashMovies::HudFlash* movie = &Hud();
    hud_.reset();
    EXPECT_FALSE(Globals::ActiveRenderLayers()->LayerExists(movie));
    EXPECT_TRUE(preRender_->GetEntries().empty());
}

TEST_F(HudControllerTest, TheCountdownStartsOncePerReset) {
    HudController& hud = Make();
    // Callers may ask on every frame: only the first call after construction or after a Reset
    // reaches the movie.
    for (int frame = 0; frame < 5; ++frame) hud.StartCountdown();
    EXPECT_EQ((std::vector<std::string>{"feedback: _root.startCountdown()"}), Calls());
    hud.Reset();
    Calls();
    hud.StartCountdown();
    hud.StartCountdown();
    EXPECT_EQ((std::vector<std::string>{"feedback: _root.startCountdown()"}), Calls());
}

TEST_F(HudControllerTest, TrackProgressOutsideZeroToOneIsDropped) {
    HudController& hud = Make();
    // Both bounds count as valid. NaN is neither below 0 nor above 1, so a check for those two
    // alone would let it through; the value has to be shown to lie inside the range.
    const float values[] = {1.0f,
                            0.0f,
                            0.5f,
                            1.0001f,
                            -0.0001f,
                            std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity()};
    for (float value : values) hud.SetTrackProgress(value);
    EXPECT_EQ((std::vector<std::string>{"hud: _root.setTrackProgress(1)", "hud: _root.setTrackProgress(0)",
                                        "hud: _root.setTrackProgress(0.5)"}),
              Calls());
}

TEST_F(HudControllerTest, ForwardsTheScoresToTheirMovies) {
    HudController& hud = Make();
    Score::MoveScoreData move;
    // Arrives at the movie as 2: the fraction is cut off, not rounded.
    move.moveMultiplyer = 2.9f;
    move.bonus = 40;
    // The 1234 is the dance score. It is missing from the calls checked first and shows up only
    // after the Tick below, as 123 on its way to 1234.
    hud.MoveScore(1, move, 77, 1234);
    Score::PartScoreData part;
    part.score = 300;
    hud.PartScore(0, part, 450);
    hud.Performance(0, 0.5f);
    hud.SetPerformanceMarker(1, 0.25f);
    hud.SetLives(1, 3);
    hud.SetPlayerName(0, "Ana");
    hud.Show(0);
    hud.Hide(1);
    // Great finds the "gold" video: screen 2 is sent and the file is pending in slot 0. Perfect
    // has no Screen element in this track, so screen 0 is sent and slot 1 stays without a video.
    hud.PerformanceScreen(0, Score::MovePoints_Great);
    hud.PerformanceScreen(1, Score::MovePoints_Perfect);  // no videos for it
    EXPECT_EQ((std::vector<std::string>{
                  "hud: _root.setPlayerMultiplier(1, 2)", "hud: _root.setPlayerBonusScore(1, 40)",
                  "hud: _root.endPlayerMove(1)", "hud: _root.setPerformanceBar(0, 0.5)",
                  "hud: _root.setPerformanceMarker(1, 0.25)", "hud: _root.setPlayerLives(1, 3)",
                  "hud: _root.setPlayerName(0, \"Ana\")", "hud: _root.setPlayerVisible(0, true)",
                  "hud: _root.setPlayerVisible(1, false)", "feedback: _root.endPlayerMove(1)",
                  "feedback: _root.setPlayerPartScore(0, 300)", "feedback: _root.setPlayerMoveScore(0, 450)",
                  "feedback: _root.setPlayerScreen(0, 2)", "feedback: _root.setPlayerScreen(1, 0)"}),
              Calls());
    EXPECT_EQ("TrackScreens/gold.bik", Feedback().GetPendingScreen(0));
    EXPECT_EQ("no screen", Feedback().GetPendingScreen(1));
    // The dance score is counted up on the HUD.
    hud.Tick(0.02f);
    EXPECT_EQ((std::vector<std::string>{"hud: _root.setPlayerTotalScore(1, 123)"}), Calls());
}

TEST_F(HudControllerTest, TheLastMoveCheersAndPausesNest) {
    HudController& hud = Make();
    hud.LastMove(1);
    hud.Unpause();  // not paused: nothing
    // Two pauses and two unpauses come to one of each, for the cheer and for the feedback movie
    // alike.
    hud.Pause();
    hud.Pause();
    hud.Unpause();
    hud.Unpause();
    EXPECT_EQ(
        (std::vector<std::string>{"DoSfx AudienceCheeringPostDance.ogg 0.500000 0 once 2",
                                  "Pause AudienceCheeringPostDance.ogg", "Unpause AudienceCheeringPostDance.ogg"}),
        sounds_->calls);
    EXPECT_EQ((std::vector<std::string>{"feedback: _root.pauseAudio()", "feedback: _root.unpauseAudio()"}), Calls());
}

// A controller whose movies are missing forwards nothing, its pause included.
TEST_F(HudControllerTest, WithoutMoviesNothingIsForwarded) {
    NoMovies hud;
    // With no movie to wait for it counts as loaded; code that polls IsLoaded would otherwise wait
    // for ever.
    EXPECT_TRUE(hud.IsLoaded());
    EXPECT_EQ(nullptr, hud.GetHUDFlash());
    hud.Pause();
    hud.Unpause();
    hud.Reset();
    hud.StartCountdown();
    hud.Tick(0.02f);
    hud.SetTrackProgress(0.5f);
    hud.MoveScore(0, Score::MoveScoreData(), 0, 10);
    hud.PartScore(0, Score::PartScoreData(), 10);
    hud.PerformanceScreen(0, Score::MovePoints_OK);
    hud.SetPlayerName(0, "Ana");
    // The cheer is paused and resumed by name although it was never started here and no movie
    // exists: the sound half of Pause does not depend on the movies.
    EXPECT_EQ(
        (std::vector<std::string>{"Pause AudienceCheeringPostDance.ogg", "Unpause AudienceCheeringPostDance.ogg"}),
        sounds_->calls);
}

TEST_F(HudControllerTest, PreloadsBothFilesOnceUntilUnloaded) {
    QZCore::Scaleform::QZFileOpener* opener = Globals::ScaleformLoader()->GetFileOpener();
    HudController::UnloadFiles();  // nothing preloaded: nothing
    EXPECT_FALSE(HudController::AreFilesLoaded());
    HudController::PreloadFiles();
    HudController::PreloadFiles();  // once
    EXPECT_TRUE(TestSupport::PollUntil([] { return HudController::AreFilesLoaded(); }));
    EXPECT_TRUE(opener->IsFilePreloaded("flash/feedback.swf"));
    HudController::UnloadFiles();  // one request each: both let go
    EXPECT_FALSE(opener->IsFilePreloaded("flash/hud.swf"));
    EXPECT_FALSE(opener->IsFilePreloaded("flash/feedback.swf"));
    EXPECT_FALSE(HudController::AreFilesLoaded());
    // Preloading has to work again after an unload: if the once-only rule outlived UnloadFiles,
    // this call would do nothing and the poll would fail. The last unload matters because the
    // preload state belongs to no controller and would reach the next test.
    HudController::PreloadFiles();
    EXPECT_TRUE(TestSupport::PollUntil([] { return HudController::AreFilesLoaded(); }));
    HudController::UnloadFiles();
}

}  // namespace
