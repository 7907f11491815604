/*
 * Passes each flow operation from a navigation node down to the objects it owns. Deleting a group
 * deletes its nodes, and they in turn delete their objects.
 */
#include "App/Flow/NavNode.h"

#include "App/Flow/Attribute.h"
#include "App/Flow/FlowObject.h"

namespace Flow {

INode::INode(Attributes& attributes) {
    Attribute* name = nullptr;
    if (attributes.Find("name", &name)) name_ = name->GetValue();
}

NavNode::NavNode(Attributes& attributes) : INode(attributes) {
    Attribute* type = nullptr;
    halt_ = attributes.Find("type", &type) && type->GetValue() == "halt";
}

NavNode::~NavNode() {
    for (INode* node : nodeList_) delete node;
}

bool NavNode::Initialise() {
    for (INode* node : nodeList_) {
        if (!node->Initialise()) return false;
    }
    return true;
}

bool NavNode::IsReady() {
    bool ready = true;
    for (INode* node : nodeList_) {
        // No early exit: each object is asked on every call, even after one has said no.
        if (!node->IsReady()) ready = false;
    }
    return ready;
}

void NavNode::Begin() {
    for (INode* node : nodeList_) node->Begin();
}

void NavNode::Update(FlowObject& flow, float dt) {
    for (INode* node : nodeList_) {
        node->Update(flow, dt);
        if (flow.HasChanged()) return;
    }
}

void NavNode::End() {
    if (endCalled_) return;
    endCalled_ = true;
    for (INode* node : nodeList_) node->End();
}

void NavNode::Shutdown() {
    // Covers a node shut down without End; endCalled_ keeps the objects from being ended twice,
    // and clearing it below readies the next stay.
    End();
    for (INode* node : nodeList_) node->Shutdown();
    endCalled_ = false;
}

NavNode* NavGroup::Find(std::string name) {
    for (INode* node : nodeList_) {
        // The cast holds because NavGroup::AddNode accepts only NavNode pointers.
        if (node->GetName() == name) return static_cast<NavNode*>(node);
    }
    return nullptr;
}

}  // namespace Flow
