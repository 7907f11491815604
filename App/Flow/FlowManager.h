#pragma once
#include <mxml.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "App/Flow/FlowObject.h"
#include "App/Flow/NavNode.h"
#include "Core/CrossPlat/Thread/ITask.h"

namespace QZCore {
namespace File {
class IFileSystem;
}
namespace Thread {
class ITaskQueue;
class TaskRunner;
}  // namespace Thread
}  // namespace QZCore

namespace Flow {

class Factory;

// Reads one screen-flow document into groups, navigation nodes and object nodes.
class FlowLoader {
public:
    // `filesLoaded` and `filesLoading` are shared by every document of one load: an Include of a name in
    // either is not queued again.
    FlowLoader(const std::string& filename, std::vector<NavGroup*>& groupList, Factory* factory,
               std::vector<std::string>& filesLoaded, std::vector<std::string>& filesLoading);

    // Reads the document whole from `fileSystem` and parses it.
    void Execute(QZCore::File::IFileSystem& fileSystem);
    // Parses a document already in memory.
    void Parse(const char* buffer, s32 length);

    // Applies one parser event.
    void ProcessSaxEvent(mxml_node_t* node, mxml_sax_event_t event);

    // Element events are no longer acted on once `abort` is set.
    void SetAbortFlag(const std::atomic<bool>* abort) { abort_ = abort; }

private:
    void OpenElement(mxml_node_t* node);
    void CloseElement(mxml_node_t* node);

    NavGroup* currentGroup = nullptr;
    NavNode* currentNode = nullptr;
    std::vector<NavGroup*>& groupList_;
    Factory* factory_;
    std::vector<std::string>& filesLoaded_;
    std::vector<std::string>& filesLoading_;
    std::string filename_;
    const std::atomic<bool>* abort_ = nullptr;
};

// Loads "Navigation/root.xml" and every document it includes, first in, first out. The groups it builds
// belong to the task until the manager takes them.
class FlowManagerLoaderTask : public QZCore::Thread::ITask {
public:
    FlowManagerLoaderTask(QZCore::File::IFileSystem& fileSystem, Factory* factory);
    ~FlowManagerLoaderTask() override;

    void Execute() override;
    // Stops the load at the next element; what was built is deleted with the task.
    void Abort() override { aborted_ = true; }

    bool IsFinished() const { return isFinished_; }
    // Hands the groups over (call once the task has run).
    std::vector<NavGroup*> TakeGroups();

private:
    std::atomic<bool> isFinished_{false};
    std::atomic<bool> aborted_{false};
    std::vector<NavGroup*> groupList_;
    QZCore::File::IFileSystem& fileSystem_;
    Factory* factory_;
};

// The screen flow: its groups, the current position and pending change, and the group history. Main
// thread only, except the loader, which runs on the file loader queue.
class FlowManager {
public:
    FlowManager();
    // Deletes every group (and so every node); a loader still running is aborted and deletes what it built.
    // The current node is not shut down.
    ~FlowManager();
    FlowManager(const FlowManager&) = delete;
    FlowManager& operator=(const FlowManager&) = delete;

    // The registry the loader creates object nodes with; set before Load.
    void setFactory(Factory* factory) { factory_ = factory; }
    // Starts loading the documents on the file loader queue.
    void Load();
    bool IsLoaded();

    // The frame tick.
    void Update(float dt);

    // Requests a change, prepares it, requests its commit and tries the commit at once.
    void GoToGroup(std::string group);
    void GoToNode(std::string node);
    void GoTo(std::string group, std::string node);
    void POPGroup();

    // There is a current node, it halts, and no change is prepared.
    bool IsHalted() const;
    std::string GetGroupName() const;
    std::string GetNodeName() const;

    // The groups in load order (for inspection once loaded).
    const std::vector<NavGroup*>& GetGroups() const { return groupList_; }
    const FlowObject& GetFlowObject() const { return flowObject; }
    size_t GetHistoryDepth() const { return groupHistory_.size(); }

private:
    // The change engine: one step of preparing or committing the pending change.
    void Update(FlowObject& flow);
    NavGroup* FindGroup(const std::string& name) const;
    // Resolves the requested node of the next group; false when there is none.
    bool ResolveNode(FlowObject& flow);
    void PrepareTarget(FlowObject& flow);
    void RunRequest();

    QZCore::Thread::TaskRunner* loadingTaskRunner_ = nullptr;
    std::vector<NavGroup*> groupList_;
    Factory* factory_ = nullptr;
    FlowObject flowObject;
    std::vector<std::pair<NavGroup*, NavNode*>> groupHistory_;
    // The last change was refused because its target could not be prepared.
    bool refused_ = false;
};

// The flow, once the application state machine has made it; null before.
extern FlowManager* gFlowManager;

}  // namespace Flow
