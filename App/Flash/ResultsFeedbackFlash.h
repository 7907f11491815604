#pragma once
// The results intro: the presenter introduces the results, with a video chosen by the number of players, the
// game mode and the player whose result is shown.
#include "App/Flash/PlayBinkMovie.h"

namespace FlashMovies {

class ResultsFeedbackFlash : public PlayBinkMovie {
public:
    struct CallbackInfo {
        const char* methodName;
        void (ResultsFeedbackFlash::*handler)(const Args& args);
    };
    static const CallbackInfo gCallbackInfo[1];
    // Every collection the screen can play, in the order its destructor stops them.
    static const char* const kVideos[4];

    ResultsFeedbackFlash(const char* fileName, u32 flags, bool asynchLoad);
    ~ResultsFeedbackFlash() override;
    bool ExternalInterfaceCallback(const std::string& methodName, const Args& args) override;

    // The collection for the game set up now; null when there is none to play.
    static const char* ChooseVideo();

private:
    void PlayFeedbackVideo(const Args& args);
};

}  // namespace FlashMovies
