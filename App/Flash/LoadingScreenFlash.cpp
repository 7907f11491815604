#include "App/Flash/LoadingScreenFlash.h"

#include "App/Flash/TrackStatistics.h"
#include "App/Game/GameConfig.h"
#include "App/Main/Globals.h"
#include "App/Tracks/TrackConfig.h"

namespace FlashMovies {

namespace {

using QZCore::Scaleform::ASValue;

Game::GameConfig* Config() { return Globals::GameConfig(); }

Tracks::TrackConfig* ChosenTrack() { return Config() ? Config()->TrackConfig() : nullptr; }

}  // namespace

const LoadingScreenFlash::CallbackInfo LoadingScreenFlash::gCallbackInfo[7] = {
    {"PimsaFinished", &LoadingScreenFlash::PimsaFinished},
    {"PlayPimsaIntro", &LoadingScreenFlash::PlayPimsaIntro},
    {"GetTrackName", &LoadingScreenFlash::GetTrackName},
    {"GetTrackArtist", &LoadingScreenFlash::GetTrackArtist},
    {"GetTrackDifficulty", &LoadingScreenFlash::GetTrackDifficulty},
    {"GetHighscore", &LoadingScreenFlash::GetHighscore},
    {"GetTimesPlayed", &LoadingScreenFlash::GetTimesPlayed},
};

LoadingScreenFlash::LoadingScreenFlash(const char* fileName, u32 flags, bool asynchLoad)
    : PlayBinkMovie(fileName, flags, asynchLoad), m_PimsaIsDone(false) {
    TrackStatistics::Load(m_Statistics);
}

LoadingScreenFlash::~LoadingScreenFlash() {
    const char* const collections[] = {"MultiPlayerLoading", "SinglePlayerLoadingPimsa", "SinglePlayerLoading"};
    for (const char* collection : collections) StopMovie(Args(1, ASValue(collection)));
}

bool LoadingScreenFlash::ExternalInterfaceCallback(const std::string& methodName, const Args& args) {
    if (Dispatch(this, gCallbackInfo, 7, methodName, args)) return true;
    return PlayBinkMovie::ExternalInterfaceCallback(methodName, args);
}

bool LoadingScreenFlash::IsLoaded() { return PlayBinkMovie::IsLoaded() && m_Statistics.OperationComplete(); }

void LoadingScreenFlash::ReloadStats() { TrackStatistics::Load(m_Statistics); }

void LoadingScreenFlash::PlayPimsa() {
    PlayPimsaIntro(Args());
    Args none;
    Invoke("_root.playPimsa", none, nullptr);
}

void LoadingScreenFlash::SetState(LoadingScreenState state) {
    Args args(1, ASValue(static_cast<unsigned int>(state)));
    Invoke("_root.setState", args, nullptr);
}

void LoadingScreenFlash::PimsaFinished(const Args&) { m_PimsaIsDone = true; }

void LoadingScreenFlash::PlayPimsaIntro(const Args&) {
    m_PimsaIsDone = false;
    const char* collection = "MultiPlayerLoading";
    if (!Config() || Config()->GetPlayerCount() < 2) {
        Tracks::TrackConfig* track = ChosenTrack();
        collection = track && track->IncludesPimsa() ? "SinglePlayerLoadingPimsa" : "SinglePlayerLoading";
    }
    PlayMovie(Args(1, ASValue(collection)));
}

void LoadingScreenFlash::GetTrackName(const Args&) {
    if (Tracks::TrackConfig* track = ChosenTrack()) SetExternalInterfaceRetVal(ASValue(track->GetName()));
}

void LoadingScreenFlash::GetTrackArtist(const Args&) {
    if (Tracks::TrackConfig* track = ChosenTrack()) SetExternalInterfaceRetVal(ASValue(track->GetArtist()));
}

void LoadingScreenFlash::GetTrackDifficulty(const Args&) {
    if (Tracks::TrackConfig* track = ChosenTrack())
        SetExternalInterfaceRetVal(ASValue(static_cast<unsigned int>(track->GetDifficulty())));
}

const Score::GlobalStats::Entry* LoadingScreenFlash::FindEntry() {
    if (TrackStatistics::IsSurvival()) return TrackStatistics::Find(m_Statistics, TrackStatistics::kSurvivalTrackId);
    Tracks::TrackConfig* track = ChosenTrack();
    return track ? TrackStatistics::Find(m_Statistics, track->GetUid()) : nullptr;
}

void LoadingScreenFlash::GetHighscore(const Args&) {
    SetExternalInterfaceRetVal(ASValue(TrackStatistics::BestScore(FindEntry())));
}

void LoadingScreenFlash::GetTimesPlayed(const Args&) {
    SetExternalInterfaceRetVal(ASValue(TrackStatistics::TimesPlayed(FindEntry())));
}

}  // namespace FlashMovies
