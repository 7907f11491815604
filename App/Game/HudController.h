#pragma once
// The bridge from the dance to the in-dance movies. Until the movies are built only the calls the scoring
// makes are declared here, each doing nothing; the dance passes no controller yet.
#include "App/Scoring/ScoreTypes.h"
#include "Core/CrossPlat/Util/Types.h"

namespace Game {

class HudController {
public:
    virtual ~HudController() {}
    // A part was scored; `moveScore` is the points of the move in progress so far.
    virtual void PartScore(u8 /*slot*/, const Score::PartScoreData& /*part*/, u32 /*moveScore*/) {}
    // A move was scored; `danceScore` is the player's running dance score.
    virtual void MoveScore(u8 /*slot*/, const Score::MoveScoreData& /*move*/, u32 /*movePoints*/, u32 /*danceScore*/) {}
    // The dance's last move was scored.
    virtual void LastMove(u8 /*slot*/) {}
    // The performance meter, 0.0 to 1.0.
    virtual void Performance(u8 /*slot*/, float /*meter*/) {}
    // The grade indicator: a grade, UP, DOWN or Total (nothing shown).
    virtual void PerformanceScreen(u8 /*slot*/, Score::MovePoints /*grade*/) {}
    virtual void SetLives(u8 /*slot*/, u8 /*lives*/) {}
    // The survival limit on the meter, 0.0 to 1.0.
    virtual void SetPerformanceMarker(u8 /*slot*/, float /*limit*/) {}
};

}  // namespace Game
