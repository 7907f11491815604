#pragma once
// The base of every game screen and of every movie the game plays: answers the movie calls every movie of the
// game may make (texts, display and platform queries, sound effects, the saved player's audio and display
// preferences, language, player icons and visibility).
#include "App/Flash/FlashMoviePlayer.h"

namespace QZCore {
namespace Timer {
class Stopwatch;
}
}  // namespace QZCore

namespace FlashMovies {

class AppFlashMovie : public FlashMoviePlayer {
public:
    struct CallbackInfo {
        const char* methodName;
        void (AppFlashMovie::*handler)(const Args& args);
    };
    static const CallbackInfo gCallbackInfo[31];

    AppFlashMovie(const char* fileName, u32 flags, bool asynchLoad);
    ~AppFlashMovie() override;

    bool ExternalInterfaceCallback(const std::string& methodName, const Args& args) override;

    // The stored level (0 to 10) of a volume the movie passes as 0 to 100; values outside are clamped.
    static u32 VolumeLevel(s32 volume);

private:
    void KinectTuner(const Args& args);
    void CreditsEnd(const Args& args);
    void TranslateString(const Args& args);
    void IsWidescreen(const Args& args);
    void GetPlatform(const Args& args);
    void Rumble(const Args& args);
    void Sfx(const Args& args);
    void Speech(const Args& args);
    void IsSpeechPlaying(const Args& args);
    void IsSfxPlaying(const Args& args);
    void SpeechStop(const Args& args);
    void SfxLoop(const Args& args);
    void SfxStop(const Args& args);
    void SfxFadeout(const Args& args);
    void SpeechFadeout(const Args& args);
    void SetSfxVolume(const Args& args);
    void SetSpeechVolume(const Args& args);
    void AdjustMusicLevel(const Args& args);
    void GetAudioPrefs(const Args& args);
    void GetDanceBar(const Args& args);
    void SetDanceBar(const Args& args);
    void GetSubtitles(const Args& args);
    void SetSubtitles(const Args& args);
    void GetLanguage(const Args& args);
    void GetPlayerIcon(const Args& args);
    void SetPlayerIcon(const Args& args);
    void GetPlayerVisibility(const Args& args);
    void SetPlayerVisibility(const Args& args);
    void GetPS3SphereColour(const Args& args);
    void PauseSfx(const Args& args);
    void UnpauseSfx(const Args& args);
    // "Sfx" and "SfxLoop".
    void PlaySfx(const Args& args, bool looping);

    QZCore::Timer::Stopwatch* rumbleStopwatch_;
};

}  // namespace FlashMovies
