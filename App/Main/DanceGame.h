#pragma once
// One game, from the chosen track back to the menus: the rounds of the mode, the loading and versus screens,
// one dance track at a time, the pause menu and the calibration reached from it, the progress counters of a
// finished track, survival tracks, matches, rounds and tie-breaks, the results screens, and at the end the
// player's choice (replay, new track, menus) handed back to the screen flow.
#include "Core/CrossPlat/FSM/FiniteStateMachine.h"
#include "Core/CrossPlat/Util/Types.h"

namespace FlashMovies {
class LoadingScreenFlash;
}
namespace Game {
class UIVideoManager;
class UISpeechManager;
}  // namespace Game
namespace Input {
class VisionSystemWrapper;
}

namespace App {

class DanceTrack;

class DanceGame : public QZCore::FSM::FiniteStateMachine {
public:
    DanceGame(Input::VisionSystemWrapper* visionSystem, Game::UIVideoManager* uiVideoManager,
              Game::UISpeechManager* uiSpeechManager);
    ~DanceGame() override;
    DanceGame(const DanceGame&) = delete;
    DanceGame& operator=(const DanceGame&) = delete;

    // The states of a game, in the order a single-player dance passes them.
    enum State : u32 {
        kSetUpGame = 1,                // the rounds, the "dance" items, the loading screen
        kLoadTrack = 2,                // once the loading screen is in: the track made, the menu music stopped
        kReloadStatsAndLoadTrack = 3,  // the same track again: the loading screen's stats anew, then kLoadTrack
        kStartVersus = 4,              // the versus screens of a multi-player game, else straight past them
        kWaitVersus = 5,               // until the versus screens halt: on "Quit" to the game's results
        kStartPresenter = 6,           // the loading screen's presenter video started
        kPlayPresenter = 7,            // until the presenter has ended
        kReleaseMenuAssets = 8,        // the menu background, videos and voice-over let go for the dance
        kWaitHudFiles = 9,             // until the HUD's files are loaded
        kDancing = 10,                 // the track ticks; its end, or a pause asked for
        kPause = 11,                   // the dance paused, the "Pause" group shown
        kPauseMenu = 12,               // until the pause menu halts: quit, calibrate or resume
        kCalibrating = 14,             // the MotionPlus calibration reached from the pause menu
        kRestoreMenuAssets = 15,       // after a track: the menu assets back
        kStartResults = 16,            // once they are ready, the "Results" node
        kResults = 17,                 // until the results halt, then ResultsDecision
        kStartTrackSelect = 18,        // the next track of a team or versus game chosen on "TrackSelectGame"
        kWaitTrackSelect = 19,         // until it halts, then kLoadTrack
        kStartRoundResults = 20,       // the standings after a round ("Results_Round")
        kWaitRoundResults = 21,        // until they halt, then kStartTrackSelect
        kQuitToGameResults = 22,       // a game left from the versus screens or the pause menu: the play-again menu
        kStartGameResults = 23,        // a game played out: its end-of-game node of "Results_Game"
        kWaitGameResults = 24,         // until the player chooses: the same track again, a new track or the menus
        kTieBreak = 25,                // a tie-break round: three steps, each passing on at once ...
        kTieBreakStep2 = 26,           // ...
        kTieBreakStep3 = 27,           // ... to kLoadTrack
        kGameOver = 28,                // finished; the menus take over
    };

    using QZCore::FSM::FiniteStateMachine::ObjectTick;

    bool isFinished() const { return isFinished_; }
    // A new track, owned by the caller.
    virtual DanceTrack* createTrack() = 0;
    // The port that asks for a pause, or -1.
    virtual int PausedPressed();
    virtual bool PlayerPressedPause(int) { return false; }
    // The tickable-object tick of this game.
    virtual bool UpdateTick(float dt) { return Tick(dt); }

    DanceTrack* GetTrack() const { return track_; }
    float GetCanPauseTimer() const { return canPauseTimer; }

protected:
    u32 FSMTick(u32 state, float dt) override;
    void GoTo(u32 state);
    void RestoreMenuAssets();
    void DeleteTrack();
    // The end of a track; the next state (kStartVersus next frame when survival goes on, else kRestoreMenuAssets
    // at once).
    void TrackEnded();
    // kResults once the results halt; returns with the state set.
    void ResultsDecision();

    bool PauseState[4];
    DanceTrack* track_;
    Input::VisionSystemWrapper* visionSystem_;
    int playerWhoPaused;
    FlashMovies::LoadingScreenFlash* m_LoadingScreen;
    bool isFinished_;
    Game::UIVideoManager* uiVideoManager_;
    Game::UISpeechManager* uiSpeechManager_;
    float canPauseTimer;
    bool frontendAssetsLoaded_;
};

}  // namespace App
