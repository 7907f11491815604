// The screen flow documents: "Navigation/root.xml" and the documents it includes, read by the flow's loader
// into groups, navigation nodes and the game's object nodes.
#include <string>

#include "App/Common/ServiceLinks.h"
#include "App/Flow/DanceFlowFactory.h"
#include "App/Flow/FlowManager.h"
#include "Core/CrossPlat/File/Tests/MemoryFileSystem.h"
#include "fuzz/FuzzSupport.h"

namespace {

const char* const kIncludeAttributes[] = {"file", nullptr};
const Fuzz::RequiredAttributes kRules[] = {
    {"Include", kIncludeAttributes, true},
    {nullptr, nullptr, false},
};

size_t Visit(const Flow::NavNode& node, int depth) {
    size_t seen = node.GetName().size();
    if (depth > 4) return seen;
    for (const Flow::INode* child : node.GetNodes()) {
        seen += child->GetName().size();
        if (const Flow::NavNode* nav = dynamic_cast<const Flow::NavNode*>(child)) seen += Visit(*nav, depth + 1);
    }
    return seen;
}

void Run(const uint8_t* data, size_t size) {
    const Fuzz::XmlVerdict verdict = Fuzz::CheckXml(data, size, kRules);
    if (verdict.breaksRules) return;
    Fuzz::IgnoreLeaks ignore(verdict.refused);
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The document is the root and every document the sample disc's root includes.
    TestSupport::MemoryFileSystem files;
    for (const char* name : {"Navigation/root.xml", "Navigation/menus.xml", "Navigation/game.xml"}) files.Add(name, text);
    ServiceLinks::SetFileSystem(&files);
    ServiceLinks::SetFileLoaderQueue(nullptr);
    Flow::DanceFlowFactory factory(nullptr, nullptr);
    {
        Flow::FlowManager flow;
        flow.setFactory(&factory);
        flow.Load();
        if (flow.IsLoaded()) {
            size_t seen = 0;
            for (const Flow::NavGroup* group : flow.GetGroups()) seen += Visit(*group, 0);
            (void)seen;
        }
    }
    ServiceLinks::SetFileSystem(nullptr);
}

}  // namespace

TAVIMO_FUZZ_TARGET(Run, nullptr,
                   "<Navigation><Include file=\"menus.xml\"/><NavigationList name=\"Intro\"><NavNode name=\"Root\">"
                   "<Object type=\"wait\" name=\"load\"/></NavNode></NavigationList></Navigation>")
