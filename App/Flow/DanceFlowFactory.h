#pragma once
#include "App/Flow/Factory.h"

namespace Game {
class UIVideoManager;
class UISpeechManager;
}  // namespace Game

namespace Flow {

class FlashEventSystem;
class FlashSystem;
class VideoSystem;
class SpeechSystem;
class WaitSystem;

// The game's registry of flow systems: "flevent", "fla", "vid", "speech" and "wait", installed in that order.
class DanceFlowFactory : public Factory {
public:
    DanceFlowFactory(Game::UIVideoManager* videoManager, Game::UISpeechManager* speechManager);
    ~DanceFlowFactory() override;

private:
    FlashEventSystem* flashEventSystem_;
    FlashSystem* flashSystem_;
    VideoSystem* videoSystem_;
    SpeechSystem* speechSystem_;
    WaitSystem* waitSystem_;
};

}  // namespace Flow
