#include "App/Flow/FlowManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "App/Common/ServiceLinks.h"
#include "App/File/PathRules.h"
#include "App/Flow/Attribute.h"
#include "App/Flow/Factory.h"
#include "Core/CrossPlat/ByteStream/WholeBufferedFileReader.h"
#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/File/IFileSystem.h"
#include "Core/CrossPlat/Memory/Policy.h"
#include "Core/CrossPlat/Thread/TaskRunner.h"
#include "Core/CrossPlat/XML/MxmlBuffer.h"

namespace Flow {

FlowManager* gFlowManager = nullptr;

namespace {

const char kFlowFolder[] = "Navigation/";
const char kRootDocument[] = "root.xml";

void flow_sax_cb(mxml_node_t* node, mxml_sax_event_t event, void* data) {
    static_cast<FlowLoader*>(data)->ProcessSaxEvent(node, event);
}

void CollectAttributes(mxml_node_t* node, Attributes& attributes) {
    const int count = mxmlElementGetAttrCount(node);
    attributes.list.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const char* name = nullptr;
        const char* value = mxmlElementGetAttrByIndex(node, i, &name);
        attributes.list.emplace_back(name, value);
    }
}

// An included name stays inside the flow folder: relative, no mount prefix, no ".." segment.
bool IsSafeIncludeName(const std::string& name) { return FileUtils::StaysInsideFolder(name); }

}  // namespace

// ---- FlowLoader ----

FlowLoader::FlowLoader(const std::string& filename, std::vector<NavGroup*>& groupList, Factory* factory,
                       std::vector<std::string>& filesLoaded, std::vector<std::string>& filesLoading)
    : groupList_(groupList),
      factory_(factory),
      filesLoaded_(filesLoaded),
      filesLoading_(filesLoading),
      filename_(filename) {}

void FlowLoader::Execute(QZCore::File::IFileSystem& fileSystem) {
    QZCore::ByteStream::WholeBufferedFileReader reader(fileSystem, filename_, nullptr,
                                                       QZCore::Memory::Policies::Temp());
    Parse(static_cast<const char*>(reader.GetBuffer()), static_cast<s32>(reader.GetLength()));
}

void FlowLoader::Parse(const char* buffer, s32 length) {
    if (!buffer || length <= 0) return;
    mxml_node_t* result = QZCore::XML::mxmlSAXLoadBuffer(filename_, nullptr, buffer, length, MXML_NO_CALLBACK, flow_sax_cb,
                                                         this);
    // Nothing is retained by the handler; whatever the parser kept is released here.
    if (result) mxmlDelete(result);
}

void FlowLoader::ProcessSaxEvent(mxml_node_t* node, mxml_sax_event_t event) {
    if (abort_ && abort_->load()) return;
    if (event == MXML_SAX_ELEMENT_OPEN) {
        OpenElement(node);
    } else if (event == MXML_SAX_ELEMENT_CLOSE) {
        CloseElement(node);
    }
}

void FlowLoader::OpenElement(mxml_node_t* node) {
    const char* element = mxmlGetElement(node);
    if (!element) return;

    if (std::strcmp(element, "Include") == 0) {
        const char* attrName = nullptr;
        const char* file = mxmlElementGetAttrCount(node) == 1 ? mxmlElementGetAttrByIndex(node, 0, &attrName) : nullptr;
        QZ_ASSERT_MSG(file && attrName && std::strcmp(attrName, "file") == 0,
                      "%s: an Include needs exactly one attribute, \"file\"", filename_.c_str());
        const std::string name = file;
        // Included documents come from the flow folder only.
        if (!IsSafeIncludeName(name)) return;
        if (std::find(filesLoaded_.begin(), filesLoaded_.end(), name) != filesLoaded_.end()) return;
        if (std::find(filesLoading_.begin(), filesLoading_.end(), name) != filesLoading_.end()) return;
        filesLoading_.push_back(name);
    } else if (std::strcmp(element, "NavigationList") == 0) {
        if (currentGroup) return;
        Attributes attributes;
        CollectAttributes(node, attributes);
        currentGroup = new NavGroup(attributes);
        groupList_.push_back(currentGroup);
    } else if (std::strcmp(element, "NavNode") == 0) {
        // A node outside any group has nowhere to go.
        if (currentNode || !currentGroup) return;
        Attributes attributes;
        CollectAttributes(node, attributes);
        currentNode = new NavNode(attributes);
        currentGroup->AddNode(currentNode);
    } else if (std::strcmp(element, "Object") == 0) {
        // An object outside any node has nowhere to go.
        if (!currentNode || !factory_) return;
        Attributes attributes;
        CollectAttributes(node, attributes);
        Attribute* type = nullptr;
        if (!attributes.Find("type", &type)) return;
        System* system = nullptr;
        if (!factory_->find(type->GetValue(), &system)) return;
        INode* object = nullptr;
        if (system->createNode(attributes, &object) && object) currentNode->AddNode(object);
    }
}

