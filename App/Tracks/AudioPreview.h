#pragma once
// The highlighted track's audio preview on the track-select screens: fades the menu music down and pauses it,
// plays the track's "preview.ogg" on a music player of its own with a fade up, and when the preview ends or
// another track is chosen fades it down and either starts the next one or resumes and fades the menu music
// back up. Fades are linear in decibels and last 0.75 s. Main thread only.
#include <string>

#include "Core/CrossPlat/Util/Types.h"

namespace Music {
class MusicManager;
}

namespace Tracks {

class AudioPreview {
public:
    enum FadeState : u32 {
        FadeState_Idle = 0,
        FadeState_MenuFadingDown = 1,
        FadeState_PreviewFadingUp = 2,
        FadeState_PreviewFadingDown = 3,
        FadeState_MenuFadingUp = 4,
        FadeState_WaitingForPreview = 5,
        FadeState_PreviewPlaying = 6,
    };

    // The preview's player (a 0x4B000-byte buffer, not looping); the menu music's level is remembered.
    AudioPreview();
    // Stops first: the menu music gets its level back and is resumed if the preview paused it.
    ~AudioPreview();
    AudioPreview(const AudioPreview&) = delete;
    AudioPreview& operator=(const AudioPreview&) = delete;

    // Asks for the preview file `name` (a track folder + "preview.ogg"); the last one asked for plays.
    void PlayPreview(const std::string& name);
    // Advances fades and waits; `dt` in seconds.
    void Tick(float dt);
    // Stops the preview, gives the menu music its remembered level back, resumes it when the preview paused
    // it, then resets.
    void Stop();
    // Forgets the previews and takes the menu music's level afresh; leaves both players as they are.
    void Reset();

    // For tests and the run's report.
    u32 GetFadeState() const { return fadeState; }
    const std::string& GetCurrentTrack() const { return currentTrack; }
    const std::string& GetRequestedTrack() const { return requestedTrack; }
    float GetPlayingLevel() const { return playingCurrentVol; }
    Music::MusicManager* GetMusicManager() const { return myMusicMan; }

private:
    void StartFadeUp(float from);
    void StartFadeDown();
    // The states in which the menu music stands paused by the preview.
    bool MenuPaused() const;

    Music::MusicManager* myMusicMan;
    float playingCurrentVol;
    float initialMusicVolume;
    float fadeSpeed;
    float fadeTime;
    float fadeStart;
    float fadeEnd;
    float maxAtten;
    std::string requestedTrack;
    std::string currentTrack;
    u32 fadeState;
    bool musicMuted;
};

}  // namespace Tracks
