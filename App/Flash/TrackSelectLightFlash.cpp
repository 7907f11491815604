/*
 * Answers the movie's calls for the track selection by looking each name up in a table of
 * handlers. Lists go back as arrays set under _root and followed by an update call, single values
 * as the return value of the call. No track list is kept between calls: a handler that needs one
 * rebuilds it from the track manager, so an index from the movie holds only against the same style
 * and catalogue order. The constructor starts the statistics load, and IsLoaded holds the screen
 * back until it completes.
 */
#include "App/Flash/TrackSelectLightFlash.h"

#include <cstdio>

#include "App/Flash/DialogFlashMovie.h"
#include "App/Flash/FlashManager.h"
#include "App/Flash/TrackStatistics.h"
#include "App/Game/GameConfig.h"
#include "App/Main/Globals.h"
#include "App/Tracks/TrackConfig.h"
#include "App/Tracks/TrackManager.h"

namespace FlashMovies {

namespace {

using QZCore::Scaleform::ASValue;

Game::GameConfig* Config() { return Globals::GameConfig(); }

// The movie's integer argument, 0 when it is missing.
s32 IntArg(const FlashMoviePlayer::Args& args, size_t index) { return index < args.size() ? args[index].GetInt() : 0; }

// The entry at a movie's index, compared unsigned with the list's size: a negative index is past the end.
Tracks::TrackConfig* At(const std::vector<Tracks::TrackConfig*>& list, s32 index) {
    return static_cast<u32>(index) < list.size() ? list[static_cast<u32>(index)] : nullptr;
}

}  // namespace

// The count 9 stands here, in the header and in the Dispatch call; a new handler has to change all
// three.
const TrackSelectLightFlash::CallbackInfo TrackSelectLightFlash::gCallbackInfo[9] = {
    {"ShowSurvivalWarning", &TrackSelectLightFlash::ShowSurvivalWarning},
    {"GetTracks", &TrackSelectLightFlash::GetTracks},
    {"GetStyles", &TrackSelectLightFlash::GetStyles},
    {"GetLongTrack", &TrackSelectLightFlash::GetLongTrack},
    {"SetTrack", &TrackSelectLightFlash::SetTrack},
    {"SetLongTrack", &TrackSelectLightFlash::SetLongTrack},
    {"PlayPreview", &TrackSelectLightFlash::PlayPreview},
    {"GetHighscore", &TrackSelectLightFlash::GetHighscore},
    {"GetTimesPlayed", &TrackSelectLightFlash::GetTimesPlayed},
};

TrackSelectLightFlash::TrackSelectLightFlash(const char* fileName, u32 flags, bool asynchLoad)
    : GameConfigFlash(fileName, flags, asynchLoad), m_SurvivalWarningDialog(nullptr) {
    if (FlashManager* screens = Globals::FlashManager()) {
        AppFlashMovie* made = screens->CreateFlashMovie("dialogmessage.swf");
        m_SurvivalWarningDialog = dynamic_cast<DialogFlashMovie*>(made);
        // The cast gives null for a movie of another type, which would then have no owner; if
        // nothing was made, the delete does nothing.
        if (!m_SurvivalWarningDialog) delete made;
    }
    TrackStatistics::Load(m_Statistics);
    if (Globals::TrackManager()) Globals::TrackManager()->ResetPreviewAudio();
}

TrackSelectLightFlash::~TrackSelectLightFlash() {
    if (Globals::TrackManager()) Globals::TrackManager()->StopPreviewAudio();
    // A warning still up goes with the screen: the screen manager must not keep the dialog.
    if (Globals::FlashManager()) Globals::FlashManager()->WithdrawModalDialog(m_SurvivalWarningDialog);
    delete m_SurvivalWarningDialog;
    m_SurvivalWarningDialog = nullptr;
}

bool TrackSelectLightFlash::ExternalInterfaceCallback(const std::string& methodName, const Args& args) {
    // The screen's own names come first; a name Dispatch does not handle goes on to the game
    // set-up base.
    if (Dispatch(this, gCallbackInfo, 9, methodName, args)) return true;
    return GameConfigFlash::ExternalInterfaceCallback(methodName, args);
}

bool TrackSelectLightFlash::IsLoaded() {
    Tracks::TrackManager* tracks = Globals::TrackManager();
    // Without a track manager the screen never counts as loaded, whereas a missing dialog does not
    // hold it back.
    if (!tracks || !tracks->ImageCacheIsLoaded()) return false;
    if (!m_Statistics.OperationComplete()) return false;
    if (!GameConfigFlash::IsLoaded()) return false;
    return !m_SurvivalWarningDialog || m_SurvivalWarningDialog->IsLoaded();
}

void TrackSelectLightFlash::Advance(float deltaT) {
    AppFlashMovie::Advance(deltaT);
    // Runs on every frame while the dialog is not open, also before it was ever shown, so Reset
    // must bear being repeated.
    if (m_SurvivalWarningDialog && !m_SurvivalWarningDialog->IsOpen()) m_SurvivalWarningDialog->Reset();
}

bool TrackSelectLightFlash::BuildTrackList(s32 styleArg, std::vector<Tracks::TrackConfig*>& list) {
    // Cleared before any return, so a false result leaves an empty list; GetTracks and FindEntry
    // rely on this and ignore the result.
    list.clear();
    Tracks::TrackManager* tracks = Globals::TrackManager();
    if (!tracks) return false;
    if (styleArg < 0) {
        tracks->GetTracks(list);
        return true;
    }
    const std::vector<std::string> styles = tracks->GetStyles();
    // With 5 styles, 4 picks the last one and 5 is refused.
    if (static_cast<u32>(styleArg) >= styles.size()) return false;
    tracks->GetStyle(styles[static_cast<u32>(styleArg)], list);
    return true;
}

// Arguments (2, 3) give the fourth track of the third style. Missing arguments count as 0, so a
// call without any means the first track of the first style.
Tracks::TrackConfig* TrackSelectLightFlash::TrackAt(const Args& args) {
    std::vector<Tracks::TrackConfig*> list;
    if (!BuildTrackList(IntArg(args, 0), list)) return nullptr;
    return At(list, IntArg(args, 1));
}

void TrackSelectLightFlash::ShowSurvivalWarning(const Args&) {
    DialogFlashMovie* dialog = m_SurvivalWarningDialog;
    // IsSurvival is true only when there is a game set-up, which is why Config() is used below
    // without a check.
    if (!dialog || !dialog->IsLoaded() || !TrackStatistics::IsSurvival() || !Globals::FlashManager()) return;
    Globals::FlashManager()->ShowModalDialog(dialog);
    dialog->SetMessage(Config()->GetPlayerCount() > 1 ? "<DIALOG.SURVIVAL_MULTI>" : "<DIALOG.SURVIVAL_SINGLE>");
    dialog->SetTitle("<MENU.SURVIVAL>");
    dialog->SetState(1, std::string());
}

void TrackSelectLightFlash::GetTracks(const Args& args) {
    std::vector<Tracks::TrackConfig*> list;
    // A style the catalogue does not have lists no track.
    BuildTrackList(IntArg(args, 0), list);
    std::vector<std::string> names, files, artists, genres;
    std::vector<unsigned long> difficulties;
    // One pass fills all five arrays, so the same index means the same track in each of them.
    for (const Tracks::TrackConfig* track : list) {
        names.push_back(track->GetName());
        files.push_back(track->GetCoverFilename());
        artists.push_back(track->GetArtist());
        genres.push_back(track->GetStyle());
        difficulties.push_back(track->GetDifficulty());
    }
    // The arrays are set before updateTrackList is invoked, so that it finds the new ones. An
    // unknown style still sends five empty arrays and the update.
    SetVariableArray("_root.trackNames", names);
    SetVariableArray("_root.trackFiles", files);
    SetVariableArray("_root.trackArtists", artists);
    SetVariableArray("_root.trackGenres", genres);
    SetVariableArray("_root.trackDifficulties", difficulties);
    Args none;
    Invoke("_root.updateTrackList", none, nullptr);
}

void TrackSelectLightFlash::GetStyles(const Args&) {
    Tracks::TrackManager* tracks = Globals::TrackManager();
    // The order sent here is the one BuildTrackList indexes, so a position in styleList serves as
    // the style argument of the other calls.
    SetVariableArray("_root.styleList", tracks ? tracks->GetStyles() : std::vector<std::string>());
    Args none;
    Invoke("_root.updateGenreList", none, nullptr);
}

void TrackSelectLightFlash::GetLongTrack(const Args&) {
    if (Config()) SetExternalInterfaceRetVal(ASValue(Config()->IsLongTrack()));
}

void TrackSelectLightFlash::SetTrack(const Args& args) {
    Tracks::TrackConfig* track = TrackAt(args);
    // A pair outside the lists leaves the earlier choice in place.
    if (!track || !Config()) return;
    Config()->SetTrack(track);
    std::printf("track select: \"%s\" chosen\n", track->GetName().c_str());
}

void TrackSelectLightFlash::SetLongTrack(const Args& args) {
    // A missing argument changes nothing, rather than being read as the short version.
    if (!args.empty() && Config()) Config()->SetLongTrack(args[0].GetBool());
}

void TrackSelectLightFlash::PlayPreview(const Args& args) {
    // TrackAt finds a track only when the track manager exists, so the manager needs no check of
    // its own here.
    if (Tracks::TrackConfig* track = TrackAt(args)) Globals::TrackManager()->PlayPreview(track);
}

const Score::GlobalStats::Entry* TrackSelectLightFlash::FindEntry(const Args& args) {
    // Survival reads its one entry whatever track is shown; otherwise the index is one of the whole
    // catalogue, and one outside it has no entry.
    if (TrackStatistics::IsSurvival()) return TrackStatistics::Find(m_Statistics, TrackStatistics::kSurvivalTrackId);
    std::vector<Tracks::TrackConfig*> all;
    BuildTrackList(-1, all);
    // The index is the first argument and ignores styles: 7 is the eighth track of the full
    // catalogue, even while the movie shows a single style.
    Tracks::TrackConfig* track = At(all, IntArg(args, 0));
    return track ? TrackStatistics::Find(m_Statistics, track->GetUid()) : nullptr;
}

void TrackSelectLightFlash::GetHighscore(const Args& args) {
    // The version is looked up at the time of the call, so after SetLongTrack the same track can
    // give another score.
    SetExternalInterfaceRetVal(ASValue(TrackStatistics::BestScore(FindEntry(args))));
}

void TrackSelectLightFlash::GetTimesPlayed(const Args& args) {
    SetExternalInterfaceRetVal(ASValue(TrackStatistics::TimesPlayed(FindEntry(args))));
}

}  // namespace FlashMovies
