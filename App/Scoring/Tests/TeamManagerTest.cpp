/*
 * Checks how TeamManager takes players, judges a selection, builds the match schedule for each
 * mode and steps through it. Most tests build a manager with Game, call GenarateRounds, compare
 * the result through Round as plain player pairs, and then walk it with NextTrack until the end
 * flags rise. A right player of -1 stands for an empty side. Tie rounds are appended to a schedule
 * that already exists, and a replay removes them again.
 */
#include <gtest/gtest.h>

#include <set>

#include "App/Scoring/TeamManager.h"
#include "Core/CrossPlat/Util/Random.h"

using Score::TeamManager;

namespace {

typedef std::pair<int, int> Pair;  // (left player, right player) of a match

// Reduces a round to player numbers, dropping the teams. The at() call throws for a round that
// does not exist, so a wrong index fails the test instead of reading past the end.
std::vector<Pair> Round(const TeamManager& teams, size_t round) {
    std::vector<Pair> matches;
    for (const TeamManager::MatchEntry& m : teams.GetRounds().at(round)) {
        matches.push_back(Pair(m.first.first, m.second.first));
    }
    return matches;
}

// Each entry of playerTeams is {player, team}. The schedule is not built here, so a test can first
// ask whether the selection is valid.
TeamManager Game(Score::Mode mode, const std::vector<std::pair<int, int>>& playerTeams, u8 rounds = 1) {
    TeamManager teams;
    teams.SetMode(mode);
    for (const auto& pt : playerTeams) teams.SetTeam(static_cast<u8>(pt.first), static_cast<u8>(pt.second));
    teams.SetRoundsCount(rounds);
    return teams;
}

TEST(TeamManagerTest, TeamChangesUntilTheScheduleExists) {
    TeamManager teams;
    teams.SetTeam(2, 1);
    // Setting the same player again must not count them twice.
    teams.SetTeam(2, 1);
    EXPECT_EQ(1, teams.GetPlayerCount());
    EXPECT_EQ(1, teams.GetTeam(2));
    // 0xFF as the team takes the player out of the game.
    teams.SetTeam(2, 0xFF);
    EXPECT_FALSE(teams.IsPlayerInGame(2));
    EXPECT_EQ(0xFF, teams.GetTeam(2));
    teams.SetTeam(0, 0);
    teams.GenarateRounds();
    // With the schedule built, both changes are ignored: player 4 is not added and player 0 is not
    // removed, so the count stays at 1.
    teams.SetTeam(4, 1);
    teams.SetTeam(0, 0xFF);
    EXPECT_EQ(1, teams.GetPlayerCount());
    EXPECT_TRUE(teams.IsPlayerInGame(0));
    // ResetDance opens the selection again but keeps the players, so adding player 4 now gives 2.
    // Reset below also empties the selection and goes back to party mode.
    teams.ResetDance();
    teams.SetTeam(4, 1);
    EXPECT_EQ(2, teams.GetPlayerCount());
    teams.Reset();
    EXPECT_EQ(0, teams.GetPlayerCount());
    EXPECT_EQ(Score::MODE_PARTY, teams.GetMode());
}

// The table pins the limits: party takes one or two players on different teams, survival rejects a
// third player, team mode needs exactly two teams and more than one player against one, and versus
// rejects two players. A mode outside the known ones is never valid.
TEST(TeamManagerTest, SelectionValidityByMode) {
    struct Case {
        Score::Mode mode;
        std::vector<std::pair<int, int>> players;
        bool valid;
    } cases[] = {
        {Score::MODE_PARTY, {{0, 0}}, true},
        {Score::MODE_PARTY, {{0, 0}, {1, 1}}, true},
        {Score::MODE_PARTY, {{0, 0}, {1, 0}}, false},
        {Score::MODE_PARTY, {}, false},
        {Score::MODE_SURVIVAL, {{0, 0}, {1, 1}}, true},
        {Score::MODE_SURVIVAL, {{0, 0}, {1, 1}, {2, 2}}, false},
        {Score::MODE_TEAM, {{1, 0}, {2, 1}}, false},
        {Score::MODE_TEAM, {{1, 0}, {3, 0}, {2, 1}}, true},
        {Score::MODE_TEAM, {{1, 0}, {3, 0}, {2, 1}, {4, 2}}, false},
        {Score::MODE_VS, {{1, 1}, {2, 2}}, false},
        {Score::MODE_VS, {{1, 1}, {2, 2}, {3, 3}}, true},
        {static_cast<Score::Mode>(7), {{1, 1}, {2, 2}, {3, 3}}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.valid, Game(c.mode, c.players).IsPlayerSelectionValid()) << c.mode << " " << c.players.size();
    }
}

TEST(TeamManagerTest, PartyAndSurvivalSchedules) {
    TeamManager alone = Game(Score::MODE_PARTY, {{0, 0}});
    alone.GenarateRounds();
    EXPECT_EQ(0, alone.GetLeftPlayer());
    EXPECT_EQ(-1, alone.GetRightPlayer());
    EXPECT_EQ(0, alone.GetPlayer(0));
    EXPECT_EQ(-1, alone.GetPlayer(1));

    // Player 1 is entered first, yet player 0 must get the left side: the order of entry does not
    // matter.
    TeamManager survival = Game(Score::MODE_SURVIVAL, {{1, 1}, {0, 0}});
    survival.GenarateRounds();
    ASSERT_EQ(1u, survival.GetRounds().size());
    EXPECT_EQ(std::vector<Pair>(4, Pair(0, 1)), Round(survival, 0));
    // The round holds four matches of the same pair, so three steps stay inside it and the fourth
    // ends both the round and the game.
    for (int i = 0; i < 3; ++i) {
        survival.NextTrack();
        EXPECT_FALSE(survival.IsEndOfRound());
        EXPECT_TRUE(survival.IsPlayerInTrack(1));
    }
    survival.NextTrack();
    EXPECT_TRUE(survival.IsEndOfRound());
    EXPECT_TRUE(survival.IsEndOfGame());
    // The end of the game wraps to the first round, as the round results expect.
    EXPECT_EQ(0, survival.GetCurrentRound());
    EXPECT_EQ(0, survival.GetCurrentTrack());
    EXPECT_EQ(0, survival.GetLeftPlayer());
}

// Team 0 has players 1, 3 and 5, team 1 has 2 and 4. Every member of the bigger team plays once a
// round, while the smaller team's turn runs on across rounds: 2, 4, 2 and then 4, 2, 4.
TEST(TeamManagerTest, TeamRoundsRotateTheSmallerTeam) {
    TeamManager teams = Game(Score::MODE_TEAM, {{2, 1}, {5, 0}, {1, 0}, {4, 1}, {3, 0}}, 2);
    ASSERT_TRUE(teams.IsPlayerSelectionValid());
    teams.GenarateRounds();
    ASSERT_EQ(2u, teams.GetRounds().size());
    EXPECT_EQ((std::vector<Pair>{{1, 2}, {3, 4}, {5, 2}}), Round(teams, 0));
    EXPECT_EQ((std::vector<Pair>{{1, 4}, {3, 2}, {5, 4}}), Round(teams, 1));
    // The bigger team goes first whatever its number; the lower team number takes the left side.
    TeamManager swapped = Game(Score::MODE_TEAM, {{2, 0}, {5, 1}, {1, 1}, {4, 0}, {3, 1}}, 1);
    swapped.GenarateRounds();
    EXPECT_EQ((std::vector<Pair>{{2, 1}, {4, 3}, {2, 5}}), Round(swapped, 0));

    // Playing through: three matches, end of round, three more, end of game.
    std::vector<Pair> played;
    while (!teams.IsEndOfGame()) {
        played.push_back(Pair(teams.GetLeftPlayer(), teams.GetRightPlayer()));
        teams.NextTrack();
        if (teams.IsEndOfRound()) teams.ResetRoundFlag();
    }
    // Two rounds of three matches each.
    EXPECT_EQ(6u, played.size());
}

TEST(TeamManagerTest, VersusMeetsEveryPairOnceWithTheByeLast) {
    for (int players = 3; players <= 8; ++players) {
        for (unsigned seed : {1u, 2u, 99u, 12345u}) {
            // Seeded before the schedule is built, so that a failure can be repeated with the seed
            // in its message.
            QZCore::Util::SRand(seed);
            std::vector<std::pair<int, int>> entries;
            for (int p = 1; p <= players; ++p) entries.push_back({p, p});
            const Score::VSConfig::Config* config = Score::vsConfig.GetConfig(static_cast<u32>(players));
            // Stops the test before config is dereferenced below.
            ASSERT_NE(nullptr, config);
            TeamManager teams = Game(Score::MODE_VS, entries, static_cast<u8>(config->RoundCount()));
            ASSERT_TRUE(teams.IsPlayerSelectionValid());
            teams.GenarateRounds();
            ASSERT_EQ(config->RoundCount(), teams.GetRounds().size()) << players;
            // Collects pairs over all rounds, while seen starts empty in each round: a pair may
            // meet once in the game, a player may appear once in a round.
            std::set<Pair> met;
            for (size_t r = 0; r < teams.GetRounds().size(); ++r) {
                const std::vector<Pair> round = Round(teams, r);
                std::set<int> seen;
                int byes = 0;
                for (size_t m = 0; m < round.size(); ++m) {
                    EXPECT_TRUE(seen.insert(round[m].first).second);
                    if (round[m].second == -1) {
                        ++byes;
                        EXPECT_EQ(round.size() - 1, m) << players << " seed " << seed;
                        // A bye has no opponent, so -1 must reach neither seen nor met.
                        continue;
                    }
                    EXPECT_TRUE(seen.insert(round[m].second).second);
                    // Ordered by player number, so that 3 against 1 counts as the same meeting as
                    // 1 against 3.
                    const Pair key(std::min(round[m].first, round[m].second),
                                   std::max(round[m].first, round[m].second));
                    EXPECT_TRUE(met.insert(key).second) << players << " meet twice";
                }
                // An odd number of players leaves one over in each round, an even number none.
                EXPECT_EQ(players % 2, byes) << players;
                EXPECT_EQ(static_cast<size_t>(players), seen.size());
            }
            // Each pair exactly once: 5 players make 5 * 4 / 2 = 10 meetings, 8 make 28.
            EXPECT_EQ(static_cast<size_t>(players * (players - 1) / 2), met.size()) << players;
        }
    }
}

// More rounds than the round-robin has: the schedule keeps the round-robin and the game ends after it.
TEST(TeamManagerTest, VersusRoundsAreClampedToTheRoundRobin) {
    TeamManager teams = Game(Score::MODE_VS, {{1, 1}, {2, 2}, {3, 3}}, 7);
    teams.GenarateRounds();
    ASSERT_EQ(3u, teams.GetRounds().size());
    EXPECT_EQ(3, teams.GetRoundsCount());
    int matches = 0;
    // The limit of 100 keeps a schedule that never ends from hanging the test.
    while (!teams.IsEndOfGame() && matches < 100) {
        EXPECT_NE(-1, teams.GetLeftPlayer());
        teams.NextTrack();
        ++matches;
    }
    // Three rounds of two entries, one match and one bye: NextTrack steps through byes as well,
    // and the left player is set for them too.
    EXPECT_EQ(6, matches);
    // A replay drops nothing of the round-robin.
    teams.ResetTrack();
    EXPECT_EQ(3u, teams.GetRounds().size());
}

TEST(TeamManagerTest, TieRoundsAndTheirReplay) {
    // Three versus players, two of them level: one deciding match between them.
    TeamManager versus = Game(Score::MODE_VS, {{1, 1}, {2, 2}, {3, 3}}, 3);
    versus.GenarateRounds();
    // Six steps again, since each of the three rounds has a match and a bye.
    for (int i = 0; i < 6; ++i) versus.NextTrack();
    ASSERT_TRUE(versus.IsEndOfGame());
    // Given as 3, 1 but scheduled as 1 against 3. Adding the round also clears the end of the game
    // and moves on to the new round, index 3.
    versus.AddTiedRound({3, 1});
    EXPECT_TRUE(versus.IsTieBreaker());
    EXPECT_FALSE(versus.IsEndOfGame());
    ASSERT_EQ(4u, versus.GetRounds().size());
    EXPECT_EQ(3, versus.GetCurrentRound());
    EXPECT_EQ((std::vector<Pair>{{1, 3}}), Round(versus, 3));
    versus.NextTrack();
    EXPECT_TRUE(versus.IsEndOfGame());

    // Three teams level in versus: a round-robin of three.
    TeamManager five = Game(Score::MODE_VS, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}, 5);
    five.GenarateRounds();
    // Added before any match was played, and the current round still jumps to the tie round at
    // index 5.
    five.AddTiedRound({2, 4, 5});
    ASSERT_EQ(6u, five.GetRounds().size());
    EXPECT_EQ(2u, five.GetRounds()[5].size());
    EXPECT_EQ(5, five.GetCurrentRound());

