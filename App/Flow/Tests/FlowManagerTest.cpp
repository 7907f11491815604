// The screen flow: reading the documents, and the change engine driven by scripted requests, with node
// start and shutdown calls checked in order.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "App/Common/ServiceLinks.h"
#include "App/Flow/Attribute.h"
#include "App/Flow/Factory.h"
#include "App/Flow/FlowManager.h"
#include "App/Flow/FlowObject.h"
#include "Core/CrossPlat/File/Tests/MemoryFileSystem.h"
#include "Core/CrossPlat/Thread/Tests/ManualQueue.h"

namespace {

using Flow::FlowManager;
using Log = std::vector<std::string>;

// Per-node behaviour a test can change by name.
struct TraceControl {
    // Trace nodes all write to this one list in the order they are called, so a test can check
    // order across nodes as well as within one.
    Log log;
    // Both maps are read by object name with operator[], so a name no test has set reads as false:
    // the object is ready and its Initialise succeeds.
    std::map<std::string, bool> notReady;
    std::map<std::string, bool> failInit;
    // Requests an object makes on its next Update: "node:X", "group:X", "pop", "transition".
    std::map<std::string, std::string> request;
};

// "trace" objects log every call as "<op> <name>".
class TraceNode : public Flow::INode {
public:
    // The control is held by reference, so a test can change a node's behaviour after the flow has
    // been loaded and while the node is running.
    TraceNode(Flow::Attributes& attributes, TraceControl& control) : INode(attributes), c_(control) {}
    bool Initialise() override {
        c_.log.push_back("init " + name_);
        return !c_.failInit[name_];
    }
    // Logs nothing, so the expected logs do not depend on how often the flow asks.
    bool IsReady() override { return !c_.notReady[name_]; }
    void Begin() override { c_.log.push_back("begin " + name_); }
    void Update(Flow::FlowObject& flow, float) override {
        c_.log.push_back("update " + name_);
        // The request is copied and cleared before it is carried out, so it is made once: the next
        // Update of the same node just logs, unless the test sets a new request.
        std::string r = c_.request[name_];
        c_.request[name_].clear();
        // rfind with position 0 matches at the start of the string only, so this is a prefix test.
        // "node:Options" passes it, and substr(5) leaves "Options".
        if (r.rfind("node:", 0) == 0) {
            std::string n = r.substr(5);
            flow.GoToNode(n);
        } else if (r.rfind("group:", 0) == 0) {
            std::string g = r.substr(6);
            flow.GoToGroup(g);
        } else if (r == "pop") {
            flow.PopGroup();
        } else if (r == "transition") {
            flow.Transition();
        }
    }
    void End() override { c_.log.push_back("end " + name_); }
    void Shutdown() override { c_.log.push_back("shutdown " + name_); }

private:
    TraceControl& c_;
};

// Registered under the name "trace", which is what the type attribute of an Object element has to
// say for the factory to reach createNode. The new node is handed to the caller through out.
class TraceSystem : public Flow::System {
public:
    explicit TraceSystem(TraceControl& control) : System("trace"), c_(control) {}
    bool createNode(Flow::Attributes& attributes, Flow::INode** out) override {
        *out = new TraceNode(attributes, c_);
        return true;
    }

private:
    TraceControl& c_;
};

// Sets up the flow with scripted nodes and documents held in memory. Tests add documents first,
// then call Load, drive the manager, and compare Take with the calls they expect.
class FlowTest : public ::testing::Test {
protected:
    FlowTest() : system_(control), factory_("test") {
        factory_.install(&system_);
        // The services are global pointers, and the file system belongs to this fixture, so the
        // destructor has to clear them before the next test builds its own.
        ServiceLinks::SetFileSystem(&files);
        ServiceLinks::SetFileLoaderQueue(nullptr);
    }
    ~FlowTest() override {
        ServiceLinks::SetFileSystem(nullptr);
        ServiceLinks::SetFileLoaderQueue(nullptr);
    }

    // Loads at once (no queue) and returns the manager.
    std::unique_ptr<FlowManager> Load() {
        std::unique_ptr<FlowManager> m(new FlowManager);
        // The factory has to be set before Load, because the objects in the documents are created
        // through it while they are read.
        m->setFactory(&factory_);
        m->Load();
        EXPECT_TRUE(m->IsLoaded());
        return m;
    }

