// The platform award list "Awards/RUVA.xml": read by the award service on its own thread, then asked
// for the awards it names and sent one.
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Core/CrossPlat/File/Tests/MemoryFileSystem.h"
#include "Core/CrossPlat/Thread/Tests/ManualQueue.h"
#include "Core/CrossPlat/Thread/Tests/HostScheduler.h"
#include "Core/CrossPlat/XML/MxmlBuffer.h"
#include "Core/Plat/RichPresence/Wii/WiiTrophyManager.h"
#include "fuzz/FuzzSupport.h"

namespace {

using QZCore::RichPresence::WiiTrophyManager;

const char* const kAchievementAttributes[] = {"name", nullptr};
const Fuzz::RequiredAttributes kRules[] = {
    {"achievement", kAchievementAttributes, false},
    {nullptr, nullptr, false},
};

TestSupport::HostScheduler& Scheduler() {
    static TestSupport::HostScheduler* scheduler = new TestSupport::HostScheduler();
    return *scheduler;
}

class Receiver : public WiiTrophyManager::TrophyEventHandle {
public:
    void DisplayTrophy(const std::string&, u32) override { ++shown; }
    int shown = 0;
};

// The names the document gives its awards.
void CollectNames(mxml_node_t* node, mxml_sax_event_t event, void* data) {
    if (event != MXML_SAX_ELEMENT_OPEN || std::strcmp(mxmlGetElement(node), "achievement") != 0) return;
    const char* value = mxmlElementGetAttrByIndex(node, 0, nullptr);
    static_cast<std::vector<std::string>*>(data)->push_back(value ? value : "");
}

void Run(const uint8_t* data, size_t size) {
    // The list is parsed on the service's own thread, where the leak sanitizer cannot be told to look away
    // from the node Mini-XML leaks for a document it refuses: such documents stop here.
    const Fuzz::XmlVerdict verdict = Fuzz::CheckXml(data, size, kRules);
    if (verdict.breaksRules || verdict.refused) return;
    std::vector<std::string> names;
    {
        Fuzz::IgnoreLeaks ignore(true);
        mxml_node_t* rest = QZCore::XML::mxmlSAXLoadBuffer(nullptr, reinterpret_cast<const char*>(data),
                                                           static_cast<s32>(size), MXML_NO_CALLBACK, &CollectNames, &names);
        if (rest != nullptr) mxmlDelete(rest);
    }
    TestSupport::MemoryFileSystem disc;
    disc.Add("Awards/RUVA.xml", std::string(reinterpret_cast<const char*>(data), size));
    TestSupport::ManualQueue general;
    Receiver receiver;
    bool flags[40] = {};
    {
        WiiTrophyManager trophies(Scheduler(), disc);
        trophies.InitAchievementSystem("Awards/RUVA.xml", nullptr, nullptr, &general);
        while (!trophies.IsListRead()) std::this_thread::yield();
        trophies.SetTrophyEventHandle(&receiver);
        trophies.SetAchievementSaveData(flags, 40);
        for (const std::string& name : names) {
            trophies.IsEnabled(name);
            trophies.AwardAchievement(name);
        }
        general.RunAll();
        trophies.ShutdownAchievementSystem();
    }
}

}  // namespace

TAVIMO_FUZZ_TARGET(Run, nullptr,
                   "<?xml version=\"1.0\"?><achievements><achievement name=\"A\"><id wii=\"3\"/></achievement>"
                   "</achievements>")
