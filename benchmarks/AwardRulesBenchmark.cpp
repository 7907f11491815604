// The award rules' frame update (WatchListManager::Update): the sample disc's rules repeated to 200, on a
// frame in which no item was written and on the frame at a dance's end (the dance, track and profile items
// the end of a dance writes). Against it, the same rules with every condition's item found once, when bound,
// and kept as a pointer: what looking items up by their names each frame costs.
//
// Both run the same effects through the same effect systems (the story's texts come from a table in memory;
// awards, saves and the story's hand-over go to doubles that do nothing), and both include the item writes of
// the dance-end frame. Left out: the award service's task, the save and the notifications.
#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "App/DataTracking/DanceItemLists.h"
#include "App/DataTracking/EffectManager.h"
#include "App/DataTracking/WatchList.h"
#include "App/PlayerData/SaveData.h"
#include "Core/CrossPlat/File/Tests/MemoryFileSystem.h"

#ifndef TAVIMO_SOURCE_DIR
#error "The build names the source folder"
#endif

namespace {

const size_t kRules = 200;

// The sample rules' Action elements, repeated until there are kRules of them.
std::string RepeatedRules() {
    std::ifstream in(std::string(TAVIMO_SOURCE_DIR) + "/SampleDisc/pak/WatchLists/awards.xml");
    std::stringstream text;
    text << in.rdbuf();
    const std::string file = text.str();
    std::vector<std::string> actions;
    for (size_t at = file.find("<Action>"); at != std::string::npos; at = file.find("<Action>", at + 1)) {
        const size_t end = file.find("</Action>", at);
        actions.push_back(file.substr(at, end + 9 - at));
    }
    std::string rules = "<WatchLists>";
    for (size_t i = 0; !actions.empty() && i < kRules; ++i) rules += actions[i % actions.size()];
    return rules + "</WatchLists>";
}

class Progress {
public:
    Progress() : progress() {
        items.DataBind(progress);
        services.items = &items;
        services.requestSave = [] {};
        services.storyText = [](const std::string& key) {
            static const std::map<std::string, std::string> texts = {
                {"POST_TITLE", "Tavimo"},
                {"FIRST_DANCE_1", "[NAME] just danced [SONGNAME] on Tavimo!"},
                {"FIRST_DANCE_2", "[NAME] started the party with [SONGNAME]!"},
                {"FIRST_DANCE_3", "[NAME] finished a first dance: [SONGNAME]!"},
                {"SCORE_LINE", " Score: {track.score} (award counter {achievement.start_the_party})."}};
            auto it = texts.find(key);
            return it != texts.end() ? it->second : std::string();
        };
        services.playerName = [](u32) { return std::string("Ann"); };
        services.game = [] {
            DataTracking::StoryGame game;
            game.players = {{0, 0}};
            game.playerScores = {{0, 4200}};
            game.hasTrack = true;
            game.trackName = "Morning Groove";
            return game;
        };
        effects.reset(new DataTracking::DanceEffectManager(services));
        files.Add(DataTracking::DanceWatchListManager::kRuleFile, RepeatedRules());
        rules.reset(new DataTracking::DanceWatchListManager(effects.get(), &items, files, nullptr));
        rules->IsLoaded();
        rules->DataBind();
    }
    DataTracking::Item* Item(const char* list, const char* name) {
        return items.GetList(std::string(list))->GetItem(std::string(name));
    }
    // What the end of a dance writes.
    void DanceEnd(s32 score) {
        Item("dance", "complete")->Set(1);
        Item("dance", "score")->Set(score);
        Item("track", "complete")->Set(1);
        Item("track", "score")->Set(score);
        Item("track", "rating")->Set(1);
        Item("track", "great_move_streaks")->Set(6);
        Item("profile", "completed_tracks")->Inc();
        Item("profile", "lifetime_points")->Inc(score);
        Item("profile", "total_tracks_played")->Inc();
    }

    PlayerData::ProgressData progress;
    DataTracking::DanceItemListManager items;
    DataTracking::EffectServices services;
    TestSupport::MemoryFileSystem files;
    std::unique_ptr<DataTracking::DanceEffectManager> effects;
    std::unique_ptr<DataTracking::DanceWatchListManager> rules;
};

// The same rules with their items found once.
class ResolvedRules {
public:
    explicit ResolvedRules(Progress& progress) : effects_(progress.effects.get()) {
        for (const DataTracking::Watch& watch : progress.rules->GetLists().front()->GetWatches()) {
            Rule rule;
            for (const DataTracking::Predigate& condition : watch.GetPredigates()) {
                DataTracking::ItemList* list = progress.items.GetList(condition.GetList());
                rule.conditions.push_back(
                    {condition, list != nullptr ? list->GetItem(condition.GetName()) : nullptr, 0});
            }
            rule.effects = watch.GetEffects();
            rules_.push_back(rule);
        }
    }
    void Update() {
        for (Rule& rule : rules_) {
            bool changed = false;
            for (const Condition& c : rule.conditions) {
                if (c.item != nullptr && c.item->GetAlterCount() > c.seen) {
                    changed = true;
                    break;
                }
            }
            if (!changed) continue;
            bool holds = true;
            for (Condition& c : rule.conditions) {
                if (c.item == nullptr) {
                    holds = false;
                    continue;
                }
                c.seen = c.item->GetAlterCount();
                holds = c.condition.Holds(c.item->Get()) && holds;
            }
            if (!holds) continue;
            for (DataTracking::Effect& effect : rule.effects) {
                DataTracking::System* system = nullptr;
                if (!effects_->Find(effect.GetOp(), &system)) continue;
                if (system->ReturnTriggerData()) {
                    DataTracking::TriggerData trigger;
                    for (const Condition& c : rule.conditions) trigger.emplace_back(c.condition, c.item->Get());
                    system->ExecuteEffect(effect.GetAttributes(), &trigger);
                } else {
                    system->ExecuteEffect(effect.GetAttributes(), nullptr);
                }
            }
        }
    }

private:
    struct Condition {
        DataTracking::Predigate condition;
        DataTracking::Item* item;
        u32 seen;
    };
    struct Rule {
        std::vector<Condition> conditions;
        std::vector<DataTracking::Effect> effects;
    };
    DataTracking::EffectManager* effects_;
    std::vector<Rule> rules_;
};

void BM_RulesNoChange(benchmark::State& state) {
    Progress progress;
    for (auto _ : state) progress.rules->Update();
    state.counters["rules"] = static_cast<double>(progress.rules->GetRuleCount());
}

void BM_RulesDanceEnd(benchmark::State& state) {
    Progress progress;
    s32 score = 4000;
    for (auto _ : state) {
        progress.DanceEnd(++score);
        progress.rules->Update();
    }
}

void BM_ResolvedNoChange(benchmark::State& state) {
    Progress progress;
    ResolvedRules rules(progress);
    for (auto _ : state) rules.Update();
}

void BM_ResolvedDanceEnd(benchmark::State& state) {
    Progress progress;
    ResolvedRules rules(progress);
    s32 score = 4000;
    for (auto _ : state) {
        progress.DanceEnd(++score);
        rules.Update();
    }
}

}  // namespace

BENCHMARK(BM_RulesNoChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResolvedNoChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RulesDanceEnd)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResolvedDanceEnd)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
