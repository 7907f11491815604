/*
 * Tests the award manager from reading its XML list to setting save flags and notifying a
 * receiver. Start loads the list, waits until it is read, then hands over the receiver and 40
 * flags. Awards are queued on a hand-stepped general queue, so a test can look at the state, or
 * shut the manager down, between the award and its execution. In-memory files stand in for the
 * disc.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <thread>
#include <vector>

#include "Core/CrossPlat/File/Tests/MemoryFileSystem.h"
#include "Core/CrossPlat/Thread/ITaskQueue.h"
#include "Core/CrossPlat/Thread/Tests/HostScheduler.h"
#include "Core/Plat/RichPresence/Wii/WiiTrophyManager.h"

using QZCore::RichPresence::WiiTrophyManager;

namespace {

// Award tasks run when the test says so, on the test's thread.
class StepQueue : public QZCore::Thread::ITaskQueue {
public:
    void Insert(QZCore::Thread::ITask& task) override { tasks.push_back(&task); }
    bool Remove(QZCore::Thread::ITask&) override { return false; }
    bool Contains(QZCore::Thread::ITask*) override { return true; }
    void DeleteAfterExecution(QZCore::Thread::ITask*) override {}
    // Runs the tasks in the order they were queued and deletes each one afterwards, so the queue
    // owns what is inserted.
    void RunAll() {
        for (QZCore::Thread::ITask* t : tasks) {
            t->Execute();
            delete t;
        }
        tasks.clear();
    }
    std::vector<QZCore::Thread::ITask*> tasks;
};

// A loader queue that runs each task as soon as it is queued, on the thread that queues it.
class AtOnceQueue : public QZCore::Thread::ITaskQueue {
public:
    // The name is noted before Execute, and the task is finished by the time Insert returns.
    void Insert(QZCore::Thread::ITask& task) override {
        names.push_back(task.GetDebugName());
        task.Execute();
    }
    bool Remove(QZCore::Thread::ITask&) override { return false; }
    bool Contains(QZCore::Thread::ITask*) override { return false; }
    // A task whose Insert has returned has already run, so it can be deleted at once.
    void DeleteAfterExecution(QZCore::Thread::ITask* task) override { delete task; }
    std::vector<std::string> names;
};

class Receiver : public WiiTrophyManager::TrophyEventHandle {
public:
    void DisplayTrophy(const std::string& name, u32 number) override {
        // Joins name and number, so one string comparison checks both, for example FirstDance#0.
        shown.push_back(name + "#" + std::to_string(number));
    }
    std::vector<std::string> shown;
};

// Each entry covers one case: several consoles' numbers with wii at 0, no wii number, a negative
// one, no id at all, the last number that fits 40 flags (39) with an extra element after the id,
// and the first that does not (40).
const char* kList =
    "<?xml version=\"1.0\"?>\n"
    "<achievements>\n"
    "  <achievement name=\"FirstDance\"><id ps3=\"7\" wii=\"0\" xwii=\"5\"/></achievement>\n"
    "  <achievement name=\"Survivor\"><id x360=\"3\"/></achievement>\n"
    "  <achievement name=\"Retired\"><id wii=\"-1\"/></achievement>\n"
    "  <achievement name=\"NoId\"></achievement>\n"
    "  <achievement name=\"AllStar\"><id wii=\"39\"/><note>text</note></achievement>\n"
    "  <achievement name=\"Beyond\"><id wii=\"40\"/></achievement>\n"
    "</achievements>\n";

class WiiTrophyManagerTest : public ::testing::Test {
protected:
    WiiTrophyManagerTest() : trophies(scheduler, disc) { std::memset(flags, 0, sizeof(flags)); }
    // A null list adds no file, which leaves the manager to cope with a missing one. The wait
    // comes before the flags and receiver are set, so every test starts with the list settled.
    void Start(const char* list) {
        if (list != nullptr) disc.Add("Awards/RUVA.xml", list);
        trophies.InitAchievementSystem("Awards/RUVA.xml", nullptr, nullptr, &general);
        while (!trophies.IsListRead()) std::this_thread::yield();
        trophies.SetTrophyEventHandle(&receiver);
        trophies.SetAchievementSaveData(flags, 40);
    }

    TestSupport::HostScheduler scheduler;
    MemoryFileSystem disc;
    StepQueue general;
    Receiver receiver;
    bool flags[48];  // 40 handed over, the rest must stay untouched
    // Declared last because its constructor takes scheduler and disc. It is also destroyed first,
    // while the queue, receiver and flags it was given still exist.
    WiiTrophyManager trophies;
};

TEST_F(WiiTrophyManagerTest, ListKeepsOnlyAwardsWithANumberOnThisConsole) {
    Start(kList);
    EXPECT_TRUE(trophies.IsEnabled("FirstDance"));
    EXPECT_TRUE(trophies.IsEnabled("AllStar"));
    EXPECT_FALSE(trophies.IsEnabled("Survivor"));
    // A number of -1 counts as having none, while 0 is a valid number, as FirstDance shows.
    EXPECT_FALSE(trophies.IsEnabled("Retired"));
    EXPECT_FALSE(trophies.IsEnabled("NoId"));
    EXPECT_FALSE(trophies.IsEnabled("firstdance"));  // names match exactly, case included
}

TEST_F(WiiTrophyManagerTest, AwardSetsItsFlagOnceAndTellsTheReceiverOnce) {
    Start(kList);
    trophies.AwardAchievement("FirstDance");
    // The second award is made before the first has been applied, so the repeat must be caught
    // even while both are pending.
    trophies.AwardAchievement("FirstDance");
    trophies.AwardAchievement("AllStar");
    // A name missing from the list is ignored without an error.
    trophies.AwardAchievement("Unknown");
    EXPECT_TRUE(receiver.shown.empty());  // applied on the general queue, never on the caller
    general.RunAll();
    EXPECT_EQ((std::vector<std::string>{"FirstDance#0", "AllStar#39"}), receiver.shown);
    EXPECT_TRUE(flags[0]);
    EXPECT_TRUE(flags[39]);
    // FirstDance also carries xwii 5 and ps3 7, so flag 5 would be set if a name merely ending in
    // wii were accepted.
    EXPECT_FALSE(flags[5]);  // only the attribute named "wii" counts
}

TEST_F(WiiTrophyManagerTest, NumberBeyondTheFlagsIsRefused) {
    Start(kList);
    // The list alone decides whether an award is enabled; the limit of 40 flags applies only when
    // it is awarded.
    ASSERT_TRUE(trophies.IsEnabled("Beyond"));
    trophies.AwardAchievement("Beyond");
    general.RunAll();
    EXPECT_TRUE(receiver.shown.empty());
    // The array has 48 entries, so index 40 can be read here although the manager was told of 40
    // flags, 0 to 39.
    EXPECT_FALSE(flags[40]);
}

TEST_F(WiiTrophyManagerTest, SaveDataIsHandedBackUntilShutdown) {
    Start(kList);
    u32 size = 0;
    // The same pointer comes back, so the manager works on the caller's flags and not on a copy.
    EXPECT_EQ(static_cast<void*>(flags), trophies.GetAchievementSaveData(&size));
    EXPECT_TRUE(trophies.DisplayAchievementScreen());
    trophies.ShutdownAchievementSystem();
    // After shutdown the manager no longer holds the flags, so their owner may release them.
    EXPECT_EQ(nullptr, trophies.GetAchievementSaveData(&size));
    trophies.AwardAchievement("FirstDance");  // no flags: nothing is issued
    general.RunAll();
    EXPECT_TRUE(receiver.shown.empty());
}

TEST_F(WiiTrophyManagerTest, AwardQueuedBeforeShutdownTouchesNeitherFlagsNorReceiver) {
    Start(kList);
    trophies.AwardAchievement("FirstDance");
    trophies.AwardAchievement("AllStar");
    // The player data and the notifications go away while the awards still wait on the general queue.
    trophies.SetTrophyEventHandle(nullptr);
    // Both awards are already queued at this point, so the tasks have to find out when they run
    // that flags and receiver are gone.
    trophies.ShutdownAchievementSystem();
    general.RunAll();
    EXPECT_TRUE(receiver.shown.empty());
    EXPECT_FALSE(flags[0]);
    EXPECT_FALSE(flags[39]);
}

// The list is one whole-file load on the loader queue, as every file of the game is.
TEST_F(WiiTrophyManagerTest, TheListIsLoadedWholeOnTheLoaderQueue) {
    // Start is not used because it passes no loader queue; here the third argument is one that
    // records the name of each task.
    disc.Add("Awards/RUVA.xml", kList);
    AtOnceQueue loader;
    trophies.InitAchievementSystem("Awards/RUVA.xml", nullptr, &loader, &general);
    while (!trophies.IsListRead()) std::this_thread::yield();
    // Exactly one entry is expected, so reading the list in several pieces would fail the test.
    EXPECT_EQ(std::vector<std::string>{"WholeBufferedFileReader::LoaderTask Awards/RUVA.xml"}, loader.names);
    EXPECT_TRUE(trophies.IsEnabled("FirstDance"));
    EXPECT_TRUE(trophies.IsEnabled("AllStar"));
}

// IsListRead still has to become true without a file, or Start would wait forever.
TEST_F(WiiTrophyManagerTest, MissingListGivesNoAwards) {
    Start(nullptr);
    EXPECT_FALSE(trophies.IsEnabled("FirstDance"));
    trophies.AwardAchievement("FirstDance");
    general.RunAll();
    EXPECT_TRUE(receiver.shown.empty());
}

TEST(WiiTrophyManagerDeathTest, AchievementWithASecondAttributeIsFatal) {
    // The statement runs in a child process, so the fatal exit does not end the test program.
    // Everything the manager needs is built inside it, and the wait keeps the child alive until
    // the list has been parsed.
    EXPECT_EXIT(
        {
            TestSupport::HostScheduler scheduler;
            MemoryFileSystem disc;
            disc.Add("a.xml", "<achievement name=\"A\" extra=\"1\"><id wii=\"1\"/></achievement>");
            WiiTrophyManager trophies(scheduler, disc);
            trophies.InitAchievementSystem("a.xml", nullptr, nullptr, nullptr);
            while (!trophies.IsListRead()) std::this_thread::yield();
        },
        ::testing::ExitedWithCode(1), "");
}

}  // namespace
