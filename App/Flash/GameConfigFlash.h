#pragma once
// The screen base of every movie that sets up or shows the game's players, mode, teams and rounds: 15 calls
// over the game set-up and its team manager, before the common calls.
#include "App/Flash/AppFlashMovie.h"

namespace FlashMovies {

class GameConfigFlash : public AppFlashMovie {
public:
    struct CallbackInfo {
        const char* methodName;
        void (GameConfigFlash::*handler)(const Args& args);
    };
    static const CallbackInfo gCallbackInfo[15];

    GameConfigFlash(const char* fileName, u32 flags, bool asynchLoad);
    bool ExternalInterfaceCallback(const std::string& methodName, const Args& args) override;

private:
    void SetGamemode(const Args& args);
    void SetNumberOfPlayers(const Args& args);
    void SetPlayerTeam(const Args& args);
    void SetRounds(const Args& args);
    void GetGamemode(const Args& args);
    void GetNumberOfPlayers(const Args& args);
    void GetPlayerTeam(const Args& args);
    void GetRounds(const Args& args);
    void GetCurrentRound(const Args& args);
    void IsTieBreaker(const Args& args);
    void GetLeftPlayer(const Args& args);
    void GetRightPlayer(const Args& args);
    void GetPlayerName(const Args& args);
    void GetConsoleName(const Args& args);
    void HasPhotos(const Args& args);
};

}  // namespace FlashMovies
