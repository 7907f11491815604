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
    // The end of a track; the next state (4 next frame when survival goes on, else 15 at once).
    void TrackEnded();
    // State 17; returns with the state set.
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
