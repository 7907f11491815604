#pragma once
#include <string>

namespace Flow {

class Attributes;
class FlowObject;

// Base of every element of the screen flow: groups, navigation nodes and the object nodes they hold.
class INode {
public:
    INode() {}
    // The node is named by the element's first "name" attribute (empty when it has none).
    explicit INode(Attributes& attributes);
    virtual ~INode() {}
    INode(const INode&) = delete;
    INode& operator=(const INode&) = delete;

    // Prepares the node to become current; false when it cannot.
    virtual bool Initialise() = 0;
    // Whether the node may become current now.
    virtual bool IsReady() { return true; }
    virtual void Begin() {}
    virtual void Update(FlowObject& flow, float dt) = 0;
    // The flow starts leaving the node.
    virtual void End() {}
    virtual void Shutdown() = 0;

    std::string GetName() const { return name_; }

protected:
    std::string name_;
};

}  // namespace Flow
