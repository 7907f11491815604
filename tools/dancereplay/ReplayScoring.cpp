#include "tools/dancereplay/ReplayScoring.h"

#include <cstdio>

#include "App/Scoring/ScoreLine.h"

namespace DanceReplay {

namespace {

std::string Number(double value) {
    char text[40];
    std::snprintf(text, sizeof(text), "%.9g", value);
    return text;
}

}  // namespace

u32 MaxScoreOf(const InputTracker::DanceTracker& tracker, int slot) {
    const u32 perfect = Score::gPartScores[Score::MovePoints_Perfect];
    const float factor = Score::gMoveMultiplyer[Score::MovePoints_Perfect];
    u32 total = static_cast<u32>(tracker.AllParts(slot).size()) * perfect;
    const std::vector<InputTracker::MoveLookup>& moves = tracker.AllMoves(slot);
    for (const InputTracker::MoveLookup& move : moves) {
        total += static_cast<u32>(static_cast<float>(move.partIndexes_.size() * perfect) * factor);
    }
    for (u32 s = 0; s < 3; ++s) total += static_cast<u32>(moves.size()) * Score::gMoveStreak[s];
    return total;
}

Scoring::Scoring(const ScoringOptions& options) : options_(options), players_(0), started_(false), maxScore_(0) {}

void Scoring::Start(Replay& replay) {
    started_ = true;
    players_ = replay.NumPlayers();
    scores_.Reset();
    scores_.SetSurvival(options_.survivalTrack >= 0);
    for (int t = 0; t < options_.survivalTrack; ++t) scores_.NextSurvivalTrack();
    scores_.SetMultiplayer(players_ > 1);
    scores_.ResetDance();
    scores_.SetActivePlayers(0, players_ > 1 ? 1 : -1);
    maxScore_ = options_.maxScoreGiven ? options_.maxScore : MaxScoreOf(replay.Tracker(), 0);
    const unsigned char track[5] = {100, 100, 100, 100, 100};
    scores_.SetRanks(options_.ranks, track, maxScore_);
}

void Scoring::Note(s32 frame) {
    for (int slot = 0; slot < players_; ++slot) {
        const Score::ScoreManager::ActiveScoreData& data = scores_.GetActiveScoreData(static_cast<u8>(slot));
        while (parts_[slot].size() < data.partScores.size()) parts_[slot].push_back(Seen{frame, data.lastHUDScore});
        while (moveDanceScores_[slot].size() < data.moveScores.size()) {
            moveDanceScores_[slot].push_back(scores_.GetScoreData(static_cast<u8>(slot)).danceScore);
        }
    }
}

void Scoring::AfterTick(Replay& replay, s32 frame, double tickDt) {
    if (!started_) Start(replay);
    scores_.Update(replay.Tracker(), nullptr, nullptr, frame, static_cast<float>(tickDt));
    Note(frame);
}

void Scoring::AfterFinalise(Replay& replay, s32 frame, double tickDt) {
    if (!started_) Start(replay);
    scores_.Update(replay.Tracker(), nullptr, nullptr, frame, static_cast<float>(tickDt));
    Note(frame);
    scores_.FinaliseDance();
}

std::string Scoring::Report(Replay& replay) const {
    std::string out;
    char line[200];
    std::snprintf(line, sizeof(line), "last frame %d, maximum score %u\n", replay.LastFrame(), maxScore_);
    out += line;
    for (int slot = 0; slot < players_; ++slot) {
        const Score::ScoreManager::ActiveScoreData& data = scores_.GetActiveScoreData(static_cast<u8>(slot));
        const Score::DanceScoreData& result = scores_.GetLastDanceScoreData(static_cast<u8>(slot));
        std::snprintf(line, sizeof(line), "player %d (slot %d)\n", slot, slot);
        out += line;
        for (size_t p = 0; p < data.partScores.size(); ++p) {
            out += "  " + Score::ScoreLine(static_cast<u32>(p), data.partScores[p], parts_[slot][p].meter) + "\n";
        }
        const std::vector<InputTracker::MoveLookup>& moves = replay.Tracker().AllMoves(slot);
        for (size_t m = 0; m < data.moveScores.size() && m < moves.size(); ++m) {
            out += "  " +
                   Score::ScoreLine(static_cast<u32>(m), moves[m].partIndexes_, data.moveScores[m],
                                    moveDanceScores_[slot][m]) +
                   "\n";
        }
        for (const auto& bonus : result.bonuses) {
            std::snprintf(line, sizeof(line), "  bonus %s %u\n", Score::BonusName(bonus.first), bonus.second);
            out += line;
        }
        std::snprintf(line, sizeof(line), "  dance score %u  total %u  rank %s", result.danceScore, result.totalScore,
                      Score::RankName(result.rank_));
        out += line;
        if (result.survival_) {
            std::snprintf(line, sizeof(line), "  lives %u", scores_.GetLives(static_cast<u8>(slot)));
            out += line;
        }
        out += "\n";
    }
    return out;
}

std::string Scoring::Json(Replay& replay) const {
    std::string out = "{\"last_frame\": " + std::to_string(replay.LastFrame()) +
                      ", \"max_score\": " + std::to_string(maxScore_) + ", \"players\": [";
    for (int slot = 0; slot < players_; ++slot) {
        const Score::ScoreManager::ActiveScoreData& data = scores_.GetActiveScoreData(static_cast<u8>(slot));
        const Score::DanceScoreData& result = scores_.GetLastDanceScoreData(static_cast<u8>(slot));
        const std::vector<PartRecord>& records = replay.Parts(slot);
        out += slot > 0 ? ", " : "";
        out += "{\"slot\": " + std::to_string(slot) + ", \"parts\": [";
        for (size_t p = 0; p < data.partScores.size(); ++p) {
            const Score::PartScoreData& part = data.partScores[p];
            const PartRecord* record = p < records.size() ? &records[p] : nullptr;
            out += p > 0 ? ", " : "";
            out += "{\"part\": " + std::to_string(p) +
                   ", \"end_frame\": " + std::to_string(record ? record->endFrame : 0) +
                   ", \"completed_frame\": " + std::to_string(record ? record->completedFrame : -1) +
                   ", \"scored_frame\": " + std::to_string(parts_[slot][p].scoredFrame) +
                   ", \"performance\": " + Number(part.percent) + ", \"grade\": \"" +
                   Score::MovePointsName(part.movePoints) + "\", \"points\": " + std::to_string(part.score) +
                   ", \"meter\": " + Number(parts_[slot][p].meter) + "}";
        }
        out += "], \"moves\": [";
        const std::vector<InputTracker::MoveLookup>& moves = replay.Tracker().AllMoves(slot);
        for (size_t m = 0; m < data.moveScores.size() && m < moves.size(); ++m) {
            const Score::MoveScoreData& move = data.moveScores[m];
            std::string list;
            for (s32 p : moves[m].partIndexes_) list += (list.empty() ? "" : ", ") + std::to_string(p);
            out += m > 0 ? ", " : "";
            out += "{\"move\": " + std::to_string(m) + ", \"parts\": [" + list + "], \"grade\": \"" +
                   Score::MovePointsName(move.moveBonus) + "\", \"score\": " + std::to_string(move.score) +
                   ", \"bonus\": " + std::to_string(move.bonus) +
                   ", \"dance_score\": " + std::to_string(moveDanceScores_[slot][m]) + "}";
        }
        u32 bonusSum = 0;
        std::string bonuses;
        for (const auto& bonus : result.bonuses) {
            bonusSum += bonus.second;
            bonuses += (bonuses.empty() ? "" : ", ") + std::string("[\"") + Score::BonusName(bonus.first) + "\", " +
                       std::to_string(bonus.second) + "]";
        }
        out += "], \"base_score\": " + std::to_string(result.danceScore - bonusSum) + ", \"bonuses\": [" + bonuses +
               "], \"dance_score\": " + std::to_string(result.danceScore) +
               ", \"total_score\": " + std::to_string(result.totalScore) + ", \"rank\": \"" +
               Score::RankName(result.rank_) + "\", \"lives\": " +
               (result.survival_ ? std::to_string(scores_.GetLives(static_cast<u8>(slot))) : std::string("null")) + "}";
    }
    return out + "]}\n";
}

}  // namespace DanceReplay
