#pragma once
// A dance as the score manager reads it, told by the test, and a HUD and a commentary player that record
// the calls they get.
#include <string>
#include <vector>

#include "App/Game/HudController.h"
#include "App/Scoring/ScoreManager.h"
#include "App/Speech/TriggerSpeechPlayer.h"

namespace TestSupport {

class ScriptedDance : public Score::IDanceProgress {
public:
    struct Slot {
        std::vector<float> parts;
        std::vector<std::vector<s32>> moves;
        // Move does not raise this; a test that needs the total sets it itself.
        u32 moveCount = 0;  // moves of the whole dance
        std::vector<int> newParts;
        std::vector<int> newMoves;
        std::vector<Score::EvaluatorResult> results;
    };

    // Appends to the caller's vectors without clearing them, then empties its own lists, so a
    // second call with nothing new scripted adds nothing.
    void GetCompletions(u8 slot, std::vector<int>& parts, std::vector<int>& moves) override {
        Slot& s = slots[slot];
        parts.insert(parts.end(), s.newParts.begin(), s.newParts.end());
        moves.insert(moves.end(), s.newMoves.begin(), s.newMoves.end());
        s.newParts.clear();
        s.newMoves.clear();
    }
    float GetPartScore(u8 slot, u32 part) override { return slots[slot].parts[part]; }
    u32 GetMoveCount(u8 slot) override { return slots[slot].moveCount; }
    // The reference points into the slot's moves, so a later Move on that slot may leave it
    // dangling.
    const std::vector<s32>& GetMoveParts(u8 slot, u32 move) override { return slots[slot].moves[move]; }
    void GetRecentEvaluatorScores(u8 slot, std::vector<Score::EvaluatorResult>& results) override {
        Slot& s = slots[slot];
        results.insert(results.end(), s.results.begin(), s.results.end());
        s.results.clear();
    }

    // A part completes with that performance.
    void Part(u8 slot, float performance) {
        slots[slot].parts.push_back(performance);
        slots[slot].newParts.push_back(static_cast<int>(slots[slot].parts.size() - 1));
    }
    // A move of the given parts completes.
    void Move(u8 slot, std::vector<s32> parts) {
        // The values are indices into the slot's parts and are not checked here.
        slots[slot].moves.push_back(parts);
        slots[slot].newMoves.push_back(static_cast<int>(slots[slot].moves.size() - 1));
    }
    // A move of one part with that performance completes.
    void OnePartMove(u8 slot, float performance) {
        Part(slot, performance);
        // Part has to run first, so that size - 1 names the part just added: with two parts
        // already there, the new move is {2}.
        Move(slot, {static_cast<s32>(slots[slot].parts.size() - 1)});
    }
    void Result(u8 slot, float score, float weight = 1.0f) { slots[slot].results.push_back({score, weight}); }

    Slot slots[2];
};

class RecordingHud : public Game::HudController {
public:
    void PartScore(u8 slot, const Score::PartScoreData& part, u32 moveScore) override {
        Log("part " + N(slot) + " " + N(part.score) + " " + N(moveScore));
    }
    void MoveScore(u8 slot, const Score::MoveScoreData& move, u32 movePoints, u32 danceScore) override {
        Log("move " + N(slot) + " " + N(move.bonus) + " " + N(movePoints) + " " + N(danceScore));
    }
    void LastMove(u8 slot) override { Log("last " + N(slot)); }
    // Kept out of calls, and without the slot, so meter updates do not disturb the comparison of
    // the other calls.
    void Performance(u8, float meter) override { meters.push_back(meter); }
    // Recorded twice: in calls for its place among the other calls, in screens for the bare grade.
    void PerformanceScreen(u8 slot, Score::MovePoints grade) override {
        Log("screen " + N(slot) + " " + Score::MovePointsName(grade));
        screens.push_back(grade);
    }
    void SetLives(u8 slot, u8 lives) override { Log("lives " + N(slot) + " " + N(lives)); }
    // std::to_string writes six decimals, so a limit of 0.5 is logged as "0.500000".
    void SetPerformanceMarker(u8 slot, float limit) override { Log("marker " + N(slot) + " " + std::to_string(limit)); }

    std::vector<std::string> calls;
    std::vector<float> meters;
    std::vector<Score::MovePoints> screens;

private:
    static std::string N(u32 value) { return std::to_string(value); }
    void Log(const std::string& call) { calls.push_back(call); }
};

class RecordingSpeech : public Speech::TriggerSpeechPlayer {
public:
    RecordingSpeech() : Speech::TriggerSpeechPlayer("en-gb") {}
    // The three vectors grow together, so one index describes one call in each of them.
    void Play(Speech::TriggerdSpeech kind, s32 frame, u32 flags) override {
        cues.push_back(kind);
        frames.push_back(frame);
        flagValues.push_back(flags);
    }
    std::vector<int> cues;
    std::vector<s32> frames;
    std::vector<u32> flagValues;
};

}  // namespace TestSupport
