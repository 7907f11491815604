#pragma once
// Who plays a game and in which order: players in teams, rounds of matches for the four game modes, and
// tie-break rounds. A match is one dance with one or two players; a right side of (-1, -1) is a bye.
#include <utility>
#include <vector>

#include "App/Scoring/ScoreTypes.h"
#include "Core/CrossPlat/Util/Types.h"

namespace Score {

// The versus round-robins by number of players (3 to 8): indexes into the game's teams in schedule order.
struct VSConfig {
    struct Match {
        s32 p1;
        s32 p2;  // -1: a bye
    };
    struct Round {
        u32 matchCount_;
        Match matches[4];
        u32 MatchCount() const { return matchCount_; }
    };
    struct Config {
        u32 players;
        u32 roundCount_;
        Round rounds[7];
        u32 RoundCount() const { return roundCount_; }
    };

    VSConfig();
    // The config for that many players, or null.
    const Config* GetConfig(u32 players) const;

    Config configs[6];
};

extern const VSConfig vsConfig;

class TeamManager {
public:
    typedef std::pair<signed char, signed char> PlayerEntry;  // (player number, team number)
    typedef std::pair<PlayerEntry, PlayerEntry> MatchEntry;   // (left, right)

    TeamManager();
    ~TeamManager();

    void SetMode(Mode mode) { gameMode_ = mode; }
    Mode GetMode() const { return gameMode_; }
    // Puts the player into the team (0xFF: out of the game); ignored once the schedule exists.
    void SetTeam(unsigned char playerID, unsigned char teamID);
    u8 GetTeam(unsigned char player) const;
    bool IsPlayerInGame(unsigned char player) const;
    u8 GetPlayerCount() const { return static_cast<u8>(players_.size()); }
    const std::vector<PlayerEntry>& GetPlayers() const { return players_; }
    void SetRoundsCount(unsigned char rounds) { numRounds_ = rounds; }
    u8 GetRoundsCount() const { return numRounds_; }
    bool IsPlayerSelectionValid() const;

    void GenarateRounds();
    void GenarateRounds(std::vector<PlayerEntry>& players, unsigned long rounds);

    s8 GetLeftPlayer() const;
    s8 GetRightPlayer() const;
    s8 GetPlayer(unsigned char side) const { return side == 1 ? GetRightPlayer() : GetLeftPlayer(); }
    bool IsPlayerInTrack(unsigned char player) const;
    u8 GetCurrentRound() const { return static_cast<u8>(currentRound_); }
    u8 GetCurrentTrack() const { return static_cast<u8>(currentTrack_); }
    void NextTrack();
    bool IsEndOfRound() const { return endOfRound_; }
    void ResetRoundFlag() { endOfRound_ = false; }
    bool IsEndOfGame() const { return endOfGame_; }
    bool IsTieBreaker() const { return tieBreaker_; }
    void AddTiedRound(std::vector<unsigned char> tiedTeams);
    void ResetTrack();
    void ResetDance();
    void Reset();

    const std::vector<std::vector<MatchEntry>>& GetRounds() const { return rounds_; }

private:
    const MatchEntry* CurrentMatch() const;

    std::vector<PlayerEntry> players_;
    std::vector<std::vector<MatchEntry>> rounds_;
    bool roundsGenarated;
    Mode gameMode_;
    u32 currentRound_;
    u32 currentTrack_;
    bool endOfRound_;
    bool endOfGame_;
    bool tieBreaker_;
    u8 numRounds_;
};

// Entries by team, then by player, ascending.
bool teamSort(std::pair<signed char, signed char> a, std::pair<signed char, signed char> b);
// Team lists by size, larger first, then by the team of their first entry, ascending.
bool teamListSort(std::vector<std::pair<signed char, signed char>> a,
                  std::vector<std::pair<signed char, signed char>> b);

}  // namespace Score
