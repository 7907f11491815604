/*
 * Formats one scored part or one scored move as text, spelling its grade through MovePointsName.
 */
#include "App/Scoring/ScoreLine.h"

#include <cstdio>

namespace Score {

std::string ScoreLine(u32 part, const PartScoreData& data, float meter) {
    char line[160];
    std::snprintf(line, sizeof(line), "part %u  grade %s  points %u  performance %.9g  meter %.9g", part,
                  MovePointsName(data.movePoints), data.score, static_cast<double>(data.percent),
                  static_cast<double>(meter));
    return line;
}

std::string ScoreLine(u32 move, const std::vector<s32>& parts, const MoveScoreData& data, u32 danceScore) {
    std::string list;
    for (s32 p : parts) list += (list.empty() ? "" : ",") + std::to_string(p);
    char line[200];
    // snprintf cuts the text at 199 characters and still ends it with a null, so a move with very
    // many parts loses the end of its line.
    std::snprintf(line, sizeof(line), "move %u  parts %s  grade %s  points %u  bonus %u  dance score %u", move,
                  list.c_str(), MovePointsName(data.moveBonus), data.score, data.bonus, danceScore);
    return line;
}

}  // namespace Score
