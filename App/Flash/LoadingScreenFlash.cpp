#include "App/Flash/LoadingScreenFlash.h"

#include "App/Game/GameConfig.h"
#include "App/Main/Globals.h"
#include "App/Tracks/TrackConfig.h"

namespace FlashMovies {

namespace {

using QZCore::Scaleform::ASValue;

Game::GameConfig* Config() { return Globals::GameConfig(); }

Tracks::TrackConfig* ChosenTrack() { return Config() ? Config()->TrackConfig() : nullptr; }

bool IsSurvival() { return Config() && Config()->TeamManager().GetMode() == Score::MODE_SURVIVAL; }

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
    LoadStats();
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

void LoadingScreenFlash::LoadStats() {
    // Without a score-table container (no console storage) there is nothing to read: the statistics count
    // as loaded, with whatever the program holds (nothing, unless something was read before).
    QZCore::File::IWriteableFileSystem* files = Config() ? Config()->ScoreboardFiles() : nullptr;
    if (files) m_Statistics.Load(*files);
}

void LoadingScreenFlash::ReloadStats() { LoadStats(); }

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

bool LoadingScreenFlash::ReadsLongFields() { return IsSurvival() || (Config() && Config()->IsLongTrack()); }

const Score::GlobalStats::Entry* LoadingScreenFlash::FindEntry() {
    // Survival keeps its statistics under track id 0.
    u32 id = 0;
    if (!IsSurvival()) {
        Tracks::TrackConfig* track = ChosenTrack();
        if (!track) return nullptr;
        id = track->GetUid();
    }
    const Score::GlobalStats::Entry* found = nullptr;
    for (const Score::GlobalStats::Entry& entry : m_Statistics.GetEntries()) {
        if (entry.trackID == id) found = &entry;
    }
    return found;
}

void LoadingScreenFlash::GetHighscore(const Args&) {
    const Score::GlobalStats::Entry* entry = FindEntry();
    s32 score = 0;
    if (entry) score = static_cast<s32>(ReadsLongFields() ? entry->longHighScore : entry->shortHighScore);
    SetExternalInterfaceRetVal(ASValue(score));
}

void LoadingScreenFlash::GetTimesPlayed(const Args&) {
    const Score::GlobalStats::Entry* entry = FindEntry();
    s32 times = 0;
    if (entry) times = static_cast<s32>(ReadsLongFields() ? entry->longTimesPlayed : entry->shortTimesPlayed);
    SetExternalInterfaceRetVal(ASValue(times));
}

}  // namespace FlashMovies
