#include <gtest/gtest.h>

#include "App/Game/GameConfig.h"
#include "App/Scoring/Tests/ScoringGlobals.h"

namespace {

class GameConfigTest : public TestSupport::ScoringGlobals {};

TEST_F(GameConfigTest, ANewSetUpHasOnePlayerTheLongVersionAndNoTrack) {
    Game::GameConfig config;
    EXPECT_EQ(1, config.GetPlayerCount());
    EXPECT_TRUE(config.IsLongTrack());
    EXPECT_EQ(nullptr, config.TrackConfig());
    EXPECT_EQ(nullptr, config.ScoreboardFiles());
    EXPECT_EQ(nullptr, config.GetRoundSnapshots());
    EXPECT_EQ(Score::MODE_PARTY, config.TeamManager().GetMode());
    EXPECT_EQ(4, config.ScoreManager().GetLives(0));
    config.SetPlayerCount(3);
    config.SetLongTrack(false);
    EXPECT_EQ(3, config.GetPlayerCount());
    EXPECT_FALSE(config.IsLongTrack());
}

TEST_F(GameConfigTest, WithoutACameraTheSnapshotListIsEmptyNotNull) {
    Game::GameConfig config;
    config.DeallocateBitmaps();  // nothing to give back
    config.PreallocateBitmaps();
    ASSERT_NE(nullptr, config.GetRoundSnapshots());
    EXPECT_TRUE(config.GetRoundSnapshots()->empty());
    config.DeallocateBitmaps();
    config.DeallocateBitmaps();
    EXPECT_EQ(nullptr, config.GetRoundSnapshots());
}

// With a working camera: six bitmaps, given back on deallocation; preallocating twice gives back the first six.
TEST_F(GameConfigTest, PreallocatingTwiceGivesTheFirstBitmapsBack) {
    TestSupport::StillCamera camera;
    App().input.camera = &camera;
    {
        Game::GameConfig config;
        config.PreallocateBitmaps();
        ASSERT_EQ(6u, config.GetRoundSnapshots()->size());
        // Copied because the next PreallocateBitmaps replaces the list's contents; after that the
        // old pointers are only passed to Destroyed, never followed here.
        const std::vector<QZCore::Graphics::IBitmap*> first(config.GetRoundSnapshots()->begin(),
                                                            config.GetRoundSnapshots()->end());
        EXPECT_EQ(QZCore::Graphics::PIXELFORMAT_R8G8B8X8_CAMERA, first[0]->GetFormat());
        EXPECT_EQ(640u, first[0]->GetSize().x);
        config.PreallocateBitmaps();
        for (QZCore::Graphics::IBitmap* b : first) EXPECT_EQ(1u, App().graphics.Destroyed(b));
        EXPECT_EQ(6u, config.GetRoundSnapshots()->size());
    }
    // Leaving the block destroyed the set-up, which gives back the second six; a count of 1 rules
    // out both a leak and a second release.
    for (const auto& b : App().graphics.bitmaps) EXPECT_EQ(1u, App().graphics.Destroyed(b.get()));

    camera.status = 0;  // a camera that does not work: no bitmaps
    Game::GameConfig config;
    config.PreallocateBitmaps();
    EXPECT_TRUE(config.GetRoundSnapshots()->empty());
    // The camera is a local, so the global pointer to it is cleared before it goes.
    App().input.camera = nullptr;
}

}  // namespace
