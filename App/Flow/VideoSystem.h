#pragma once
#include <string>

#include "App/Flow/Factory.h"
#include "App/Flow/INode.h"
#include "App/UIVideo/UIVideoManager.h"

namespace Flow {

// "vid": makes a presenter video collection playable while its navigation node is current.
class VideoSystem : public System {
public:
    class Video : public INode {
    public:
        Video(Attributes& attributes, Game::UIVideoManager* videoManager);

        bool Initialise() override { return true; }
        // Adds the collection and hands the node's camera-switch setting to the manager.
        void Begin() override;
        void Update(FlowObject& /*flow*/, float /*dt*/) override {}
        // Withdraws the collection, gives the manager its setting back and clears the subtitles; only after
        // a Begin.
        void End() override;
        void Shutdown() override {}

    private:
        std::string videoName_;
        Game::UIVideoManager* pVideoManager_;
        Game::UIVideoManager::VideoID id_;
        bool doCamSwitch_ = true;
        bool begun_ = false;
    };

    explicit VideoSystem(Game::UIVideoManager* videoManager) : System("vid"), videoManager_(videoManager) {}
    bool createNode(Attributes& attributes, INode** out) override;

private:
    Game::UIVideoManager* videoManager_;
};

}  // namespace Flow
