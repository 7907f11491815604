#pragma once
// "facebook": composes a short social-network story from UI texts of the group "FACEBOOK", filling its tags
// with the values that set the rule off, with progress items and with the game just played, and hands it to
// the console's social-network service.
#include <map>
#include <string>
#include <vector>

#include "App/DataTracking/EffectManager.h"

namespace DataTracking {

class FacebookSystem : public System {
public:
    // One {list.item} tag of a text.
    struct TrigData {
        std::string listName;
        std::string tagName;
        bool used = false;  // already replaced in the text being composed
    };
    typedef std::map<std::string, TrigData> TagMap;

    // The address of the story's picture.
    static const char* const kPictureAddress;

    explicit FacebookSystem(const EffectServices& services) : System("facebook", true), services_(services) {}
    // Attributes: "Value" (required: the body's key), "PostTitle", "RandMin"/"RandMax", "ExtraString",
    // "ExtraMin"/"ExtraMax", "Index".
    bool ExecuteEffect(Flow::Attributes& attributes, const TriggerData* triggerData) override;

    // The parts of composing, in the order they run.
    static void buildTagList(const std::string& text, TagMap& map);
    static void replaceEventValues(std::string& text, const TriggerData* triggerData, TagMap& map);
    void replaceNonEvent(std::string& text, TagMap& map) const;
    void replaceSpecifics(std::string& text, const StoryGame& game) const;
    // Names joined with ", ", the last of two or more with " <AND> ".
    std::string createPlayerlist(const std::vector<u32>& players) const;

private:
    struct Side {
        u32 team;
        u32 score;
        bool named;  // false: there is no such side (its names are empty)
    };
    static bool getBestWorstScores(const StoryGame& game, Side& best, Side& worst);
    std::string SideNames(const StoryGame& game, const Side& side) const;

    EffectServices services_;
    TagMap titleTags;
    TagMap extraTags;
};

}  // namespace DataTracking
