/*
 * Runs a state machine that shares the speakers between two players: the global menu music and a
 * preview player owned here. PlayPreview records the wanted file in requestedTrack and picks the
 * fade to begin, while Tick, called once a frame, moves the fade and changes state when a step is
 * done. A request becomes currentTrack only when its playback starts. Both players are driven
 * through one set of fade fields, so one fade runs at a time and the state tells which player it
 * belongs to.
 */
#include "App/Tracks/AudioPreview.h"

#include <cstdio>

#include "App/Main/Globals.h"
#include "App/Music/MusicManager.h"

namespace Tracks {

namespace {

const unsigned long kPreviewBufferSize = 0x4B000;
// Share of a fade covered per second: 0.75 s * 4/3 = 1, which is 45 frames at 59.94 a second.
const float kFadeSpeed = 4.0f / 3.0f;
const float kSilent = -96.0f;

}  // namespace

AudioPreview::AudioPreview()
    : myMusicMan(new Music::MusicManager(kPreviewBufferSize)),
      playingCurrentVol(0.0f),
      initialMusicVolume(0.0f),
      fadeSpeed(kFadeSpeed),
      fadeTime(0.0f),
      fadeStart(0.0f),
      fadeEnd(0.0f),
      maxAtten(kSilent),
      fadeState(FadeState_Idle),
      musicMuted(false) {
    // Tick notices the preview's end through IsStopped, which a looping player would not reach.
    myMusicMan->SetLooping(false);
    Reset();
    maxAtten = kSilent;
}

AudioPreview::~AudioPreview() {
    Stop();
    delete myMusicMan;
}

void AudioPreview::Reset() {
    fadeTime = 0.0f;
    fadeSpeed = kFadeSpeed;
    currentTrack.clear();
    requestedTrack.clear();
    initialMusicVolume = Globals::MusicManager()->GetLevel();
    // Exact comparison: a menu level of -96 turns previews off until the next Reset, while -95
    // still counts as audible.
    musicMuted = initialMusicVolume == kSilent;
    playingCurrentVol = initialMusicVolume;
    fadeState = FadeState_Idle;
}

// Covers the span from Pause at the end of the menu's fade-down to Unpause at the end of the
// preview's, so Stop keeps the two calls paired.
bool AudioPreview::MenuPaused() const {
    return fadeState == FadeState_WaitingForPreview || fadeState == FadeState_PreviewFadingUp ||
           fadeState == FadeState_PreviewPlaying || fadeState == FadeState_PreviewFadingDown;
}

void AudioPreview::Stop() {
    if (fadeState != FadeState_Idle) std::printf("preview: stopped, the menu music is back\n");
    if (!myMusicMan->IsStopped()) myMusicMan->Stop();
    Music::MusicManager* menu = Globals::MusicManager();
    // The level goes back before Reset, which reads it afresh and would otherwise remember a
    // half-faded one. MenuPaused must also be asked before Reset makes the state idle.
    menu->SetLevel(initialMusicVolume);
    if (MenuPaused()) menu->Unpause();
    Reset();
}

void AudioPreview::StartFadeUp(float from) {
    fadeStart = from;
    fadeEnd = initialMusicVolume;
    fadeTime = 0.0f;
}

void AudioPreview::StartFadeDown() {
    fadeTime = 0.0f;
    // Starting from the present level avoids a jump when a fade-up is cut short: broken off at -51
    // dB, it goes from -51 to -96, again over the full 0.75 s.
    fadeStart = playingCurrentVol;
    fadeEnd = maxAtten;
}

void AudioPreview::PlayPreview(const std::string& name) {
    if (musicMuted || name == requestedTrack) return;
    // The preview that plays is asked for again as the screen scrolls back to it: nothing to do while it is
    // the latest choice. Once another file waits to replace it, it is on its way out and is asked for anew,
    // so that the last track chosen is the one that plays.
    if (name == currentTrack && requestedTrack.empty()) return;
    switch (fadeState) {
        case FadeState_Idle:
            requestedTrack = name;
            StartFadeDown();
            myMusicMan->PreloadFile(name);
            fadeState = FadeState_MenuFadingDown;
            break;
        case FadeState_MenuFadingDown:
        case FadeState_WaitingForPreview:
        // A fade or wait towards silence is already under way, so only the file is exchanged and
        // the fade keeps its progress.
        case FadeState_PreviewFadingDown:
            requestedTrack = name;
            myMusicMan->PreloadFile(name);
            break;
        case FadeState_PreviewFadingUp:
            requestedTrack = name;
            StartFadeDown();
            myMusicMan->PreloadFile(name);
            fadeState = FadeState_PreviewFadingDown;
            break;
        case FadeState_PreviewPlaying:
            // Playing steadily: it fades out audibly, and the file is read once the fade has ended.
            requestedTrack = name;
            StartFadeDown();
            fadeState = FadeState_PreviewFadingDown;
            break;
        // The menu music is already running again, so it has to fade down and be paused once more
        // before the preview can start.
        case FadeState_MenuFadingUp:
            requestedTrack = name;
            StartFadeDown();
            myMusicMan->PreloadFile(name);
            fadeState = FadeState_MenuFadingDown;
            break;
        default:
            break;
    }
}

void AudioPreview::Tick(float dt) {
    if (fadeState == FadeState_Idle || musicMuted) return;
    Music::MusicManager* menu = Globals::MusicManager();
    bool done = false;
    switch (fadeState) {
        case FadeState_MenuFadingDown:
        case FadeState_MenuFadingUp:
        case FadeState_PreviewFadingUp:
        case FadeState_PreviewFadingDown: {
            fadeTime += dt;
            const float p = fadeTime * fadeSpeed;
            if (p >= 1.0f) {
                // Taking the end value itself keeps a long frame from overshooting and returns the
                // menu music to exactly its remembered level.
                playingCurrentVol = fadeEnd;
                done = true;
            } else {
                // From -6 to -96 dB after 0.375 s, p is 0.5 and the level -6 - 90 * 0.5 = -51 dB.
                playingCurrentVol = fadeStart + (fadeEnd - fadeStart) * p;
            }
            if (fadeState == FadeState_MenuFadingDown || fadeState == FadeState_MenuFadingUp) {
                menu->SetLevel(playingCurrentVol);
            } else {
                myMusicMan->SetLevel(playingCurrentVol);
            }
            break;
        }
        case FadeState_WaitingForPreview:
            if (myMusicMan->IsReady()) {
                fadeStart = maxAtten;
                fadeEnd = initialMusicVolume;
                fadeTime = 0.0f;
                // The player keeps the level it was last given (full level when new): the preview starts
                // silent and is heard only as its fade brings it up.
                myMusicMan->SetLevel(maxAtten);
                myMusicMan->Start();
                currentTrack = requestedTrack;
                // An empty request means nothing waits to follow, which later sends the fade-down
                // back to the menu music.
                requestedTrack.clear();
                std::printf("preview: %s plays\n", currentTrack.c_str());
                done = true;
            }
            break;
        case FadeState_PreviewPlaying:
            // The file ran out by itself. The fade-down still runs its 0.75 s on the stopped
            // player, leaving a pause before the menu music returns.
            if (myMusicMan->IsStopped()) {
                fadeTime = 0.0f;
                fadeStart = playingCurrentVol;
                fadeEnd = maxAtten;
                done = true;
            }
            break;
        default:
            break;
    }
    if (!done) return;
    // fadeState is still the state that has just finished, so a tick makes at most one transition.
    switch (fadeState) {
        case FadeState_MenuFadingDown:
            menu->Pause();
            fadeState = FadeState_WaitingForPreview;
            break;
        case FadeState_WaitingForPreview:
            fadeState = FadeState_PreviewFadingUp;
            break;
        case FadeState_PreviewFadingUp:
            fadeState = FadeState_PreviewPlaying;
            break;
        case FadeState_PreviewPlaying:
            fadeState = FadeState_PreviewFadingDown;
            break;
        case FadeState_PreviewFadingDown:
            if (!requestedTrack.empty()) {
                // The request stays in requestedTrack until it starts.
                myMusicMan->PreloadFile(requestedTrack);
                fadeState = FadeState_WaitingForPreview;
            } else {
                myMusicMan->Stop();
                std::printf("preview: %s ended, the menu music comes back\n", currentTrack.c_str());
                currentTrack.clear();
                // The menu music was left at -96 dB by its own fade-down, so it resumes unheard
                // and the fade brings it up.
                menu->Unpause();
                StartFadeUp(maxAtten);
                fadeState = FadeState_MenuFadingUp;
            }
            break;
        case FadeState_MenuFadingUp:
            fadeState = FadeState_Idle;
            break;
        default:
            break;
    }
}

}  // namespace Tracks
