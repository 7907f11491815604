// The console's pause screen looks for a MotionPlus on the remotes of the players dancing now (slots 0 and
// 1), switching MotionPlus on for them; remotes on the remote driver stand-in.
#include "App/Flash/Wii/WiiPauseFlash.h"
#include "App/Input/Tests/ControllerFixture.h"
#include "App/Scoring/TeamManager.h"

namespace {

class PauseMotionPlusTest : public ControllerTest::ControllerFixture {
protected:
    bool Check(Score::TeamManager& teams, int64_t frame) {
        // As the pause screen runs: the check every frame, the remotes read in between.
        FlashMovies::WiiPauseFlash::MotionPlusOnDancingRemotes(teams, *manager_);
        Frame(frame);
        return FlashMovies::WiiPauseFlash::MotionPlusOnDancingRemotes(teams, *manager_);
    }
};

TEST_F(PauseMotionPlusTest, OnlyTheDancingPlayersRemotesCount) {
    MakeManager();
    Score::TeamManager one;
    one.SetMode(Score::MODE_PARTY);
    one.SetTeam(0, 0);
    one.GenarateRounds();
    ASSERT_EQ(0, one.GetPlayer(0));
    ASSERT_EQ(-1, one.GetPlayer(1));
    Score::TeamManager none;
    Script(
        "@+1 remote 0 connect\n@+1 remote 1 connect mpls\n@+20 remote 0 extension mpls\n@+40 remote 0 extension "
        "none\n");
    int64_t f = 1;
    Frame(f);
    // Slot 1 has no player: its remote's MotionPlus is not asked for.
    EXPECT_FALSE(Check(one, ++f));
    EXPECT_FALSE(Check(one, ++f));
    EXPECT_FALSE(FlashMovies::WiiPauseFlash::MotionPlusOnDancingRemotes(none, *manager_));
    // Plugged into the dancing player's remote while paused: found within a few frames; removed: gone again.
    int64_t found = -1;
    while (f < 35 && found < 0) {
        if (Check(one, ++f)) found = f;
    }
    EXPECT_GE(found, 20);
    EXPECT_LE(found, 23);
    int64_t lost = -1;
    while (f < 60 && lost < 0) {
        if (!Check(one, ++f)) lost = f;
    }
    EXPECT_GE(lost, 40);
    EXPECT_LE(lost, 43);
}

}  // namespace
