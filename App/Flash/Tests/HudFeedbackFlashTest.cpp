// The HUD feedback movie: its two screens (bitmaps, players, image addresses), the order in which pending
// videos start, the pre-render pass, the default screens of a reset, reloading the videos, and what it does
// without bitmaps or players and with videos larger than its screens.
#include <memory>
#include <string>
#include <vector>

#include "App/Flash/HudFeedbackFlash.h"
#include "App/Flash/Tests/HudFixture.h"
#include "App/Game/PreRenderLayer.h"
#include "Core/CrossPlat/Graphics/IBitmap.h"

namespace {

using FlashMovies::HudFeedbackFlash;
using FlashTestSupport::ColourMovie;
using FlashTestSupport::ScreenPlayer;

const std::string kA = "TrackScreens/a.bik";
const std::string kB = "TrackScreens/b.bik";
const std::string kBig = "TrackScreens/big.bik";

class HudFeedbackFlashTest : public FlashTestSupport::HudFixture {
protected:
    void SetUp() override {
        HudFixture::SetUp();
        AddMovie("flash/feedback.swf", ColourMovie("000001"));
        AddVideo(kA);
        AddVideo(kB, 96, 72);
        AddVideo(kBig, 160, 96);
        preRender_.reset(new Game::PreRenderLayer());
    }
    void TearDown() override {
        feedback_.reset();
        preRender_.reset();
        HudFixture::TearDown();
    }
    HudFeedbackFlash& Make(const std::vector<std::string>& videos) {
        feedback_.reset(
            new HudFeedbackFlash(Globals::ScaleformLoader(), "flash/feedback.swf", 0, false, preRender_.get()));
        feedback_->LoadScreenVideos(videos);
        WaitLoaded(*feedback_);
        return *feedback_;
    }
    ScreenPlayer& Player(u8 slot) { return *static_cast<ScreenPlayer*>(feedback_->GetScreenPlayer(slot)); }
    // What the movie shows for an address: the slot whose bitmap answers, or -1 when declined.
    int Answer(const std::string& url) {
        QZCore::Scaleform::ImageLoader::ImageInfo info;
        if (!feedback_->LoadImageLoaderImage(url, info)) {
            EXPECT_FALSE(info.isMemoryImage_) << url;
            EXPECT_EQ(nullptr, info.memImage_) << url;
            return -1;
        }
        EXPECT_TRUE(info.isMemoryImage_);
        EXPECT_EQ(256u, info.targetWidth_);
        EXPECT_EQ(192u, info.targetHeight_);
        for (u8 slot = 0; slot < 2; ++slot) {
            if (info.memImage_ == feedback_->GetScreenBitmap(slot)) return slot;
        }
        return -2;
    }

