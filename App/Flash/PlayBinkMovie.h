#pragma once
// The base of the screens whose movies start and stop the presenter's menu videos by themselves (loading,
// results, leaderboard, photo screens): three calls over the menu video manager, before the game set-up and
// common calls. Only ever a base.
#include "App/Flash/GameConfigFlash.h"

namespace FlashMovies {

class PlayBinkMovie : public GameConfigFlash {
public:
    struct CallbackInfo {
        const char* methodName;
        void (PlayBinkMovie::*handler)(const Args& args);
    };
    static const CallbackInfo gCallbackInfo[3];

    PlayBinkMovie(const char* fileName, u32 flags, bool asynchLoad);
    ~PlayBinkMovie() override;

    bool ExternalInterfaceCallback(const std::string& methodName, const Args& args) override;

    // "PlayBinkMovie": collection, movie name (default empty), fall back to a random movie (default true).
    void PlayMovie(const Args& args);
    // "StopBinkMovie": collection; the subtitles go with the video.
    void StopMovie(const Args& args);
    // "IsBinkMovieIdle": answers whether the menu videos are back to the idle video.
    void IsIdle(const Args& args);
};

}  // namespace FlashMovies
