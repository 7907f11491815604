#include "App/DataTracking/EffectServices.h"

#include "App/DataTracking/DanceItemLists.h"
#include "App/Game/GameConfig.h"
#include "App/Language/Language.h"
#include "App/Main/Globals.h"
#include "App/PlayerData/PlayerData.h"
#include "App/Tracks/TrackConfig.h"
#include "Core/CrossPlat/Core/IPlatApp.h"

namespace DataTracking {

EffectServices EffectServices::FromGlobals() {
    EffectServices services;
    services.items = Globals::ItemListManager();
    services.awards = [] { return Globals::App() != nullptr ? Globals::App()->GetAchievementManager() : nullptr; };
    services.requestSave = [] {
        if (PlayerData::gPlayerData != nullptr) PlayerData::gPlayerData->RequestSave();
    };
    services.facebook = [] { return Globals::App() != nullptr ? Globals::App()->GetFacebookManager() : nullptr; };
    services.storyText = [](const std::string& key) {
        return Globals::Language() != nullptr ? Globals::Language()->GetIngameString("FACEBOOK", key) : std::string();
    };
    services.playerName = [](u32 player) {
        PlayerData::BasePlayer* entry =
            PlayerData::gPlayerData != nullptr ? PlayerData::gPlayerData->GetPlayer(player) : nullptr;
        return entry != nullptr ? std::string(entry->GetProfile().userName) : std::string();
    };
    services.game = [] {
        StoryGame game;
        Game::GameConfig* config = Globals::GameConfig();
        if (config == nullptr) return game;
        game.mode = config->TeamManager().GetMode();
        game.players = config->TeamManager().GetPlayers();
        game.teamScores = config->ScoreManager().GetTeamScores(game.players);
        game.playerScores = config->ScoreManager().GetPlayerScores(game.players);
        if (config->TrackConfig() != nullptr) {
            game.hasTrack = true;
            game.trackName = config->TrackConfig()->GetName();
        }
        return game;
    };
    return services;
}

}  // namespace DataTracking
