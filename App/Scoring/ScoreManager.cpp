/*
 * Scores a dance for two slots while it runs and totals it at the end. Update turns completed
 * parts and moves into points and smooths recent evaluator scores into one meter per slot, which
 * drives the shown grade, the survival lives and the spoken cues. State of the dance is kept by
 * slot in activeScoreData_, points by player in scoreData_. Reset clears the mode and rank limits
 * and ResetDance the players, so these are set afterwards. FinaliseDance adds the bonuses, ranks
 * the dance and moves its points into the total.
 */
#include "App/Scoring/ScoreManager.h"

#include <algorithm>
#include <climits>

#include "App/DataTracking/DanceManagers.h"
#include "App/Game/GameConfig.h"
#include "App/Game/HudController.h"
#include "App/Main/Globals.h"
#include "App/Speech/TriggerSpeechPlayer.h"
#include "App/VornProjects/Project.h"
#include "App/VornProjects/VornProjectData.h"
#include "Core/CrossPlat/Util/Random.h"

namespace Score {

// Lowest performance for each grade, best first. The values must keep falling: GetPartPerformance
// takes the first one reached, and GetPartScore divides by the gap between neighbours.
const float gPartPerformance[6] = {0.85f, 0.70f, 0.60f, 0.40f, 0.14f, 0.0f};
const u32 gPartScores[6] = {100, 85, 70, 60, 40, 0};
// Bonus factor by a move's best part grade. The parts' own points count as well, so 4 makes a
// Perfect move worth five times its part points.
const float gMoveMultiplyer[6] = {4.0f, 3.0f, 2.0f, 1.0f, 0.0f, 0.0f};
const float gSurvivalLimit[4] = {0.2f, 0.3f, 0.4f, 0.5f};
const float COLOURCIRCLE_AVERAGE_FRAMES = 90.0f;
const u8 gPoseStreak[4] = {0, 2, 3, 4};
const float gPoseMultiplyer[4] = {1.0f, 1.1f, 1.25f, 1.5f};
// Worst grade that still continues each streak. gMoveStreak, the points per move, and kStreakBonus
// in FinaliseDance use the same index, so all three keep one order.
const u32 gMoveStreakScore[3] = {MovePoints_Perfect, MovePoints_Great, MovePoints_OK};
const u8 gMoveStreak[3] = {50, 25, 10};

namespace {

// No frame has been metered in this dance yet: no frame number equals it.
const s32 kNoFrame = INT_MIN;

const float kIndicatorHoldTime = 1.0f;
const float kSurvivalLimitGrace = 1.5f;
const float kSurvivalLifeLostGrace = 5.0f;
const u8 kLivesPerGame = 4;
const u32 kNoCommentaryMoves = 3;
const float kPerfectPoseMeter = 0.85f;

// Progress items the scoring writes.
const u32 kDanceLives = 7;
// An index into ITEMLIST_PROFILE; the kTrack ones belong to ITEMLIST_TRACK and kDanceLives to
// ITEMLIST_DANCE, so equal numbers do not clash.
const u32 kProfileLifetimePoints = 0;
const u32 kTrackComplete = 0;
const u32 kTrackGreatMoveStreaks = 1;
const u32 kTrackTwoPlayerPerfectMoves = 2;
const u32 kTrackPerfectPoses = 3;
const u32 kTrackScore = 4;
const u32 kTrackRating = 5;

// The progress item, or null while there are no item lists (tools that run the scoring alone) or they are
// not bound yet.
DataTracking::Item* ProgressItem(DataTracking::ItemListID list, u32 index) {
    DataTracking::DanceItemListManager* lists = Globals::ItemListManager();
    DataTracking::ItemList* items = lists != nullptr ? lists->GetList(list) : nullptr;
    return items != nullptr ? items->GetItem(index) : nullptr;
}

void SetItem(DataTracking::ItemListID list, u32 index, long value) {
    if (DataTracking::Item* item = ProgressItem(list, index)) item->Set(value);
}

void IncItem(DataTracking::ItemListID list, u32 index, long amount) {
    if (DataTracking::Item* item = ProgressItem(list, index)) item->Inc(amount);
}

// The longest run of moves whose grade is `limit` or better.
u32 LongestRun(const std::vector<MoveScoreData>& moves, u32 limit) {
    u32 run = 0;
    u32 longest = 0;
    for (const MoveScoreData& move : moves) {
        // A lower number is a better grade. Perfect, Great, Missed, Perfect with the limit Great
        // gives a longest run of 2.
        run = move.moveBonus <= limit ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

}  // namespace

ScoreManager::ScoreManager() {
    for (ActiveScoreData& slot : activeScoreData_) slot.lastFrame = kNoFrame;
    Reset();
}

// Clears what has to last from track to track and which ResetDance therefore leaves alone: mode,
// track count, rank limits, totals and lives. Called between survival tracks, it would give all
// lives back.
void ScoreManager::Reset() {
    isSurvival_ = false;
    isMultiplayer_ = false;
    currentTrackCount_ = 0;
    for (u8& rank : ranks_) rank = 100;
    trackMaxScore_ = 0;
    ResetDance();
    for (ScoreData& score : scoreData_) score = ScoreData();
    for (ActiveScoreData& slot : activeScoreData_) {
        slot.lastAudioTriggerScore = 0.0f;
        slot.audioTriggerLow = 0.0f;
        slot.audioTriggerHigh = 0.0f;
        slot.livesLeft = kLivesPerGame;
        slot.isAlive = true;
    }
}

// Empties both slots too, so SetActivePlayers has to follow or Update skips them. The points in
// scoreData_ stay; FinaliseDance or Reset puts danceScore back to 0.
void ScoreManager::ResetDance() {
    scoringPlayer_ = 0;
    localScoreRank_[0] = localScoreRank_[1] = 0xFF;
    for (u32 i = 0; i < 2; ++i) {
        ActiveScoreData& slot = activeScoreData_[i];
        slot.partScores.clear();
        slot.moveScores.clear();
        slot.poseScores.clear();
        slot.activePlayer = -1;
        slot.currentMoveScore = 0;
        lastDanceScore_[i] = DanceScoreData();
        slot.recentScores.clear();
        slot.lastPoseFrame = 0;
        slot.lastMoveScore = 0.0f;
        slot.survivalLimitGrace = 0.0f;
        slot.survivalLifeLostGrace = 0.0f;
        slot.audioTriggerGrace = 0.0f;
        slot.lastCalculatedHUDScore = 0.0f;
        slot.lastHUDScore = 0.0f;
        // Starts at the far end, and UpdatePerformanceGrade walks it one step a call towards the
        // measured grade: with the meter at 0 (Missed, 5) it goes 8, 7, 6.
        slot.lastPerformanceGrade = MovePoints_Total;
        slot.currentPerformanceGrade = MovePoints_Missed;
        slot.firstEvaluatorHit = false;
        slot.timeInGrade = 1.0f;
        // A new dance meters its first frame whatever number the last dance ended on.
        slot.lastFrame = kNoFrame;
    }
}

void ScoreManager::SetActivePlayers(signed char left, signed char right) {
    activeScoreData_[0].activePlayer = left;
    activeScoreData_[1].activePlayer = right;
}

void ScoreManager::SetPoses(const VornProjects::Project* project) {
    poseList_.clear();
    if (project == nullptr || project->GetData() == nullptr) return;
    const VornProjects::TagStoreEntry* poses = project->GetData()->FindTagStoreEntry("SnapshotPoses");
    if (poses == nullptr) return;
    u32 capacity = 0;
    Game::GameConfig* config = Globals::GameConfig();
    if (config != nullptr && config->GetRoundSnapshots() != nullptr) {
        capacity = static_cast<u32>(config->GetRoundSnapshots()->size());
    }
    s32 lastFrame = 0;
    for (const VornProjects::Tag& tag : poses->tags) {
        if (poseList_.size() >= capacity) break;
        // Neighbouring tags on one frame count once. As lastFrame starts at 0, a tag on frame 0 is
        // skipped too; Update would pass over it anyway, since lastPoseFrame also starts at 0.
        if (tag.name != "SnapshotPose" || tag.frame == lastFrame) continue;
        poseList_.push_back(static_cast<u32>(tag.frame));
        lastFrame = tag.frame;
    }
}

void ScoreManager::InitHud(Game::HudController* hud) {
    for (u8 i = 0; i < 2; ++i) {
        ActiveScoreData& slot = activeScoreData_[i];
        if (hud != nullptr) {
            if (isSurvival_) {
                hud->SetPerformanceMarker(i, gSurvivalLimit[currentTrackCount_]);
                hud->SetLives(i, slot.livesLeft);
            } else {
                hud->SetPerformanceMarker(i, 0.0f);
                hud->SetLives(i, 0);
            }
        }
        slot.currentPerformanceGrade = MovePoints_Total;
        if (hud != nullptr) hud->PerformanceScreen(i, MovePoints_Total);
    }
}

bool ScoreManager::HasLostSurvival() const {
    if (!isSurvival_) return false;
    for (const ActiveScoreData& slot : activeScoreData_) {
        if (slot.activePlayer != -1 && !slot.isAlive) return true;
    }
    return false;
}

// Does nothing outside survival or with no life left, so the count cannot go below 0. Losing the
// last life clears isAlive, which makes HasLostSurvival stop Update for both slots.
void ScoreManager::LoseLife(unsigned char slotIndex) {
    ActiveScoreData& slot = activeScoreData_[slotIndex];
    if (!isSurvival_ || slot.livesLeft == 0) return;
    --slot.livesLeft;
    if (slot.activePlayer == 0) SetItem(DataTracking::ITEMLIST_DANCE, kDanceLives, slot.livesLeft);
    if (slot.livesLeft == 0) slot.isAlive = false;
}

// Takes the first limit reached from the best grade down: 0.65 fails 0.85 and 0.70 and stops at
// 0.60, Great. A negative value reaches none and is Missed.
MovePoints ScoreManager::GetPartPerformance(float performance) const {
    for (u32 grade = MovePoints_Perfect; grade <= MovePoints_Missed; ++grade) {
        if (performance >= gPartPerformance[grade]) return static_cast<MovePoints>(grade);
    }
    return MovePoints_Missed;
}

// Interpolates between the grade's own limit and the next better one, then drops the fraction.
// 0.80 is Amazing, two thirds of the way from 0.70 to 0.85, so it gets 85 + 15 * 2/3 = 95. Perfect
// returns first because it has no neighbour at grade - 1.
u32 ScoreManager::GetPartScore(MovePoints grade, float performance) const {
    if (grade == MovePoints_Perfect) return gPartScores[MovePoints_Perfect];
    if (grade >= MovePoints_Missed) return 0;
    const float lowThreshold = gPartPerformance[grade];
    const float highThreshold = gPartPerformance[grade - 1];
    const float low = static_cast<float>(gPartScores[grade]);
    const float high = static_cast<float>(gPartScores[grade - 1]);
    // The ratio first: multiplying by the point range before dividing lifts 0.84 to 99 points.
    const float ratio = (performance - lowThreshold) / (highThreshold - lowThreshold);
    const float points = low + (high - low) * ratio;
    return points > 0.0f ? static_cast<u32>(points) : 0;
}

PartScoreData ScoreManager::GetPartData(float performance) const {
    PartScoreData data;
    data.movePoints = GetPartPerformance(performance);
    data.score = GetPartScore(data.movePoints, performance);
    data.percent = performance;
    return data;
}

// Sums the points of a move's parts and sets the bonus by the best grade among them, not by their
// average. Two Amazing parts with 160 points together earn a bonus of 160 * 3 = 480.
MoveScoreData ScoreManager::GetMoveData(const std::vector<PartScoreData>& parts,
                                        const std::vector<s32>& partIndexes) const {
    MoveScoreData data;
    u32 best = MovePoints_Missed;
    u32 count = 0;
    float performance = 0.0f;
    for (s32 index : partIndexes) {
        // Parts that are not scored stay out of the average as well, which is why it divides by
        // count and returns early when that is 0.
        if (index < 0 || static_cast<size_t>(index) >= parts.size()) continue;
        const PartScoreData& part = parts[index];
        best = std::min<u32>(best, part.movePoints);
        data.score += part.score;
        performance += part.percent;
        ++count;
    }
    data.moveBonus = static_cast<MovePoints>(best);
    if (count == 0) {
        data.multiplyer = 1.0f;
        data.moveMultiplyer = 0.0f;
        data.bonus = 0;
        return data;
    }
    data.percent = performance / static_cast<float>(count);
    data.multiplyer = gMoveMultiplyer[best];
    data.moveMultiplyer = data.multiplyer >= 1.0f ? 1.0f + data.multiplyer : 0.0f;
    data.bonus = static_cast<u32>(static_cast<float>(data.score) * data.multiplyer);
    return data;
}

// The order matters: parts are scored before the moves that read them, and the meter is brought up
// to date before grade, survival and cues judge it. hud and speech may be null; the points are the
// same without them.
void ScoreManager::Update(IDanceProgress& dance, Game::HudController* hud, Speech::TriggerSpeechPlayer* speech,
                          long currentFrame, float deltaT) {
    if (HasLostSurvival()) return;
    std::vector<int> parts;
    std::vector<int> moves;
    for (u8 i = 0; i < 2; ++i) {
        ActiveScoreData& slot = activeScoreData_[i];
        if (slot.activePlayer == -1) continue;
        const s8 player = slot.activePlayer;
        ScoreData& score = scoreData_[player];

        parts.clear();
        moves.clear();
        dance.GetCompletions(i, parts, moves);
        for (int part : parts) {
            // The size is also the number of the next part, so one reported again is ignored.
            // Parts must come in order without gaps, because GetMoveData looks them up by number.
            if (part < 0 || static_cast<size_t>(part) < slot.partScores.size()) continue;
            PartScoreData data = GetPartData(dance.GetPartScore(i, static_cast<u32>(part)));
            slot.partScores.push_back(data);
            score.danceScore += data.score;
            slot.currentMoveScore += data.score;
            if (hud != nullptr) hud->PartScore(i, data, slot.currentMoveScore);
        }
        const u32 moveCount = dance.GetMoveCount(i);
        for (int move : moves) {
            if (move < 0 || static_cast<size_t>(move) < slot.moveScores.size()) continue;
            MoveScoreData data = GetMoveData(slot.partScores, dance.GetMoveParts(i, static_cast<u32>(move)));
            slot.moveScores.push_back(data);
            // Only the bonus is added here; the parts' points were counted as each part completed.
            score.danceScore += data.bonus;
            slot.currentMoveScore += data.bonus;
            if (hud != nullptr) hud->MoveScore(i, data, slot.currentMoveScore, score.danceScore);
            if (player == 0) {
                SetItem(DataTracking::ITEMLIST_TRACK, kTrackScore, score.danceScore);
                if (data.moveBonus <= MovePoints_Great) {
                    IncItem(DataTracking::ITEMLIST_TRACK, kTrackGreatMoveStreaks, 1);
                } else {
                    SetItem(DataTracking::ITEMLIST_TRACK, kTrackGreatMoveStreaks, 0);
                }
            }
            slot.currentMoveScore = 0;
            if (static_cast<u32>(move) + 1 == moveCount && hud != nullptr) hud->LastMove(i);
        }

        if (currentFrame > static_cast<long>(slot.lastPoseFrame)) {
            for (u32 poseFrame : poseList_) {
                // Takes the poses after lastPoseFrame up to and including currentFrame, so skipped
                // frames lose none and none counts twice. From 100 to 130, poses at 110 and 130
                // are scored, one at 100 is not.
                if (poseFrame <= slot.lastPoseFrame || static_cast<long>(poseFrame) > currentFrame) continue;
                CalcHUDScore(dance, poseFrame, i);
                const float meter = slot.lastHUDScore;
                const float pose = std::min(100.0f, std::max(0.0f, 100.0f * meter));
                slot.poseScores.push_back(static_cast<u8>(pose));
                if (player == 0 && meter > kPerfectPoseMeter)
                    IncItem(DataTracking::ITEMLIST_TRACK, kTrackPerfectPoses, 1);
            }
            slot.lastPoseFrame = static_cast<u32>(currentFrame);
        }

        // Returns at once if a pose has just metered this same frame, so the meter does not move
        // twice for it.
        CalcHUDScore(dance, currentFrame, i);
        if (hud != nullptr) hud->Performance(i, slot.lastHUDScore);
        UpdatePerformanceGrade(i, hud, deltaT);
        if (isSurvival_) UpdateSurvival(i, moveCount, hud, deltaT);
        if (speech != nullptr && !isMultiplayer_) UpdateCommentary(i, moveCount, speech, deltaT);
    }
}

// Moves the slot's meter a tenth of the way towards the weighted mean of its recent evaluator
// scores. The step is per call and not per second, so a repeated frame number has to be turned
// away. With no weight in the window the previous target stands.
void ScoreManager::CalcHUDScore(IDanceProgress& dance, long currentFrame, unsigned char slotIndex) {
    ActiveScoreData& slot = activeScoreData_[slotIndex];
    const s32 frame = static_cast<s32>(currentFrame);
    if (frame == slot.lastFrame) return;
    slot.lastFrame = frame;

    std::vector<EvaluatorResult> results;
    dance.GetRecentEvaluatorScores(slotIndex, results);
    for (const EvaluatorResult& result : results) {
        slot.recentScores.push_back(HUDScore{result.scoreWithProducts, result.weight, frame});
    }
    u32 weighted = 0;
    for (const HUDScore& entry : slot.recentScores) weighted += entry.weight > 0.0f ? 1 : 0;
    // Drops old entries from the front, weighted ones only while more than three are held, so
    // sparse scoring keeps the last three however old. An entry of frame 10 is old from frame 101
    // on.
    while (!slot.recentScores.empty()) {
        const HUDScore& oldest = slot.recentScores.front();
        const bool old = static_cast<float>(frame) > static_cast<float>(oldest.frame) + COLOURCIRCLE_AVERAGE_FRAMES;
        if (!old || !(weighted > 3 || oldest.weight <= 0.0f)) break;
        if (oldest.weight > 0.0f) --weighted;
        slot.recentScores.pop_front();
    }
    if (!slot.recentScores.empty()) {
        slot.firstEvaluatorHit = true;
        float sum = 0.0f;
        float weights = 0.0f;
        for (const HUDScore& entry : slot.recentScores) {
            sum += entry.score * entry.weight;
            if (entry.weight >= 0.0f) weights += entry.weight;
        }
        if (weights > 0.0f) slot.lastCalculatedHUDScore = std::min(1.0f, std::max(0.0f, sum / weights));
    }
    // With a steady target of 1 the meter goes 0.1, 0.19, 0.271 from a start at 0.
    slot.lastHUDScore += 0.1f * (slot.lastCalculatedHUDScore - slot.lastHUDScore);
}

// Keeps the display steady while the meter wavers. lastPerformanceGrade is the grade held,
// currentPerformanceGrade what is shown, which is UP or DOWN while the measured grade differs.
// Only after kIndicatorHoldTime seconds of difference is the new grade taken over.
void ScoreManager::UpdatePerformanceGrade(unsigned char slotIndex, Game::HudController* hud, float deltaT) {
    ActiveScoreData& slot = activeScoreData_[slotIndex];
    const u32 grade = GetPartPerformance(slot.lastHUDScore);
    u32 last = slot.lastPerformanceGrade;
    // Brings the held grade closer by one step and restarts the timer. Held Great (2) with Perfect
    // (0) measured becomes Amazing (1); UP is shown, and Perfect follows if the meter stays there
    // for a second.
    if (grade + 2 <= last) {
        slot.lastPerformanceGrade = static_cast<MovePoints>(last - 1);
        slot.timeInGrade = 0.0f;
    } else if (grade >= last + 2) {
        slot.lastPerformanceGrade = static_cast<MovePoints>(last + 1);
        slot.timeInGrade = 0.0f;
    }
    if (!slot.firstEvaluatorHit) return;
    last = slot.lastPerformanceGrade;
    if (grade != last) {
        const MovePoints direction = grade < last ? MovePoints_UP : MovePoints_DOWN;
        slot.timeInGrade += deltaT;
        if (slot.timeInGrade >= kIndicatorHoldTime) {
            slot.currentPerformanceGrade = slot.lastPerformanceGrade = static_cast<MovePoints>(grade);
            slot.timeInGrade = 0.0f;
            if (hud != nullptr) hud->PerformanceScreen(slotIndex, slot.currentPerformanceGrade);
        } else if (slot.currentPerformanceGrade != direction) {
            slot.currentPerformanceGrade = direction;
            if (hud != nullptr) hud->PerformanceScreen(slotIndex, direction);
        }
    } else if (slot.timeInGrade > 0.0f) {
        // The meter came back to the held grade before the time was up, so that grade replaces UP
        // or DOWN.
        slot.currentPerformanceGrade = static_cast<MovePoints>(last);
        slot.timeInGrade = 0.0f;
        if (hud != nullptr) hud->PerformanceScreen(slotIndex, slot.currentPerformanceGrade);
    }
}

// Judges the meter from the first scored move until the last one is scored. Below the limit there
// are 1.5 seconds to recover, and after a lost life 5 seconds without judging. A meter that stays
// low costs lives after roughly 1.5, 8, 14.5 and 21 seconds.
void ScoreManager::UpdateSurvival(unsigned char slotIndex, u32 moveCount, Game::HudController* hud, float deltaT) {
    ActiveScoreData& slot = activeScoreData_[slotIndex];
    const size_t scored = slot.moveScores.size();
    if (!slot.isAlive || scored == 0 || scored >= moveCount) return;
    const float limit = gSurvivalLimit[currentTrackCount_];
    if (slot.survivalLifeLostGrace > 0.0f) {
        slot.survivalLifeLostGrace = std::max(0.0f, slot.survivalLifeLostGrace - deltaT);
    } else if (slot.survivalLimitGrace > 0.0f) {
        slot.survivalLimitGrace -= deltaT;
        if (slot.lastHUDScore >= limit) {
            slot.survivalLimitGrace = 0.0f;
        } else if (slot.survivalLimitGrace <= 0.0f) {
            slot.survivalLimitGrace = 0.0f;
            slot.survivalLifeLostGrace = kSurvivalLifeLostGrace;
            LoseLife(slotIndex);
            if (hud != nullptr) hud->SetLives(slotIndex, slot.livesLeft);
        }
    } else if (slot.lastHUDScore < limit) {
        slot.survivalLimitGrace = kSurvivalLimitGrace;
    }
}

// Plays a cue for the meter's range, then stays quiet for a random 0 to 9.99 seconds. From 0.5 up
// to 0.7, and from 0.85 on, there is no cue.
void ScoreManager::UpdateCommentary(unsigned char slotIndex, u32 moveCount, Speech::TriggerSpeechPlayer* speech,
                                    float deltaT) {
    ActiveScoreData& slot = activeScoreData_[slotIndex];
    const size_t scored = slot.moveScores.size();
    // The test of moveCount comes first because the unsigned subtraction would wrap for fewer than
    // three moves.
    if (scored == 0 || moveCount <= kNoCommentaryMoves || scored >= moveCount - kNoCommentaryMoves) return;
    if (slot.audioTriggerGrace > 0.0f) {
        slot.audioTriggerGrace = std::max(0.0f, slot.audioTriggerGrace - deltaT);
        return;
    }
    const float meter = slot.lastHUDScore;
    Speech::TriggerdSpeech cue;
    float low;
    float high;
    if (meter >= 0.0f && meter < 0.3f) {
        cue = Speech::TRIGGER_LESS_THAN_30, low = 0.0f, high = 0.3f;
    } else if (meter >= 0.3f && meter < 0.5f) {
        cue = Speech::TRIGGER_30_TO_50, low = 0.3f, high = 0.5f;
    } else if (meter >= 0.7f && meter < 0.85f) {
        cue = Speech::TRIGGER_70_TO_85, low = 0.7f, high = 0.85f;
    } else {
        return;
    }
    slot.audioTriggerLow = low;
    slot.audioTriggerHigh = high;
    slot.lastAudioTriggerScore = meter;
    slot.audioTriggerGrace = static_cast<float>(QZCore::Util::Rand() % 1000) / 100.0f;
    speech->Play(cue, -1, 0);
}

// A track's own limit counts when it is below 100 percent; otherwise the default does. GetRank
// measures the limits against maxScore.
void ScoreManager::SetRanks(const unsigned char* defaults, const unsigned char* track, unsigned long maxScore) {
    for (u32 i = 0; i < 5; ++i) ranks_[i] = track[i] < 100 ? track[i] : defaults[i];
    trackMaxScore_ = static_cast<u32>(maxScore);
}

// With a limit of 90 and a maximum of 50000, A+ needs 45000 points. Reset leaves the maximum at 0,
// where any score reaches A+, so SetRanks has to come first.
Rank ScoreManager::GetRank(unsigned long score) const {
    const float value = static_cast<float>(score);
    const float maximum = static_cast<float>(trackMaxScore_);
    for (u32 rank = Rank_APlus; rank <= Rank_C; ++rank) {
        if (value >= maximum * (static_cast<float>(ranks_[rank]) / 100.0f)) return static_cast<Rank>(rank);
    }
    return Rank_F;
}

// The limits rise, so the last one reached decides: a streak of 3 gives 1.25, 4 or more 1.5.
float ScoreManager::GetPoseMultiplyer(unsigned long streak) const {
    float multiplyer = gPoseMultiplyer[0];
    for (u32 i = 0; i < 4; ++i) {
        if (streak >= gPoseStreak[i]) multiplyer = gPoseMultiplyer[i];
    }
    return multiplyer;
}

// Runs once for a dance: the slots keep their moves and poses until ResetDance, so a second call
// would add the bonuses to the total again.
void ScoreManager::FinaliseDance() {
    const ActiveScoreData& left = activeScoreData_[0];
    const ActiveScoreData& right = activeScoreData_[1];
    if (left.activePlayer != -1 && right.activePlayer != -1 && (left.activePlayer == 0 || right.activePlayer == 0)) {
        // Compares the slots move by move, so moves that only one of them has scored are left out.
        const size_t count = std::min(left.moveScores.size(), right.moveScores.size());
        u32 run = 0;
        u32 longest = 0;
        for (size_t m = 0; m < count; ++m) {
            const bool both = left.moveScores[m].moveBonus == MovePoints_Perfect &&
                              right.moveScores[m].moveBonus == MovePoints_Perfect;
            run = both ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        SetItem(DataTracking::ITEMLIST_TRACK, kTrackTwoPlayerPerfectMoves, longest);
    }

    for (u32 i = 0; i < 2; ++i) {
        ActiveScoreData& slot = activeScoreData_[i];
        DanceScoreData& result = lastDanceScore_[i];
        const s8 player = slot.activePlayer;
        result.activePlayer = player;
        if (player == -1) continue;
        ScoreData& score = scoreData_[player];
        if (player == 0) SetItem(DataTracking::ITEMLIST_TRACK, kTrackComplete, 1);
        result.bonuses.clear();
        result.survival_ = isSurvival_;
        if (isSurvival_) {
            const u32 lives = slot.livesLeft * 1000u;
            result.bonuses.push_back(std::make_pair(Bonus_Lives, lives));
            score.danceScore += lives;
            result.track_ = currentTrackCount_ + 1u;
        } else {
            result.track_ = 0;
        }

        // Poses: only the extras a streak earns are added; the plain pose scores count nowhere.
        u32 streak = 0;
        u32 extras = 0;
        for (u8 pose : slot.poseScores) {
            // Only a pose above 80 continues the streak. Four poses of 90 are worth 90, 99, 112
            // and 135, which makes the extras 0 + 9 + 22 + 45 = 76.
            streak = pose > 80 ? streak + 1 : 0;
            const u32 worth = static_cast<u32>(static_cast<float>(pose) * GetPoseMultiplyer(streak));
            result.poseScores.push_back(pose);
            extras += worth - pose;
        }
        if (extras > 0) {
            result.bonuses.push_back(std::make_pair(Bonus_PoseStreak, extras));
            score.danceScore += extras;
        }

        static const Bonus kStreakBonus[3] = {Bonus_MoveStreakPerfect, Bonus_MoveStreakGreat, Bonus_MoveStreakOK};
        for (u32 s = 0; s < 3; ++s) {
            // Each streak goes through all the moves again, so one move can count three times: a
            // dance of four Perfect moves earns 200, 100 and 40.
            const u32 bonus = LongestRun(slot.moveScores, gMoveStreakScore[s]) * gMoveStreak[s];
            if (bonus > 0) {
                result.bonuses.push_back(std::make_pair(kStreakBonus[s], bonus));
                score.danceScore += bonus;
            }
        }

        result.rank_ = GetRank(score.danceScore);
        if (player == 0) SetItem(DataTracking::ITEMLIST_TRACK, kTrackRating, result.rank_ + 1);

        result.danceScore = score.danceScore;
        score.totalScore += score.danceScore;
        result.totalScore = score.totalScore;
        // ResetDance does not clear this, so without it the next dance would start with these
        // points.
        score.danceScore = 0;
        if (player == 0) {
            SetItem(DataTracking::ITEMLIST_TRACK, kTrackScore, result.danceScore);
            IncItem(DataTracking::ITEMLIST_PROFILE, kProfileLifetimePoints, result.danceScore);
        }
    }
}

// Puts higher points first. The comparison is strict, as std::stable_sort requires, and equal
// scores keep their order.
bool teamScoreListSort(std::pair<unsigned char, unsigned long> a, std::pair<unsigned char, unsigned long> b) {
    return a.second > b.second;
}

// Takes pairs of player and team; each player must be a valid index into scoreData_. A tie goes to
// the team met first in the list. The sums use totalScore, so a dance counts only after
// FinaliseDance.
std::vector<std::pair<u8, u32>> ScoreManager::GetTeamScores(
    const std::vector<std::pair<signed char, signed char>>& players) {
    std::vector<std::pair<u8, u32>> teams;
    for (const auto& entry : players) {
        const u8 team = static_cast<u8>(entry.second);
        auto found =
            std::find_if(teams.begin(), teams.end(), [team](const std::pair<u8, u32>& t) { return t.first == team; });
        if (found == teams.end()) {
            teams.push_back(std::make_pair(team, 0u));
            found = teams.end() - 1;
        }
        found->second += scoreData_[static_cast<u8>(entry.first)].totalScore;
    }
    std::stable_sort(teams.begin(), teams.end(), teamScoreListSort);
    return teams;
}

std::vector<std::pair<u8, u32>> ScoreManager::GetPlayerScores(
    const std::vector<std::pair<signed char, signed char>>& players) {
    std::vector<std::pair<u8, u32>> result;
    for (const auto& entry : players) {
        const u8 player = static_cast<u8>(entry.first);
        result.push_back(std::make_pair(player, scoreData_[player].totalScore));
    }
    std::stable_sort(result.begin(), result.end(), teamScoreListSort);
    return result;
}

// The names are looked up by the enum's value, so both must keep the same order. A value past
// Total gives "?" instead of reading beyond the array.
const char* MovePointsName(MovePoints grade) {
    static const char* const kNames[] = {"Perfect", "Amazing", "Great", "OK", "Poor", "Missed", "UP", "DOWN", "Total"};
    return grade <= MovePoints_Total ? kNames[grade] : "?";
}

const char* RankName(Rank rank) {
    static const char* const kNames[] = {"A+", "A", "B", "C", "F", "-"};
    return rank <= Rank_Total ? kNames[rank] : "?";
}

const char* BonusName(Bonus bonus) {
    static const char* const kNames[] = {"PoseStreak",   "MoveStreakPerfect", "MoveStreakGreat",
                                         "MoveStreakOK", "Comeback",          "Lives"};
    return bonus <= Bonus_Lives ? kNames[bonus] : "?";
}

}  // namespace Score
