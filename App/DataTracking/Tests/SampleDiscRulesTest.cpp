// The sample disc's award rules, award list and award texts, read from their sources and run over the game's
// item lists and effect systems.
#include <gtest/gtest.h>
#include <mxml.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "App/DataTracking/Tests/ProgressDoubles.h"

#ifndef TAVIMO_SAMPLE_DISC_SOURCES
#error "The build names the sample disc's sources"
#endif

namespace {

namespace fs = std::filesystem;
// The sources directory comes in as a compile definition, so the tests read the disc's own files
// instead of copies.
const fs::path kPak = fs::path(TAVIMO_SAMPLE_DISC_SOURCES) / "pak";
const char* const kLanguages[] = {"en-gb", "en-us", "fr-fr", "it-it", "de-de", "es-es", "nl-nl"};

// A file that cannot be opened yields an empty string and no error here; the checks on the parsed
// content have to catch it.
std::string ReadHostFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream data;
    data << in.rdbuf();
    return data.str();
}

// Every element of a document with its attributes, in document order.
struct Element {
    std::string name;
    std::map<std::string, std::string> attributes;
};
// A null tree records a failure through EXPECT, since ASSERT cannot be used in a function that
// returns a value. The loop is then skipped and an empty list is returned.
std::vector<Element> Elements(const std::string& xml) {
    std::vector<Element> elements;
    mxml_node_t* tree = mxmlLoadString(nullptr, xml.c_str(), MXML_OPAQUE_CALLBACK);
    EXPECT_NE(nullptr, tree);
    // The walk starts at the root itself and is bounded by it, so the root element is listed too.
    for (mxml_node_t* node = tree; node != nullptr; node = mxmlWalkNext(node, tree, MXML_DESCEND)) {
        // Text nodes are passed over, and so is the XML declaration, which the library reports as
        // an element whose name begins with a question mark.
        if (mxmlGetType(node) != MXML_ELEMENT || mxmlGetElement(node)[0] == '?') continue;
        Element element;
        element.name = mxmlGetElement(node);
        for (int i = 0; i < mxmlElementGetAttrCount(node); ++i) {
            const char* name = nullptr;
            const char* value = mxmlElementGetAttrByIndex(node, i, &name);
            // A std::string cannot be built from a null pointer, so an attribute without a value
            // becomes an empty text.
            element.attributes[name] = value != nullptr ? value : "";
        }
        elements.push_back(element);
    }
    mxmlDelete(tree);
    return elements;
}

// The texts of one namespace in the award string file of a language.
std::map<std::string, std::string> Texts(const char* language, const std::string& ns) {
    std::map<std::string, std::string> texts;
    // Elements arrive flat and in document order, so a translation belongs to the namespace
    // element seen last before it. If a tag occurs twice in the namespace, the later text wins.
    std::string current;
    for (const Element& e : Elements(ReadHostFile(kPak / "language" / (std::string("awards_") + language + ".xml")))) {
        if (e.name == "TranslationNamespace") current = e.attributes.at("Namespace");
        if (e.name == "Translation" && current == ns) texts[e.attributes.at("Tag")] = e.attributes.at("Text");
    }
    return texts;
}

