#pragma once
// The replay's scoring: the game's score manager updated after every tick and once more after the last rep,
// then the dance finalised; printed as a table per player or as one JSON object.
#include <string>
#include <vector>

#include "App/Scoring/ScoreManager.h"
#include "tools/dancereplay/DanceReplay.h"

namespace DanceReplay {

struct ScoringOptions {
    int survivalTrack = -1;  // 0 to 3: a survival game on that survival track
    unsigned char ranks[5] = {95, 85, 70, 50, 0};
    bool maxScoreGiven = false;
    u32 maxScore = 0;
};

class Scoring : public Replay::Observer {
public:
    explicit Scoring(const ScoringOptions& options);
    void AfterTick(Replay& replay, s32 frame, double tickDt) override;
    void AfterFinalise(Replay& replay, s32 frame, double tickDt) override;

    // The table per player, or the JSON object.
    std::string Report(Replay& replay) const;
    std::string Json(Replay& replay) const;
    const Score::ScoreManager& Scores() const { return scores_; }
    u32 MaxScore() const { return maxScore_; }

private:
    struct Seen {
        s32 scoredFrame;
        float meter;
    };
    void Start(Replay& replay);
    void Note(s32 frame);

    ScoringOptions options_;
    int players_;
    bool started_;
    u32 maxScore_;
    Score::ScoreManager scores_;
    std::vector<Seen> parts_[2];
    std::vector<u32> moveDanceScores_[2];
};

// Every part and move Perfect and every move-streak bonus earned.
u32 MaxScoreOf(const InputTracker::DanceTracker& tracker, int slot);

}  // namespace DanceReplay
