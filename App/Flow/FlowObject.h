/*
 * Records where the flow stands and what change is wanted, without acting on either. Callers ask
 * for a group or node by name or pointer, or for a pop, and separately for the commit;
 * FlowManager, as a friend, has direct access to the fields. Requests accumulate: no setter undoes
 * what another field asks for.
 */
#pragma once
#include <string>

namespace Flow {

class NavGroup;
class NavNode;

// The flow's position and its pending change.
class FlowObject {
public:
    FlowObject() {}
    // Current group and node set, every request and flag cleared.
    FlowObject(NavGroup* group, NavNode* node) : currentNode_(node), currentGroup_(group) {}

    void GoToNode(const char* name) { nextNodeName_ = name; }
    void GoToNode(std::string& name) { nextNodeName_ = name; }
    void GoToNode(NavNode* node) { nextNode_ = node; }
    void GoToGroup(const char* name) { nextGroupName_ = name; }
    void GoToGroup(std::string& name) { nextGroupName_ = name; }
    void GoToGroup(NavGroup* group) { nextGroup_ = group; }
    void PopGroup() { popGroup_ = true; }
    void Transition() { transition_ = true; }
    void ChangeInitialised() { changeInitialised_ = true; }

    NavNode* CurrentNode() const { return currentNode_; }
    NavGroup* CurrentGroup() const { return currentGroup_; }
    NavNode* NextNode() const { return nextNode_; }
    NavGroup* NextGroup() const { return nextGroup_; }
    std::string NextNodeName() const { return nextNodeName_; }
    std::string NextGroupName() const { return nextGroupName_; }
    bool PopGroupRequested() const { return popGroup_; }
    bool TransitionRequested() const { return transition_; }
    bool IsChangeInitialised() const { return changeInitialised_; }

    // An empty name with a null pointer is no request, so asking for "" alone leaves this false.
    bool GroupRequested() const { return !nextGroupName_.empty() || nextGroup_ != nullptr; }
    bool NodeRequested() const { return !nextNodeName_.empty() || nextNode_ != nullptr; }
    // A request waits to be prepared, or a commit is requested.
    bool HasChanged() const {
        // After GoToGroup("Extra") this is true; ChangeInitialised() makes it false, so a prepared
        // change can wait while objects keep updating; Transition() then makes it true again.
        return ((GroupRequested() || NodeRequested() || popGroup_) && !changeInitialised_) || transition_;
    }

private:
    friend class FlowManager;

    NavNode* currentNode_ = nullptr;
    NavGroup* currentGroup_ = nullptr;
    std::string nextNodeName_;
    std::string nextGroupName_;
    NavNode* nextNode_ = nullptr;
    NavGroup* nextGroup_ = nullptr;
    bool popGroup_ = false;
    bool changeInitialised_ = false;
    bool transition_ = false;
};

}  // namespace Flow