std::string Upper(std::string text) {
    // toupper is undefined for negative values, which a plain char can hold for bytes above 127;
    // hence the cast to unsigned char.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Names and numbers are collected in separate passes over the element list and paired by position.
// The award at index 2, for example, must have the third descriptor's name and either the number 2
// or -1, and exactly one award may have -1.
TEST(SampleDiscRulesTest, TheAwardListNamesEveryAwardCounterWithItsNumber) {
    std::vector<std::string> names;
    std::vector<int> numbers;
    for (const Element& e : Elements(ReadHostFile(kPak / "Awards" / "RUVA.xml"))) {
        if (e.name == "achievement") names.push_back(e.attributes.at("name"));
        if (e.name == "id") numbers.push_back(std::stoi(e.attributes.at("wii")));
    }
    // Both counts are asserted before the loop, because it indexes the descriptors and the numbers
    // by the position of a name.
    ASSERT_EQ(DataTracking::kAchievementItemCount, names.size());
    ASSERT_EQ(names.size(), numbers.size());
    int absent = 0;
    for (u32 i = 0; i < names.size(); ++i) {
        EXPECT_EQ(DataTracking::gAchievementItemDescriptors[i], names[i]);
        if (numbers[i] == -1) {
            ++absent;
        } else {
            EXPECT_EQ(static_cast<int>(i), numbers[i]) << names[i];
        }
    }
    EXPECT_EQ(1, absent);
}

TEST(SampleDiscRulesTest, EveryLanguageHasTheAwardNamesAndTheStoryTexts) {
    std::set<std::string> storyKeys = {"POST_TITLE",      "AND",
                                       "SCORE_LINE",      "PUBLISH_BUILD",
                                       "PUBLISH_ERROR",   "PUBLISH_NOPERMS",
                                       "PUBLISH_OFFLINE", "PUBLISH_SUCCESS",
                                       "PUBLISH_TOOSOON", "PUBLISH_TOOYOUNG",
                                       "LINK_URL",        "IMAGE_URL"};
    // Adds FIRST_DANCE_1 to FIRST_DANCE_3, which makes 15 keys with the 12 above.
    for (int n = 1; n <= 3; ++n) storyKeys.insert("FIRST_DANCE_" + std::to_string(n));
    for (const char* language : kLanguages) {
        // Adds the language to the failure messages below, which otherwise show just the tag or
        // key.
        SCOPED_TRACE(language);
        const std::map<std::string, std::string> awards = Texts(language, "ACHIEVEMENT");
        for (u32 i = 0; i < DataTracking::kAchievementItemCount; ++i) {
            // A descriptor start_the_party is looked up as N_START_THE_PARTY.
            const std::string tag = "N_" + Upper(DataTracking::gAchievementItemDescriptors[i]);
            // The count is tested first so that at() does not throw for a missing tag; missing and
            // empty texts both fail.
            EXPECT_FALSE(awards.count(tag) == 0 || awards.at(tag).empty()) << tag;
        }
        const std::map<std::string, std::string> stories = Texts(language, "FACEBOOK");
        for (const std::string& key : storyKeys)
            EXPECT_FALSE(stories.count(key) == 0 || stories.at(key).empty()) << key;
    }
}

// The rules of the disc over the game's effect systems, with the English story texts.
TEST(SampleDiscRulesTest, ADanceEndAndTheCreditsGrantTheirAwardsWithAStory) {
    TestSupport::ProgressBench bench;
    const std::map<std::string, std::string> english = Texts("en-us", "FACEBOOK");
    bench.services.storyText = [&english](const std::string& key) {
        auto it = english.find(key);
        return it != english.end() ? it->second : std::string();
    };
    bench.services.playerName = [](u32 player) { return player == 0 ? std::string("Ann") : std::string(); };
    bench.services.game = [] {
        DataTracking::StoryGame game;
        game.players = {{0, 0}};
        game.playerScores = {{0, 4200}};
        game.hasTrack = true;
        game.trackName = "Morning Groove";
        return game;
    };
    bench.LoadRules(ReadHostFile(kPak / "WatchLists" / "awards.xml"));
    // Asserted because the grants expected below depend on the complete rule set having been
    // loaded.
    ASSERT_EQ(7u, bench.rules->GetRuleCount());

    // The dance's end: the track is complete, a top rating, a streak count of 6, 10 tracks in all.
    bench.Item("track", "score").Set(4200);
    // None of these writes runs a rule by itself. The single Update after them lets the rules see
    // all five values together.
    bench.Item("track", "rating").Set(1);
    bench.Item("track", "great_move_streaks").Set(6);
    bench.Item("track", "complete").Set(1);
    bench.Item("profile", "completed_tracks").Set(10);
    bench.rules->Update();
    // The comparison includes the order, which follows from rules running in file order within one
    // Update.
    EXPECT_EQ((std::vector<std::string>{"start_the_party", "dance_the_night_away", "great_stuff"}),
              bench.awards.awarded);
    EXPECT_EQ(1, bench.Item("achievement", "start_the_party").Get());
    // Three awards are granted in this pass, yet one story is expected.
    ASSERT_EQ(1u, bench.stories.Stories().size());
    const std::string story = bench.stories.Stories().back().message;
    EXPECT_NE(std::string::npos, story.find("Ann")) << story;
    EXPECT_NE(std::string::npos, story.find("Morning Groove")) << story;
    // The score is the 4200 given to player 0 in the story game above, and the counter is the
    // value the award item has just reached.
    EXPECT_NE(std::string::npos, story.find(" Score: 4200 (award counter 1).")) << story;
    // A bracket or brace left in the message would be template markup that was not resolved.
    EXPECT_EQ(std::string::npos, story.find_first_of("[]{}")) << story;

    // Nothing more without writes; the credits then grant theirs.
    bench.rules->Update();
    // Evaluating a rule stores the write counters of its items. With no newer write, Watch::Update
    // returns before it tests the conditions, so the count stays at 3.
    EXPECT_EQ(3u, bench.awards.awarded.size());
    bench.Item("profile", "viewed_credits").Set(1);
    bench.rules->Update();
    EXPECT_EQ("cash_credits", bench.awards.awarded.back());
    EXPECT_EQ(4u, bench.awards.awarded.size());

    // The game's end: two players finishing grant nothing; one player alone grants the single player's award.
    bench.Item("dance", "players").Set(2);
    bench.Item("dance", "complete").Set(1);
    bench.rules->Update();
    // The rule was evaluated with two players and did not hold, but it still stored the items'
    // counters. Fresh writes are therefore needed below before it looks again.
    EXPECT_EQ(4u, bench.awards.awarded.size());
    EXPECT_EQ(0, bench.Item("achievement", "all_the_single").Get());
    bench.Item("dance", "players").Set(1);
    bench.Item("dance", "complete").Set(1);
    bench.rules->Update();
    EXPECT_EQ("all_the_single", bench.awards.awarded.back());
    EXPECT_EQ(1, bench.Item("achievement", "all_the_single").Get());
    EXPECT_EQ(5u, bench.awards.awarded.size());
    // One save request for each award: three at the dance's end, one for the credits and one for
    // the single player.
    EXPECT_EQ(5, bench.saveRequests);
}

}  // namespace