    std::unique_ptr<Game::PreRenderLayer> preRender_;
    std::unique_ptr<HudFeedbackFlash> feedback_;
};

TEST_F(HudFeedbackFlashTest, TwoScreensAnsweredByTheirImageAddresses) {
    HudFeedbackFlash& feedback = Make({kA});
    ASSERT_EQ(2u, Screens().players.size());
    for (u8 slot = 0; slot < 2; ++slot) {
        EXPECT_EQ(QZCore::Thread::PRIORITY_BELOW_NORMAL, Screens().priorities[slot]);
        EXPECT_EQ(3u, Screens().cpus[slot]);
        EXPECT_TRUE(Player(slot).looping);
        EXPECT_FALSE(Player(slot).IsLoaded());  // no video until one starts
        QZCore::Graphics::IBitmap* bitmap = feedback.GetScreenBitmap(slot);
        ASSERT_NE(nullptr, bitmap);
        EXPECT_EQ(128u, bitmap->GetSize().x);
        EXPECT_EQ(96u, bitmap->GetSize().y);
        EXPECT_EQ(QZCore::Graphics::PIXELFORMAT_R8G8B8A8, bitmap->GetFormat());
    }
    EXPECT_EQ(1u, preRender_->GetEntries().size());

    // The slot number in decimal, octal or hexadecimal; only the two slots have a screen.
    const struct {
        const char* url;
        int slot;
    } cases[] = {
        {"img://hud_screen_0", 0},           {"img://hud_screen_1", 1},
        {"img://hud_screen_01", 1},          {"img://hud_screen_0x1", 1},
        {"img://hud_screen_a", -1},          {"img://hud_screen_", -1},
        {"img://hud_screen_2", -1},          {"img://hud_screen_-1", -1},
        {"img://hud_screen_0x7fffffff", -1}, {"img://hud_screen_99999999999999999999", -1},
        {"img://hud_other_0", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(c.slot, Answer(c.url)) << c.url;

    // Going, it gives back its players, bitmaps and pre-render entry.
    QZCore::Graphics::IBitmap* bitmap = feedback.GetScreenBitmap(1);
    feedback_.reset();
    EXPECT_EQ(2u, Screens().destroyedPlayers.size());
    EXPECT_TRUE(Screens().IsDestroyed(bitmap));
    EXPECT_TRUE(preRender_->GetEntries().empty());
}

TEST_F(HudFeedbackFlashTest, OnePendingVideoStartsPerAdvanceSlotZeroFirst) {
    HudFeedbackFlash& feedback = Make({kA, kB});
    feedback.PlayScreen(0, kA);
    feedback.PlayScreen(0, kB);  // replaces the name not yet started
    feedback.PlayScreen(1, kA);
    feedback.Advance(0.04f);
    EXPECT_EQ(kB, Player(0).movie);
    EXPECT_EQ(feedback.GetScreenBitmap(0), Player(0).target);
    EXPECT_EQ(0, Player(1).starts);
    EXPECT_EQ(kA, feedback.GetPendingScreen(1));
    feedback.Advance(0.04f);
    EXPECT_EQ(kA, Player(1).movie);
    EXPECT_EQ(1, Player(0).starts);

    // A name that was not loaded is dropped; the slot goes on with its video.
    feedback.PlayScreen(0, "no screen");
    feedback.PlayScreen(9, kA);  // there is no slot 9
    feedback.Advance(0.04f);
    EXPECT_EQ("", feedback.GetPendingScreen(0));
    EXPECT_EQ(1, Player(0).starts);
    EXPECT_EQ(kB, Player(0).movie);
}

TEST_F(HudFeedbackFlashTest, AStartedVideoIsAdvancedByZeroInThePreRenderThenByTheFrameTime) {
    HudFeedbackFlash& feedback = Make({kA});
    feedback.PlayScreen(0, kA);
    feedback.Advance(0.04f);
    EXPECT_EQ(0, Player(0).advances);
    preRender_->Render();
    EXPECT_EQ(1, Player(0).advances);
    EXPECT_EQ(0.0f, Player(0).advanced);
    EXPECT_EQ(1, Player(0).bitmapFetches);
    EXPECT_EQ(0, Player(1).bitmapFetches);  // slot 1 has no video: nothing drawn
    EXPECT_EQ((std::vector<std::string>{"Begin", "End"}), Renderer2D().calls);
    feedback.Advance(0.04f);
    EXPECT_EQ(2, Player(0).advances);
    EXPECT_FLOAT_EQ(0.04f, Player(0).advanced);
    preRender_->Render();
    EXPECT_EQ(2, Player(0).advances);
    EXPECT_EQ(2, Player(0).bitmapFetches);
}

TEST_F(HudFeedbackFlashTest, ResetStartsADefaultScreenInEachSlot) {
    HudFeedbackFlash& feedback = Make({kA, kB});
    feedback.Reset();  // no default names: nothing starts
    feedback.Advance(0.04f);
    feedback.Advance(0.04f);
    EXPECT_EQ(0, Player(0).starts + Player(1).starts);
    feedback.SetDefaultScreens({kB});
    feedback.Reset();
    EXPECT_EQ(kB, feedback.GetPendingScreen(0));
    EXPECT_EQ(kB, feedback.GetPendingScreen(1));
    feedback.Advance(0.04f);
    EXPECT_EQ(kB, Player(0).movie);
    EXPECT_EQ(0, Player(1).starts);
    feedback.Advance(0.04f);
    EXPECT_EQ(kB, Player(1).movie);
    EXPECT_TRUE(Invoked(feedback).empty());
}

TEST_F(HudFeedbackFlashTest, EachOperationCallsItsScriptFunction) {
    HudFeedbackFlash& feedback = Make({});
    feedback.SetPlayerScreen(1, 6);
    feedback.SetPlayerPartScore(0, 300);
    feedback.SetPlayerMoveScore(0, 450);
    feedback.StartCountdown();
    feedback.EndPlayerMove(1);
    EXPECT_EQ((std::vector<std::string>{"_root.setPlayerScreen(1, 6)", "_root.setPlayerPartScore(0, 300)",
                                        "_root.setPlayerMoveScore(0, 450)", "_root.startCountdown()",
                                        "_root.endPlayerMove(1)"}),
              Invoked(feedback));
}

TEST_F(HudFeedbackFlashTest, TheVideosLoadOnceEachAndHoldBackLoading) {
    HudFeedbackFlash& feedback = Make({});
    EXPECT_EQ(0u, feedback.GetScreenVideoCount());
    EXPECT_TRUE(feedback.IsLoaded());
    app_->files.openGate.Close();
    feedback.LoadScreenVideos({kA, kA});
    EXPECT_EQ(1u, feedback.GetScreenVideoCount());
    EXPECT_FALSE(feedback.IsLoaded());
    app_->files.openGate.Open();
    WaitLoaded(feedback);
    int opens = 0;
    for (const std::string& path : app_->files.opened) opens += path == kA ? 1 : 0;
    EXPECT_EQ(1, opens);
}

// The players go with the videos they may play: a slot is left without a video, and nothing refers to the
// videos let go.
TEST_F(HudFeedbackFlashTest, ReloadingTheVideosLeavesNoSlotOnAnOldOne) {
    HudFeedbackFlash& feedback = Make({kA});
    feedback.PlayScreen(0, kA);
    feedback.Advance(0.04f);
    preRender_->Render();
    ScreenPlayer* old = &Player(0);
    ASSERT_TRUE(old->IsLoaded());
    feedback.LoadScreenVideos({kB});
    EXPECT_TRUE(Screens().IsDestroyedPlayer(old));
    EXPECT_NE(old, &Player(0));
    EXPECT_FALSE(Player(0).IsLoaded());
    EXPECT_TRUE(Player(0).looping);
    WaitLoaded(feedback);
    feedback.Advance(0.04f);
    preRender_->Render();
    EXPECT_EQ(0, Player(0).bitmapFetches);
    feedback.PlayScreen(0, kA);  // let go with the old set
    feedback.Advance(0.04f);
    EXPECT_EQ(0, Player(0).starts);
    feedback.PlayScreen(0, kB);
    feedback.Advance(0.04f);
    EXPECT_EQ(kB, Player(0).movie);
}

// A video larger than the 128 x 96 screen would be cut: it is neither advanced nor drawn.
TEST_F(HudFeedbackFlashTest, AVideoLargerThanTheScreenIsNotShown) {
    HudFeedbackFlash& feedback = Make({kBig, kB});
    feedback.PlayScreen(0, kBig);
    feedback.PlayScreen(1, kB);  // smaller than the screen: shown
    feedback.Advance(0.04f);
    feedback.Advance(0.04f);
    preRender_->Render();
    feedback.Advance(0.04f);
    EXPECT_EQ(kBig, Player(0).movie);
    EXPECT_EQ(0, Player(0).advances);
    EXPECT_EQ(0, Player(0).bitmapFetches);
    EXPECT_EQ(2, Player(1).advances);
    EXPECT_EQ(1, Player(1).bitmapFetches);
}

// When the graphics factory makes no bitmaps, or no players, the screens show no video and the movie goes on.
TEST_F(HudFeedbackFlashTest, WithoutBitmapsOrPlayersTheScreensShowNothing) {
    for (bool noBitmaps : {true, false}) {
        Screens().noBitmaps = noBitmaps;
        Screens().noPlayers = !noBitmaps;
        HudFeedbackFlash& feedback = Make({kA});
        feedback.SetDefaultScreens({kA});
        feedback.Reset();
        for (int frame = 0; frame < 3; ++frame) {
            feedback.Advance(0.04f);
            preRender_->Render();
        }
        // Without players the screens are there, empty.
        EXPECT_EQ(noBitmaps ? -1 : 0, Answer("img://hud_screen_0")) << noBitmaps;
        EXPECT_EQ(noBitmaps ? -1 : 1, Answer("img://hud_screen_1")) << noBitmaps;
        EXPECT_TRUE(feedback.IsLoaded());
        for (const auto& player : Screens().players) EXPECT_EQ(0, player->starts);
        feedback_.reset();
    }
}

}  // namespace
