#pragma once
// The standings after a round: one row per player and per team, highest total first, and a presenter video
// chosen by the mode, the round and how close the standings are.
#include <utility>
#include <vector>

#include "App/Flash/PlayBinkMovie.h"
#include "App/RichPresence/RichPresenceSettings.h"
#include "App/Scoring/ScoreTypes.h"

namespace FlashMovies {

class ResultsRoundFlash : public PlayBinkMovie {
public:
    struct CallbackInfo {
        const char* methodName;
        void (ResultsRoundFlash::*handler)(const Args& args);
    };
    static const CallbackInfo gCallbackInfo[3];
    // Every collection the screen can play, in the order its destructor stops them.
    static const char* const kVideos[20];

    // What the video choice reads of the game.
    struct Standings {
        Score::Mode mode;
        u8 playerCount;
        u8 currentRound;  // as the team manager counts it
        u8 rounds;
        std::vector<std::pair<u8, u32>> teams;  // highest total first
        u32 left;                               // totals of the two players of a two-player game
        u32 right;
    };

    ResultsRoundFlash(const char* fileName, u32 flags, bool asynchLoad);
    ~ResultsRoundFlash() override;
    void Advance(float deltaT) override { AppFlashMovie::Advance(deltaT); }
    bool ExternalInterfaceCallback(const std::string& methodName, const Args& args) override;

    // The collection for these standings, or null for none.
    static const char* ChooseVideo(const Standings& standings);

private:
    void GetResultData(const Args& args);
    void GetTeamResultData(const Args& args);
    void PlayFeedbackVideo(const Args& args);
    void PushItem(u8 player, const std::string& name, u8 team, u32 score);
    void PushTeamItem(u8 team, u32 score);

    RichPresence::RichPresenceSettings richPresence_;
};

}  // namespace FlashMovies
