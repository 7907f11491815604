/*
 * Follows two dancers through a song by giving each slot its own ExerciseTracker and a list of
 * parts cut from the same tags that end the tracker's reps. AddInputs feeds the tracker first and
 * then checks whether the current part's end frame has been reached, at which point the tracker's
 * score for that frame is copied into the part. Three cursors per slot only move forward: the part
 * being danced, and the parts and moves already reported by GetCompletions.
 */
#include "App/ExerciseTracker/DanceTracker.h"

#include "Core/CrossPlat/Debug/Assert.h"

namespace InputTracker {

DanceTracker::~DanceTracker() {
    for (PlayerData& slot : playerData_) delete slot.tracker_;
}

DanceTracker::PlayerData& DanceTracker::Slot(int playerIndex) {
    QZ_ASSERT_MSG(playerIndex >= 0 && playerIndex < kNumSlots, "Dance tracker: no slot %d", playerIndex);
    return playerData_[playerIndex];
}

const DanceTracker::PlayerData& DanceTracker::Slot(int playerIndex) const {
    QZ_ASSERT_MSG(playerIndex >= 0 && playerIndex < kNumSlots, "Dance tracker: no slot %d", playerIndex);
    return playerData_[playerIndex];
}

void DanceTracker::CreateExerciseTracker(int playerIndex, const std::vector<VornProjects::Evaluator>& evaluators,
                                         const std::vector<VornProjects::Tag>& parts, float movieRefreshRate,
                                         bool randomiseScores) {
    PlayerData& slot = Slot(playerIndex);
    delete slot.tracker_;
    // The last argument turns on immediate scoring: the tracker queues a rep score in the same
    // call that reaches the rep's end, which is when CompleteCurrentPart looks for it.
    slot.tracker_ = new ExerciseTracker(evaluators, parts, movieRefreshRate, 0.0f, randomiseScores, true);
    // Example: the tags Part, Part, Move, Part, Move give five parts and two moves, {0, 1, 2} and
    // {3, 4}. Parts after the last Move tag belong to no move. The lists are appended to, not
    // cleared, which is why a slot has to be emptied before it is built again.
    size_t firstPartOfMove = 0;
    for (const VornProjects::Tag& tag : parts) {
        const bool isMove = tag.name == "Move";
        if (!isMove && tag.name != "Part") continue;
        slot.endPartFrames_.push_back(tag.frame);
        slot.partScores_.push_back(PartScore());
        if (isMove) {
            MoveLookup move;
            for (size_t p = firstPartOfMove; p < slot.partScores_.size(); ++p) {
                move.partIndexes_.push_back(static_cast<s32>(p));
            }
            slot.moves_.push_back(move);
            firstPartOfMove = slot.partScores_.size();
        }
    }
}

void DanceTracker::RemoveExerciseTracker(int playerIndex) {
    PlayerData& slot = Slot(playerIndex);
    if (slot.tracker_ == nullptr) return;
    delete slot.tracker_;
    // A fresh PlayerData also resets the three cursors and the tracker pointer just deleted, so
    // later inputs for this slot return early.
    slot = PlayerData();
}

void DanceTracker::AddInputs(int playerIndex, long timelineFrame, const QZCore::Input::IWiiRemote* wiimote) {
    PlayerData& slot = Slot(playerIndex);
    if (slot.tracker_ == nullptr) return;
    slot.tracker_->AddInputs(static_cast<s32>(timelineFrame), wiimote, nullptr, false);
    CheckPartCompletion(slot, static_cast<s32>(timelineFrame));
}

void DanceTracker::AddInputs(int playerIndex, long timelineFrame, const QZCore::Input::IPS3MotionController* motcon,
                             const QZCore::Vision::MetricsState* visionMetrics,
                             const QZCore::Input::CameraBufferStore* cameraBuffers) {
    PlayerData& slot = Slot(playerIndex);
    if (slot.tracker_ == nullptr) return;
    slot.tracker_->AddInputs(static_cast<s32>(timelineFrame), motcon, visionMetrics, cameraBuffers,
                             static_cast<u32>(playerIndex), false);
    CheckPartCompletion(slot, static_cast<s32>(timelineFrame));
}

void DanceTracker::CheckPartCompletion(PlayerData& slot, s32 frame) {
    // One part per call even if a jump in the video passes several ends. The later scores wait in
    // the tracker's queue and are collected on the following calls.
    if (slot.currentPart_ < slot.endPartFrames_.size() && slot.endPartFrames_[slot.currentPart_] <= frame) {
        CompleteCurrentPart(slot);
    }
}

void DanceTracker::CompleteCurrentPart(PlayerData& slot) {
    const u32 part = slot.currentPart_;
    ExerciseTracker::Score repScore;
    // GetRepScore returns false when it has filled in a score. Without one, the part repeats the
    // score of the part before it, and the first part gets 1.
    if (!slot.tracker_->GetRepScore(slot.endPartFrames_[part], &repScore)) {
        slot.partScores_[part].score = repScore.overall;
    } else {
        slot.partScores_[part].score = part == 0 ? 1.0f : slot.partScores_[part - 1].score;
    }
    slot.partScores_[part].completed = true;
    ++slot.currentPart_;
}

void DanceTracker::FinaliseLastRep() {
    for (PlayerData& slot : playerData_) {
        if (slot.tracker_ == nullptr) continue;
        slot.tracker_->FinaliseLastRep();
        // Only the current part is completed; later ones stay open. If its end frame was never
        // reached, the tracker has no score for it and the fallback in CompleteCurrentPart
        // applies.
        if (slot.currentPart_ < slot.endPartFrames_.size()) CompleteCurrentPart(slot);
    }
}

const std::vector<PartScore>& DanceTracker::AllParts(int playerIndex) const { return Slot(playerIndex).partScores_; }

const std::vector<MoveLookup>& DanceTracker::AllMoves(int playerIndex) const { return Slot(playerIndex).moves_; }

const std::vector<s32>& DanceTracker::EndPartFrames(int playerIndex) const { return Slot(playerIndex).endPartFrames_; }

ExerciseTracker* DanceTracker::GetExerciseTracker(int playerIndex) { return Slot(playerIndex).tracker_; }

void DanceTracker::GetCompletions(int playerIndex, std::vector<int>& parts, std::vector<int>& moves) {
    PlayerData& slot = Slot(playerIndex);
    while (slot.reportedPartsCount_ < slot.partScores_.size() && slot.partScores_[slot.reportedPartsCount_].completed) {
        parts.push_back(static_cast<int>(slot.reportedPartsCount_));
        ++slot.reportedPartsCount_;
    }
    // Moves are reported in order, so the first incomplete one ends the search and is looked at
    // again on the next call.
    while (slot.reportedMovesCount_ < slot.moves_.size()) {
        bool complete = true;
        for (s32 p : slot.moves_[slot.reportedMovesCount_].partIndexes_) {
            if (!slot.partScores_[static_cast<size_t>(p)].completed) {
                complete = false;
                break;
            }
        }
        if (!complete) break;
        moves.push_back(static_cast<int>(slot.reportedMovesCount_));
        ++slot.reportedMovesCount_;
    }
}

}  // namespace InputTracker