void FlowLoader::CloseElement(mxml_node_t* node) {
    const char* element = mxmlGetElement(node);
    if (!element) return;
    if (std::strcmp(element, "NavigationList") == 0) {
        currentGroup = nullptr;
        currentNode = nullptr;
    } else if (std::strcmp(element, "NavNode") == 0) {
        currentNode = nullptr;
    }
}

// ---- FlowManagerLoaderTask ----

FlowManagerLoaderTask::FlowManagerLoaderTask(QZCore::File::IFileSystem& fileSystem, Factory* factory)
    : ITask("FlowManagerLoaderTask"), fileSystem_(fileSystem), factory_(factory) {}

FlowManagerLoaderTask::~FlowManagerLoaderTask() {
    for (NavGroup* group : groupList_) delete group;
}

void FlowManagerLoaderTask::Execute() {
    std::vector<std::string> filesLoaded;
    std::vector<std::string> filesLoading(1, kRootDocument);
    while (!filesLoading.empty() && !aborted_) {
        const std::string name = filesLoading.front();
        filesLoading.erase(filesLoading.begin());
        filesLoaded.push_back(name);
        FlowLoader loader(kFlowFolder + name, groupList_, factory_, filesLoaded, filesLoading);
        loader.SetAbortFlag(&aborted_);
        loader.Execute(fileSystem_);
    }
    isFinished_ = true;
}

std::vector<NavGroup*> FlowManagerLoaderTask::TakeGroups() {
    std::vector<NavGroup*> groups;
    groups.swap(groupList_);
    return groups;
}

// ---- FlowManager ----

FlowManager::FlowManager() {}

FlowManager::~FlowManager() {
    for (NavGroup* group : groupList_) delete group;
    groupList_.clear();
    // A loader still running is aborted; the queue deletes it, and the groups it built, once it has run.
    delete loadingTaskRunner_;
    loadingTaskRunner_ = nullptr;
}

void FlowManager::Load() {
    QZ_ASSERT_MSG(!loadingTaskRunner_, "The screen flow is already loading");
    QZ_ASSERT(ServiceLinks::FileSystem());
    FlowManagerLoaderTask* task = new FlowManagerLoaderTask(*ServiceLinks::FileSystem(), factory_);
    loadingTaskRunner_ = new QZCore::Thread::TaskRunner(task, ServiceLinks::FileLoaderQueue());
}

bool FlowManager::IsLoaded() {
    if (!loadingTaskRunner_) return true;
    if (!loadingTaskRunner_->IsFinished()) return false;
    FlowManagerLoaderTask* task = static_cast<FlowManagerLoaderTask*>(loadingTaskRunner_->GetTask());
    std::vector<NavGroup*> groups = task->TakeGroups();
    groupList_.insert(groupList_.end(), groups.begin(), groups.end());
    delete loadingTaskRunner_;
    loadingTaskRunner_ = nullptr;
    return true;
}

NavGroup* FlowManager::FindGroup(const std::string& name) const {
    for (NavGroup* group : groupList_) {
        if (group->GetName() == name) return group;
    }
    return nullptr;
}

bool FlowManager::ResolveNode(FlowObject& flow) {
    if (!flow.nextNode_) {
        const std::string name = flow.nextNodeName_;
        flow.nextNodeName_.clear();
        if (flow.nextGroup_) flow.nextNode_ = flow.nextGroup_->Find(name);
    }
    return flow.nextNode_ != nullptr;
}

void FlowManager::PrepareTarget(FlowObject& flow) { flow.changeInitialised_ = true; }

