#include <gtest/gtest.h>

#include "App/Scoring/ScoreManager.h"
#include "App/Scoring/Tests/ScoringFakes.h"
#include "Core/CrossPlat/Util/Random.h"

using Score::MovePoints;
using Score::ScoreManager;
using TestSupport::RecordingHud;
using TestSupport::RecordingSpeech;
using TestSupport::ScriptedDance;

namespace {

const float kTick = 1.0f / 60.0f;

// Runs frames first..last (inclusive), one Update each.
void Frames(ScoreManager& scores, ScriptedDance& dance, long first, long last, Game::HudController* hud = nullptr,
            Speech::TriggerSpeechPlayer* speech = nullptr) {
    for (long frame = first; frame <= last; ++frame) scores.Update(dance, hud, speech, frame, kTick);
}

TEST(ScoreManagerTest, PartPerformanceGivesGradeAndPoints) {
    ScoreManager scores;
    struct Case {
        float performance;
        MovePoints grade;
        u32 points;
    } cases[] = {
        {0.85f, Score::MovePoints_Perfect, 100}, {1.0f, Score::MovePoints_Perfect, 100},
        {0.8f, Score::MovePoints_Amazing, 95},   {0.84f, Score::MovePoints_Amazing, 98},
        {0.7f, Score::MovePoints_Amazing, 85},   {0.5f, Score::MovePoints_OK, 65},
        {0.27f, Score::MovePoints_Poor, 50},     {0.14f, Score::MovePoints_Poor, 40},
        {0.1f, Score::MovePoints_Missed, 0},     {-0.5f, Score::MovePoints_Missed, 0},
    };
    for (const Case& c : cases) {
        const Score::PartScoreData data = scores.GetPartData(c.performance);
        EXPECT_EQ(c.grade, data.movePoints) << c.performance;
        EXPECT_EQ(c.points, data.score) << c.performance;
        EXPECT_EQ(c.performance, data.percent);
    }
}

// Points never fall as the performance rises, and each grade's points start at its own table value.
TEST(ScoreManagerTest, PointsRiseWithPerformanceOverTheWholeRange) {
    ScoreManager scores;
    u32 last = 0;
    for (int i = 0; i <= 1000; ++i) {
        const float performance = static_cast<float>(i) / 1000.0f;
        const u32 points = scores.GetPartData(performance).score;
        EXPECT_GE(points, last) << performance;
        last = points;
    }
}

TEST(ScoreManagerTest, MoveTakesItsBestPartGradeAndBonus) {
    ScoreManager scores;
    ScriptedDance dance;
    RecordingHud hud;
    scores.SetActivePlayers(0, -1);
    dance.slots[0].moveCount = 3;
    dance.Part(0, 0.8f);  // Amazing, 95
    Frames(scores, dance, 1, 1, &hud);
    EXPECT_EQ(95u, scores.GetScoreData(0).danceScore);
    dance.Part(0, 0.5f);  // OK, 65
    dance.Move(0, {0, 1});
    Frames(scores, dance, 2, 2, &hud);

    const Score::MoveScoreData& move = scores.GetActiveScoreData(0).moveScores.at(0);
    EXPECT_EQ(Score::MovePoints_Amazing, move.moveBonus);
    EXPECT_EQ(160u, move.score);
    EXPECT_EQ(3.0f, move.multiplyer);
    EXPECT_EQ(4.0f, move.moveMultiplyer);
    EXPECT_EQ(480u, move.bonus);
    EXPECT_FLOAT_EQ(0.65f, move.percent);
    EXPECT_EQ(640u, scores.GetScoreData(0).danceScore);
    // The HUD sees the move's points so far with each part, then with the bonus.
    const std::vector<std::string> expected = {"part 0 95 95", "part 0 65 160", "move 0 480 640 640"};
    std::vector<std::string> calls;
    for (const std::string& c : hud.calls)
        if (c.rfind("part", 0) == 0 || c.rfind("move", 0) == 0) calls.push_back(c);
    EXPECT_EQ(expected, calls);

    dance.OnePartMove(0, 0.2f);  // Poor best: no bonus
    Frames(scores, dance, 3, 3, &hud);
    const Score::MoveScoreData& poor = scores.GetActiveScoreData(0).moveScores.at(1);
    EXPECT_EQ(Score::MovePoints_Poor, poor.moveBonus);
    EXPECT_EQ(0.0f, poor.multiplyer);
    EXPECT_EQ(0.0f, poor.moveMultiplyer);
    EXPECT_EQ(0u, poor.bonus);

    const Score::MoveScoreData empty = scores.GetMoveData({}, std::vector<s32>());
    EXPECT_EQ(Score::MovePoints_Missed, empty.moveBonus);
    EXPECT_EQ(1.0f, empty.multiplyer);
    EXPECT_EQ(0.0f, empty.moveMultiplyer);
    EXPECT_EQ(0u, empty.bonus);
}

TEST(ScoreManagerTest, PartsAndMovesAreScoredOnceAndTheLastMoveIsTold) {
    ScoreManager scores;
    ScriptedDance dance;
    RecordingHud hud;
    scores.SetActivePlayers(-1, 3);
    dance.slots[1].moveCount = 2;
    dance.OnePartMove(1, 0.9f);
    Frames(scores, dance, 1, 1, &hud);
    // The tracker reports the same part and move again: nothing more is scored.
    dance.slots[1].newParts.push_back(0);
    dance.slots[1].newMoves.push_back(0);
    Frames(scores, dance, 2, 2, &hud);
    EXPECT_EQ(1u, scores.GetActiveScoreData(1).partScores.size());
    EXPECT_EQ(500u, scores.GetScoreData(3).danceScore);
    EXPECT_EQ(0u, scores.GetScoreData(0).danceScore);
    dance.OnePartMove(1, 0.9f);
    Frames(scores, dance, 3, 3, &hud);
    EXPECT_EQ("last 1", hud.calls.back());
}

TEST(ScoreManagerTest, MeterMovesATenthOfTheWayAndKeepsThreeOldResults) {
    ScoreManager scores;
    ScriptedDance dance;
    scores.SetActivePlayers(0, -1);
    dance.Result(0, 1.0f);
    Frames(scores, dance, 1, 1);
    EXPECT_FLOAT_EQ(0.1f, scores.GetActiveScoreData(0).lastHUDScore);
    Frames(scores, dance, 2, 2);
    EXPECT_FLOAT_EQ(0.19f, scores.GetActiveScoreData(0).lastHUDScore);

    // A zero result and three good ones; long after, the oldest has gone and the three good ones stay.
    ScoreManager later;
    ScriptedDance quiet;
    later.SetActivePlayers(0, -1);
    quiet.Result(0, 0.0f);
    Frames(later, quiet, 1, 1);
    for (long frame = 2; frame <= 4; ++frame) {
        quiet.Result(0, 1.0f);
        Frames(later, quiet, frame, frame);
    }
    Frames(later, quiet, 500, 500);
    EXPECT_EQ(3u, later.GetActiveScoreData(0).recentScores.size());
    EXPECT_EQ(1.0f, later.GetActiveScoreData(0).lastCalculatedHUDScore);
    // A result of weight 0 adds nothing to the target; it stays behind the three that must stay.
    quiet.Result(0, 0.0f, 0.0f);
    Frames(later, quiet, 501, 501);
    EXPECT_EQ(1.0f, later.GetActiveScoreData(0).lastCalculatedHUDScore);
    Frames(later, quiet, 700, 700);
    EXPECT_EQ(4u, later.GetActiveScoreData(0).recentScores.size());
    EXPECT_EQ(1.0f, later.GetActiveScoreData(0).lastCalculatedHUDScore);
}

// One meter step per frame number, also across dances: a new dance meters its first frame even when the
// last dance ended on the same number.
TEST(ScoreManagerTest, ANewDanceMetersAFrameTheLastDanceEndedOn) {
    ScoreManager scores;
    ScriptedDance dance;
    scores.SetActivePlayers(0, -1);
    dance.Result(0, 1.0f);
    Frames(scores, dance, 100, 100);
    Frames(scores, dance, 100, 100);
    EXPECT_FLOAT_EQ(0.1f, scores.GetActiveScoreData(0).lastHUDScore);

    scores.ResetDance();
    scores.SetActivePlayers(0, -1);
    ScriptedDance next;
    next.Result(0, 1.0f);
    Frames(scores, next, 100, 100);
    EXPECT_FLOAT_EQ(0.1f, scores.GetActiveScoreData(0).lastHUDScore);
    EXPECT_TRUE(scores.GetActiveScoreData(0).firstEvaluatorHit);
}

// Frames at which the HUD's grade indicator changed, with the values shown.
struct Indicator : RecordingHud {
    void PerformanceScreen(u8 slot, MovePoints grade) override {
        RecordingHud::PerformanceScreen(slot, grade);
        at.push_back(frame);
    }
    long frame = 0;
    std::vector<long> at;
};

TEST(ScoreManagerTest, GradeIndicatorShowsTheDirectionAtOnceAndTheGradeAfterASecond) {
    ScoreManager scores;
    ScriptedDance dance;
    Indicator hud;
    scores.SetActivePlayers(0, -1);
    scores.InitHud(&hud);
    EXPECT_EQ((std::vector<MovePoints>{Score::MovePoints_Total, Score::MovePoints_Total}), hud.screens);
    hud.screens.clear();
    hud.at.clear();

    long frame = 1;
    auto step = [&](int frames) {
        for (int i = 0; i < frames; ++i, ++frame) {
            hud.frame = frame;
            scores.Update(dance, &hud, nullptr, frame, kTick);
        }
    };
    // Settling on Great from nothing: UP at once, Great once the meter has held it for a second.
    dance.Result(0, 0.65f);
    long greatFrom = 0;
    for (int i = 0; i < 200; ++i) {
        step(1);
        if (greatFrom == 0 &&
            scores.GetPartPerformance(scores.GetActiveScoreData(0).lastHUDScore) == Score::MovePoints_Great)
            greatFrom = frame - 1;
    }
    ASSERT_EQ((std::vector<MovePoints>{Score::MovePoints_UP, Score::MovePoints_Great}), hud.screens);
    EXPECT_EQ(1, hud.at[0]);
    EXPECT_NEAR(greatFrom + 60, hud.at[1], 1);

    // Towards Perfect: UP as soon as the meter's grade is better, Perfect one second after it became
    // Perfect (the two-grade step from Great moves one grade first and starts the second over).
    hud.screens.clear();
    hud.at.clear();
    dance.Result(0, 1.0f, 1000.0f);
    long perfectFrom = 0;
    for (int i = 0; i < 150; ++i) {
        step(1);
        if (perfectFrom == 0 && scores.GetActiveScoreData(0).lastHUDScore >= 0.85f) perfectFrom = frame - 1;
    }
    ASSERT_EQ((std::vector<MovePoints>{Score::MovePoints_UP, Score::MovePoints_Perfect}), hud.screens);
    EXPECT_NEAR(perfectFrom + 60, hud.at[1], 1);

    // A rise that falls back before the second is over: UP, then the old grade again.
    ScoreManager back;
    ScriptedDance swing;
    Indicator shown;
    back.SetActivePlayers(0, -1);
    swing.Result(0, 0.65f);
    for (long f = 1; f <= 200; ++f) back.Update(swing, &shown, nullptr, f, kTick);
    shown.screens.clear();
    swing.Result(0, 1.0f, 1000.0f);
    long f = 201;
    while (back.GetPartPerformance(back.GetActiveScoreData(0).lastHUDScore) != Score::MovePoints_Amazing) {
        back.Update(swing, &shown, nullptr, f++, kTick);
    }
    swing.Result(0, 0.65f, 1.0e6f);
    for (int i = 0; i < 30; ++i) back.Update(swing, &shown, nullptr, f++, kTick);
    EXPECT_EQ((std::vector<MovePoints>{Score::MovePoints_UP, Score::MovePoints_Great}), shown.screens);
    EXPECT_EQ(0.0f, back.GetActiveScoreData(0).timeInGrade);
}

TEST(ScoreManagerTest, SurvivalCostsALifeAfterASecondAndAHalfBelowTheLimit) {
    ScoreManager scores;
    ScriptedDance dance;
    RecordingHud hud;
    scores.SetSurvival(true);
    scores.SetActivePlayers(0, -1);
    dance.slots[0].moveCount = 20;
    scores.InitHud(&hud);
    EXPECT_EQ("marker 0 0.200000", hud.calls[0]);
    EXPECT_EQ("lives 0 4", hud.calls[1]);

    // Before the first move nothing is lost, however low the meter.
    Frames(scores, dance, 1, 300, &hud);
    EXPECT_EQ(4, scores.GetLives(0));

    dance.OnePartMove(0, 0.1f);
    std::vector<long> lost;
    u8 lives = 4;
    for (long frame = 301; frame <= 2000 && !scores.HasLostSurvival(); ++frame) {
        scores.Update(dance, &hud, nullptr, frame, kTick);
        if (scores.GetLives(0) != lives) {
            lives = scores.GetLives(0);
            lost.push_back(frame);
        }
    }
    ASSERT_EQ(4u, lost.size());
    EXPECT_NEAR(301 + 90, lost[0], 1);            // 1.5 s below the limit
    EXPECT_NEAR(lost[0] + 300 + 90, lost[1], 2);  // then 5 s of protection
    EXPECT_EQ("lives 0 0", hud.calls.back());
    EXPECT_TRUE(scores.HasLostSurvival());
    EXPECT_FALSE(scores.GetActiveScoreData(0).isAlive);

    // Dead: later frames change nothing, even a completed move.
    const float meter = scores.GetActiveScoreData(0).lastHUDScore;
    dance.OnePartMove(0, 1.0f);
    dance.Result(0, 1.0f);
    Frames(scores, dance, 2001, 2010, &hud);
    EXPECT_EQ(meter, scores.GetActiveScoreData(0).lastHUDScore);
    EXPECT_EQ(1u, scores.GetActiveScoreData(0).moveScores.size());

    // A new game brings the lives back.
    scores.Reset();
    EXPECT_EQ(4, scores.GetLives(0));
    EXPECT_FALSE(scores.HasLostSurvival());
}

TEST(ScoreManagerTest, SurvivalLosesNothingAfterTheLastMoveOrOutsideSurvival) {
    ScoreManager scores;
    ScriptedDance dance;
    scores.SetSurvival(true);
    scores.SetActivePlayers(0, -1);
    dance.slots[0].moveCount = 1;
    dance.OnePartMove(0, 0.1f);
    Frames(scores, dance, 1, 600);
    EXPECT_EQ(4, scores.GetLives(0));

    ScoreManager party;
    ScriptedDance low;
    party.SetActivePlayers(0, -1);
    low.slots[0].moveCount = 10;
    low.OnePartMove(0, 0.1f);
    Frames(party, low, 1, 600);
    EXPECT_EQ(4, party.GetLives(0));
    party.LoseLife(0);
    EXPECT_EQ(4, party.GetLives(0));
}

// The meter brought to `target` before any move is scored, then one move scored.
void SettleThenMove(ScoreManager& scores, ScriptedDance& dance, float target, u32 moveCount,
                    Speech::TriggerSpeechPlayer* speech) {
    scores.SetActivePlayers(0, -1);
    dance.slots[0].moveCount = moveCount;
    dance.Result(0, target);
    Frames(scores, dance, 1, 200, nullptr, speech);
    dance.OnePartMove(0, target);
}

TEST(ScoreManagerTest, CommentaryCuesFollowTheMeterBand) {
    RecordingSpeech speech;
    {
        ScoreManager scores;
        ScriptedDance dance;
        SettleThenMove(scores, dance, 0.6f, 10, &speech);
        Frames(scores, dance, 201, 1000, nullptr, &speech);
        EXPECT_TRUE(speech.cues.empty());  // 0.5 to 0.7 has no cue
    }
    {
        QZCore::Util::SRand(7);
        const float firstWait = static_cast<float>(QZCore::Util::Rand() % 1000) / 100.0f;
        QZCore::Util::SRand(7);
        ScoreManager scores;
        ScriptedDance dance;
        SettleThenMove(scores, dance, 0.2f, 10, &speech);
        std::vector<long> at;
        for (long frame = 201; frame <= 1600; ++frame) {
            const size_t before = speech.cues.size();
            scores.Update(dance, nullptr, &speech, frame, kTick);
            if (speech.cues.size() != before) at.push_back(frame);
        }
        ASSERT_GE(speech.cues.size(), 2u);
        EXPECT_EQ(Speech::TRIGGER_LESS_THAN_30, speech.cues[0]);
        EXPECT_EQ(-1, speech.frames[0]);
        EXPECT_EQ(0u, speech.flagValues[0]);
        EXPECT_EQ(201, at[0]);
        EXPECT_NEAR(at[0] + 1 + firstWait * 60.0f, at[1], 2.0f);
        EXPECT_EQ(0.0f, scores.GetActiveScoreData(0).audioTriggerLow);
        EXPECT_EQ(0.3f, scores.GetActiveScoreData(0).audioTriggerHigh);
    }
    speech.cues.clear();
    {
        ScoreManager scores;  // 0.7 to 0.85: cue 5
        ScriptedDance dance;
        SettleThenMove(scores, dance, 0.8f, 10, &speech);
        Frames(scores, dance, 201, 201, nullptr, &speech);
        EXPECT_EQ(std::vector<int>{Speech::TRIGGER_70_TO_85}, speech.cues);
    }
}

TEST(ScoreManagerTest, NoCommentaryInTheLastThreeMovesOrWithSeveralPlayers) {
    RecordingSpeech speech;
    {
        ScoreManager scores;
        ScriptedDance dance;
        SettleThenMove(scores, dance, 0.2f, 4, &speech);  // 1 of 4 scored: the last three moves
        Frames(scores, dance, 201, 400, nullptr, &speech);
    }
    {
        ScoreManager scores;
        ScriptedDance dance;
        SettleThenMove(scores, dance, 0.2f, 3, &speech);  // three moves: never
        Frames(scores, dance, 201, 400, nullptr, &speech);
    }
    {
        ScoreManager scores;
        ScriptedDance dance;
        scores.SetMultiplayer(true);
        SettleThenMove(scores, dance, 0.2f, 10, &speech);
        Frames(scores, dance, 201, 400, nullptr, &speech);
    }
    EXPECT_TRUE(speech.cues.empty());
}

// The same dance with and without the HUD and the commentary player.
TEST(ScoreManagerTest, HudAndSpeechAbsentScoreTheSame) {
    auto play = [](Game::HudController* hud, Speech::TriggerSpeechPlayer* speech) {
        ScoreManager scores;
        ScriptedDance dance;
        scores.SetSurvival(true);
        scores.SetActivePlayers(0, 1);
        for (u8 s = 0; s < 2; ++s) dance.slots[s].moveCount = 12;
        for (long frame = 1; frame <= 1200; ++frame) {
            if (frame % 100 == 0) {
                for (u8 s = 0; s < 2; ++s) {
                    const float p = static_cast<float>((frame / 100 * (s + 3)) % 10) / 10.0f;
                    dance.OnePartMove(s, p);
                    dance.Result(s, p, 0.5f + s);
                }
            }
            scores.Update(dance, hud, speech, frame, kTick);
        }
        return scores;
    };
    RecordingHud hud;
    RecordingSpeech speech;
    const ScoreManager with = play(&hud, &speech);
    const ScoreManager without = play(nullptr, nullptr);
    EXPECT_FALSE(hud.calls.empty());
    for (u8 s = 0; s < 2; ++s) {
        const ScoreManager::ActiveScoreData& a = with.GetActiveScoreData(s);
        const ScoreManager::ActiveScoreData& b = without.GetActiveScoreData(s);
        EXPECT_EQ(a.partScores.size(), b.partScores.size());
        EXPECT_EQ(a.moveScores.size(), b.moveScores.size());
        EXPECT_EQ(a.lastHUDScore, b.lastHUDScore);
        EXPECT_EQ(a.livesLeft, b.livesLeft);
        EXPECT_EQ(a.currentPerformanceGrade, b.currentPerformanceGrade);
        EXPECT_EQ(with.GetScoreData(s).danceScore, without.GetScoreData(s).danceScore);
    }
}

}  // namespace
