/*
 * Drives the award rules from XML text to their effects. The helpers build a rule file, the bench
 * reads it from memory and binds it, a test writes items, and Update plays one frame, in which
 * rules whose items were written are evaluated and their effects run. What came of it is read from
 * the recording award service and the count of save requests. On the bench, LoadRules has to come
 * before effects or rules are used, since it creates both managers. The EffectSystems tests skip
 * the rules and use the systems directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/DataTracking/ItemListActionSystem.h"
#include "App/DataTracking/Tests/ProgressDoubles.h"
#include "App/DataTracking/WatchListLoaderTask.h"
#include "Core/CrossPlat/Thread/Tests/ManualQueue.h"

namespace {

using DataTracking::Predigate;
using TestSupport::ProgressBench;

std::string Rule(const std::string& conditions, const std::string& effects) {
    return "<Action>" + conditions + effects + "</Action>";
}
// Writes the attributes in the order List, Item, Op, Value, which the loader insists on. The
// values are not escaped, so ">=" may be passed, but an operator with "<" would break the XML.
std::string If(const char* list, const char* item, const char* op, const char* value) {
    return std::string("<Predigate List=\"") + list + "\" Item=\"" + item + "\" Op=\"" + op + "\" Value=\"" + value +
           "\"/>";
}
std::string Award(const char* name) { return std::string("<Effect Op=\"achievement\" Value=\"") + name + "\"/>"; }
std::string Change(const char* list, const char* item, const char* action, const char* value) {
    return std::string("<Effect Op=\"item\" List=\"") + list + "\" Item=\"" + item + "\" Action=\"" + action +
           "\" Value=\"" + value + "\"/>";
}
std::string File(const std::string& rules) { return "<?xml version=\"1.0\"?><WatchList>" + rules + "</WatchList>"; }

TEST(PredigateTest, OperatorsByTextAndTheirResults) {
    struct Row {
        const char* text;
        DataTracking::PredigateOp op;
        s32 operand;
        std::vector<s32> holds;
        std::vector<s32> fails;
    };
    const Row rows[] = {
        {"=", DataTracking::POP_EQUAL, 3, {3}, {2, 4, -3}},
        {"!=", DataTracking::POP_NOT_EQUAL, 3, {2, 4, -3}, {3}},
        {"<", DataTracking::POP_LESS_THAN, -1, {-2, INT32_MIN}, {-1, 0}},
        {"<=", DataTracking::POP_LESS_THAN_OR_EQUAL, -1, {-1, -2}, {0}},
        {">", DataTracking::POP_GREATHER_THAN, 10, {11, INT32_MAX}, {10, -11}},
        {">=", DataTracking::POP_GREATHER_THAN_OR_EQUAL, 10, {10, 11}, {9, -1}},
        {"mask=", DataTracking::POP_MASKING_EQUAL, 6, {6, 7, 14, 15, -1}, {2, 4, 0, 8}},
        {"==", DataTracking::POP_INVALID, 3, {}, {3, 0}},
        {"MASK=", DataTracking::POP_INVALID, 0, {}, {0}},
        {"", DataTracking::POP_INVALID, 0, {}, {0}},
        {"=>", DataTracking::POP_INVALID, 0, {}, {0, 1}},
    };
    // "mask=" holds when all bits of the operand are set in the value: with 6 (110), 7 (111) and
    // 14 (1110) pass, while 2 (010) and 4 (100) each lack a bit. An unknown operator text gives
    // POP_INVALID, which fails even for equal numbers, such as 3 with the operand 3.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(row.op, DataTracking::WatchListLoaderTask::StringToPredigateOp(row.text));
        const Predigate condition("profile", "x", row.op, row.operand);
        for (s32 v : row.holds) EXPECT_TRUE(condition.Holds(v)) << v;
        for (s32 v : row.fails) EXPECT_FALSE(condition.Holds(v)) << v;
    }
}

TEST(RulesTest, ARuleFiresOnEveryWriteOfItsItemWhileItsConditionsHold) {
    ProgressBench bench;
    bench.LoadRules(File(Rule(If("profile", "completed_tracks", ">=", "10"), Award("dangerous"))));
    DataTracking::Item& tracks = bench.Item("profile", "completed_tracks");
    const struct {
        const char* step;
        int write;  // -1: no write this frame
        size_t awards;
    } frames[] = {
        {"nothing written", -1, 0}, {"below", 9, 0},  {"reaches 10", 10, 1}, {"no write", -1, 1},
        {"same value", 10, 2},      {"above", 11, 3}, {"falls back", 3, 3},  {"again above", 12, 4},
    };
    // A rule is triggered by a write, not by the value: the same 10 again makes the second award,
    // while a frame without a write makes none. The 3 is written but fails the condition, and 12
    // brings the fourth award.
    for (const auto& frame : frames) {
        if (frame.write >= 0) tracks.Set(frame.write);
        bench.rules->Update();
        EXPECT_EQ(frame.awards, bench.awards.awarded.size()) << frame.step;
    }
    EXPECT_EQ(std::vector<std::string>(4, "dangerous"), bench.awards.awarded);
    EXPECT_EQ(4, bench.saveRequests);
}

// 1 is written and would satisfy an equality, so only the unknown operator "==" keeps the first
// rule silent.
TEST(RulesTest, AnInvalidOperatorNeverFiresAndAnAbsentSystemIsSkipped) {
    ProgressBench bench;
    bench.LoadRules(File(
        Rule(If("profile", "completed_tracks", "==", "1"), Award("never")) +
        Rule(If("profile", "completed_tracks", "=", "1"), "<Effect Op=\"karaoke\" Value=\"x\"/>" + Award("once"))));
    bench.Item("profile", "completed_tracks").Set(1);
    bench.rules->Update();
    // No system is named "karaoke", yet the effect after it in the same rule still runs.
    EXPECT_EQ(std::vector<std::string>{"once"}, bench.awards.awarded);
}

// An effect that writes an item makes the rules that read it look again: later rules in the same pass,
// earlier ones (and the rule itself) on the next frame.
TEST(RulesTest, AChainFiresInOneFrameAndAnEarlierRuleOnTheNext) {
    ProgressBench bench;
    bench.LoadRules(File(Rule(If("achievement", "served", ">=", "1"), Award("earlier")) +
                         Rule(If("track", "complete", "=", "1"), Change("achievement", "served", "inc", "1")) +
                         Rule(If("achievement", "served", "=", "1"), Award("later"))));
    bench.Item("track", "complete").Set(1);
    // The first rule sees "served" at 0, the second raises it to 1, and the third, evaluated after
    // that, fires in the same pass.
    bench.rules->Update();
    EXPECT_EQ(std::vector<std::string>{"later"}, bench.awards.awarded);
    // No item is written in between: the first rule fires for the write that the second made after
    // the first had had its turn.
    bench.rules->Update();
    EXPECT_EQ((std::vector<std::string>{"later", "earlier"}), bench.awards.awarded);
    bench.rules->Update();
    EXPECT_EQ(2u, bench.awards.awarded.size());
}

// A condition whose list or item does not exist does not hold, though a change of another item of the rule
// has it evaluated.
TEST(RulesTest, AConditionOnAMissingItemNeverHolds) {
    ProgressBench bench;
    // "!=" with 5 would hold for a missing item read as 0, so the first two rules would fire if
    // absence counted as a value. The third rule shows that the write did have rules evaluated.
    bench.LoadRules(
        File(Rule(If("profile", "completed_tracks", ">=", "1") + If("profile", "no_such_item", "!=", "5"),
                  Award("missing item")) +
             Rule(If("profile", "completed_tracks", ">=", "1") + If("nolist", "completed_tracks", "!=", "5"),
                  Award("missing list")) +
             Rule(If("profile", "completed_tracks", ">=", "1"), Award("control"))));
    bench.Item("profile", "completed_tracks").Set(3);
    bench.rules->Update();
    EXPECT_EQ(std::vector<std::string>{"control"}, bench.awards.awarded);
}

TEST(RulesTest, BindingForgetsWritesMadeBefore) {
    ProgressBench bench;
    // Written before the lists are bound (an earlier binding): the value stays, the writes are forgotten.
    bench.Item("profile", "viewed_credits").Set(1);
    bench.Item("profile", "viewed_credits").Set(1);
    // Binding restarts the items' counters at 0, while the 1 stays in the record.
    bench.items.DataBind(bench.progress);
    bench.LoadRules(File(Rule(If("profile", "viewed_credits", "=", "1"), Award("cash_credits"))));
    // The condition is true, but no write has happened since binding, and the value alone fires
    // nothing.
    bench.rules->Update();
    EXPECT_TRUE(bench.awards.awarded.empty());
    // Written after binding: it fires. Binding again (a new profile's lists) starts over.
    bench.Item("profile", "viewed_credits").Set(1);
    bench.rules->Update();
    EXPECT_EQ(1u, bench.awards.awarded.size());
    bench.items.DataBind(bench.progress);
    bench.rules->DataBind();
    bench.rules->Update();
    EXPECT_EQ(1u, bench.awards.awarded.size());
    // Looked up anew, not through a reference kept from before the rebinding, which replaces the
    // items.
    bench.Item("profile", "viewed_credits").Set(1);
    bench.rules->Update();
    EXPECT_EQ(2u, bench.awards.awarded.size());
}

// Systems that ask for it get each condition with its item's value at the time the effect runs.
TEST(RulesTest, TriggerDataGoesToTheSystemsThatAskForIt) {
    class Recorder : public DataTracking::System {
    public:
        Recorder(const char* name, bool wants) : System(name, wants) {}
        bool ExecuteEffect(Flow::Attributes& attributes, const DataTracking::TriggerData* trigger) override {
            calls.push_back(attributes.list.size());
            // Copied for the checks after the frame. A missing trigger is stored as an empty one,
            // and the flag kept next tells the two apart.
            triggers.push_back(trigger != nullptr ? *trigger : DataTracking::TriggerData());
            given.push_back(trigger != nullptr);
            return true;
        }
        std::vector<size_t> calls;
        std::vector<DataTracking::TriggerData> triggers;
        std::vector<bool> given;
    };
    ProgressBench bench;
    bench.LoadRules(File(Rule(
        If("track", "score", ">", "100") + If("dance", "players", "=", "2"),
        Change("track", "score", "inc", "5") + "<Effect Op=\"wants\" A=\"1\" B=\"2\"/>" + "<Effect Op=\"plain\"/>")));
    Recorder wants("wants", true);
    Recorder plain("plain", false);
    // Installed after LoadRules, which creates the effect manager, and still found by name when
    // the rule fires.
    bench.effects->Install(&wants);
    bench.effects->Install(&plain);
    bench.Item("dance", "players").Set(2);
    bench.Item("track", "score").Set(150);
    // 150 is above 100 and there are 2 players, so the three effects run in file order: the score
    // becomes 155 before "wants" is called.
    bench.rules->Update();
    ASSERT_EQ(1u, wants.calls.size());
    EXPECT_EQ(3u, wants.calls[0]);  // Op, A, B
    ASSERT_TRUE(wants.given[0]);
    ASSERT_EQ(2u, wants.triggers[0].size());
    EXPECT_EQ("score", wants.triggers[0][0].first.GetName());
    EXPECT_EQ(155, wants.triggers[0][0].second);  // after the "item" effect before it
    EXPECT_EQ("players", wants.triggers[0][1].first.GetName());
    EXPECT_EQ(2, wants.triggers[0][1].second);
    ASSERT_EQ(1u, plain.calls.size());
    // A system that does not ask gets null, though the rule had conditions.
    EXPECT_FALSE(plain.given[0]);
}

TEST(RulesTest, RulesAreTakenOverOnceTheQueueHasReadThem) {
    TestSupport::MemoryFileSystem files;
    // A rule without conditions, an unknown element, loose text and an XML comment must not stop
    // the reading.
    files.Add("WatchLists/awards.xml", File(Rule(If("profile", "viewed_credits", "=", "1"), Award("a")) +
                                            Rule("", Award("b")) + "<Other/>text<!-- c -->"));
    PlayerData::ProgressData progress = PlayerData::ProgressData();
    DataTracking::DanceItemListManager items;
    items.DataBind(progress);
    DataTracking::EffectManager effects("test", &items);
    TestSupport::ManualQueue queue;
    DataTracking::DanceWatchListManager rules(&effects, &items, files, &queue);
    // The read waits in the manual queue until RunAll, so nothing is loaded yet.
    EXPECT_FALSE(rules.IsLoaded());
    queue.RunAll();
    EXPECT_TRUE(rules.IsLoaded());
    // Asked again, as the answer must stay true after the rules have been taken over.
    EXPECT_TRUE(rules.IsLoaded());
    // No file: a list without rules.
    TestSupport::MemoryFileSystem none;
    DataTracking::DanceWatchListManager empty(&effects, &items, none, nullptr);
    EXPECT_TRUE(empty.IsLoaded());
    DataTracking::WatchListManager noLists;
    EXPECT_TRUE(noLists.IsLoaded());
}

// Conditions and effects outside a rule have no rule to join: they are ignored, with a word naming the file.
TEST(RulesTest, ConditionsAndEffectsOutsideARuleAreIgnored) {
    ProgressBench bench;
    testing::internal::CaptureStderr();
    // Strays stand both before and after the rule: the second pair must not join the rule that has
    // just been closed.
    bench.LoadRules(File(If("profile", "completed_tracks", ">=", "1") + Award("stray") +
                         Rule(If("profile", "completed_tracks", ">=", "1"), Award("inside")) +
                         If("profile", "completed_tracks", ">=", "1") + Award("after")));
    const std::string words = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, words.find("WatchLists/awards.xml: a Predigate outside an Action is ignored"));
    EXPECT_NE(std::string::npos, words.find("WatchLists/awards.xml: an Effect outside an Action is ignored"));
    bench.Item("profile", "completed_tracks").Set(1);
    bench.rules->Update();
    EXPECT_EQ(std::vector<std::string>{"inside"}, bench.awards.awarded);
}

// Conditions are checked by the number of attributes and by position and exact name: three or five
// are refused, as are Item before List and a lower-case "value". An effect needs an attribute
// "Op", and "op" does not count as one.
TEST(RulesDeathTest, AMalformedConditionOrEffectStopsTheStartNamingFileAndElement) {
    const struct {
        std::string element;
        const char* message;
    } rows[] = {
        {"<Predigate List=\"profile\" Item=\"x\" Op=\"=\"/>", "a Predigate element has 3 attributes"},
        {"<Predigate List=\"profile\" Item=\"x\" Op=\"=\" Value=\"1\" More=\"2\"/>",
         "a Predigate element has 5 attributes"},
        {"<Predigate Item=\"x\" List=\"profile\" Op=\"=\" Value=\"1\"/>", "attribute 1 of a Predigate element is"},
        {"<Predigate List=\"profile\" Item=\"x\" Op=\"=\" value=\"1\"/>", "attribute 4 of a Predigate element is"},
        {"<Effect/>", "an Effect element has no attributes"},
        {"<Effect Value=\"x\" op=\"item\"/>", "an Effect element has no \"Op\" attribute"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.element);
        // The bench is made inside the statement, so it is built in the child process that dies
        // and the next row starts afresh. The expected text is a regular expression, searched for
        // in what the child prints to stderr.
        EXPECT_DEATH(ProgressBench().LoadRules(File(Rule(row.element, ""))),
                     std::string("WatchLists/awards.xml: ") + row.message);
    }
}

// The "item" system's attributes and actions.
TEST(EffectSystemsTest, ItemActionsAndWhatTheyRefuse) {
    ProgressBench bench;
    DataTracking::ItemListActionSystem system(&bench.items);
    DataTracking::Item& score = bench.Item("track", "score");
    const struct {
        std::vector<std::pair<const char*, const char*>> attributes;
        bool answer;
        s32 value;
        u32 count;
    } rows[] = {
        {{{"List", "track"}, {"Item", "score"}, {"Value", "10"}, {"Action", "set"}}, true, 10, 1},
        {{{"List", "track"}, {"Item", "score"}, {"Value", "-3"}, {"Action", "inc"}}, true, 7, 2},
        {{{"List", "track"}, {"Item", "score"}, {"Value", "2"}, {"Action", "dec"}}, true, 5, 3},
        {{{"List", "track"}, {"Item", "score"}, {"Value", "5"}, {"Action", "set"}}, true, 5, 4},  // same value
        {{{"Value", " +4xyz"}, {"Action", "inc"}, {"Item", "score"}, {"List", "track"}}, true, 9, 5},
        {{{"List", "track"}, {"Item", "score"}, {"Value", "none"}, {"Action", "set"}}, true, 0, 6},
        {{{"List", "track"}, {"Item", "score"}, {"Value", "1"}, {"Action", "add"}}, false, 0, 6},
        {{{"List", "track"}, {"Item", "score"}, {"Value", "1"}, {"Action", "Inc"}}, false, 0, 6},
        {{{"Item", "score"}, {"Value", "1"}, {"Action", "inc"}}, false, 0, 6},
        {{{"List", "track"}, {"Value", "1"}, {"Action", "inc"}}, false, 0, 6},
        {{{"List", "track"}, {"Item", "score"}, {"Action", "inc"}}, false, 0, 6},
        {{{"List", "track"}, {"Item", "score"}, {"Value", "1"}}, false, 0, 6},
        {{{"List", "tracks"}, {"Item", "score"}, {"Value", "1"}, {"Action", "inc"}}, false, 0, 6},
        {{{"List", "track"}, {"Item", "scores"}, {"Value", "1"}, {"Action", "inc"}}, false, 0, 6},
    };
    // The rows share one item and build on each other: 10, then 10 - 3 = 7, 7 - 2 = 5, 5 again, 5
    // + 4 = 9, and 0, with the count at 6. The refused rows after that must leave both as they
    // are.
    for (const auto& row : rows) {
        Flow::Attributes attributes;
        std::string trace;
        for (const auto& a : row.attributes) {
            attributes.list.emplace_back(a.first, a.second);
            trace += std::string(a.first) + "=" + a.second + " ";
        }
        SCOPED_TRACE(trace);
        EXPECT_EQ(row.answer, system.ExecuteEffect(attributes, nullptr));
        EXPECT_EQ(row.value, score.Get());
        EXPECT_EQ(row.count, score.GetAlterCount());
    }
}

TEST(EffectSystemsTest, AnAwardGoesToTheServiceWithASaveRequestEveryTimeItFires) {
    ProgressBench bench;
    // Called only for the effect manager it creates; no rule takes part in this test.
    bench.LoadRules("");
    DataTracking::System* awards = nullptr;
    ASSERT_TRUE(bench.effects->Find("achievement", &awards));
    Flow::Attributes named;
    named.list.emplace_back("Op", "achievement");
    named.list.emplace_back("Value", "served");
    EXPECT_TRUE(awards->ExecuteEffect(named, nullptr));
    EXPECT_TRUE(awards->ExecuteEffect(named, nullptr));
    Flow::Attributes unnamed;
    unnamed.list.emplace_back("Op", "achievement");
    // Without "Value" the answer is still true, but there is no award and no save request, so both
    // counts stay at 2.
    EXPECT_TRUE(awards->ExecuteEffect(unnamed, nullptr));
    EXPECT_EQ((std::vector<std::string>{"served", "served"}), bench.awards.awarded);
    EXPECT_EQ(2, bench.saveRequests);
}

TEST(EffectSystemsTest, SystemsAreFoundByExactNameFirstInstalledFirst) {
    ProgressBench bench;
    bench.LoadRules("");
    const char* names[] = {"item", "achievement", "facebook"};
    for (const char* name : names) {
        DataTracking::System* system = nullptr;
        ASSERT_TRUE(bench.effects->Find(name, &system)) << name;
        EXPECT_EQ(name, system->GetName());
        // Only "facebook" asks for the trigger data, which the item tags of its stories use.
        EXPECT_EQ(std::string(name) == "facebook", system->ReturnTriggerData()) << name;
    }
    DataTracking::System* found = nullptr;
    DataTracking::ItemListActionSystem second(&bench.items);
    // A second system with a name already taken stays behind the first, so Find does not return
    // it.
    bench.effects->Install(&second);
    ASSERT_TRUE(bench.effects->Find("item", &found));
    EXPECT_NE(&second, found);
    for (const char* name : {"Item", "", "items", "achievement "}) {
        EXPECT_FALSE(bench.effects->Find(name, &found)) << name;
    }
    EXPECT_EQ("EffectManager", bench.effects->GetName());
}

}  // namespace
