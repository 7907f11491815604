#include "App/Scoring/TeamManager.h"

#include <algorithm>

#include "Core/CrossPlat/Util/Random.h"

namespace Score {

namespace {

const TeamManager::PlayerEntry kNobody(-1, -1);

// Round r of the power-of-two round-robins pairs i with i XOR (r + 1), lower index first, in the order of
// the lower index; `missing` (an index at or past `players`) becomes a bye.
void FillXorConfig(VSConfig::Config& config, u32 size, u32 players) {
    config.players = players;
    config.roundCount_ = size - 1;
    for (u32 r = 0; r < size - 1; ++r) {
        VSConfig::Round& round = config.rounds[r];
        round.matchCount_ = 0;
        for (u32 i = 0; i < size; ++i) {
            const u32 j = i ^ (r + 1);
            if (j < i) continue;
            const s32 p2 = j < players ? static_cast<s32>(j) : -1;
            round.matches[round.matchCount_++] = VSConfig::Match{static_cast<s32>(i), p2};
        }
    }
}

void FillSixConfig(VSConfig::Config& config, u32 players) {
    static const s32 kPairs[5][3][2] = {
        {{0, 1}, {2, 3}, {4, 5}}, {{0, 2}, {1, 4}, {3, 5}}, {{0, 3}, {1, 5}, {2, 4}},
        {{0, 4}, {1, 3}, {2, 5}}, {{0, 5}, {1, 2}, {3, 4}},
    };
    config.players = players;
    config.roundCount_ = 5;
    for (u32 r = 0; r < 5; ++r) {
        config.rounds[r].matchCount_ = 3;
        for (u32 m = 0; m < 3; ++m) {
            const s32 p2 = static_cast<u32>(kPairs[r][m][1]) < players ? kPairs[r][m][1] : -1;
            config.rounds[r].matches[m] = VSConfig::Match{kPairs[r][m][0], p2};
        }
    }
}

// The engine's rand() in the way the standard shuffle uses it.
template <typename T>
void RandomShuffle(std::vector<T>& items) {
    for (size_t i = 1; i < items.size(); ++i) {
        const size_t j = static_cast<size_t>(QZCore::Util::Rand()) % (i + 1);
        std::swap(items[i], items[j]);
    }
}

// The entries grouped into team lists, each sorted, the lists sorted.
std::vector<std::vector<TeamManager::PlayerEntry>> TeamLists(const std::vector<TeamManager::PlayerEntry>& players) {
    std::vector<std::vector<TeamManager::PlayerEntry>> teams;
    for (const TeamManager::PlayerEntry& entry : players) {
        auto found = std::find_if(teams.begin(), teams.end(), [&entry](const std::vector<TeamManager::PlayerEntry>& t) {
            return t.front().second == entry.second;
        });
        if (found == teams.end()) {
            teams.push_back(std::vector<TeamManager::PlayerEntry>(1, entry));
        } else {
            found->push_back(entry);
        }
    }
    for (auto& team : teams) std::sort(team.begin(), team.end(), teamSort);
    std::sort(teams.begin(), teams.end(), teamListSort);
    return teams;
}

}  // namespace

VSConfig::VSConfig() : configs() {
    FillXorConfig(configs[0], 8, 8);
    FillXorConfig(configs[1], 8, 7);
    FillSixConfig(configs[2], 6);
    FillSixConfig(configs[3], 5);
    FillXorConfig(configs[4], 4, 4);
    FillXorConfig(configs[5], 4, 3);
}

const VSConfig::Config* VSConfig::GetConfig(u32 players) const {
    for (const Config& config : configs) {
        if (config.players == players) return &config;
    }
    return nullptr;
}

const VSConfig vsConfig;

bool teamSort(std::pair<signed char, signed char> a, std::pair<signed char, signed char> b) {
    if (a.second != b.second) return a.second < b.second;
    return a.first < b.first;
}

bool teamListSort(std::vector<std::pair<signed char, signed char>> a,
                  std::vector<std::pair<signed char, signed char>> b) {
    if (a.size() != b.size()) return a.size() > b.size();
    if (a.empty()) return false;
    return a.front().second < b.front().second;
}

TeamManager::TeamManager()
    : roundsGenarated(false),
      gameMode_(MODE_PARTY),
      currentRound_(0),
      currentTrack_(0),
      endOfRound_(false),
      endOfGame_(false),
      tieBreaker_(false),
      numRounds_(1) {}

TeamManager::~TeamManager() {}

void TeamManager::SetTeam(unsigned char playerID, unsigned char teamID) {
    if (roundsGenarated) return;
    const signed char player = static_cast<signed char>(playerID);
    auto found =
        std::find_if(players_.begin(), players_.end(), [player](const PlayerEntry& e) { return e.first == player; });
    if (found != players_.end()) players_.erase(found);
    if (teamID != 0xFF) players_.push_back(PlayerEntry(player, static_cast<signed char>(teamID)));
}

u8 TeamManager::GetTeam(unsigned char player) const {
    for (const PlayerEntry& e : players_) {
        if (e.first == static_cast<signed char>(player)) return static_cast<u8>(e.second);
    }
    return 0xFF;
}

bool TeamManager::IsPlayerInGame(unsigned char player) const {
    for (const PlayerEntry& e : players_) {
        if (e.first == static_cast<signed char>(player)) return true;
    }
    return false;
}

bool TeamManager::IsPlayerSelectionValid() const {
    const std::vector<std::vector<PlayerEntry>> teams = TeamLists(players_);
    switch (gameMode_) {
        case MODE_PARTY:
        case MODE_SURVIVAL:
            if (teams.empty() || teams.size() > 2) return false;
            for (const auto& team : teams) {
                if (team.size() != 1) return false;
            }
            return true;
        case MODE_TEAM:
            return teams.size() == 2 && (teams[0].size() >= 2 || teams[1].size() >= 2);
        case MODE_VS:
            return teams.size() > 2;
    }
    return false;
}

void TeamManager::GenarateRounds() {
    GenarateRounds(players_, numRounds_);
    // A versus game asked for more rounds than its round-robin has plays the round-robin once; the count
    // follows, so that a replay still tells the schedule from its tie rounds.
    if (gameMode_ == MODE_VS && rounds_.size() < numRounds_) numRounds_ = static_cast<u8>(rounds_.size());
}

void TeamManager::GenarateRounds(std::vector<PlayerEntry>& players, unsigned long rounds) {
    roundsGenarated = true;
    std::sort(players.begin(), players.end(), teamSort);
    std::vector<std::vector<PlayerEntry>> teams = TeamLists(players);
    if (teams.empty()) return;
    const PlayerEntry first = teams[0].front();
    const PlayerEntry second = teams.size() > 1 ? teams[1].front() : kNobody;
    switch (gameMode_) {
        case MODE_PARTY:
            rounds_.push_back(std::vector<MatchEntry>(1, MatchEntry(first, second)));
            break;
        case MODE_SURVIVAL:
            rounds_.push_back(std::vector<MatchEntry>(4, MatchEntry(first, second)));
            break;
        case MODE_TEAM: {
            if (teams.size() < 2) break;
            std::vector<PlayerEntry>& home = teams[0];
            std::vector<PlayerEntry>& away = teams[1];
            for (unsigned long r = 0; r < rounds; ++r) {
                std::vector<MatchEntry> round;
                for (size_t i = 0; i < home.size(); ++i) {
                    const PlayerEntry& a = home[i];
                    const PlayerEntry& b = away[i % away.size()];
                    round.push_back(a.second <= b.second ? MatchEntry(a, b) : MatchEntry(b, a));
                }
                rounds_.push_back(round);
                std::rotate(away.begin(), away.begin() + 1, away.end());
            }
            break;
        }
        case MODE_VS: {
            // Two players left level have no round-robin: they dance one deciding match.
            if (teams.size() == 2) {
                rounds_.push_back(std::vector<MatchEntry>(1, MatchEntry(first, second)));
                break;
            }
            const VSConfig::Config* config = vsConfig.GetConfig(static_cast<u32>(teams.size()));
            if (config == nullptr) break;
            std::vector<std::vector<MatchEntry>> made;
            for (u32 r = 0; r < config->RoundCount(); ++r) {
                const VSConfig::Round& source = config->rounds[r];
                std::vector<MatchEntry> round;
                for (u32 m = 0; m < source.MatchCount(); ++m) {
                    const VSConfig::Match& match = source.matches[m];
                    const PlayerEntry right = match.p2 < 0 ? kNobody : teams[match.p2].front();
                    round.push_back(MatchEntry(teams[match.p1].front(), right));
                }
                made.push_back(round);
            }
            RandomShuffle(made);
            // No more rounds than the round-robin has: a round beyond it would have no match.
            if (made.size() > rounds) made.resize(rounds);
            for (std::vector<MatchEntry>& round : made) {
                RandomShuffle(round);
                for (size_t m = 0; m + 1 < round.size(); ++m) {
                    if (round[m].second.first != -1) continue;
                    const MatchEntry bye = round[m];
                    round.erase(round.begin() + static_cast<long>(m));
                    round.push_back(bye);
                    break;
                }
                rounds_.push_back(round);
            }
            break;
        }
    }
}

const TeamManager::MatchEntry* TeamManager::CurrentMatch() const {
    if (currentRound_ >= rounds_.size()) return nullptr;
    const std::vector<MatchEntry>& round = rounds_[currentRound_];
    if (currentTrack_ >= round.size()) return nullptr;
    return &round[currentTrack_];
}

s8 TeamManager::GetLeftPlayer() const {
    const MatchEntry* match = CurrentMatch();
    return match != nullptr ? match->first.first : -1;
}

s8 TeamManager::GetRightPlayer() const {
    const MatchEntry* match = CurrentMatch();
    return match != nullptr ? match->second.first : -1;
}

bool TeamManager::IsPlayerInTrack(unsigned char player) const {
    const MatchEntry* match = CurrentMatch();
    if (match == nullptr) return false;
    const signed char p = static_cast<signed char>(player);
    return match->first.first == p || match->second.first == p;
}

void TeamManager::NextTrack() {
    if (currentRound_ >= rounds_.size()) {
        endOfRound_ = true;
        endOfGame_ = true;
        return;
    }
    ++currentTrack_;
    // An empty round ends at once instead of holding the game in it.
    if (currentTrack_ >= rounds_[currentRound_].size()) {
        endOfRound_ = true;
        currentTrack_ = 0;
        ++currentRound_;
        if (currentRound_ >= rounds_.size()) {
            endOfGame_ = true;
            currentRound_ = 0;
        }
    }
}

void TeamManager::AddTiedRound(std::vector<unsigned char> tiedTeams) {
    tieBreaker_ = true;
    currentTrack_ = 0;
    endOfRound_ = false;
    endOfGame_ = false;
    std::vector<PlayerEntry> tied;
    for (const PlayerEntry& e : players_) {
        if (std::find(tiedTeams.begin(), tiedTeams.end(), static_cast<unsigned char>(e.second)) != tiedTeams.end()) {
            tied.push_back(e);
        }
    }
    const size_t before = rounds_.size();
    GenarateRounds(tied, 1);
    // Without a tie round there is nothing to play: the schedule stands past its end rather than replaying
    // a round already played.
    currentRound_ = rounds_.size() > before ? static_cast<u32>(rounds_.size() - 1) : static_cast<u32>(rounds_.size());
}

void TeamManager::ResetTrack() {
    currentRound_ = 0;
    currentTrack_ = 0;
    endOfRound_ = false;
    endOfGame_ = false;
    tieBreaker_ = false;
    if (rounds_.size() > numRounds_) rounds_.resize(numRounds_);
}

void TeamManager::ResetDance() {
    rounds_.clear();
    currentRound_ = 0;
    currentTrack_ = 0;
    endOfRound_ = false;
    endOfGame_ = false;
    tieBreaker_ = false;
    roundsGenarated = false;
    numRounds_ = 1;
}

void TeamManager::Reset() {
    ResetDance();
    players_.clear();
    gameMode_ = MODE_PARTY;
}

}  // namespace Score
