#pragma once
// The records of scoring: grades, game modes, what a scored part and move hold, and the result of a dance.
#include <utility>
#include <vector>

#include "Core/CrossPlat/Util/Types.h"

namespace Score {

// The grade of a part or move; a lower value is a better grade. UP, DOWN and Total are for the HUD's grade
// indicator only (rising, falling, nothing shown).
enum MovePoints : u32 {
    MovePoints_Perfect = 0,
    MovePoints_Amazing = 1,
    MovePoints_Great = 2,
    MovePoints_OK = 3,
    MovePoints_Poor = 4,
    MovePoints_Missed = 5,
    MovePoints_UP = 6,
    MovePoints_DOWN = 7,
    MovePoints_Total = 8,
};

enum Mode : u32 {
    MODE_PARTY = 0,
    MODE_SURVIVAL = 1,
    MODE_TEAM = 2,
    MODE_VS = 3,
};

enum Bonus : u32 {
    Bonus_PoseStreak = 0,
    Bonus_MoveStreakPerfect = 1,
    Bonus_MoveStreakGreat = 2,
    Bonus_MoveStreakOK = 3,
    Bonus_Comeback = 4,  // never awarded
    Bonus_Lives = 5,
};

enum Rank : u32 {
    Rank_APlus = 0,
    Rank_A = 1,
    Rank_B = 2,
    Rank_C = 3,
    Rank_F = 4,
    Rank_Total = 5,  // no rank yet
};

// One scored part.
struct PartScoreData {
    MovePoints movePoints = MovePoints_Missed;
    u32 score = 0;         // points
    float percent = 0.0f;  // performance 0.0 to 1.0
};

// One scored move.
struct MoveScoreData {
    MovePoints moveBonus = MovePoints_Missed;  // the best grade among its parts
    float moveMultiplyer = 0.0f;               // shown to the player: 1 + factor, or 0 below a factor of 1
    float multiplyer = 0.0f;                   // the bonus factor
    u32 score = 0;                             // sum of the parts' points
    u32 bonus = 0;
    float percent = 0.0f;  // mean performance of the parts
};

// One evaluator result in the performance meter's window.
struct HUDScore {
    float score;
    float weight;
    s32 frame;
};

// The scores of one player number.
struct ScoreData {
    u32 totalScore = 0;  // over the dances of a game
    u32 danceScore = 0;  // the current dance
};

// The result of one dance for one slot.
struct DanceScoreData {
    s8 activePlayer = -1;
    u32 danceScore = 0;
    std::vector<std::pair<Bonus, u32>> bonuses;
    std::vector<u8> poseScores;
    u32 totalScore = 0;
    Rank rank_ = Rank_Total;
    u32 track_ = 0;  // survival: the survival track just danced, from 1
    bool survival_ = false;
};

// Names of grades, ranks and bonuses as the game prints them ("Perfect", "A+", "MoveStreakPerfect").
const char* MovePointsName(MovePoints grade);
const char* RankName(Rank rank);
const char* BonusName(Bonus bonus);

}  // namespace Score
