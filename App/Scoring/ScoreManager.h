#pragma once
// The scoring of dances and games: grades and points of parts and moves, the running dance score, the
// performance meter and its grade indicator, survival lives and commentary cues while a dance runs; the
// end-of-dance bonuses, rank and totals; and the queries of the results screens.
#include <list>
#include <utility>
#include <vector>

#include "App/Scoring/ScoreTypes.h"
#include "Core/CrossPlat/Util/Types.h"

namespace Game {
class HudController;
}
namespace Speech {
class TriggerSpeechPlayer;
}
namespace VornProjects {
class Project;
}
namespace InputTracker {
class DanceTracker;
struct PartScore;
struct MoveLookup;
}  // namespace InputTracker
namespace DataTracking {
class DanceItemListManager;
}

namespace Score {

// Lowest part performance of each grade, its points, and the move bonus factor, by grade.
extern const float gPartPerformance[6];
extern const u32 gPartScores[6];
extern const float gMoveMultiplyer[6];
// The meter level under which survival costs lives, by survival track.
extern const float gSurvivalLimit[4];
// The age in video frames after which an evaluator result leaves the meter's window.
extern const float COLOURCIRCLE_AVERAGE_FRAMES;
// Pose streaks and their multipliers; move streak grades and their points per move.
extern const u8 gPoseStreak[4];
extern const float gPoseMultiplyer[4];
extern const u32 gMoveStreakScore[3];
extern const u8 gMoveStreak[3];

// One finished evaluator result as the meter takes it.
struct EvaluatorResult {
    float scoreWithProducts;
    float weight;
};

// What the score manager reads of a dance each frame, slot by slot: the dance tracker in the game, a
// recording in tests.
class IDanceProgress {
public:
    virtual ~IDanceProgress() {}
    // Appends the parts and the moves completed since the last call.
    virtual void GetCompletions(u8 slot, std::vector<int>& parts, std::vector<int>& moves) = 0;
    // The performance of a completed part, 0.0 to 1.0.
    virtual float GetPartScore(u8 slot, u32 part) = 0;
    virtual u32 GetMoveCount(u8 slot) = 0;
    // The parts a move is made of, ascending.
    virtual const std::vector<s32>& GetMoveParts(u8 slot, u32 move) = 0;
    // Appends the evaluator results finished since the last call, oldest first.
    virtual void GetRecentEvaluatorScores(u8 slot, std::vector<EvaluatorResult>& results) = 0;
};

class ScoreManager {
public:
    // The scoring state of one dancing slot.
    struct ActiveScoreData {
        s8 activePlayer = -1;
        std::vector<PartScoreData> partScores;
        std::vector<MoveScoreData> moveScores;
        u32 currentMoveScore = 0;
        float lastMoveScore = 0.0f;
        std::list<HUDScore> recentScores;
        float lastCalculatedHUDScore = 0.0f;
        s32 lastFrame = 0;
        float lastHUDScore = 0.0f;
        std::vector<u8> poseScores;
        u32 lastPoseFrame = 0;
        bool isAlive = true;
        u8 livesLeft = 0;
        float survivalLimitGrace = 0.0f;
        float survivalLifeLostGrace = 0.0f;
        float lastAudioTriggerScore = 0.0f;
        float audioTriggerLow = 0.0f;
        float audioTriggerHigh = 0.0f;
        float audioTriggerGrace = 0.0f;
        MovePoints lastPerformanceGrade = MovePoints_Total;
        MovePoints currentPerformanceGrade = MovePoints_Missed;
        float timeInGrade = 0.0f;
        bool firstEvaluatorHit = false;
    };

    ScoreManager();

    // A new game: flags off, default ranks, totals zero, four lives per slot; then ResetDance.
    void Reset();
    // A new dance: the per-dance state of both slots. Lives and totals stay.
    void ResetDance();
    void SetSurvival(bool survival) { isSurvival_ = survival; }
    void SetMultiplayer(bool multiplayer) { isMultiplayer_ = multiplayer; }
    void NextSurvivalTrack() { ++currentTrackCount_; }
    void SetActivePlayers(signed char left, signed char right);
    void SetPoses(const VornProjects::Project* project);
    void InitHud(Game::HudController* hud);

