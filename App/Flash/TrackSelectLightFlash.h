#pragma once
// The track selection: gives the movie the catalogue's styles and the tracks of one style (or all), plays
// the highlighted track's audio preview, answers a track's best score and play count from the per-track
// statistics, switches between the long and the short version and stores the chosen track and version in
// the game set-up. In survival it can show a dialog that explains the mode.
#include "App/Flash/GameConfigFlash.h"
#include "App/Scoring/Scoreboard.h"

namespace Tracks {
class TrackConfig;
}

namespace FlashMovies {

class DialogFlashMovie;

class TrackSelectLightFlash : public GameConfigFlash {
public:
    struct CallbackInfo {
        const char* methodName;
        void (TrackSelectLightFlash::*handler)(const Args& args);
    };
    static const CallbackInfo gCallbackInfo[9];

    // Makes the survival warning dialog and starts loading the statistics; the preview starts afresh.
    TrackSelectLightFlash(const char* fileName, u32 flags, bool asynchLoad);
    // Stops the preview (the menu music comes back) and deletes the dialog.
    ~TrackSelectLightFlash() override;

    bool ExternalInterfaceCallback(const std::string& methodName, const Args& args) override;
    // The track covers, the statistics, the movie and the dialog are all loaded.
    bool IsLoaded() override;
    // Advances the movie; a dialog that has been closed is made ready to show again.
    void Advance(float deltaT) override;

    DialogFlashMovie* GetSurvivalWarningDialog() const { return m_SurvivalWarningDialog; }

private:
    void ShowSurvivalWarning(const Args& args);
    void GetTracks(const Args& args);
    void GetStyles(const Args& args);
    void GetLongTrack(const Args& args);
    void SetTrack(const Args& args);
    void SetLongTrack(const Args& args);
    void PlayPreview(const Args& args);
    void GetHighscore(const Args& args);
    void GetTimesPlayed(const Args& args);

    // The tracks of the style at `styleArg` (all tracks for a negative one), in catalogue order; false for
    // a style past the catalogue's styles.
    static bool BuildTrackList(s32 styleArg, std::vector<Tracks::TrackConfig*>& list);
    // The track at (styleArg, trackIndex) of the movie's lists, or null when either is outside them.
    static Tracks::TrackConfig* TrackAt(const Args& args);
    // The statistics entry for a track of the whole catalogue (survival: its one entry, id 0), the last of
    // its id, or null.
    const Score::GlobalStats::Entry* FindEntry(const Args& args);

    DialogFlashMovie* m_SurvivalWarningDialog;
    Score::GlobalStats m_Statistics;
};

}  // namespace FlashMovies
