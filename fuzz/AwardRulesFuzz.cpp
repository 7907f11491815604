// The award rules "WatchLists/awards.xml": read into rules, bound to the progress items, then every item is
// written and the rules run their effects (items, awards, stories) over services that only record.
#include <cstring>
#include <string>

#include "App/DataTracking/Tests/ProgressDoubles.h"
#include "Core/CrossPlat/Util/Random.h"
#include "Core/CrossPlat/XML/MxmlBuffer.h"
#include "fuzz/FuzzSupport.h"

namespace {

const char* const kPredigateAttributes[] = {"List", "Item", "Op", "Value", nullptr};
const Fuzz::RequiredAttributes kRules[] = {
    {"Predigate", kPredigateAttributes, true},
    {nullptr, nullptr, false},
};

// An "Effect" needs an attribute named "Op" (the loader stops the program otherwise).
void CheckEffects(mxml_node_t* node, mxml_sax_event_t event, void* data) {
    if (event != MXML_SAX_ELEMENT_OPEN) return;
    const char* element = mxmlGetElement(node);
    if (element == nullptr || std::strcmp(element, "Effect") != 0) return;
    bool op = false;
    for (int i = 0; i < mxmlElementGetAttrCount(node); ++i) {
        const char* name = nullptr;
        mxmlElementGetAttrByIndex(node, i, &name);
        op = op || (name != nullptr && std::strcmp(name, "Op") == 0);
    }
    if (!op) *static_cast<bool*>(data) = true;
}

void Run(const uint8_t* data, size_t size) {
    const Fuzz::XmlVerdict verdict = Fuzz::CheckXml(data, size, kRules);
    if (verdict.breaksRules) return;
    bool badEffect = false;
    {
        Fuzz::IgnoreLeaks ignore(true);
        mxml_node_t* rest =
            QZCore::XML::mxmlSAXLoadBuffer(nullptr, reinterpret_cast<const char*>(data), static_cast<s32>(size),
                                           MXML_NO_CALLBACK, &CheckEffects, &badEffect);
        if (rest != nullptr) mxmlDelete(rest);
    }
    if (badEffect) return;
    Fuzz::IgnoreLeaks ignore(verdict.refused);

    TestSupport::ProgressBench bench;
    DataTracking::EffectServices& services = bench.services;
    // Every key has a text full of tags.
    services.storyText = [](const std::string& key) {
        return key +
               " {track.score}{profile.completed_tracks}{x.y} [NAME] [NAME2] [TEAM1] [WINNER] [LOSERSCORE] "
               "[DIFFSCORE] [PLAYERS] [SONGNAME]";
    };
    services.playerName = [](u32 player) { return "P" + std::to_string(player); };
    services.game = [] {
        DataTracking::StoryGame game;
        game.mode = Score::MODE_VS;
        game.players = {{0, 0}, {1, 1}, {2, 2}};
        game.teamScores = {{1, 300}, {0, 200}, {2, 0}};
        game.hasTrack = true;
        game.trackName = "Track";
        return game;
    };
    QZCore::Util::SRand(static_cast<unsigned>(size));
    bench.LoadRules(std::string(reinterpret_cast<const char*>(data), size));
    DataTracking::WatchListManager& rules = *bench.rules;
    DataTracking::DanceItemListManager& items = bench.items;
    // Every item written, the rules run after each list; then a few frames with nothing written.
    for (u32 number = 0; number < DataTracking::ITEMLIST_COUNT; ++number) {
        DataTracking::ItemList* list = items.GetList(number);
        for (u32 i = 0; i < list->GetItemCount(); ++i) list->GetItem(i)->Inc(static_cast<s32>(i) - 3);
        rules.Update();
    }
    for (int frame = 0; frame < 3; ++frame) rules.Update();
}

}  // namespace

TAVIMO_FUZZ_TARGET(Run, nullptr,
                   "<?xml version=\"1.0\"?><WatchLists><Action><Predigate List=\"track\" Item=\"complete\" Op=\"!=\" "
                   "Value=\"7\"/><Effect Op=\"item\" List=\"achievement\" Item=\"served\" Action=\"inc\" Value=\"1\"/>"
                   "<Effect Op=\"achievement\" Value=\"served\"/><Effect Op=\"facebook\" Value=\"WIN\" RandMin=\"0\" "
                   "RandMax=\"4294967295\" ExtraString=\"X\" Index=\"1\"/></Action></WatchLists>")
