#pragma once
#include <string>

#include "App/Flash/FlashNavEvent.h"
#include "App/Flow/Factory.h"
#include "App/Flow/INode.h"

namespace Flow {

// "flevent": waits for a named navigation event from the Flash screens, then requests a change.
class FlashEventSystem : public System {
public:
    enum DoCode { DoCode_None = 0, DoCode_Return = 1, DoCode_Transition = 2 };

    class Event : public INode {
    public:
        explicit Event(Attributes& attributes);
        ~Event() override;

        bool Initialise() override { return true; }
        // Registers the event with the screen manager.
        void Begin() override;
        // Once the event has occurred: requests the change, then stops listening until the next Begin.
        void Update(FlowObject& flow, float dt) override;
        void Shutdown() override;

        DoCode GetDoCode() const { return doCode_; }

    private:
        FlashMovies::FlashNavEvent* flashEvent_;
        DoCode doCode_ = DoCode_None;
        std::string nextNodeId_;
        std::string nextGroupId_;
    };

    FlashEventSystem() : System("flevent") {}
    bool createNode(Attributes& attributes, INode** out) override;
};

}  // namespace Flow