    // A replay drops the tie rounds and starts again from the first match.
    five.NextTrack();
    five.ResetTrack();
    EXPECT_EQ(5u, five.GetRounds().size());
    EXPECT_EQ(0, five.GetCurrentRound());
    EXPECT_EQ(0, five.GetCurrentTrack());
    EXPECT_FALSE(five.IsTieBreaker());

    // Two party players level: one more match between them.
    TeamManager party = Game(Score::MODE_PARTY, {{0, 0}, {1, 1}});
    party.GenarateRounds();
    party.NextTrack();
    party.AddTiedRound({0, 1});
    EXPECT_EQ((std::vector<Pair>{{0, 1}}), Round(party, 1));
    EXPECT_EQ(1, party.GetCurrentRound());
}

// No players and no GenarateRounds: stepping must raise both end flags, and both sides must read
// as empty.
TEST(TeamManagerTest, AnEmptyScheduleEndsAtOnce) {
    TeamManager teams;
    teams.NextTrack();
    EXPECT_TRUE(teams.IsEndOfRound());
    EXPECT_TRUE(teams.IsEndOfGame());
    EXPECT_EQ(-1, teams.GetLeftPlayer());
    EXPECT_EQ(-1, teams.GetRightPlayer());
    EXPECT_FALSE(teams.IsPlayerInTrack(0));
}

// teamSort compares the team, the second value, before the player, and is false for equal entries,
// as std::sort requires. teamListSort puts the longer list first; for equal lengths the lower team
// number wins, and player numbers do not decide.
TEST(TeamManagerTest, Orderings) {
    EXPECT_TRUE(Score::teamSort({5, 0}, {1, 1}));
    EXPECT_TRUE(Score::teamSort({1, 1}, {3, 1}));
    EXPECT_FALSE(Score::teamSort({3, 1}, {3, 1}));
    EXPECT_TRUE(Score::teamListSort({{1, 2}, {2, 2}}, {{3, 0}}));
    EXPECT_TRUE(Score::teamListSort({{1, 0}}, {{3, 1}}));
    EXPECT_FALSE(Score::teamListSort({{1, 0}}, {{3, 0}}));
}

}  // namespace