void FlowManager::Update(FlowObject& flow) {
    NavNode* current = flow.currentNode_;

    // 1. Commit.
    if (flow.transition_ && flow.changeInitialised_) {
        NavNode* next = flow.nextNode_;
        if (!next) {
            if (current) current->Shutdown();
            flow = FlowObject(nullptr, nullptr);
        } else if (next == current) {
            // The target is the node already current: it stays, and the request is done.
            flow = FlowObject(flow.nextGroup_, current);
        } else if (next->IsReady()) {
            if (current) current->Shutdown();
            next->Begin();
            flow = FlowObject(flow.nextGroup_, next);
        } else if (current) {
            current->End();
        }
        return;
    }

    const bool requested = flow.popGroup_ || flow.GroupRequested() || flow.NodeRequested();
    if (!requested) return;

    // A target prepared earlier and not yet committed; it is shut down below if another replaces it.
    NavNode* earlierTarget = flow.changeInitialised_ ? flow.nextNode_ : nullptr;
    // The history as it was, should the target refuse to be prepared.
    const std::vector<std::pair<NavGroup*, NavNode*>> history = groupHistory_;

    if (flow.popGroup_) {
        // 2. Return to where the flow was before the last group change.
        std::pair<NavGroup*, NavNode*> back(nullptr, nullptr);
        if (!groupHistory_.empty()) {
            back = groupHistory_.back();
            groupHistory_.pop_back();
        }
        flow.nextGroup_ = back.first;
        flow.nextNode_ = back.second;
    } else if (flow.GroupRequested()) {
        // 3. Group change.
        if (!flow.NodeRequested()) flow.nextNodeName_ = "Root";
        if (!flow.nextGroup_) {
            NavGroup* group = FindGroup(flow.nextGroupName_);
            if (group) {
                flow.nextGroupName_.clear();
                flow.nextGroup_ = group;
            }
        }
        const bool resolved = flow.nextGroup_ && ResolveNode(flow);
        if (resolved) {
            if (flow.currentGroup_ && flow.currentNode_) {
                groupHistory_.push_back(std::make_pair(flow.currentGroup_, flow.currentNode_));
            }
        } else {
            flow = FlowObject(flow.currentGroup_, flow.currentNode_);
        }
    } else {
        // 4. Node change within the current group. With no current group there is nothing to search.
        if (!flow.nextGroup_) flow.nextGroup_ = flow.currentGroup_;
        if (!(flow.nextGroup_ && ResolveNode(flow))) flow = FlowObject(flow.currentGroup_, flow.currentNode_);
    }

    NavNode* target = flow.nextNode_;
    if (earlierTarget && earlierTarget != target && earlierTarget != current) earlierTarget->Shutdown();
    // The node already current is running, and a target prepared before is initialised already.
    if (target && target != current && target != earlierTarget && !target->Initialise()) {
        // A target that cannot be prepared (a screen that cannot be made) would hold the commit for ever:
        // the change is refused, what the target made is released, and the flow stays where it is.
        std::printf("flow: \"%s/%s\" cannot be entered (its screen could not be made); staying at \"%s/%s\"\n",
                    flow.nextGroup_ ? flow.nextGroup_->GetName().c_str() : "", target->GetName().c_str(),
                    flow.currentGroup_ ? flow.currentGroup_->GetName().c_str() : "",
                    current ? current->GetName().c_str() : "");
        std::fflush(stdout);
        target->Shutdown();
        groupHistory_ = history;
        flow = FlowObject(flow.currentGroup_, current);
        refused_ = true;
        return;
    }
    PrepareTarget(flow);
}

void FlowManager::Update(float dt) {
    NavNode* current = flowObject.currentNode_;
    if (current) {
        if (current->IsHalt() && !flowObject.changeInitialised_) return;
        current->Update(flowObject, dt);
    }
    if (flowObject.HasChanged()) Update(flowObject);
}

void FlowManager::RunRequest() {
    refused_ = false;
    Update(flowObject);
    // A refused change leaves nothing to commit: the flow stays where it was.
    if (refused_) return;
    flowObject.Transition();
    Update(flowObject);
}

void FlowManager::GoToGroup(std::string group) {
    flowObject.GoToGroup(group);
    RunRequest();
}

void FlowManager::GoToNode(std::string node) {
    flowObject.GoToNode(node);
    RunRequest();
}

void FlowManager::GoTo(std::string group, std::string node) {
    flowObject.GoToGroup(group);
    flowObject.GoToNode(node);
    RunRequest();
}

void FlowManager::POPGroup() {
    flowObject.PopGroup();
    RunRequest();
}

bool FlowManager::IsHalted() const {
    return flowObject.currentNode_ && flowObject.currentNode_->IsHalt() && !flowObject.changeInitialised_;
}

std::string FlowManager::GetGroupName() const {
    return flowObject.currentGroup_ ? flowObject.currentGroup_->GetName() : std::string();
}

std::string FlowManager::GetNodeName() const {
    return flowObject.currentNode_ ? flowObject.currentNode_->GetName() : std::string();
}

}  // namespace Flow
