// The score manager reading the game's dance tracker.
#include "App/ExerciseTracker/DanceTracker.h"
#include "App/ExerciseTracker/ExerciseTracker.h"
#include "App/Scoring/ScoreManager.h"

namespace Score {

namespace {

// Adapts the dance tracker to IDanceProgress. It holds only a reference and is built anew for each
// call below, so what counts as completed "since the last call" has to be remembered by the
// tracker, not here.
class TrackerProgress : public IDanceProgress {
public:
    explicit TrackerProgress(InputTracker::DanceTracker& tracker) : tracker_(tracker) {}
    void GetCompletions(u8 slot, std::vector<int>& parts, std::vector<int>& moves) override {
        tracker_.GetCompletions(slot, parts, moves);
    }
    float GetPartScore(u8 slot, u32 part) override { return tracker_.AllParts(slot)[part].score; }
    u32 GetMoveCount(u8 slot) override { return static_cast<u32>(tracker_.AllMoves(slot).size()); }
    // The reference points into the tracker's own move list, so use it before anything changes
    // that list.
    const std::vector<s32>& GetMoveParts(u8 slot, u32 move) override {
        return tracker_.AllMoves(slot)[move].partIndexes_;
    }
    void GetRecentEvaluatorScores(u8 slot, std::vector<EvaluatorResult>& results) override {
        InputTracker::ExerciseTracker* exercise = tracker_.GetExerciseTracker(slot);
        // A slot without an exercise tracker adds nothing; results already in the vector stay.
        if (exercise == nullptr) return;
        for (const InputTracker::ExerciseTracker::EvaluatorScore& score : exercise->GetRecentEvaluatorScores()) {
            results.push_back(EvaluatorResult{score.scoreWithProducts, score.weight});
        }
    }

private:
    InputTracker::DanceTracker& tracker_;
};

}  // namespace

void ScoreManager::Update(InputTracker::DanceTracker& danceTracker, Game::HudController* hud,
                          Speech::TriggerSpeechPlayer* speech, long currentFrame, float deltaT) {
    TrackerProgress progress(danceTracker);
    // progress converts to IDanceProgress&, not to DanceTracker&, so this picks the other
    // overload, which does the scoring, and does not call itself.
    Update(progress, hud, speech, currentFrame, deltaT);
}

void ScoreManager::CalcHUDScore(InputTracker::DanceTracker& danceTracker, long currentFrame, unsigned char slot) {
    TrackerProgress progress(danceTracker);
    CalcHUDScore(progress, currentFrame, slot);
}

PartScoreData ScoreManager::GetPartData(const InputTracker::PartScore& part) const { return GetPartData(part.score); }

MoveScoreData ScoreManager::GetMoveData(const std::vector<PartScoreData>& parts,
                                        const InputTracker::MoveLookup& move) const {
    // Only the part indexes of the move are read, so the result equals that of the bare index
    // list.
    return GetMoveData(parts, move.partIndexes_);
}

}  // namespace Score
