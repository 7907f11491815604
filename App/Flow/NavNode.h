#pragma once
#include <string>
#include <vector>

#include "App/Flow/INode.h"

namespace Flow {

// One screen state of the flow: passes every operation on to its object nodes in document order.
class NavNode : public INode {
public:
    NavNode() {}
    // Named by the first "name" attribute; halting when the first "type" attribute is exactly "halt".
    explicit NavNode(Attributes& attributes);
    ~NavNode() override;

    // Stops at the first object that fails.
    bool Initialise() override;
    // Asks every object; true only when all are ready.
    bool IsReady() override;
    void Begin() override;
    // Stops as soon as the change record shows a change.
    void Update(FlowObject& flow, float dt) override;
    // The objects are ended once per stay.
    void End() override;
    void Shutdown() override;

    // Takes ownership of the node.
    void AddNode(INode* node) { nodeList_.push_back(node); }
    bool IsHalt() const { return halt_; }
    const std::vector<INode*>& GetNodes() const { return nodeList_; }

protected:
    bool halt_ = false;
    bool endCalled_ = false;
    std::vector<INode*> nodeList_;
};

// A named set of navigation nodes. A group itself is never initialised, begun, updated or ended.
class NavGroup : public NavNode {
public:
    NavGroup() {}
    explicit NavGroup(Attributes& attributes) : NavNode(attributes) {}

    // The first node named exactly `name`, or null.
    NavNode* Find(std::string name);
    // Takes ownership of the node.
    void AddNode(NavNode* node) { NavNode::AddNode(node); }
};

}  // namespace Flow
