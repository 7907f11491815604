#pragma once
#include "App/Flow/Factory.h"
#include "App/Flow/INode.h"

namespace FlashMovies {
class AppFlashMovie;
}

namespace Flow {

// "fla": shows and advances one Flash screen while its navigation node is current.
class FlashSystem : public System {
public:
    class Flash : public INode {
    public:
        explicit Flash(Attributes& attributes);
        ~Flash() override;

        // Asks the screen manager for the screen named by the node; false when none can be made. A screen
        // made by an earlier Initialise (the node prepared twice) is kept.
        bool Initialise() override;
        // The screen has loaded; never, when there is no screen (the change waits).
        bool IsReady() override;
        // Shows the screen as a render layer.
        void Begin() override;
        // Advances the screen unless a modal dialog is open.
        void Update(FlowObject& flow, float dt) override;
        // Takes the screen off the layers and deletes it.
        void Shutdown() override;

        FlashMovies::AppFlashMovie* GetMovie() const { return fm_; }

    private:
        FlashMovies::AppFlashMovie* fm_ = nullptr;
        bool started_ = false;
        bool enableSecondCursor_ = false;
    };

    FlashSystem() : System("fla") {}
    bool createNode(Attributes& attributes, INode** out) override;
};

}  // namespace Flow
