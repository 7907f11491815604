#pragma once
// What the effect systems reach outside the rules. The game fills it from its global services
// (FromGlobals); tests fill it with their own doubles.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "App/Scoring/ScoreTypes.h"
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace RichPresence {
class IAchievementManager;
class IFacebookManager;
}  // namespace RichPresence
}  // namespace QZCore

namespace DataTracking {

class ItemListManager;

// The game just played, as a story tells it.
struct StoryGame {
    Score::Mode mode = Score::MODE_PARTY;
    // (player number, team number), in the team manager's order.
    std::vector<std::pair<signed char, signed char>> players;
    // (team, total) and (player, total), highest first.
    std::vector<std::pair<u8, u32>> teamScores;
    std::vector<std::pair<u8, u32>> playerScores;
    // The current track's name; none outside a game.
    bool hasTrack = false;
    std::string trackName;
};

struct EffectServices {
    ItemListManager* items = nullptr;
    // The console's award service (may answer null), and the player data's save request.
    std::function<QZCore::RichPresence::IAchievementManager*()> awards;
    std::function<void()> requestSave;
    // The social-network service (may answer null).
    std::function<QZCore::RichPresence::IFacebookManager*()> facebook;
    // The UI text of a key of the group "FACEBOOK"; empty when the group has no such key.
    std::function<std::string(const std::string& key)> storyText;
    // The profile name of player data entry 0 to 8.
    std::function<std::string(u32 player)> playerName;
    std::function<StoryGame()> game;

    static EffectServices FromGlobals();
};

}  // namespace DataTracking
