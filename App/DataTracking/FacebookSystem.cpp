#include "App/DataTracking/FacebookSystem.h"

#include <cstdio>

#include "App/DataTracking/ItemList.h"
#include "Core/CrossPlat/Math/Function.h"
#include "Core/CrossPlat/RichPresence/IFacebookManager.h"

namespace DataTracking {

const char* const FacebookSystem::kPictureAddress = "https://tavimo.example.com/stories/tavimo.jpg";

namespace {

// Keys built from attributes are cut as a 255-byte buffer would cut them.
const size_t kKeyLimit = 254;

std::string CutKey(const std::string& key) { return key.substr(0, kKeyLimit); }

// "<key>_<number>", the number as a signed decimal.
std::string SuffixedKey(const std::string& key, u32 number) {
    return CutKey(key + "_" + std::to_string(static_cast<s32>(number)));
}

// The key of an attribute, with a random suffix between the values of two more attributes when both are
// present, else cut like a formatted key when "Index" is present.
std::string KeyOf(Flow::Attributes& attributes, const std::string& key, const char* min, const char* max) {
    Flow::Attribute* low = nullptr;
    Flow::Attribute* high = nullptr;
    Flow::Attribute* index = nullptr;
    if (attributes.Find(min, &low) && attributes.Find(max, &high)) {
        return SuffixedKey(key, QZCore::Math::Function::RandBetween(low->GetValueU32(), high->GetValueU32()));
    }
    if (attributes.Find("Index", &index)) return CutKey(key);
    return key;
}

// Replaces the first occurrence of the tag only.
bool ReplaceFirst(std::string& text, const std::string& tag, const std::string& with) {
    const size_t at = text.find(tag);
    if (at == std::string::npos) return false;
    text.replace(at, tag.size(), with);
    return true;
}

bool Holds(const std::string& text, const char* tag) { return text.find(tag) != std::string::npos; }

}  // namespace

bool FacebookSystem::ExecuteEffect(Flow::Attributes& attributes, const TriggerData* triggerData) {
    Flow::Attribute* value = nullptr;
    if (!attributes.Find("Value", &value)) return true;
    const std::string bodyKey = KeyOf(attributes, value->GetValue(), "RandMin", "RandMax");
    Flow::Attribute* postTitle = nullptr;
    const std::string titleKey = attributes.Find("PostTitle", &postTitle) ? postTitle->GetValue() : "POST_TITLE";
    Flow::Attribute* extraString = nullptr;
    const bool hasExtra = attributes.Find("ExtraString", &extraString);
    const std::string extraKey = hasExtra ? KeyOf(attributes, extraString->GetValue(), "ExtraMin", "ExtraMax") : "";

    auto text = [this](const std::string& key) { return services_.storyText ? services_.storyText(key) : ""; };
    const std::string title = text(titleKey);
    std::string body = text(bodyKey);
    std::string extra = hasExtra ? text(extraKey) : "";

    buildTagList(body, titleTags);
    buildTagList(extra, extraTags);
    replaceEventValues(body, triggerData, titleTags);
    replaceEventValues(extra, triggerData, extraTags);
    replaceNonEvent(body, titleTags);
    replaceNonEvent(extra, extraTags);
    const StoryGame game = services_.game ? services_.game() : StoryGame();
    replaceSpecifics(body, game);
    replaceSpecifics(extra, game);

    const std::string message = body + extra;
    if (title.empty() || message.empty()) return true;
    QZCore::RichPresence::IFacebookManager* network = services_.facebook ? services_.facebook() : nullptr;
    if (network == nullptr) return true;
    QZCore::RichPresence::FacebookStory story;
    story.title = title;
    story.message = message;
    story.imageAddress = kPictureAddress;
    network->AddFacebookStory(story);
    std::printf("story: \"%s\" \"%s\"\n", title.c_str(), message.c_str());
    return true;
}

void FacebookSystem::buildTagList(const std::string& text, TagMap& map) {
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t open = text.find('{', pos);
        const size_t close = text.find('}', pos + 1);
        if (open == std::string::npos || close == std::string::npos) return;
        if (open > close) {
            pos = open;
            continue;
        }
        const std::string tag = text.substr(open, close - open + 1);
        const size_t point = tag.find('.');
        if (point != std::string::npos) {
            TrigData& entry = map[tag];
            entry.listName = tag.substr(1, point - 1);
            entry.tagName = tag.substr(point + 1, tag.size() - point - 2);
            entry.used = false;
        }
        pos = close + 1;
    }
}

void FacebookSystem::replaceEventValues(std::string& text, const TriggerData* triggerData, TagMap& map) {
    if (text.empty() || triggerData == nullptr) return;
    for (const auto& trigger : *triggerData) {
        const std::string tag = "{" + trigger.first.GetList() + "." + trigger.first.GetName() + "}";
        if (!ReplaceFirst(text, tag, std::to_string(trigger.second))) continue;
        auto entry = map.find(tag);
        if (entry != map.end()) entry->second.used = true;
    }
}