    // Swapping leaves the shared log empty, so a call returns just what happened since the one
    // before. Tests also call it without using the result, to drop steps they do not check.
    Log Take() {
        Log out;
        out.swap(control.log);
        return out;
    }

    // Every node of a standard graph holds one trace object named "<group>.<node>".
    static std::string Node(const std::string& group, const std::string& node, const char* type = nullptr) {
        // The type attribute is written only when one is given. Node("Main", "Stop", "halt") gives
        // a NavNode named Stop of type halt, holding a trace object that logs as "Main.Stop".
        return "<NavNode name=\"" + node + "\"" + (type ? std::string(" type=\"") + type + "\"" : "") +
               "><Object type=\"trace\" name=\"" + group + "." + node + "\"/></NavNode>";
    }
    // Three groups over two documents: Main with Root, Options and the halting Stop; Pause with
    // Root and Quit; NoRoot, which lacks the "Root" node that GoToGroup enters.
    void StandardGraph() {
        files.Add("Navigation/root.xml",
                  "<Root><Include file=\"menus.xml\"/>"
                  "<NavigationList name=\"Main\">" +
                      Node("Main", "Root") + Node("Main", "Options") + Node("Main", "Stop", "halt") +
                      "</NavigationList></Root>");
        files.Add("Navigation/menus.xml", "<Menus><NavigationList name=\"Pause\">" + Node("Pause", "Root") +
                                              Node("Pause", "Quit") +
                                              "</NavigationList>"
                                              "<NavigationList name=\"NoRoot\">" +
                                              Node("NoRoot", "Other") + "</NavigationList></Menus>");
    }

