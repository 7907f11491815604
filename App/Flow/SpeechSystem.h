#pragma once
#include <string>

#include "App/Flow/Factory.h"
#include "App/Flow/INode.h"
#include "App/Main/UISpeechManager.h"

namespace Flow {

// "speech": makes a presenter speech collection playable while its navigation node is current.
class SpeechSystem : public System {
public:
    class Speech : public INode {
    public:
        Speech(Attributes& attributes, Game::UISpeechManager* speechManager);

        bool Initialise() override { return true; }
        void Begin() override;
        void Update(FlowObject& /*flow*/, float /*dt*/) override {}
        // Withdraws the collection and clears the subtitles; only after a Begin.
        void Shutdown() override;

    private:
        std::string speechName_;
        Game::UISpeechManager* pSpeechManager_;
        Game::UISpeechManager::SpeechID id_;
        bool begun_ = false;
    };

    explicit SpeechSystem(Game::UISpeechManager* speechManager) : System("speech"), speechManager_(speechManager) {}
    bool createNode(Attributes& attributes, INode** out) override;

private:
    Game::UISpeechManager* speechManager_;
};

}  // namespace Flow
