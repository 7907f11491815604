/*
 * Lets a movie read and change the game set-up through calls made by name. A call enters at
 * ExternalInterfaceCallback, is matched against gCallbackInfo, and its handler works on the shared
 * GameConfig, on that config's team manager or on the player data. Handlers check the argument
 * count and types first; a call that fails the check changes nothing and sets no return value. The
 * player count has to be set before the mode, because SetNumberOfPlayers resets the team manager
 * and SetGamemode deals the teams for the count it finds.
 */
#include "App/Flash/GameConfigFlash.h"

#include <cstring>

#include "App/Game/GameConfig.h"
#include "App/Main/Globals.h"
#include "App/PlayerData/PlayerData.h"
#include "Core/CrossPlat/Core/IPlatApp.h"

namespace FlashMovies {

namespace {

using QZCore::Scaleform::ASValue;

// The guest players are 1 to 8: the team and versus modes number their players from 1, so no more than
// eight players can be set up.
const u8 kMaxPlayers = 8;

// Asked for again on each call and may be null, so a handler tests it before it reaches the team
// manager through it.
Game::GameConfig* Config() { return Globals::GameConfig(); }

}  // namespace

// The size 15 stands here, in the class declaration and in the Dispatch call: a new entry has to
// raise all three, or Dispatch would not look at it.
const GameConfigFlash::CallbackInfo GameConfigFlash::gCallbackInfo[15] = {
    {"SetGamemode", &GameConfigFlash::SetGamemode},
    {"SetNumberOfPlayers", &GameConfigFlash::SetNumberOfPlayers},
    {"SetPlayerTeam", &GameConfigFlash::SetPlayerTeam},
    {"SetRounds", &GameConfigFlash::SetRounds},
    {"GetGamemode", &GameConfigFlash::GetGamemode},
    {"GetNumberOfPlayers", &GameConfigFlash::GetNumberOfPlayers},
    {"GetPlayerTeam", &GameConfigFlash::GetPlayerTeam},
    {"GetRounds", &GameConfigFlash::GetRounds},
    {"GetCurrentRound", &GameConfigFlash::GetCurrentRound},
    {"IsTieBreaker", &GameConfigFlash::IsTieBreaker},
    {"GetLeftPlayer", &GameConfigFlash::GetLeftPlayer},
    {"GetRightPlayer", &GameConfigFlash::GetRightPlayer},
    {"GetPlayerName", &GameConfigFlash::GetPlayerName},
    {"GetConsoleName", &GameConfigFlash::GetConsoleName},
    {"HasPhotos", &GameConfigFlash::HasPhotos},
};

GameConfigFlash::GameConfigFlash(const char* fileName, u32 flags, bool asynchLoad)
    : AppFlashMovie(fileName, flags, asynchLoad) {}

// This class's own names are tried first, so a name listed here takes precedence over the same
// name in AppFlashMovie.
bool GameConfigFlash::ExternalInterfaceCallback(const std::string& methodName, const Args& args) {
    if (Dispatch(this, gCallbackInfo, 15, methodName, args)) return true;
    return AppFlashMovie::ExternalInterfaceCallback(methodName, args);
}

// Sets the mode and deals a default team to each of the current players, overwriting teams chosen
// before. SetPlayerTeam calls therefore belong after this one.
void GameConfigFlash::SetGamemode(const Args& args) {
    if (args.size() != 1 || !IsNumber(args, 0) || !Config()) return;
    Score::TeamManager& teams = Config()->TeamManager();
    const s32 mode = args[0].GetInt();
    teams.SetMode(static_cast<Score::Mode>(mode));
    const u8 count = Config()->GetPlayerCount();
    for (u8 i = 0; i < count; ++i) {
        // Players count from 1 and alternate between two teams: with four players, 1 and 3 get
        // team 0, 2 and 4 get team 1.
        if (mode == Score::MODE_TEAM) {
            teams.SetTeam(u8(i + 1), u8(i % 2));
        } else if (mode == Score::MODE_VS) {
            // One team per player, still with players from 1: with three players, 1, 2 and 3 get
            // teams 0, 1 and 2.
            teams.SetTeam(u8(i + 1), i);
        } else {
            // The other modes number their players from 0, so player and team are the same number.
            teams.SetTeam(i, i);
        }
    }
}

void GameConfigFlash::SetNumberOfPlayers(const Args& args) {
    if (args.size() != 1 || !IsNumber(args, 0) || !Config()) return;
    u8 count = u8(args[0].GetInt());
    // A request for 12 players is stored as 8.
    if (count > kMaxPlayers) count = kMaxPlayers;
    Config()->SetPlayerCount(count);
    // The reset follows every change of count, even to the same number, so the mode and teams have
    // to be given again afterwards.
    Config()->TeamManager().Reset();
}

// Stores the choice first and then answers whether the selection as a whole is valid. An invalid
// choice is not taken back: the movie has to act on the false it receives.
void GameConfigFlash::SetPlayerTeam(const Args& args) {
    if (args.size() != 2 || !IsNumber(args, 0) || !IsNumber(args, 1) || !Config()) return;
    Score::TeamManager& teams = Config()->TeamManager();
    teams.SetTeam(u8(args[0].GetInt()), u8(args[1].GetInt()));
    SetExternalInterfaceRetVal(ASValue(teams.IsPlayerSelectionValid()));
}

void GameConfigFlash::SetRounds(const Args& args) {
    if (args.size() != 1 || !IsNumber(args, 0) || !Config()) return;
    Config()->TeamManager().SetRoundsCount(u8(args[0].GetInt()));
}

void GameConfigFlash::GetGamemode(const Args& args) {
    // The mode goes out as the same plain number that SetGamemode takes. A call with arguments
    // gets no answer.
    if (args.empty() && Config()) SetExternalInterfaceRetVal(ASValue(u32(Config()->TeamManager().GetMode())));
}

void GameConfigFlash::GetNumberOfPlayers(const Args& args) {
    if (args.empty() && Config()) SetExternalInterfaceRetVal(ASValue(u32(Config()->GetPlayerCount())));
}

void GameConfigFlash::GetPlayerTeam(const Args& args) {
    if (args.size() != 1 || !IsNumber(args, 0) || !Config()) return;
    SetExternalInterfaceRetVal(ASValue(u32(Config()->TeamManager().GetTeam(u8(args[0].GetInt())))));
}

void GameConfigFlash::GetRounds(const Args& args) {
    if (args.empty() && Config()) SetExternalInterfaceRetVal(ASValue(u32(Config()->TeamManager().GetRoundsCount())));
}

void GameConfigFlash::GetCurrentRound(const Args& args) {
    if (args.empty() && Config())
        SetExternalInterfaceRetVal(ASValue(u32(Config()->TeamManager().GetCurrentRound())));
}

void GameConfigFlash::IsTieBreaker(const Args& args) {
    if (args.empty() && Config()) SetExternalInterfaceRetVal(ASValue(Config()->TeamManager().IsTieBreaker()));
}

void GameConfigFlash::GetLeftPlayer(const Args& args) {
    // Passed as a signed number, unlike the counts above, so that a player of -1 reaches the movie
    // as -1 and not as 4294967295.
    if (args.empty() && Config()) SetExternalInterfaceRetVal(ASValue(s32(Config()->TeamManager().GetLeftPlayer())));
}

void GameConfigFlash::GetRightPlayer(const Args& args) {
    if (args.empty() && Config()) SetExternalInterfaceRetVal(ASValue(s32(Config()->TeamManager().GetRightPlayer())));
}

void GameConfigFlash::GetPlayerName(const Args& args) {
    if (args.size() != 1 || !IsNumber(args, 0) || !PlayerData::gPlayerData) return;
    // Players are 0 (the saved player) to 8; any other id has no name to give.
    const s32 id = args[0].GetInt();
    // Compared while still signed: a negative id is turned away here, before the conversion to u32
    // could make a huge index of it.
    if (id < 0 || id >= s32(PlayerData::kPlayerSlots)) return;
    PlayerData::BasePlayer* player = PlayerData::gPlayerData->GetPlayer(u32(id));
    if (!player) return;
    const char* name = player->GetProfile().userName;
    // The length is limited to the name field, since a name that fills the field need not end in a
    // null character.
    SetExternalInterfaceRetVal(ASValue(std::string(name, strnlen(name, PlayerData::kUserNameSize))));
}

void GameConfigFlash::GetConsoleName(const Args& args) {
    // This console reports no name: the movie gets the empty text.
    if (!args.empty()) return;
    QZCore::Core::IPlatApp* app = Globals::App();
    // Without an app the movie still gets an answer, the empty text.
    SetExternalInterfaceRetVal(ASValue(app ? app->GetConsoleName(true) : std::string()));
}

void GameConfigFlash::HasPhotos(const Args& args) {
    if (!args.empty() || !PlayerData::gPlayerData) return;
    // The picture asked about is the saved player's, whichever players take part in the game.
    SetExternalInterfaceRetVal(ASValue(PlayerData::gPlayerData->GetSavedPlayer()->HasProfilePicture()));
}

}  // namespace FlashMovies
