#include "App/Flow/FlashEventSystem.h"

#include "App/Common/ServiceLinks.h"
#include "App/Flash/FlashManager.h"
#include "App/Flow/Attribute.h"
#include "App/Flow/FlowObject.h"

namespace Flow {

FlashEventSystem::Event::Event(Attributes& attributes)
    : INode(attributes), flashEvent_(new FlashMovies::FlashNavEvent) {
    flashEvent_->name_ = name_;
    flashEvent_->occured_ = false;
    Attribute* attribute = nullptr;
    if (attributes.Find("do", &attribute)) {
        const std::string value = attribute->GetValue();
        if (value == "return") {
            doCode_ = DoCode_Return;
        } else if (value == "transition") {
            doCode_ = DoCode_Transition;
        }
    }
    if (attributes.Find("node", &attribute)) nextNodeId_ = attribute->GetValue();
    if (attributes.Find("group", &attribute)) nextGroupId_ = attribute->GetValue();
}

FlashEventSystem::Event::~Event() {
    // The flow can go while its current node is begun: an event still registered is taken off the screen
    // manager's list before it goes.
    if (FlashMovies::FlashManager* screens = ServiceLinks::FlashManager()) screens->RemoveFlashNavEvent(flashEvent_);
    delete flashEvent_;
}

void FlashEventSystem::Event::Begin() { ServiceLinks::FlashManager()->AddFlashNavEvent(flashEvent_); }

void FlashEventSystem::Event::Update(FlowObject& flow, float /*dt*/) {
    if (!flashEvent_->occured_) return;
    switch (doCode_) {
        case DoCode_None:
            if (!nextNodeId_.empty()) flow.GoToNode(nextNodeId_);
            if (!nextGroupId_.empty()) flow.GoToGroup(nextGroupId_);
            break;
        case DoCode_Return:
            flow.PopGroup();
            break;
        case DoCode_Transition:
            flow.Transition();
            break;
    }
    flashEvent_->occured_ = false;
    ServiceLinks::FlashManager()->RemoveFlashNavEvent(flashEvent_);
}

void FlashEventSystem::Event::Shutdown() {
    flashEvent_->occured_ = false;
    ServiceLinks::FlashManager()->RemoveFlashNavEvent(flashEvent_);
}

bool FlashEventSystem::createNode(Attributes& attributes, INode** out) {
    *out = new Event(attributes);
    return true;
}

}  // namespace Flow
