#pragma once
// The screen shown while a dance is prepared ("loading.swf" for one player, "loadingmulti.swf" for more):
// answers the chosen track's name, artist, difficulty, best score and play count, and plays the presenter's
// introduction video. The dance game starts the introduction, waits for the movie to report its end and
// then moves the movie to its next display state.
#include "App/Flash/PlayBinkMovie.h"
#include "App/Scoring/Scoreboard.h"

namespace FlashMovies {

// The display state passed to the movie; the dance game sends 1 once the introduction is over and the
// dance is about to start. What each value shows is the movie's.
typedef u32 LoadingScreenState;

class LoadingScreenFlash : public PlayBinkMovie {
public:
    struct CallbackInfo {
        const char* methodName;
        void (LoadingScreenFlash::*handler)(const Args& args);
    };
    static const CallbackInfo gCallbackInfo[7];

    // Starts loading the per-track statistics from the game set-up's score-table container.
    LoadingScreenFlash(const char* fileName, u32 flags, bool asynchLoad);
    // Stops the three introduction collections (and their subtitles).
    ~LoadingScreenFlash() override;

    bool ExternalInterfaceCallback(const std::string& methodName, const Args& args) override;
    // The movie is loaded and the statistics have been read.
    bool IsLoaded() override;

    // Reads the statistics anew (a replay of the same track).
    void ReloadStats();
    // Starts the presenter's introduction and tells the movie.
    void PlayPimsa();
    bool IsPimsaDone() const { return m_PimsaIsDone; }
    void SetState(LoadingScreenState state);

private:
    void PimsaFinished(const Args& args);
    void PlayPimsaIntro(const Args& args);
    void GetTrackName(const Args& args);
    void GetTrackArtist(const Args& args);
    void GetTrackDifficulty(const Args& args);
    void GetHighscore(const Args& args);
    void GetTimesPlayed(const Args& args);
    // The chosen track's statistics entry (the last of its id), or null.
    const Score::GlobalStats::Entry* FindEntry();
    // Whether the long version's fields count: the long version is chosen, or the mode is survival.
    static bool ReadsLongFields();
    void LoadStats();

    bool m_PimsaIsDone;
    Score::GlobalStats m_Statistics;
};

}  // namespace FlashMovies