void FacebookSystem::replaceNonEvent(std::string& text, TagMap& map) const {
    if (text.empty()) return;
    for (auto& entry : map) {
        if (entry.second.used) continue;
        ItemList* list = services_.items != nullptr ? services_.items->GetList(entry.second.listName) : nullptr;
        const Item* item = list != nullptr ? list->GetItem(entry.second.tagName) : nullptr;
        if (item != nullptr && ReplaceFirst(text, entry.first, std::to_string(item->Get()))) entry.second.used = true;
    }
}

std::string FacebookSystem::createPlayerlist(const std::vector<u32>& players) const {
    std::string list;
    for (size_t i = 0; i < players.size(); ++i) {
        if (i > 0) {
            const bool last = i + 1 == players.size();
            list += last ? " " + (services_.storyText ? services_.storyText("AND") : std::string()) + " " : ", ";
        }
        if (services_.playerName) list += services_.playerName(players[i]);
    }
    return list;
}

bool FacebookSystem::getBestWorstScores(const StoryGame& game, Side& best, Side& worst) {
    if (game.mode == Score::MODE_TEAM || game.mode == Score::MODE_VS) {
        // Team 0 against the last listed other team; a tie goes to the other team. Names and score of a side
        // always come from the same team.
        u32 first = 0;
        Side other = {1, 0, true};
        for (const auto& team : game.teamScores) {
            if (team.first == 0) {
                first = team.second;
            } else {
                other = {team.first, team.second, true};
            }
        }
        const Side zero = {0, first, true};
        best = first > other.score ? zero : other;
        worst = first > other.score ? other : zero;
        return true;
    }
    if (game.playerScores.empty()) return false;
    // Each player is his own team. With no score above 0 there is no winner: no names, and 0.
    best = {0, 0, false};
    bool haveWorst = false;
    for (const auto& player : game.playerScores) {
        if (player.second > 0 && (!best.named || player.second > best.score))
            best = {player.first, player.second, true};
        if (!haveWorst || player.second < worst.score) {
            worst = {player.first, player.second, true};
            haveWorst = true;
        }
    }
    return true;
}

std::string FacebookSystem::SideNames(const StoryGame& game, const Side& side) const {
    if (!side.named) return std::string();
    std::vector<u32> players;
    for (const auto& entry : game.players) {
        if (static_cast<u32>(static_cast<u8>(entry.second)) == side.team) {
            players.push_back(static_cast<u8>(entry.first));
        }
    }
    return createPlayerlist(players);
}

void FacebookSystem::replaceSpecifics(std::string& text, const StoryGame& game) const {
    if (text.empty()) return;
    auto name = [this](u32 player) { return services_.playerName ? services_.playerName(player) : std::string(); };
    ReplaceFirst(text, "[NAME]", name(0));
    for (u32 n = 0; n <= 8; ++n) {
        const std::string tag = "[NAME" + std::to_string(n) + "]";
        if (Holds(text, tag.c_str())) ReplaceFirst(text, tag, n < game.players.size() ? name(n) : std::string());
    }
    for (u32 team = 0; team < 2; ++team) {
        const std::string tag = team == 0 ? "[TEAM1]" : "[TEAM2]";
        if (Holds(text, tag.c_str())) ReplaceFirst(text, tag, SideNames(game, Side{team, 0, true}));
    }
    Side best = {0, 0, false};
    Side worst = {0, 0, false};
    const bool sides = (Holds(text, "[LOSER]") || Holds(text, "[WINNER]") || Holds(text, "[LOSERSCORE]") ||
                        Holds(text, "[WINNERSCORE]") || Holds(text, "[DIFFSCORE]")) &&
                       getBestWorstScores(game, best, worst);
    if (sides) {
        ReplaceFirst(text, "[LOSER]", SideNames(game, worst));
        ReplaceFirst(text, "[WINNER]", SideNames(game, best));
        ReplaceFirst(text, "[LOSERSCORE]", std::to_string(worst.score));
        ReplaceFirst(text, "[WINNERSCORE]", std::to_string(best.score));
        ReplaceFirst(text, "[DIFFSCORE]", std::to_string(static_cast<s32>(best.score - worst.score)));
    }
    if (Holds(text, "[PLAYERS]")) {
        std::vector<u32> all;
        for (const auto& entry : game.players) all.push_back(static_cast<u8>(entry.first));
        ReplaceFirst(text, "[PLAYERS]", createPlayerlist(all));
    }
    if (game.hasTrack) ReplaceFirst(text, "[SONGNAME]", game.trackName);
}

}  // namespace DataTracking
