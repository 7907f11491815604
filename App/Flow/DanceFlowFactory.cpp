#include "App/Flow/DanceFlowFactory.h"

#include "App/Flow/FlashEventSystem.h"
#include "App/Flow/FlashSystem.h"
#include "App/Flow/SpeechSystem.h"
#include "App/Flow/VideoSystem.h"
#include "App/Flow/WaitSystem.h"

namespace Flow {

DanceFlowFactory::DanceFlowFactory(Game::UIVideoManager* videoManager, Game::UISpeechManager* speechManager)
    : Factory("FlowFactory"),
      flashEventSystem_(new FlashEventSystem),
      flashSystem_(new FlashSystem),
      videoSystem_(new VideoSystem(videoManager)),
      speechSystem_(new SpeechSystem(speechManager)),
      waitSystem_(new WaitSystem) {
    install(flashEventSystem_);
    install(flashSystem_);
    install(videoSystem_);
    install(speechSystem_);
    install(waitSystem_);
}

DanceFlowFactory::~DanceFlowFactory() {
    delete flashSystem_;
    delete flashEventSystem_;
    delete videoSystem_;
    delete speechSystem_;
    delete waitSystem_;
}

}  // namespace Flow
