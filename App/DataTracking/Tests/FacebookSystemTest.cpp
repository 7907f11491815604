/*
 * Runs story effects through a FacebookSystem whose texts, player names and game come from the
 * fixture, and checks the message, the title, the keys asked for and the printed line. A test sets
 * the texts and the game first, then calls Compose or Body, which runs one effect and returns the
 * message of the story it added. The services read the fixture's members at each call, so changes
 * made between two compositions take effect without building a new system.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "App/DataTracking/FacebookSystem.h"
#include "App/DataTracking/Tests/ProgressDoubles.h"
#include "Core/CrossPlat/Math/Function.h"
#include "Core/CrossPlat/Util/Random.h"

namespace {

using DataTracking::FacebookSystem;
using DataTracking::StoryGame;

// The "FACEBOOK" texts, the players' names and the game just played, as the story composer sees them.
class StoryTest : public ::testing::Test {
protected:
    StoryTest() {
        texts["POST_TITLE"] = "Tavimo";
        texts["AND"] = "and";
        names = {"Ann", "Ben", "Cy", "Dee", "Eve", "Fay", "Gus", "Hal", "Ivy"};
        bench.services.storyText = [this](const std::string& key) {
            // Noted even when no text has this key, so tests can check which keys were built.
            asked.push_back(key);
            auto it = texts.find(key);
            return it != texts.end() ? it->second : std::string();
        };
        bench.services.playerName = [this](u32 player) { return player < names.size() ? names[player] : ""; };
        bench.services.game = [this] { return game; };
        system.reset(new FacebookSystem(bench.services));
    }

    // Composes one story with these attributes; the message posted, or "(none)".
    std::string Compose(const std::vector<std::pair<std::string, std::string>>& attributes,
                        const DataTracking::TriggerData* trigger = nullptr) {
        Flow::Attributes list;
        list.list.emplace_back("Op", "facebook");
        for (const auto& a : attributes) list.list.emplace_back(a.first.c_str(), a.second.c_str());
        // Stories pile up over one test, so a new one is told by the count, not by the list being
        // non-empty.
        const size_t before = bench.stories.Stories().size();
        testing::internal::CaptureStdout();
        // The effect answers true even when it posts nothing; "(none)" comes from the unchanged
        // count.
        EXPECT_TRUE(system->ExecuteEffect(list, trigger));
        printed = testing::internal::GetCapturedStdout();
        if (bench.stories.Stories().size() == before) return "(none)";
        return bench.stories.Stories().back().message;
    }
    // Overwrites the text under "BODY" and composes it with the default title, so a test can try
    // many bodies in turn.
    std::string Body(const std::string& body, const DataTracking::TriggerData* trigger = nullptr) {
        texts["BODY"] = body;
        return Compose({{"Value", "BODY"}}, trigger);
    }
    // Replaces the mode and the players, given as pairs of player number and team; scores and
    // track keep what was set earlier.
    void Players(Score::Mode mode, const std::vector<std::pair<int, int>>& playerTeams) {
        game.mode = mode;
        game.players.clear();
        for (const auto& p : playerTeams) {
            game.players.emplace_back(static_cast<signed char>(p.first), static_cast<signed char>(p.second));
        }
    }

    // Declared before the system, which is built from its services and is destroyed first.
    TestSupport::ProgressBench bench;
    std::unique_ptr<FacebookSystem> system;
    std::map<std::string, std::string> texts;
    std::vector<std::string> names;
    std::vector<std::string> asked;
    StoryGame game;
    std::string printed;
};

// Equal bounds of 2 pin the suffix of the extra text, so "EXTRA" is read as "EXTRA_2" and its "
// Again!" follows the body.
TEST_F(StoryTest, TheStoryGoesToTheServiceWithItsTitleAndPictureAndIsPrinted) {
    texts["WIN"] = "[NAME] danced.";
    texts["EXTRA_2"] = " Again!";
    texts["MY_TITLE"] = "[NAME] on Tavimo";
    EXPECT_EQ("Ann danced. Again!", Compose({{"Value", "WIN"},
                                             {"PostTitle", "MY_TITLE"},
                                             {"ExtraString", "EXTRA"},
                                             {"ExtraMin", "2"},
                                             {"ExtraMax", "2"}}));
    const QZCore::RichPresence::FacebookStory& story = bench.stories.Stories().back();
    EXPECT_EQ("[NAME] on Tavimo", story.title);  // the title keeps its tags
    EXPECT_EQ(FacebookSystem::kPictureAddress, story.imageAddress);
    EXPECT_EQ("story: \"[NAME] on Tavimo\" \"Ann danced. Again!\"\n", printed);
    // Nothing without "Value", with an empty title or with an empty message.
    asked.clear();
    EXPECT_EQ("(none)", Compose({{"PostTitle", "MY_TITLE"}}));
    // Without "Value" the effect ends before a single text is asked for.
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ("(none)", Compose({{"Value", "WIN"}, {"PostTitle", "NO_SUCH_TITLE"}}));
    EXPECT_EQ("(none)", Compose({{"Value", "NO_SUCH_BODY"}}));
    EXPECT_EQ("", printed);
    // Texts are never formats.
    EXPECT_EQ("%s%n%d [NAME", Body("%s%n%d [NAME"));
}

TEST_F(StoryTest, KeysTakeARandomSuffixOrAreCutWhenIndexed) {
    texts["WIN_1"] = "one";
    texts["WIN_2"] = "two";
    texts["WIN_3"] = "three";
    std::map<std::string, int> seen;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        QZCore::Util::SRand(seed);
        const u32 expected = QZCore::Math::Function::RandBetween(1, 3);
        // The same seed again, so the composer's draw repeats the one just made for the expected
        // suffix.
        QZCore::Util::SRand(seed);
        asked.clear();
        Compose({{"Value", "WIN"}, {"RandMin", "1"}, {"RandMax", "3"}});
        ASSERT_EQ(2u, asked.size());  // the title's key, then the body's
        EXPECT_EQ("WIN_" + std::to_string(expected), asked[1]) << seed;
        ++seen[asked[1]];
    }
    // The top of the range needs the generator's top value.
    EXPECT_EQ(0, seen["WIN_3"]);
    EXPECT_GT(seen["WIN_1"], 0);
    EXPECT_GT(seen["WIN_2"], 0);
    // One bound alone adds nothing; "Index" only cuts a long key at 254 bytes.
    const std::string longKey(300, 'K');
    const struct {
        std::vector<std::pair<std::string, std::string>> attributes;
        std::string key;
    } rows[] = {
        {{{"Value", "WIN"}, {"RandMin", "1"}}, "WIN"},
        {{{"Value", "WIN"}, {"RandMax", "3"}, {"Index", "2"}}, "WIN"},
        {{{"Value", longKey}}, longKey},
        {{{"Value", longKey}, {"Index", "0"}}, longKey.substr(0, 254)},
        {{{"Value", longKey}, {"RandMin", "4"}, {"RandMax", "4"}}, longKey.substr(0, 254)},
        {{{"Value", "WIN"}, {"RandMin", "-1"}, {"RandMax", "-1"}}, "WIN_-1"},
    };
    // A long key with both bounds at 4 also ends at 254 bytes, all of them K, because the cut
    // falls before the "_4". With both bounds at -1 the suffix is "_-1".
    for (const auto& row : rows) {
        asked.clear();
        Compose(row.attributes);
        // At least two, so that asked[1], the body's key, may be read.
        ASSERT_LE(2u, asked.size());
        EXPECT_EQ(row.key, asked[1]);
    }
}

// The item holds 12 and the trigger says 10, so the message shows which one was used. The score is
// not in the trigger, so its tag takes 4500 from the item.
TEST_F(StoryTest, ItemTagsTakeTheTriggerValueFirstThenTheItemFirstOccurrenceOnly) {
    bench.Item("profile", "completed_tracks").Set(12);
    bench.Item("track", "score").Set(4500);
    DataTracking::TriggerData trigger;
    trigger.emplace_back(DataTracking::Predigate("profile", "completed_tracks", DataTracking::POP_GREATHER_THAN, 9),
                         10);
    const struct {
        const char* body;
        bool withTrigger;
        const char* message;
    } rows[] = {
        {"{profile.completed_tracks} tracks", false, "12 tracks"},
        {"{profile.completed_tracks} tracks", true, "10 tracks"},
        {"{profile.completed_tracks}/{profile.completed_tracks}", true, "10/{profile.completed_tracks}"},
        {"{profile.completed_tracks}/{profile.completed_tracks}", false, "12/{profile.completed_tracks}"},
        {"{track.score} at {profile.completed_tracks}", true, "4500 at 10"},
        {"{track.nothing} {nolist.score} {noperiod} {a.b", false, "{track.nothing} {nolist.score} {noperiod} {a.b"},
        {"}{track.score}{", false, "}4500{"},
    };
    // Tags without a matching item, without a period or without a closing brace stay as written,
    // and in "}{track.score}{" the stray braces do not hide the tag between them.
    for (const auto& row : rows) {
        EXPECT_EQ(row.message, Body(row.body, row.withTrigger ? &trigger : nullptr)) << row.body;
    }
}

// Players 0 and 2 dance for team 0 and player 1 for team 1, so [TEAM1] is Ann and Cy and [TEAM2]
// is Ben. [NAME5] and [NAME8] name nobody among three players and become empty, while [NAME9] is
// no tag and stays.
TEST_F(StoryTest, PlayerTagsNamesAndNameLists) {
    Players(Score::MODE_TEAM, {{0, 0}, {1, 1}, {2, 0}});
    game.hasTrack = true;
    game.trackName = "City Lights";
    const struct {
        const char* body;
        const char* message;
    } rows[] = {
        {"[NAME] and [NAME1], [NAME5]!", "Ann and Ben, !"},
        {"[NAME2][NAME3][NAME8][NAME9]", "Cy[NAME9]"},
        {"[NAME] [NAME]", "Ann [NAME]"},
        {"[TEAM1] vs [TEAM2]", "Ann and Cy vs Ben"},
        {"[PLAYERS] danced [SONGNAME]", "Ann, Ben and Cy danced City Lights"},
    };
    for (const auto& row : rows) EXPECT_EQ(row.message, Body(row.body)) << row.body;
    // One name has no separator; no players, no names.
    Players(Score::MODE_PARTY, {{4, 4}});
    EXPECT_EQ("Eve", Body("[PLAYERS]"));
    Players(Score::MODE_PARTY, {{4, 4}, {8, 8}});
    EXPECT_EQ("Eve and Ivy", Body("[PLAYERS]"));
    Players(Score::MODE_PARTY, {});
    game.hasTrack = false;
    // With no players [PLAYERS] becomes empty and with no track [SONGNAME] stays, so the outer
    // brackets end up around the untouched tag.
    EXPECT_EQ("[[SONGNAME]]", Body("[[PLAYERS][SONGNAME]]"));
}

// Outside team modes the winner is the first entry with the highest score above 0 and the loser
// has the lowest, so 100, 70 and 50 give a difference of 50. In team modes team 0 must be strictly
// ahead to win: at 150 each, Ben of team 1 is the winner.
TEST_F(StoryTest, WinnersAndLosers) {
    const std::string body = "[WINNER] [WINNERSCORE] beat [LOSER] [LOSERSCORE] by [DIFFSCORE]";
    const struct {
        const char* what;
        Score::Mode mode;
        std::vector<std::pair<int, int>> players;
        std::vector<std::pair<u8, u32>> teamScores;
        std::vector<std::pair<u8, u32>> playerScores;
        const char* message;
    } rows[] = {
        {"party 50/100/70",
         Score::MODE_PARTY,
         {{0, 0}, {1, 1}, {2, 2}},
         {},
         {{1, 100}, {2, 70}, {0, 50}},
         "Ben 100 beat Ann 50 by 50"},
        {"party, first of equals",
         Score::MODE_SURVIVAL,
         {{0, 0}, {1, 1}, {2, 2}},
         {},
         {{1, 80}, {2, 80}, {0, 10}},
         "Ben 80 beat Ann 10 by 70"},
        {"party, nobody scored", Score::MODE_PARTY, {{0, 0}, {1, 1}}, {}, {{0, 0}, {1, 0}}, " 0 beat Ann 0 by 0"},
        {"team 0 ahead",
         Score::MODE_TEAM,
         {{0, 0}, {1, 1}, {2, 0}},
         {{0, 300}, {1, 200}},
         {},
         "Ann and Cy 300 beat Ben 200 by 100"},
        {"team 1 ahead", Score::MODE_TEAM, {{0, 0}, {1, 1}}, {{1, 300}, {0, 200}}, {}, "Ben 300 beat Ann 200 by 100"},
        {"versus tie", Score::MODE_VS, {{0, 0}, {1, 1}}, {{0, 150}, {1, 150}}, {}, "Ben 150 beat Ann 150 by 0"},
        // Three sides: team 0 against the last listed other side; names and score of one side.
        {"versus of three",
         Score::MODE_VS,
         {{0, 0}, {1, 1}, {2, 2}},
         {{0, 300}, {1, 200}, {2, 100}},
         {},
         "Ann 300 beat Cy 100 by 200"},
        {"versus of three, team 0 behind",
         Score::MODE_VS,
         {{0, 0}, {1, 1}, {2, 2}},
         {{1, 300}, {2, 200}, {0, 100}},
         {},
         "Cy 200 beat Ann 100 by 100"},
        {"team 0 behind by a lot",
         Score::MODE_TEAM,
         {{0, 0}, {1, 1}},
         {{1, 5}, {0, 0xFFFFFFF0u}},
         {},
         "Ann 4294967280 beat Ben 5 by -21"},
    };
    // In the last row the scores print as unsigned but the difference as signed 32 bits:
    // 4294967280 has the bits of -16, and -16 - 5 is -21.
    for (const auto& row : rows) {
        Players(row.mode, row.players);
        game.teamScores = row.teamScores;
        game.playerScores = row.playerScores;
        EXPECT_EQ(row.message, Body(body)) << row.what;
    }
    // Outside team modes without players there are no sides: the tags stay.
    Players(Score::MODE_PARTY, {});
    game.playerScores.clear();
    // The last row's team scores are still in the game, but a party game takes no sides from them.
    EXPECT_EQ(body, Body(body));
}

}  // namespace
