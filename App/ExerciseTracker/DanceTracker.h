#pragma once
// The dance's two player slots (0 left, 1 right), each with its exercise tracker, cut into parts and moves:
// every "Part" or "Move" tag ends a part, and a "Move" tag also ends a move made of every part since the
// previous move. When the video reaches a part's end frame the part takes the rep score formed at that frame
// as its performance and is completed; the score manager then asks which parts and moves were completed
// since it last asked.
//
// Calling order of a dance: CreateExerciseTracker for each dancing slot; every video frame AddInputs for each
// dancing slot, then the score manager's update (GetCompletions, AllParts, AllMoves, GetExerciseTracker);
// at the end FinaliseLastRep and one more update; then RemoveExerciseTracker for both slots.
#include <vector>

#include "App/ExerciseTracker/ExerciseTracker.h"
#include "App/VornProjects/VornProjectData.h"
#include "Core/CrossPlat/Util/Types.h"

namespace InputTracker {

struct PartScore {
    float score = 0.0f;  // the part's performance, 0 to 1; 0 until completed
    bool completed = false;
};

// The parts forming one move, in ascending order.
struct MoveLookup {
    std::vector<s32> partIndexes_;
};

class DanceTracker {
public:
    static constexpr int kNumSlots = 2;

    DanceTracker() {}
    ~DanceTracker();
    DanceTracker(const DanceTracker&) = delete;
    DanceTracker& operator=(const DanceTracker&) = delete;

    // Builds the slot's exercise tracker from the unrolled evaluators and "Parts" tags, and its parts and
    // moves. A slot is rebuilt only after RemoveExerciseTracker.
    void CreateExerciseTracker(int playerIndex, const std::vector<VornProjects::Evaluator>& evaluators,
                               const std::vector<VornProjects::Tag>& parts, float movieRefreshRate,
                               bool randomiseScores);
    // Deletes the slot's tracker and empties its parts and moves; a slot without a tracker is left alone.
    void RemoveExerciseTracker(int playerIndex);

    // One game frame of the slot's remote (null: none); completes at most one part.
    void AddInputs(int playerIndex, long timelineFrame, const QZCore::Input::IWiiRemote* wiimote);
    // The same for a slot without a remote (another console's motion controller and camera; none here).
    void AddInputs(int playerIndex, long timelineFrame, const QZCore::Input::IPS3MotionController* motcon,
                   const QZCore::Vision::MetricsState* visionMetrics,
                   const QZCore::Input::CameraBufferStore* cameraBuffers);
    // The end of the dance, slot 0 then slot 1: finishes every test still being scored and completes the
    // current part at its own end frame.
    void FinaliseLastRep();

    const std::vector<PartScore>& AllParts(int playerIndex) const;
    const std::vector<MoveLookup>& AllMoves(int playerIndex) const;
    // The slot's tracker, or null.
    ExerciseTracker* GetExerciseTracker(int playerIndex);
    // Appends the parts and then the moves completed since the previous call (a move once all its parts are).
    void GetCompletions(int playerIndex, std::vector<int>& parts, std::vector<int>& moves);
    // The frames of the tags that end the slot's parts.
    const std::vector<s32>& EndPartFrames(int playerIndex) const;

private:
    struct PlayerData {
        std::vector<s32> endPartFrames_;
        std::vector<PartScore> partScores_;
        u32 currentPart_ = 0;
        u32 reportedPartsCount_ = 0;
        u32 reportedMovesCount_ = 0;
        std::vector<MoveLookup> moves_;
        ExerciseTracker* tracker_ = nullptr;
    };

    PlayerData& Slot(int playerIndex);
    const PlayerData& Slot(int playerIndex) const;
    // Completes the current part when its end frame is at or before `frame`.
    static void CheckPartCompletion(PlayerData& slot, s32 frame);
    static void CompleteCurrentPart(PlayerData& slot);

    PlayerData playerData_[kNumSlots];
};

}  // namespace InputTracker
