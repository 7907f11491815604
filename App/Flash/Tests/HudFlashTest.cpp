// The in-dance HUD movie: its script calls, the performance bar sent only on change and the count-up of the
// total score.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "App/Flash/HudFlash.h"
#include "App/Flash/Tests/HudFixture.h"

namespace {

using FlashMovies::HudFlash;
using FlashTestSupport::ColourMovie;

// One displayed frame at 59.94 Hz: always one count-up step.
const float kFrame = 1.0f / 59.94f;

class HudFlashTest : public FlashTestSupport::HudFixture {
protected:
    void SetUp() override {
        HudFixture::SetUp();
        AddMovie("flash/hud.swf", ColourMovie("000000"));
        hud_.reset(new HudFlash("flash/hud.swf", 0, false));
        ASSERT_TRUE(hud_->IsLoaded());
        Invoked(*hud_);
    }
    void TearDown() override {
        hud_.reset();
        HudFixture::TearDown();
    }
    // The totals one slot is sent over `steps` frames.
    std::vector<u32> Counted(int steps) {
        std::vector<u32> sent;
        for (int i = 0; i < steps; ++i) {
            hud_->Advance(kFrame);
            for (const GFxHost::Invocation& call : GFxHost::TakeInvocations(hud_->GetMovieView())) {
                if (call.path == "_root.setPlayerTotalScore") sent.push_back(static_cast<u32>(call.args[1].number));
            }
        }
        return sent;
    }

    std::unique_ptr<HudFlash> hud_;
};

TEST_F(HudFlashTest, EachOperationCallsItsScriptFunction) {
    hud_->SetPlayerName(1, "Ana");
    hud_->SetPerformanceMarker(0, 0.25f);
    hud_->SetPlayerMultiplyer(1, 3);
    hud_->SetPlayerBonusScore(0, 150);
    hud_->SetTrackProgress(0.5f);
    hud_->SetPlayerVisible(1, false);
    hud_->SetPlayerLives(0, 2);
    hud_->EndPlayerMove(1);
    hud_->SetPlayerTotalScore(0, 10);  // counted up by the advance, not sent here
    hud_->Reset();
    EXPECT_EQ(
        (std::vector<std::string>{
            "_root.setPlayerName(1, \"Ana\")", "_root.setPerformanceMarker(0, 0.25)", "_root.setPlayerMultiplier(1, 3)",
            "_root.setPlayerBonusScore(0, 150)", "_root.setTrackProgress(0.5)", "_root.setPlayerVisible(1, false)",
            "_root.setPlayerLives(0, 2)", "_root.endPlayerMove(1)", "_root.resetPlayer(0)", "_root.resetPlayer(1)"}),
        Invoked(*hud_));
}

TEST_F(HudFlashTest, ThePerformanceBarIsSentOnlyWhenItChanges) {
    hud_->SetPerformanceBar(0, 0.0f);  // the stored value starts at 0
    EXPECT_TRUE(Invoked(*hud_).empty());
    hud_->SetPerformanceBar(0, 0.5f);
    hud_->SetPerformanceBar(0, 0.5f);
    hud_->SetPerformanceBar(1, 0.5f);
    hud_->SetPerformanceBar(0, 0.75f);
    hud_->SetPerformanceMarker(1, 0.5f);
    hud_->SetPerformanceMarker(1, 0.5f);  // the marker goes every time
    EXPECT_EQ((std::vector<std::string>{"_root.setPerformanceBar(0, 0.5)", "_root.setPerformanceBar(1, 0.5)",
                                        "_root.setPerformanceBar(0, 0.75)", "_root.setPerformanceMarker(1, 0.5)",
                                        "_root.setPerformanceMarker(1, 0.5)"}),
              Invoked(*hud_));
}

TEST_F(HudFlashTest, TheTotalCountsUpATenthOfTheGapPerStep) {
    hud_->SetPlayerTotalScore(0, 1000);
    std::vector<u32> sent = Counted(70);
    ASSERT_EQ(66u, sent.size());
    EXPECT_EQ((std::vector<u32>{100, 190, 271, 343, 409, 468, 521, 569}),
              std::vector<u32>(sent.begin(), sent.begin() + 8));
    EXPECT_EQ(1000u, sent[65]);
    EXPECT_NE(1000u, sent[64]);
    EXPECT_EQ(1000u, hud_->GetDisplayedScore(0));

    struct Case {
        u32 from, to;
        std::vector<u32> sent;
    };
    const Case cases[] = {
        {1000, 1002, {1000, 1000, 1000, 1000, 1000, 1000, 1002}},  // the last point only once within one
        {1002, 100, {100}},                                        // a lower total at once
        {100, 100, {}},                                            // reached: nothing sent
    };
    for (const Case& c : cases) {
        hud_->SetPlayerTotalScore(0, c.to);
        EXPECT_EQ(c.sent, Counted(60)) << c.from << " to " << c.to;
    }
    hud_->SetPlayerTotalScore(1, 100);
    EXPECT_EQ(44u, Counted(60).size());  // slot 1's steps; slot 0 stays at its total
}

TEST_F(HudFlashTest, OneStepPerTwelveAndAHalfMillisecondsAtMostOnePerAdvance) {
    hud_->SetPlayerTotalScore(0, 1000);
    hud_->Advance(0.005f);
    hud_->Advance(0.005f);
    EXPECT_TRUE(Invoked(*hud_).empty());
    hud_->Advance(0.005f);  // 15 ms gathered: one step, 2.5 ms left
    EXPECT_EQ((std::vector<std::string>{"_root.setPlayerTotalScore(0, 100)"}), Invoked(*hud_));
    hud_->Advance(0.009f);
    EXPECT_TRUE(Invoked(*hud_).empty());
    hud_->Advance(1.0f);  // a long frame still makes one step
    EXPECT_EQ((std::vector<std::string>{"_root.setPlayerTotalScore(0, 190)"}), Invoked(*hud_));
    hud_->Advance(0.0f);  // the rest of the long frame is still there
    EXPECT_EQ((std::vector<std::string>{"_root.setPlayerTotalScore(0, 271)"}), Invoked(*hud_));
}

TEST_F(HudFlashTest, ResetKeepsTheCountedTotals) {
    hud_->SetPlayerTotalScore(1, 50);
    Counted(60);
    hud_->Reset();
    Invoked(*hud_);
    EXPECT_TRUE(Counted(5).empty());
    EXPECT_EQ(50u, hud_->GetDisplayedScore(1));
}

// The movie has two slots: the stored values of other indices have no place and are dropped, leaving the
// two slots' count-up and bar as they were.
TEST_F(HudFlashTest, SlotsBeyondTheTwoStoreNothing) {
    float thousand = 1000.0f;
    u32 bits = 0;
    std::memcpy(&bits, &thousand, sizeof(bits));
    for (u8 slot : {u8(2), u8(3), u8(255)}) {
        hud_->SetPlayerTotalScore(slot, bits);
        hud_->SetPerformanceBar(slot, 0.5f);
    }
    EXPECT_TRUE(Invoked(*hud_).empty());
    hud_->Advance(0.0f);  // no time gathered: no step
    EXPECT_TRUE(Invoked(*hud_).empty());
    EXPECT_TRUE(Counted(5).empty());  // and nothing to count in either slot
    EXPECT_EQ(0u, hud_->GetDisplayedScore(0));
    EXPECT_EQ(0u, hud_->GetDisplayedScore(1));
}

}  // namespace
