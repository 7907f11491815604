#pragma once
// A scored part or move as one line of text, the same wherever a dance is printed.
#include <string>
#include <vector>

#include "App/Scoring/ScoreTypes.h"

namespace Score {

// "part 3  grade Amazing  points 95  performance 0.800000012  meter 0.5"
std::string ScoreLine(u32 part, const PartScoreData& data, float meter);
// "move 1  parts 0,1  grade Amazing  points 160  bonus 480  dance score 640"
std::string ScoreLine(u32 move, const std::vector<s32>& parts, const MoveScoreData& data, u32 danceScore);

}  // namespace Score