    // Scores one video frame. The HUD and the speech player may be null.
    void Update(InputTracker::DanceTracker& danceTracker, Game::HudController* hud, Speech::TriggerSpeechPlayer* speech,
                long currentFrame, float deltaT);
    void Update(IDanceProgress& dance, Game::HudController* hud, Speech::TriggerSpeechPlayer* speech, long currentFrame,
                float deltaT);

    bool HasLostSurvival() const;
    u8 GetLives(unsigned char slot) const { return activeScoreData_[slot].livesLeft; }
    void LoseLife(unsigned char slot);

    MovePoints GetPartPerformance(float performance) const;
    u32 GetPartScore(MovePoints grade, float performance) const;
    PartScoreData GetPartData(const InputTracker::PartScore& part) const;
    PartScoreData GetPartData(float performance) const;
    MoveScoreData GetMoveData(const std::vector<PartScoreData>& parts, const InputTracker::MoveLookup& move) const;
    MoveScoreData GetMoveData(const std::vector<PartScoreData>& parts, const std::vector<s32>& partIndexes) const;
    // One meter step of a slot for a frame.
    void CalcHUDScore(InputTracker::DanceTracker& danceTracker, long currentFrame, unsigned char slot);
    void CalcHUDScore(IDanceProgress& dance, long currentFrame, unsigned char slot);

    // End of dance and results.
    void SetRanks(const unsigned char* defaults, const unsigned char* track, unsigned long maxScore);
    Rank GetRank(unsigned long score) const;
    float GetPoseMultiplyer(unsigned long streak) const;
    void FinaliseDance();
    const DanceScoreData& GetLastDanceScoreData(unsigned char slot) const { return lastDanceScore_[slot]; }
    u32 GetDanceScore(unsigned char player) const { return scoreData_[player].totalScore; }
    std::vector<std::pair<u8, u32>> GetTeamScores(const std::vector<std::pair<signed char, signed char>>& players);
    std::vector<std::pair<u8, u32>> GetPlayerScores(const std::vector<std::pair<signed char, signed char>>& players);
    void SetScoringPlayer(unsigned char slot) { scoringPlayer_ = slot; }
    u8 GetScoringPlayer() const { return scoringPlayer_; }
    void SetPlayerScoreboardRank(unsigned char slot, unsigned char position) { localScoreRank_[slot] = position; }
    u8 GetPlayerScoreboardRank(unsigned char slot) const { return localScoreRank_[slot]; }

    // For the results of tools and tests.
    const ActiveScoreData& GetActiveScoreData(unsigned char slot) const { return activeScoreData_[slot]; }
    const ScoreData& GetScoreData(unsigned char player) const { return scoreData_[player]; }
    u32 GetTrackMaxScore() const { return trackMaxScore_; }
    bool IsSurvival() const { return isSurvival_; }
    u8 GetCurrentTrackCount() const { return currentTrackCount_; }
    const std::vector<u32>& GetPoseList() const { return poseList_; }

private:
    void UpdatePerformanceGrade(unsigned char slot, Game::HudController* hud, float deltaT);
    void UpdateSurvival(unsigned char slot, u32 moveCount, Game::HudController* hud, float deltaT);
    void UpdateCommentary(unsigned char slot, u32 moveCount, Speech::TriggerSpeechPlayer* speech, float deltaT);

    ActiveScoreData activeScoreData_[2];
    ScoreData scoreData_[9];
    DanceScoreData lastDanceScore_[2];
    u8 ranks_[5];
    u32 trackMaxScore_ = 0;
    std::vector<u32> poseList_;
    bool isSurvival_ = false;
    u8 currentTrackCount_ = 0;
    u8 scoringPlayer_ = 0;
    u8 localScoreRank_[2];
    bool isMultiplayer_ = false;
};

// The ordering of team and player totals: true when the first total is greater.
bool teamScoreListSort(std::pair<unsigned char, unsigned long> a, std::pair<unsigned char, unsigned long> b);

}  // namespace Score
