// The end of a dance: bonuses, rank, totals, the round results' totals, and the progress items.
#include <gtest/gtest.h>

#include "App/DataTracking/DanceManagers.h"
#include "App/Main/Globals.h"
#include "App/Scoring/ScoreManager.h"
#include "App/Scoring/Tests/ScoringFakes.h"
#include "App/Scoring/Tests/ScoringGlobals.h"

using Score::ScoreManager;
using TestSupport::ScriptedDance;

namespace {

const float kTick = 1.0f / 60.0f;
const unsigned char kDefaultRanks[5] = {95, 85, 70, 50, 0};
const unsigned char kNoTrackRanks[5] = {100, 100, 100, 100, 100};

// Performances of one-part moves for each grade.
float PerformanceOf(Score::MovePoints grade) {
    static const float kPerformance[] = {0.9f, 0.75f, 0.65f, 0.5f, 0.27f, 0.05f};
    return kPerformance[grade];
}

// One dance of one-part moves with the given grades for each slot's player, finalised.
void Dance(ScoreManager& scores, s8 left, const std::vector<Score::MovePoints>& leftMoves, s8 right = -1,
           const std::vector<Score::MovePoints>& rightMoves = {}) {
    ScriptedDance dance;
    scores.ResetDance();
    scores.SetActivePlayers(left, right);
    const std::vector<Score::MovePoints>* moves[2] = {&leftMoves, &rightMoves};
    for (u8 s = 0; s < 2; ++s) {
        dance.slots[s].moveCount = static_cast<u32>(moves[s]->size());
        for (Score::MovePoints grade : *moves[s]) dance.OnePartMove(s, PerformanceOf(grade));
    }
    scores.Update(dance, nullptr, nullptr, 1, kTick);
    scores.Update(dance, nullptr, nullptr, 2, kTick);
    scores.FinaliseDance();
}

TEST(DanceResultsTest, RankAgainstTheTrackMaximum) {
    ScoreManager scores;
    scores.SetRanks(kDefaultRanks, kNoTrackRanks, 10000);
    EXPECT_EQ(Score::Rank_APlus, scores.GetRank(9500));
    EXPECT_EQ(Score::Rank_A, scores.GetRank(9499));
    EXPECT_EQ(Score::Rank_B, scores.GetRank(7000));
    EXPECT_EQ(Score::Rank_C, scores.GetRank(5000));
    EXPECT_EQ(Score::Rank_F, scores.GetRank(4999));

    // A track value of 100 or more falls back to the default for that rank alone.
    const unsigned char track[5] = {96, 100, 72, 200, 0};
    scores.SetRanks(kDefaultRanks, track, 10000);
    EXPECT_EQ(Score::Rank_A, scores.GetRank(9500));
    EXPECT_EQ(Score::Rank_A, scores.GetRank(8500));
    EXPECT_EQ(Score::Rank_C, scores.GetRank(7100));
    EXPECT_EQ(Score::Rank_C, scores.GetRank(5000));

    scores.SetRanks(kDefaultRanks, kNoTrackRanks, 0);
    EXPECT_EQ(Score::Rank_APlus, scores.GetRank(0));
    scores.Reset();
    EXPECT_EQ(0u, scores.GetTrackMaxScore());
    EXPECT_EQ(Score::Rank_APlus, scores.GetRank(0));
}

TEST(DanceResultsTest, MoveStreaksAddTheirPointsToTheDance) {
    ScoreManager scores;
    using namespace Score;
    Dance(scores, 0,
          {MovePoints_Perfect, MovePoints_Perfect, MovePoints_Great, MovePoints_Perfect, MovePoints_OK, MovePoints_OK});
    const DanceScoreData& result = scores.GetLastDanceScoreData(0);
    const std::vector<std::pair<Bonus, u32>> expected = {
        {Bonus_MoveStreakPerfect, 100}, {Bonus_MoveStreakGreat, 100}, {Bonus_MoveStreakOK, 60}};
    EXPECT_EQ(expected, result.bonuses);
    u32 base = 0;
    for (const MoveScoreData& move : scores.GetActiveScoreData(0).moveScores) base += move.score + move.bonus;
    EXPECT_EQ(base + 260, result.danceScore);
    EXPECT_EQ(result.danceScore, result.totalScore);
    EXPECT_EQ(result.danceScore, scores.GetDanceScore(0));
    EXPECT_EQ(0u, scores.GetScoreData(0).danceScore);
    EXPECT_EQ(0, result.activePlayer);
    EXPECT_FALSE(result.survival_);
    EXPECT_EQ(0u, result.track_);
    EXPECT_EQ(-1, scores.GetLastDanceScoreData(1).activePlayer);

    // Totals grow over the dances of a game.
    Dance(scores, 0, {MovePoints_Poor});
    EXPECT_EQ(result.danceScore, 50u);
    EXPECT_EQ(base + 260 + 50, scores.GetDanceScore(0));
}

TEST(DanceResultsTest, SurvivalListsItsLivesBonusEvenWhenZero) {
    ScoreManager scores;
    scores.SetSurvival(true);
    scores.LoseLife(0);
    scores.LoseLife(0);
    Dance(scores, 0, {Score::MovePoints_Poor});
    const Score::DanceScoreData& two = scores.GetLastDanceScoreData(0);
    ASSERT_FALSE(two.bonuses.empty());
    EXPECT_EQ(std::make_pair(Score::Bonus_Lives, 2000u), two.bonuses[0]);
    EXPECT_EQ(50u + 2000u, two.danceScore);
    EXPECT_TRUE(two.survival_);
    EXPECT_EQ(1u, two.track_);

    scores.NextSurvivalTrack();
    scores.LoseLife(0);
    scores.LoseLife(0);
    Dance(scores, 0, {Score::MovePoints_Poor});
    const Score::DanceScoreData& none = scores.GetLastDanceScoreData(0);
    ASSERT_FALSE(none.bonuses.empty());
    EXPECT_EQ(std::make_pair(Score::Bonus_Lives, 0u), none.bonuses[0]);
    EXPECT_EQ(2u, none.track_);
}

TEST(DanceResultsTest, PoseStreakMultipliers) {
    ScoreManager scores;
    // Poses 90, 95, 70, 85, 88, 92, 99 make streaks 1, 2, 0, 1, 2, 3, 4.
    const unsigned long streaks[] = {1, 2, 0, 1, 2, 3, 4};
    const float multipliers[] = {1.0f, 1.1f, 1.0f, 1.0f, 1.1f, 1.25f, 1.5f};
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(multipliers[i], scores.GetPoseMultiplyer(streaks[i])) << i;
    EXPECT_EQ(1.5f, scores.GetPoseMultiplyer(40));
}

TEST(DanceResultsTest, TeamAndPlayerTotalsSortHighestFirst) {
    ScoreManager scores;
    Dance(scores, 1, std::vector<Score::MovePoints>(6, Score::MovePoints_Poor));   // 300
    Dance(scores, 2, std::vector<Score::MovePoints>(14, Score::MovePoints_Poor));  // 700
    Dance(scores, 3, std::vector<Score::MovePoints>(4, Score::MovePoints_Poor));   // 200
    const std::vector<std::pair<signed char, signed char>> players = {{1, 1}, {2, 0}, {3, 1}};
    EXPECT_EQ((std::vector<std::pair<u8, u32>>{{0, 700}, {1, 500}}), scores.GetTeamScores(players));
    EXPECT_EQ((std::vector<std::pair<u8, u32>>{{2, 700}, {1, 300}, {3, 200}}), scores.GetPlayerScores(players));
    // Equal totals keep the order of their first player.
    Dance(scores, 3, std::vector<Score::MovePoints>(2, Score::MovePoints_Poor));  // 300
    EXPECT_EQ((std::vector<std::pair<u8, u32>>{{2, 700}, {1, 300}, {3, 300}}), scores.GetPlayerScores(players));
    EXPECT_TRUE(scores.GetTeamScores({}).empty());
    EXPECT_TRUE(Score::teamScoreListSort({0, 2}, {1, 1}));
    EXPECT_FALSE(Score::teamScoreListSort({0, 1}, {1, 1}));
}

TEST(DanceResultsTest, ResultsScreenStateResetsPerDance) {
    ScoreManager scores;
    scores.SetScoringPlayer(1);
    scores.SetPlayerScoreboardRank(1, 3);
    EXPECT_EQ(1, scores.GetScoringPlayer());
    EXPECT_EQ(3, scores.GetPlayerScoreboardRank(1));
    scores.ResetDance();
    EXPECT_EQ(0, scores.GetScoringPlayer());
    EXPECT_EQ(0xFF, scores.GetPlayerScoreboardRank(0));
    EXPECT_EQ(0xFF, scores.GetPlayerScoreboardRank(1));
}

// The progress items the award rules watch, through the game's item lists.
class DanceResultsItemsTest : public TestSupport::ScoringGlobals {
protected:
    DataTracking::Item& Item(DataTracking::ItemListID list, u32 index) {
        return *Globals::ItemListManager()->GetList(list)->GetItem(index);
    }
};

TEST_F(DanceResultsItemsTest, TheProfileOwnersDanceWritesItsItems) {
    using namespace Score;
    ScoreManager scores;
    scores.SetRanks(kDefaultRanks, kNoTrackRanks, 100000);
    // Moves Perfect, Great, OK, Perfect for player 0; player 3 Perfect, Perfect, Perfect, Perfect.
    Dance(scores, 0, {MovePoints_Perfect, MovePoints_Great, MovePoints_OK, MovePoints_Perfect}, 3,
          std::vector<MovePoints>(4, MovePoints_Perfect));
    const u32 danceScore = scores.GetLastDanceScoreData(0).danceScore;
    EXPECT_EQ(1, Item(DataTracking::ITEMLIST_TRACK, 0).Get());  // complete
    EXPECT_EQ(1, Item(DataTracking::ITEMLIST_TRACK, 1).Get());  // great_move_streaks: run now
    EXPECT_EQ(1, Item(DataTracking::ITEMLIST_TRACK, 2).Get());  // 2p_perfect_moves
    EXPECT_EQ(static_cast<s32>(danceScore), Item(DataTracking::ITEMLIST_TRACK, 4).Get());    // score
    EXPECT_EQ(Rank_F + 1, static_cast<u32>(Item(DataTracking::ITEMLIST_TRACK, 5).Get()));    // rating
    EXPECT_EQ(static_cast<s32>(danceScore), Item(DataTracking::ITEMLIST_PROFILE, 0).Get());  // lifetime_points
    // One write per scored move for the score and the streak item, then the end of the dance.
    EXPECT_EQ(5u, Item(DataTracking::ITEMLIST_TRACK, 4).GetAlterCount());
    EXPECT_EQ(4u, Item(DataTracking::ITEMLIST_TRACK, 1).GetAlterCount());

    // Two players Perfect, Perfect, Great/Perfect, Perfect: a run of 2.
    Dance(scores, 0, {MovePoints_Perfect, MovePoints_Perfect, MovePoints_Great, MovePoints_Perfect}, 1,
          std::vector<MovePoints>(4, MovePoints_Perfect));
    EXPECT_EQ(2, Item(DataTracking::ITEMLIST_TRACK, 2).Get());

    // Lives: the count left, written only for player 0.
    scores.SetSurvival(true);
    scores.LoseLife(0);
    EXPECT_EQ(3, Item(DataTracking::ITEMLIST_DANCE, 7).Get());
    scores.SetActivePlayers(2, 0);
    scores.LoseLife(0);
    EXPECT_EQ(3, Item(DataTracking::ITEMLIST_DANCE, 7).Get());
    scores.LoseLife(1);
    scores.LoseLife(1);
    EXPECT_EQ(2, Item(DataTracking::ITEMLIST_DANCE, 7).Get());
}

TEST_F(DanceResultsItemsTest, AnotherPlayersDanceWritesNoItem) {
    using namespace Score;
    ScoreManager scores;
    scores.SetSurvival(true);
    Dance(scores, 2, {MovePoints_Perfect, MovePoints_Great}, 5, {MovePoints_Perfect, MovePoints_Perfect});
    scores.SetActivePlayers(2, -1);
    scores.LoseLife(0);
    for (u32 list = 0; list < DataTracking::ITEMLIST_COUNT; ++list) {
        DataTracking::ItemList* items =
            Globals::ItemListManager()->GetList(static_cast<DataTracking::ItemListID>(list));
        for (u32 i = 0; i < items->GetItemCount(); ++i)
            EXPECT_EQ(0u, items->GetItem(i)->GetAlterCount()) << list << " " << i;
    }
}

}  // namespace
