// The dance tracker: parts and moves per slot, part scores from the rep scores of their own frames, and
// the completions the score manager reads.
#include <gtest/gtest.h>

#include <vector>

#include "App/ExerciseTracker/DanceTracker.h"
#include "App/ExerciseTracker/Tests/TrackerTestSupport.h"

namespace {

using InputTracker::DanceTracker;
using TrackerTest::FakeRemote;
using TrackerTest::Limit;
using TrackerTest::Tags;

std::vector<s32> PartIndexes(const InputTracker::MoveLookup& move) { return move.partIndexes_; }

const InputTracker::VarId kX = InputTracker::VAR_ACCX;

// Feeds frames from..to, two readings a frame, so that frame f's sample reads ACCX 1.0 exactly when
// `inside(f)`. A frame's sample is the mean of the readings since the previous frame began, the first one
// of the new frame included: the second reading of frame f already carries frame f + 1's value.
template <typename Inside>
void Dance(DanceTracker& tracker, int slot, FakeRemote& remote, long from, long to, Inside inside) {
    for (long f = from; f <= to; ++f) {
        remote.Set(inside(f) ? 1.0f : 0.0f, 0, 1);
        tracker.AddInputs(slot, f, &remote);
        remote.Set(inside(f + 1) ? 1.0f : 0.0f, 0, 1);
        tracker.AddInputs(slot, f, &remote);
    }
}

TEST(DanceTrackerTest, PartAndMoveTagsCutTheDanceIntoPartsAndMoves) {
    struct Case {
        std::vector<std::pair<s32, std::string>> tags;
        std::vector<s32> endFrames;
        std::vector<std::vector<s32>> moves;
    } cases[] = {
        {{{10, "Part"}, {20, "Part"}, {30, "Move"}, {40, "Part"}, {50, "Move"}},
         {10, 20, 30, 40, 50},
         {{0, 1, 2}, {3, 4}}},
        {{{10, "Part"}, {20, "Part"}, {30, "Move"}, {40, "Part"}, {50, "Move"}, {60, "Part"}},
         {10, 20, 30, 40, 50, 60},
         {{0, 1, 2}, {3, 4}}},
        {{{10, "part"}, {20, "MOVE"}, {25, "RepEndsHere"}, {30, "Move"}, {35, "Outro"}}, {30}, {{0}}},
        {{}, {}, {}},
    };
    for (const Case& c : cases) {
        DanceTracker tracker;
        tracker.CreateExerciseTracker(1, {}, Tags(c.tags), 25.0f, false);
        EXPECT_EQ(c.endFrames, tracker.EndPartFrames(1));
        EXPECT_EQ(c.endFrames.size(), tracker.AllParts(1).size());
        std::vector<std::vector<s32>> moves;
        for (const InputTracker::MoveLookup& m : tracker.AllMoves(1)) moves.push_back(PartIndexes(m));
        EXPECT_EQ(c.moves, moves);
        for (const InputTracker::PartScore& p : tracker.AllParts(1)) {
            EXPECT_EQ(0.0f, p.score);
            EXPECT_FALSE(p.completed);
        }
        EXPECT_NE(nullptr, tracker.GetExerciseTracker(1));
        EXPECT_EQ(nullptr, tracker.GetExerciseTracker(0));
    }
}

TEST(DanceTrackerTest, PartsTakeTheRepScoresOfTheirFramesAndAreReportedOnce) {
    DanceTracker tracker;
    // Part 0 ends at 200 (a test of 100..109 scoring 0.8), part 1 at 400 (0.3), then a move of both.
    tracker.CreateExerciseTracker(0, {Limit(100, 10, kX, 0.75f), Limit(300, 10, kX, 0.75f)},
                                  Tags({{200, "Part"}, {400, "Move"}, {600, "Part"}}), 25.0f, false);
    FakeRemote remote;
    auto inside = [](long f) { return (f >= 100 && f <= 107) || (f >= 300 && f <= 302); };
    std::vector<int> parts, moves;
    Dance(tracker, 0, remote, 1, 199, inside);
    tracker.GetCompletions(0, parts, moves);
    EXPECT_TRUE(parts.empty());
    Dance(tracker, 0, remote, 200, 200, inside);
    tracker.GetCompletions(0, parts, moves);
    EXPECT_EQ(std::vector<int>({0}), parts);
    EXPECT_TRUE(moves.empty());
    EXPECT_FLOAT_EQ(0.8f, tracker.AllParts(0)[0].score);
    EXPECT_TRUE(tracker.AllParts(0)[0].completed);
    // Nothing new: nothing appended.
    tracker.GetCompletions(0, parts, moves);
    EXPECT_EQ(std::vector<int>({0}), parts);
    // The move is reported with its last part.
    Dance(tracker, 0, remote, 201, 400, inside);
    tracker.GetCompletions(0, parts, moves);
    EXPECT_EQ(std::vector<int>({0, 1}), parts);
    EXPECT_EQ(std::vector<int>({0}), moves);
    EXPECT_FLOAT_EQ(0.3f, tracker.AllParts(0)[1].score);
    // The video ends before the last part: it completes at the end with the previous part's score.
    Dance(tracker, 0, remote, 401, 500, inside);
    tracker.FinaliseLastRep();
    tracker.GetCompletions(0, parts, moves);
    EXPECT_EQ(std::vector<int>({0, 1, 2}), parts);
    EXPECT_FLOAT_EQ(0.3f, tracker.AllParts(0)[2].score);
    EXPECT_TRUE(tracker.AllParts(0)[2].completed);
}

TEST(DanceTrackerTest, APartWithoutARepScoreFallsBack) {
    // The dance ends before the first part's end frame: part 0 scores 1.0.
    DanceTracker tracker;
    tracker.CreateExerciseTracker(0, {Limit(10, 10, kX, 0.75f)}, Tags({{100, "Part"}, {200, "Part"}}), 25.0f, false);
    FakeRemote remote;
    Dance(tracker, 0, remote, 1, 50, [](long) { return false; });
    tracker.FinaliseLastRep();
    EXPECT_FLOAT_EQ(1.0f, tracker.AllParts(0)[0].score);
    EXPECT_TRUE(tracker.AllParts(0)[0].completed);
    // At most one part a call: the second is still open.
    EXPECT_FALSE(tracker.AllParts(0)[1].completed);
    tracker.FinaliseLastRep();
    EXPECT_FLOAT_EQ(1.0f, tracker.AllParts(0)[1].score);
}

TEST(DanceTrackerTest, TwoPartTagsOnOneFrameCompleteInConsecutiveCallsAndLaterPartsKeepTheirOwnScores) {
    DanceTracker tracker;
    tracker.CreateExerciseTracker(0, {Limit(100, 10, kX, 0.75f), Limit(300, 10, kX, 0.75f)},
                                  Tags({{200, "Part"}, {200, "Part"}, {400, "Part"}}), 25.0f, false);
    FakeRemote remote;
    auto inside = [](long f) { return f >= 100 && f <= 109; };  // part 0 scores 1.0, part 2 0.0
    remote.Set(0, 0, 1);
    Dance(tracker, 0, remote, 1, 199, inside);
    tracker.AddInputs(0, 200, &remote);
    EXPECT_TRUE(tracker.AllParts(0)[0].completed);
    EXPECT_FALSE(tracker.AllParts(0)[1].completed);
    tracker.AddInputs(0, 200, &remote);
    EXPECT_TRUE(tracker.AllParts(0)[1].completed);
    Dance(tracker, 0, remote, 201, 400, inside);
    EXPECT_FLOAT_EQ(1.0f, tracker.AllParts(0)[0].score);
    EXPECT_FLOAT_EQ(1.0f, tracker.AllParts(0)[1].score);
    EXPECT_TRUE(tracker.AllParts(0)[2].completed);
    EXPECT_FLOAT_EQ(0.0f, tracker.AllParts(0)[2].score);
}

TEST(DanceTrackerTest, ARepEndThatEndsNoPartLeavesLaterPartsTheirOwnScores) {
    DanceTracker tracker;
    // Results before the rep end at 150 score 1.0 and count in no part; the part at 200 gets the 0.2 of the
    // test between.
    tracker.CreateExerciseTracker(0, {Limit(100, 10, kX, 0.75f), Limit(160, 10, kX, 0.75f)},
                                  Tags({{50, "Part"}, {150, "RepEndsHere"}, {200, "Move"}, {300, "Part"}}), 25.0f,
                                  false);
    FakeRemote remote;
    Dance(tracker, 0, remote, 1, 300, [](long f) { return (f >= 100 && f <= 109) || (f >= 160 && f <= 161); });
    std::vector<int> parts, moves;
    tracker.GetCompletions(0, parts, moves);
    EXPECT_EQ(std::vector<int>({0, 1, 2}), parts);
    EXPECT_EQ(std::vector<int>({0}), moves);
    EXPECT_FLOAT_EQ(0.5f, tracker.AllParts(0)[0].score);  // no results yet: the tracker's first fallback
    EXPECT_FLOAT_EQ(0.2f, tracker.AllParts(0)[1].score);
    EXPECT_FLOAT_EQ(0.2f, tracker.AllParts(0)[2].score);  // nothing since: the last score again
}

TEST(DanceTrackerTest, SlotsAreIndependentAndEmptySlotsAreSkipped) {
    DanceTracker tracker;
    FakeRemote remote;
    // Nothing happens to a slot without a tracker.
    tracker.AddInputs(1, 10, &remote);
    tracker.AddInputs(1, 10, nullptr, nullptr, nullptr);
    tracker.RemoveExerciseTracker(1);
    tracker.FinaliseLastRep();
    EXPECT_TRUE(tracker.AllParts(1).empty());

    tracker.CreateExerciseTracker(0, {Limit(10, 10, kX, 0.75f)}, Tags({{50, "Move"}}), 25.0f, false);
    tracker.CreateExerciseTracker(1, {Limit(10, 10, kX, 0.75f)}, Tags({{60, "Move"}}), 25.0f, false);
    Dance(tracker, 0, remote, 1, 55, [](long) { return true; });
    // Slot 1 has no remote: the other entry point advances its frames with nothing to judge.
    for (long f = 1; f <= 55; ++f) tracker.AddInputs(1, f, nullptr, nullptr, nullptr);
    EXPECT_TRUE(tracker.AllParts(0)[0].completed);
    EXPECT_FLOAT_EQ(1.0f, tracker.AllParts(0)[0].score);
    EXPECT_FALSE(tracker.AllParts(1)[0].completed);
    for (long f = 56; f <= 60; ++f) tracker.AddInputs(1, f, nullptr, nullptr, nullptr);
    EXPECT_TRUE(tracker.AllParts(1)[0].completed);
    // No results in slot 1's rep: the tracker's first fallback.
    EXPECT_FLOAT_EQ(0.5f, tracker.AllParts(1)[0].score);
    EXPECT_TRUE(tracker.GetExerciseTracker(1)->GetRecentEvaluatorScores().empty());

    std::vector<int> parts, moves;
    tracker.GetCompletions(1, parts, moves);
    EXPECT_EQ(std::vector<int>({0}), moves);
    tracker.RemoveExerciseTracker(1);
    EXPECT_EQ(nullptr, tracker.GetExerciseTracker(1));
    EXPECT_TRUE(tracker.AllParts(1).empty());
    EXPECT_TRUE(tracker.AllMoves(1).empty());
    // Rebuilt after removal, the slot reports from the start again.
    tracker.CreateExerciseTracker(1, {}, Tags({{5, "Part"}}), 25.0f, false);
    tracker.AddInputs(1, 5, &remote);
    parts.clear();
    tracker.GetCompletions(1, parts, moves);
    EXPECT_EQ(std::vector<int>({0}), parts);
    EXPECT_EQ(1u, tracker.AllParts(0).size());
}

TEST(DanceTrackerDeathTest, SlotsOtherThanZeroAndOneStopTheProgram) {
    DanceTracker tracker;
    FakeRemote remote;
    EXPECT_DEATH(tracker.AddInputs(2, 10, &remote), "slot 2");
    EXPECT_DEATH(tracker.CreateExerciseTracker(-1, {}, {}, 25.0f, false), "slot -1");
    EXPECT_DEATH(tracker.AllParts(2), "slot 2");
}

}  // namespace
