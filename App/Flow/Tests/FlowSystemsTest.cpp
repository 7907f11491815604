// The flow's object systems through the game's registry, driven by a loaded flow.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "App/Flow/Attribute.h"
#include "App/Flow/DanceFlowFactory.h"
#include "App/Flow/FlowManager.h"
#include "App/Flow/Tests/FlowFakes.h"
#include "Core/CrossPlat/File/Tests/MemoryFileSystem.h"

namespace {

using Log = std::vector<std::string>;

TEST(Attributes, ReadersAndFind) {
    struct Case {
        const char* value;
        u32 u32v;
        u8 u8v;
        float r32;
        bool b;
    } cases[] = {
        {"12", 12, 12, 12.0f, false},
        {"-1", 4294967295u, 255, -1.0f, false},
        {"300", 300, 44, 300.0f, false},
        {"256", 256, 0, 256.0f, false},
        {"  7x", 7, 7, 7.0f, false},
        {"abc", 0, 0, 0.0f, false},
        {"true", 0, 0, 0.0f, true},
        {"TRUE", 0, 0, 0.0f, false},
        {"1", 1, 1, 1.0f, false},
        {"2.5", 2, 2, 2.5f, false},
        {"99999999999", 2147483647u, 255, 99999999999.0f, false},
        {"-99999999999", 2147483648u, 0, -99999999999.0f, false},
    };
    for (const Case& c : cases) {
        Flow::Attribute a("n", c.value);
        EXPECT_EQ(c.u32v, a.GetValueU32()) << c.value;
        EXPECT_EQ(c.u8v, a.GetValueU8()) << c.value;
        EXPECT_FLOAT_EQ(c.r32, a.GetValueR32()) << c.value;
        EXPECT_EQ(c.b, a.GetValueBool()) << c.value;
    }
    EXPECT_TRUE(std::isinf(Flow::Attribute("n", "1e300").GetValueR32()));
    EXPECT_LT(Flow::Attribute("n", "-1e300").GetValueR32(), 0.0f);

    Flow::Attributes list;
    list.list.emplace_back("a", "first");
    list.list.emplace_back("b", "x");
    list.list.emplace_back("a", "second");
    Flow::Attribute* out = nullptr;
    ASSERT_TRUE(list.Find("a", &out));
    EXPECT_EQ("first", out->GetValue());
    Flow::Attribute* untouched = &list.list[1];
    EXPECT_FALSE(list.Find("A", &untouched));
    EXPECT_EQ(&list.list[1], untouched);
}

class SystemsTest : public ::testing::Test {
protected:
    SystemsTest() : factory_(&services.video, &services.speech) {
        ServiceLinks::SetFileSystem(&files);
        ServiceLinks::SetFileLoaderQueue(nullptr);
    }
    ~SystemsTest() override {
        manager_.reset();
        ServiceLinks::SetFileSystem(nullptr);
    }

    Flow::FlowManager& Load(const std::string& nodes) {
        files.Add("Navigation/root.xml", "<R><NavigationList name=\"G\">" + nodes + "</NavigationList></R>");
        manager_.reset(new Flow::FlowManager);
        manager_->setFactory(&factory_);
        manager_->Load();
        EXPECT_TRUE(manager_->IsLoaded());
        return *manager_;
    }

