#pragma once
// The console's dance game: its dance track, the second remote required when a second player dances, and
// the pause asked with the Plus button of each remote.
#include "App/Main/DanceGame.h"

namespace App {

class WiiDanceGame : public DanceGame {
public:
    enum ButtonState { BS_NOT_PRESSED = 0, BS_PRESSED = 1, BS_READ = 2 };

    WiiDanceGame(Input::VisionSystemWrapper* visionSystem, Game::UIVideoManager* uiVideoManager,
                 Game::UISpeechManager* uiSpeechManager);

    DanceTrack* createTrack() override;
    // A held Plus is reported once, the lowest port first, and again only after it was released.
    int PausedPressed() override;

protected:
    u32 FSMTick(u32 state, float dt) override { return DanceGame::FSMTick(state, dt); }

    ButtonState pauseButtonState[4];
};

}  // namespace App
