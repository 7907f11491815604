#pragma once
#include "App/Flow/Factory.h"
#include "App/Flow/INode.h"

namespace Flow {

// "wait": "save" holds a change until the player data is saved; "load" shows the loading notification
// until its navigation node begins. Any other name does nothing.
class WaitSystem : public System {
public:
    class Wait : public INode {
    public:
        explicit Wait(Attributes& attributes) : INode(attributes) {}

        bool Initialise() override;
        bool IsReady() override;
        void Begin() override { HideLoading(); }
        void Update(FlowObject& /*flow*/, float /*dt*/) override {}
        void Shutdown() override { HideLoading(); }

    private:
        void HideLoading();
        static bool SaveInProgress();

        bool checkSave_ = false;
        bool checkLoad_ = false;
        bool checkLoadDisplayed_ = false;
    };

    WaitSystem() : System("wait") {}
    bool createNode(Attributes& attributes, INode** out) override;
};

}  // namespace Flow