    TestSupport::FlowServices services;
    TestSupport::MemoryFileSystem files;
    Flow::DanceFlowFactory factory_;
    std::unique_ptr<Flow::FlowManager> manager_;
};

TEST_F(SystemsTest, RegistryHoldsTheFiveSystems) {
    for (const char* name : {"flevent", "fla", "vid", "speech", "wait"}) {
        Flow::System* system = nullptr;
        ASSERT_TRUE(factory_.find(name, &system)) << name;
        EXPECT_EQ(name, system->GetName());
    }
    Flow::System* system = nullptr;
    EXPECT_FALSE(factory_.find("FLA", &system));
}

TEST_F(SystemsTest, EventsRequestTheirTargetOnceAndUnregister) {
    Flow::FlowManager& m = Load(
        "<NavNode name=\"Root\">"
        "<Object type=\"flevent\" name=\"go\" node=\"B\"/>"
        "<Object type=\"flevent\" name=\"go\" group=\"H\" do=\"Return\"/>"
        "<Object type=\"flevent\" name=\"commit\" do=\"transition\"/>"
        "<Object type=\"flevent\" name=\"idle\" do=\"Return\"/>"
        "</NavNode><NavNode name=\"B\"><Object type=\"flevent\" name=\"back\" do=\"return\"/></NavNode>"
        "</NavigationList><NavigationList name=\"H\"><NavNode name=\"B\"/>");
    m.GoToGroup("G");
    EXPECT_EQ(4u, services.flash.events.size());

    // A "Return" (capital R) is a plain event; with nothing named it requests nothing but still unregisters.
    services.flash.NavEvent("idle");
    m.Update(0.1f);
    EXPECT_EQ(3u, services.flash.events.size());
    EXPECT_FALSE(m.GetFlowObject().HasChanged());

    // One navigation event fires both events of that name; node and group together name a node of a group.
    services.flash.NavEvent("go");
    m.Update(0.1f);  // the first asks for B, which prepares at once; the node stops updating there
    EXPECT_EQ(2u, services.flash.events.size());
    services.flash.NavEvent("commit");
    m.Update(0.1f);
    EXPECT_EQ("G", m.GetGroupName());  // the second "go" asked for H after B was prepared: dropped
    EXPECT_EQ("B", m.GetNodeName());
    ASSERT_EQ(1u, services.flash.events.size());
    EXPECT_EQ("back", services.flash.events[0]->name_);
    m.GoToGroup("H");
    EXPECT_TRUE(services.flash.events.empty());  // shut down: unregistered
}

// The flow's destructor does not shut its current node down: an event node still registered takes itself
// off the screen manager's list, so the manager never holds a deleted event.
TEST_F(SystemsTest, AnEventNodeDeletedWhileRegisteredUnregistersItself) {
    Flow::FlowManager& m = Load("<NavNode name=\"Root\"><Object type=\"flevent\" name=\"go\" node=\"B\"/></NavNode>");
    m.GoToGroup("G");
    ASSERT_EQ(1u, services.flash.events.size());
    manager_.reset();
    EXPECT_TRUE(services.flash.events.empty());
}

TEST_F(SystemsTest, EventNamingNodeAndGroupEntersThatNodeOfThatGroup) {
    Flow::FlowManager& m = Load(
        "<NavNode name=\"Root\"><Object type=\"flevent\" name=\"go\" node=\"X\" group=\"H\"/>"
        "<Object type=\"flevent\" name=\"t\" do=\"transition\"/></NavNode>"
        "</NavigationList><NavigationList name=\"H\"><NavNode name=\"Root\"/><NavNode name=\"X\"/>");
    m.GoToGroup("G");
    services.flash.NavEvent("go");
    m.Update(0.1f);
    services.flash.NavEvent("t");
    m.Update(0.1f);
    EXPECT_EQ("H", m.GetGroupName());
    EXPECT_EQ("X", m.GetNodeName());
}

TEST_F(SystemsTest, FlashScreenLifecycle) {
    Flow::FlowManager& m = Load(
        "<NavNode name=\"Root\"><Object type=\"fla\" name=\"menu.swf\" second_cursor=\"true\"/></NavNode>"
        "<NavNode name=\"Other\"><Object type=\"fla\" name=\"other.swf\" second_cursor=\"TRUE\"/></NavNode>");
    services.flash.loadedAtOnce = false;
    m.GoToGroup("G");
    EXPECT_EQ((Log{"create menu.swf"}), services.Take());
    EXPECT_EQ("", m.GetNodeName());  // waits for the screen to load
    services.flash.Movie("menu.swf")->loaded_ = true;
    m.Update(0.25f);
    EXPECT_EQ((Log{"scale menu.swf 1280x720", "advance menu.swf 0.00", "alpha menu.swf 0.0"}), services.Take());
    EXPECT_TRUE(services.layers.LayerExists(services.flash.Movie("menu.swf")));
    EXPECT_TRUE(services.flash.Movie("menu.swf")->renderThisFrame);
    EXPECT_EQ(1, services.flash.secondCursor);

    m.Update(0.25f);
    services.flash.modal = true;
    m.Update(0.25f);
    services.flash.modal = false;
    EXPECT_EQ((Log{"advance menu.swf 0.25"}), services.Take());

    services.flash.loadedAtOnce = true;
    m.GoToNode("Other");
    EXPECT_EQ((Log{"create other.swf", "delete menu.swf", "scale other.swf 1280x720", "advance other.swf 0.00",
                   "alpha other.swf 0.0"}),
              services.Take());
    EXPECT_EQ(0, services.flash.secondCursor);  // "TRUE" is not true
    // Leaving and shutting down again never counts the cursor down twice, nor does deleting a screen
    // node that was shut down when it was left.
    m.GoToNode("Root");
    m.GoToNode("Other");
    EXPECT_EQ(0, services.flash.secondCursor);
    manager_.reset();
    EXPECT_EQ(0, services.flash.secondCursor);
}

// A node whose screen cannot be made never gets ready: the change to it is refused with a message, what it
// made is released, and the flow goes on running where it was, free to take the next change.
TEST_F(SystemsTest, FlashScreenThatCannotBeMadeIsRefusedAndTheFlowStays) {
    Flow::FlowManager& m = Load(
        "<NavNode name=\"Root\"><Object type=\"vid\" name=\"intro\"/><Object type=\"fla\" name=\"root.swf\"/>"
        "</NavNode><NavNode name=\"Broken\"><Object type=\"fla\" name=\"half.swf\"/>"
        "<Object type=\"fla\" name=\"gone.swf\"/></NavNode><NavNode name=\"Other\"/>"
        "</NavigationList><NavigationList name=\"H\"><NavNode name=\"Root\"><Object type=\"fla\" name=\"gone.swf\"/>"
        "</NavNode>");
    services.flash.missing.push_back("gone.swf");
    m.GoToGroup("G");
    services.Take();

    for (int attempt = 0; attempt < 2; ++attempt) {
        testing::internal::CaptureStdout();
        if (attempt == 0) {
            m.GoToNode("Broken");
        } else {
            m.GoToGroup("H");
        }
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_NE(printed.find(attempt == 0 ? "\"G/Broken\" cannot be entered" : "\"H/Root\" cannot be entered"),
                  std::string::npos)
            << printed;
        EXPECT_NE(printed.find("staying at \"G/Root\""), std::string::npos) << printed;
        // The current node was not ended: its video stays; the screen the target made first is gone again.
        const Log released = attempt == 0 ? Log{"create half.swf", "delete half.swf"} : Log{};
        EXPECT_EQ(released, services.Take());
        EXPECT_EQ("G", m.GetGroupName());
        EXPECT_EQ("Root", m.GetNodeName());
        EXPECT_FALSE(m.GetFlowObject().HasChanged());
        EXPECT_FALSE(m.GetFlowObject().IsChangeInitialised());
        EXPECT_EQ(0u, m.GetHistoryDepth());
        m.Update(0.5f);
        EXPECT_EQ((Log{"advance root.swf 0.50"}), services.Take());
    }

    m.GoToNode("Other");
    EXPECT_EQ("Other", m.GetNodeName());
    EXPECT_EQ("remove video 1", services.Take().at(0));
}

TEST_F(SystemsTest, VideoSpeechAndSubtitlesFollowTheNode) {
    Flow::FlowManager& m = Load(
        "<NavNode name=\"Root\"><Object type=\"vid\" name=\"intro\"/><Object type=\"speech\" name=\"hello\"/>"
        "</NavNode><NavNode name=\"Quiet\"><Object type=\"vid\" name=\"calm\" cameraswitch=\"no\"/></NavNode>"
        "<NavNode name=\"Slow\"><Object type=\"fla\" name=\"slow.swf\"/></NavNode>");
    services.video.doCameraSwitch_ = false;
    m.GoToGroup("G");
    EXPECT_EQ((Log{"add video intro switch", "add speech hello"}), services.Take());
    EXPECT_TRUE(services.video.doCameraSwitch_);

    // The video goes as soon as the flow starts leaving; the speech only when the next node begins.
    services.flash.loadedAtOnce = false;
    m.GoToNode("Slow");
    EXPECT_EQ((Log{"create slow.swf", "remove video 1", "clear subtitles"}), services.Take());
    EXPECT_FALSE(services.video.doCameraSwitch_);
    services.flash.Movie("slow.swf")->loaded_ = true;
    m.Update(0.1f);
    Log log = services.Take();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ("remove speech 1", log[0]);
    EXPECT_EQ("clear subtitles", log[1]);

    m.GoToNode("Quiet");
    EXPECT_FALSE(services.video.doCameraSwitch_);
    services.Take();
    services.video.doCameraSwitch_ = true;
    m.GoToNode("Root");
    EXPECT_TRUE(services.video.doCameraSwitch_);
}

TEST_F(SystemsTest, SaveWaitHoldsTheCommitUntilNoSaveIsPending) {
    Flow::FlowManager& m =
        Load("<NavNode name=\"Root\"/><NavNode name=\"Saved\"><Object type=\"wait\" name=\"save\"/></NavNode>");
    m.GoToGroup("G");
    services.save.saved = false;
    m.GoToNode("Saved");
    EXPECT_EQ("Root", m.GetNodeName());
    services.save.saved = true;
    services.save.aboutToSave = true;
    m.Update(0.1f);
    EXPECT_EQ("Root", m.GetNodeName());
    services.save.aboutToSave = false;
    m.Update(0.1f);
    EXPECT_EQ("Saved", m.GetNodeName());
}

TEST_F(SystemsTest, LoadWaitShowsTheNotificationUntilTheNodeBegins) {
    Flow::FlowManager& m = Load(
        "<NavNode name=\"Root\"/><NavNode name=\"Busy\"><Object type=\"wait\" name=\"load\"/>"
        "<Object type=\"fla\" name=\"big.swf\"/><Object type=\"wait\" name=\"other\"/></NavNode>");
    m.GoToGroup("G");
    services.flash.loadedAtOnce = false;
    services.Take();
    m.GoToNode("Busy");
    m.Update(0.1f);
    EXPECT_EQ((Log{"create big.swf", "show notification 0 0"}), services.Take());
    services.flash.Movie("big.swf")->loaded_ = true;
    m.Update(0.1f);
    Log log = services.Take();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ("hide notification 0 0", log[0]);
    EXPECT_EQ("Busy", m.GetNodeName());
}

}  // namespace