    // Members are built from top to bottom and destroyed in reverse. system_ refers to control and
    // factory_ is given a pointer to system_, so keep this order.
    TestSupport::MemoryFileSystem files;
    TraceControl control;
    TraceSystem system_;
    Flow::Factory factory_;
};

std::vector<std::string> GroupNames(const FlowManager& m) {
    std::vector<std::string> names;
    for (Flow::NavGroup* g : m.GetGroups()) names.push_back(g->GetName());
    return names;
}

TEST_F(FlowTest, IncludesLoadOnceEachBreadthFirstAndTheFirstGroupOfANameWins) {
    files.Add("Navigation/root.xml",
              "<R><Include file=\"a.xml\"/><Include file=\"b.xml\"/><NavigationList name=\"R\"/></R>");
    // Reading the root has already queued a and b. Here b and the root are known and skipped,
    // which also stops the include cycle, and c joins the end, giving the order root, a, b, c.
    files.Add("Navigation/a.xml",
              "<A><Include file=\"b.xml\"/><Include file=\"root.xml\"/><Include file=\"c.xml\"/>"
              "<NavigationList name=\"Dup\"><NavNode name=\"FromA\"/></NavigationList></A>");
    files.Add("Navigation/b.xml", "<B><NavigationList name=\"Dup\"><NavNode name=\"FromB\"/></NavigationList></B>");
    files.Add("Navigation/c.xml", "<C><NavigationList name=\"C\"/></C>");
    auto m = Load();
    EXPECT_EQ(
        (std::deque<std::string>{"Navigation/root.xml", "Navigation/a.xml", "Navigation/b.xml", "Navigation/c.xml"}),
        files.opened);
    EXPECT_EQ((std::vector<std::string>{"R", "Dup", "Dup", "C"}), GroupNames(*m));
    // Both groups named Dup stay in the list, and the lookup by name takes the one from a.xml. Had
    // it taken the one from b.xml, there would be no node FromA to enter.
    m->GoTo("Dup", "FromA");
    EXPECT_EQ("FromA", m->GetNodeName());
}

TEST_F(FlowTest, ElementsOutOfPlaceAreIgnoredAndIncludesCannotLeaveTheFolder) {
    files.Add("Navigation/root.xml",
              "<R><Object type=\"trace\" name=\"stray\"/>"
              "<NavNode name=\"Orphan\"><Object type=\"trace\" name=\"orphan\"/></NavNode>"
              "<Include file=\"../secret.xml\"/><Include file=\"sub/../../x.xml\"/><Include file=\"/abs.xml\"/>"
              "<Include file=\"PAK:/y.xml\"/>"
              "<NavigationList name=\"G\">"
              "<NavNode name=\"Root\"/>"  // an empty element opens and closes
              "<NavNode name=\"Next\"><Object type=\"trace\" name=\"next\"/><Object name=\"untyped\"/>"
              "<Object type=\"nosuch\" name=\"x\"/></NavNode>"
              "</NavigationList></R>");
    auto m = Load();
    // None of the four includes was opened. In "sub/../../x.xml" the first ".." only undoes "sub",
    // and the second climbs out of the folder, so looking at the start of a path is not enough.
    EXPECT_EQ(1u, files.opened.size());
    ASSERT_EQ(1u, m->GetGroups().size());
    Flow::NavGroup* g = m->GetGroups()[0];
    ASSERT_EQ(2u, g->GetNodes().size());
    EXPECT_EQ(0u, g->Find("Root")->GetNodes().size());
    // Of the three objects in Next one is kept: the second has no type, and the third has a type
    // the factory does not hold.
    EXPECT_EQ(1u, g->Find("Next")->GetNodes().size());
}

TEST_F(FlowTest, MalformedIncludeStopsTheProgram) {
    files.Add("Navigation/root.xml", "<R><Include file=\"a.xml\" extra=\"1\"/></R>");
    // EXPECT_DEATH runs Load in a child process and looks for "Include" in its error output, so
    // this process lives on to try the second form. The first document has an attribute too many,
    // the second a single one with the wrong name.
    EXPECT_DEATH(Load(), "Include");
    files.Add("Navigation/root.xml", "<R><Include name=\"a.xml\"/></R>");
    EXPECT_DEATH(Load(), "Include");
}

TEST_F(FlowTest, MissingRootAndTruncatedDocumentsGiveWhatWasRead) {
    {
        auto m = Load();
        EXPECT_TRUE(m->GetGroups().empty());
    }
    // The text breaks off inside a second opening tag. Group G was already closed by then and is
    // kept.
    files.Add("Navigation/root.xml", "<R><NavigationList name=\"G\"><NavNode name=\"Root\"/></NavigationList><Navi");
    auto m = Load();
    EXPECT_EQ(1u, m->GetGroups().size());
}

TEST_F(FlowTest, ScriptedNavigationThroughGroupsNodesHistoryAndReturns) {
    StandardGraph();
    auto m = Load();
    EXPECT_EQ("", m->GetGroupName());

    // From the empty state: no history entry.
    m->GoToGroup("Main");
    EXPECT_EQ((Log{"init Main.Root", "begin Main.Root"}), Take());
    EXPECT_EQ("Main", m->GetGroupName());
    EXPECT_EQ("Root", m->GetNodeName());
    EXPECT_EQ(0u, m->GetHistoryDepth());

    // An object asks for a node: prepared at once, committed by a later transition.
    control.request["Main.Root"] = "node:Options";
    m->Update(0.5f);
    EXPECT_EQ((Log{"update Main.Root", "init Main.Options"}), Take());
    EXPECT_EQ("Root", m->GetNodeName());
    control.request["Main.Root"] = "transition";
    m->Update(0.5f);
    EXPECT_EQ((Log{"update Main.Root", "end Main.Root", "shutdown Main.Root", "begin Main.Options"}), Take());
    EXPECT_EQ("Options", m->GetNodeName());

    // A group change records where the flow was; a return goes back to exactly that node.
    m->GoToGroup("Pause");
    // Unlike a request made by an object, a call on the manager also commits when the target is
    // ready. The target is initialised before the current node is ended and shut down, so for a
    // moment both are initialised.
    EXPECT_EQ((Log{"init Pause.Root", "end Main.Options", "shutdown Main.Options", "begin Pause.Root"}), Take());
    EXPECT_EQ(1u, m->GetHistoryDepth());
    m->GoTo("Pause", "Quit");  // same group named again: recorded again
    // The history now holds Main/Options and, on top of it, Pause/Root. The two returns below take
    // them off in reverse order.
    EXPECT_EQ(2u, m->GetHistoryDepth());
    Take();
    m->POPGroup();
    EXPECT_EQ("Root", m->GetNodeName());
    m->POPGroup();
    // This log covers both returns. Each runs the same four steps as a forward change, but adds no
    // history entry, so the depth goes from 2 to 0.
    EXPECT_EQ((Log{"init Pause.Root", "end Pause.Quit", "shutdown Pause.Quit", "begin Pause.Root", "init Main.Options",
                   "end Pause.Root", "shutdown Pause.Root", "begin Main.Options"}),
              Take());
    EXPECT_EQ("Main", m->GetGroupName());
    EXPECT_EQ("Options", m->GetNodeName());
    EXPECT_EQ(0u, m->GetHistoryDepth());

    // A return with no history empties the flow.
    m->POPGroup();
    EXPECT_EQ((Log{"end Main.Options", "shutdown Main.Options"}), Take());
    EXPECT_EQ("", m->GetNodeName());
    EXPECT_EQ(nullptr, m->GetFlowObject().CurrentNode());
}

TEST_F(FlowTest, UnknownTargetsCancelAndTheCommitEmptiesTheFlow) {
    StandardGraph();
    auto m = Load();
    m->GoToGroup("Main");
    Take();

    // A plain request for a node the group lacks changes nothing until a commit is requested.
    control.request["Main.Root"] = "node:Nowhere";
    m->Update(0.1f);
    EXPECT_EQ("Root", m->GetNodeName());
    control.request["Main.Root"] = "transition";
    m->Update(0.1f);
    // No init appears, since the cancelled request left no target. The commit still ends and shuts
    // down Root, and with nothing to begin the flow is left empty.
    EXPECT_EQ((Log{"update Main.Root", "update Main.Root", "end Main.Root", "shutdown Main.Root"}), Take());
    EXPECT_EQ(nullptr, m->GetFlowObject().CurrentNode());

    m->GoToGroup("NoRoot");  // a group without "Root"
    EXPECT_EQ(nullptr, m->GetFlowObject().CurrentNode());
    m->GoToGroup("Nope");
    EXPECT_EQ(nullptr, m->GetFlowObject().CurrentNode());
    // The flow was already empty, so these two failed requests have no node to end and leave no
    // calls behind.
    EXPECT_TRUE(Take().empty());
}

TEST_F(FlowTest, NodeRequestWithoutAGroupAndRequestForTheCurrentNode) {
    StandardGraph();
    auto m = Load();
    // No group is current: nothing to search, the request is cancelled.
    m->GoToNode("Root");
    EXPECT_EQ(nullptr, m->GetFlowObject().CurrentNode());
    EXPECT_TRUE(Take().empty());

    m->GoToGroup("Main");
    Take();
    // The node already current stays current: not initialised, ended or begun again.
    m->GoToNode("Root");
    EXPECT_EQ("Root", m->GetNodeName());
    EXPECT_TRUE(Take().empty());
    m->Update(0.1f);
    // The request for the current node leaves no change pending, so the node goes on with its
    // normal updates.
    EXPECT_EQ((Log{"update Main.Root"}), Take());
}

TEST_F(FlowTest, CommitWaitsForTheTargetWhileOnlyTheFirstObjectRuns) {
    files.Add("Navigation/root.xml",
              "<R><NavigationList name=\"G\">"
              "<NavNode name=\"Root\"><Object type=\"trace\" name=\"a\"/><Object type=\"trace\" name=\"b\"/></NavNode>"
              "<NavNode name=\"Slow\"><Object type=\"trace\" name=\"s1\"/><Object type=\"trace\" name=\"s2\"/>"
              "</NavNode></NavigationList></R>");
    auto m = Load();
    m->GoToGroup("G");
    m->Update(0.1f);
    EXPECT_EQ((Log{"init a", "init b", "begin a", "begin b", "update a", "update b"}), Take());

    control.notReady["s2"] = true;
    m->GoToNode("Slow");
    // The commit is tried at once and ends the current objects, but s2 is not ready, so their
    // shutdown is held back and Root stays the current node.
    EXPECT_EQ((Log{"init s1", "init s2", "end a", "end b"}), Take());
    EXPECT_EQ("Root", m->GetNodeName());
    m->Update(0.1f);
    m->Update(0.1f);
    EXPECT_EQ((Log{"update a", "update a"}), Take());  // objects ended once; only the first object runs
    control.notReady["s2"] = false;
    m->Update(0.1f);
    // The first object still gets its update before the commit goes through in the same step. The
    // end calls are not repeated, and s1 and s2 are begun but not updated until a later Update.
    EXPECT_EQ((Log{"update a", "shutdown a", "shutdown b", "begin s1", "begin s2"}), Take());
    EXPECT_EQ("Slow", m->GetNodeName());
}

TEST_F(FlowTest, HaltingNodeIsNotUpdatedUntilTheGameMovesTheFlowOn) {
    StandardGraph();
    auto m = Load();
    m->GoTo("Main", "Stop");
    EXPECT_TRUE(m->IsHalted());
    Take();
    m->Update(0.1f);
    EXPECT_TRUE(Take().empty());
    control.notReady["Main.Root"] = true;
    m->GoToNode("Root");
    // The halt is lifted by the request itself, although Stop is still the current node. That lets
    // the next Update run its first object while Root is not ready.
    EXPECT_FALSE(m->IsHalted());
    m->Update(0.1f);
    EXPECT_EQ((Log{"init Main.Root", "end Main.Stop", "update Main.Stop"}), Take());
    control.notReady["Main.Root"] = false;
    m->Update(0.1f);
    EXPECT_EQ("Root", m->GetNodeName());
}

TEST_F(FlowTest, TransitionBeforeAnyRequestCommitsTheNextPreparedOne) {
    StandardGraph();
    auto m = Load();
    m->GoToGroup("Main");
    control.request["Main.Root"] = "transition";
    // Nothing is prepared yet, so the commit cannot happen now. It is remembered rather than
    // dropped, and Root stays current.
    m->Update(0.1f);
    EXPECT_EQ("Root", m->GetNodeName());
    Take();
    control.request["Main.Root"] = "node:Options";
    m->Update(0.1f);  // prepared; the waiting commit runs at the next step of the engine
    EXPECT_EQ("Root", m->GetNodeName());
    m->Update(0.1f);
    EXPECT_EQ("Options", m->GetNodeName());
    EXPECT_EQ((Log{"update Main.Root", "init Main.Options", "update Main.Root", "end Main.Root", "shutdown Main.Root",
                   "begin Main.Options"}),
              Take());
}

TEST_F(FlowTest, AReturnReplacingAPreparedTargetShutsThatTargetDown) {
    StandardGraph();
    auto m = Load();
    m->GoToGroup("Main");
    m->GoToGroup("Pause");
    Take();
    control.request["Pause.Root"] = "node:Quit";
    m->Update(0.1f);  // Quit prepared, not committed
    EXPECT_EQ((Log{"update Pause.Root", "init Pause.Quit"}), Take());
    m->POPGroup();
    // Quit gets end and shutdown although it was never begun, so an object's End must cope with a
    // missing Begin. The replaced target is released before the new one is initialised.
    EXPECT_EQ((Log{"end Pause.Quit", "shutdown Pause.Quit", "init Main.Root", "end Pause.Root", "shutdown Pause.Root",
                   "begin Main.Root"}),
              Take());
    EXPECT_EQ("Main", m->GetGroupName());
}

TEST_F(FlowTest, AGroupRequestWhilePreparedKeepsTheEarlierTargetWithoutInitialisingItAgain) {
    StandardGraph();
    auto m = Load();
    m->GoToGroup("Main");
    Take();
    control.request["Main.Root"] = "node:Options";
    m->Update(0.1f);
    Take();
    m->GoToGroup("Pause");
    // The call commits what was already prepared, so the flow enters Options and no Pause object
    // is initialised. A return in the same state replaces the prepared target instead, as the test
    // above shows.
    EXPECT_EQ((Log{"end Main.Root", "shutdown Main.Root", "begin Main.Options"}), Take());
    EXPECT_EQ("Options", m->GetNodeName());
}

TEST_F(FlowTest, LoadsOnTheLoaderQueueAndCanBeDestroyedWhileLoading) {
    StandardGraph();
    TestSupport::ManualQueue queue;
    ServiceLinks::SetFileLoaderQueue(&queue);
    {
        FlowManager m;
        EXPECT_TRUE(m.IsLoaded());  // before Load
        m.setFactory(&factory_);
        m.Load();
        // With a queue set, Load only posts the work. The manager counts as not loaded until
        // RunAll has run the task, here on the test's own thread.
        EXPECT_FALSE(m.IsLoaded());
        queue.RunAll();
        EXPECT_TRUE(m.IsLoaded());
        EXPECT_EQ(3u, m.GetGroups().size());
    }
    {
        FlowManager m;
        m.setFactory(&factory_);
        m.Load();
    }  // destroyed first; the task still runs later, into groups of its own, and is deleted by the queue
    queue.RunAll();
    EXPECT_EQ(0u, queue.Size());
}

}  // namespace
