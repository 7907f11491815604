/*
 * Answers the movie's request for the presenter's introduction by picking one of four fixed video
 * collections and playing it through the base class. The choice is worked out from the game
 * configuration at each request and is not stored.
 */
#include "App/Flash/ResultsFeedbackFlash.h"

#include "App/Game/GameConfig.h"
#include "App/Main/Globals.h"

namespace FlashMovies {

using QZCore::Scaleform::ASValue;

const ResultsFeedbackFlash::CallbackInfo ResultsFeedbackFlash::gCallbackInfo[1] = {
    {"PlayFeedbackVideo", &ResultsFeedbackFlash::PlayFeedbackVideo},
};

const char* const ResultsFeedbackFlash::kVideos[4] = {
    "ResultsIntroSinglePlayer",
    "ResultsIntroSinglePlayerSurvival",
    "ResultsIntroFirstPlayerMultiPlayer",
    "ResultsIntroSecondPlayerMultiPlayer",
};

ResultsFeedbackFlash::ResultsFeedbackFlash(const char* fileName, u32 flags, bool asynchLoad)
    : PlayBinkMovie(fileName, flags, asynchLoad) {}

ResultsFeedbackFlash::~ResultsFeedbackFlash() {
    // With no record of which collection was played, each of the four names is stopped.
    for (const char* name : kVideos) PlayBinkMovie::StopMovie(Args{ASValue(name)});
}

bool ResultsFeedbackFlash::ExternalInterfaceCallback(const std::string& methodName, const Args& args) {
    if (Dispatch(this, gCallbackInfo, 1, methodName, args)) return true;
    return PlayBinkMovie::ExternalInterfaceCallback(methodName, args);
}

const char* ResultsFeedbackFlash::ChooseVideo() {
    Game::GameConfig* config = Globals::GameConfig();
    if (!config) return nullptr;
    // The game mode counts only for a single player. Any other count goes by scoring slot: with
    // two players, slot 0 gives kVideos[2], slot 1 gives kVideos[3], and a higher slot gives null,
    // so nothing plays.
    if (config->GetPlayerCount() == 1)
        return config->TeamManager().GetMode() == Score::MODE_SURVIVAL ? kVideos[1] : kVideos[0];
    switch (config->ScoreManager().GetScoringPlayer()) {
        case 0:
            return kVideos[2];
        case 1:
            return kVideos[3];
        default:
            return nullptr;
    }
}

void ResultsFeedbackFlash::PlayFeedbackVideo(const Args& args) {
    if (!args.empty()) return;
    if (const char* video = ChooseVideo()) PlayBinkMovie::PlayMovie(Args{ASValue(video)});
}

}  // namespace FlashMovies
