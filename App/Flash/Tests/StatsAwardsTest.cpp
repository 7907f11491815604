// The statistics and awards screens: the saved player's lifetime statistics and the awards of this console.
#include <thread>

#include "App/Common/Tests/SourceText.h"
#include "App/DataTracking/DanceItemLists.h"
#include "App/DataTracking/Item.h"
#include "App/Flash/StatsFlash.h"
#include "App/Flash/Tests/FlashFixture.h"
#include "App/Flash/Wii/AwardsFlash.h"
#include "App/PlayerData/SaveData.h"
#include "Core/CrossPlat/Thread/ITaskQueue.h"
#include "Core/Plat/RichPresence/Wii/WiiTrophyManager.h"
#include "tools/swfmake/SwfWriter.h"

namespace {

using FlashTestSupport::ColourMovie;
using GFxHost::Value;
using QZCore::RichPresence::WiiTrophyManager;

// No award is given in these tests: the queue never runs anything.
class IdleQueue : public QZCore::Thread::ITaskQueue {
public:
    void Insert(QZCore::Thread::ITask&) override {}
    bool Remove(QZCore::Thread::ITask&) override { return false; }
    bool Contains(QZCore::Thread::ITask*) override { return false; }
    void DeleteAfterExecution(QZCore::Thread::ITask*) override {}
};

// A platform whose award service is the console's, over the test's award list.
class AwardsApp : public FlashTestSupport::FlashApp {
public:
    AwardsApp() : FlashApp(true), trophies(scheduler, files) {}
    ~AwardsApp() override { trophies.ShutdownAchievementSystem(); }
    QZCore::RichPresence::IAchievementManager* GetAchievementManager() const override { return &trophies; }
    mutable WiiTrophyManager trophies;
    IdleQueue queue;
};

class StatsAwardsTest : public FlashTestSupport::FlashFixture {
protected:
    void SetUp() override {
        MakeMemoryThreadSafe();
        app_ = awards_ = new AwardsApp();
        Globals::InitiliseGlobals(app_, config_);
        GFxHost::SetRecording(true);
        MakePlayer();
        Globals::ItemListManager()->DataBind();
    }
    template <typename S>
    std::unique_ptr<S> Make(const std::string& file) {
        AddMovie(file, ColourMovie("404040"));
        std::unique_ptr<S> screen(new S(file.c_str(), 3, true));
        WaitLoaded(*screen);
        screen->Advance(0.0f);
        return screen;
    }
    PlayerData::ProgressData& Progress() { return PlayerData::gPlayerData->GetSavedPlayer()->GetProgress(); }
    void ReadAwards(const std::string& list) {
        // Through the file system's lock: the game's loader threads may be opening other files now.
        app_->files.Add("Awards/RUVA.xml", list);
        awards_->trophies.InitAchievementSystem("Awards/RUVA.xml", nullptr, nullptr, &awards_->queue);
        ASSERT_TRUE(TestSupport::PollUntil([&] { return awards_->trophies.IsListRead(); }));
    }

    AwardsApp* awards_ = nullptr;
};

TEST_F(StatsAwardsTest, StatisticsAnswerTheirKeyAndTheProfileValue) {
    std::unique_ptr<FlashMovies::StatsFlash> screen = Make<FlashMovies::StatsFlash>("flash/stats.swf");
    DataTracking::ItemList* profile = Globals::ItemListManager()->GetList(DataTracking::ITEMLIST_PROFILE);
    EXPECT_EQ("\"<STATS.FULL_SONGS_PLAYED>\"", Call(*screen, "GetStatName", {Value::Num(0)}).ToString());
    EXPECT_EQ("\"<STATS.HIGHEST_SURVIVAL_MODE_SCORE>\"", Call(*screen, "GetStatName", {Value::Num(12)}).ToString());
    // A new profile has played for no time at all.
    EXPECT_EQ("\"0\"", Call(*screen, "GetStatValue", {Value::Num(11)}).ToString());
    struct Case {
        s32 stat;
        const char* item;
        s32 value;
        const char* reply;
    };
    const Case cases[] = {
        {0, "full_songs_played", 7, "\"7\""},
        {4, "ap_short_rank_tracks", 12345, "\"12345\""},
        {11, "total_game_time_played", -42, "\"-42\""},  // a negative value keeps its sign
        {12, "highest_survival_mode_score", 2147483647, "\"2147483647\""},
    };
    for (const Case& c : cases) {
        profile->GetItem(std::string(c.item))->Set(c.value);
        EXPECT_EQ(c.reply, Call(*screen, "GetStatValue", {Value::Num(c.stat)}).ToString()) << c.item;
    }
    for (s32 stat = 0; stat < FlashMovies::STATS_COUNT; ++stat)
        EXPECT_NE(nullptr, profile->GetItem(std::string(FlashMovies::gStatToItem[stat]))) << stat;
}

TEST_F(StatsAwardsTest, AStatisticOutsideTheTablesOrAWrongCallGetsNoReply) {
    std::unique_ptr<FlashMovies::StatsFlash> screen = Make<FlashMovies::StatsFlash>("flash/stats.swf");
    const std::vector<std::vector<Value>> wrong = {
        {Value::Num(13)}, {Value::Num(-1)}, {Value::Num(1000000)}, {}, {Value::Str("3")}, {Value::Num(3), Value::Num(1)},
    };
    for (const std::vector<Value>& args : wrong) {
        EXPECT_EQ("undefined", Call(*screen, "GetStatName", args).ToString());
        EXPECT_EQ("undefined", Call(*screen, "GetStatValue", args).ToString());
    }
    // Names match exactly; the common calls stay.
    EXPECT_EQ("undefined", Call(*screen, "getStatName", {Value::Num(1)}).ToString());
    EXPECT_EQ("\"Wii\"", Call(*screen, "GetPlatform").ToString());
}

TEST_F(StatsAwardsTest, AwardsListOnlyTheConsolesAwardsAndOnlyACounterOfOneIsEarned) {
    ReadAwards(
        "<?xml version=\"1.0\"?>\n<achievements>\n"
        "  <achievement name=\"a_sharp\"><id wii=\"3\"/></achievement>\n"
        "  <achievement name=\"50_per_cent\"><id wii=\"0\"/></achievement>\n"
        "  <achievement name=\"a_major\"><id wii=\"1\"/></achievement>\n"
        "  <achievement name=\"a_minor\"><id x360=\"2\"/></achievement>\n"
        "</achievements>\n");
    Progress().trackedAchievementItems[0] = 1;   // "50_per_cent"
    Progress().trackedAchievementItems[1] = 2;   // "a_major": a counter of 2 is not an award
    Progress().trackedAchievementItems[2] = 1;   // "a_minor": not an award of this console
    Progress().trackedAchievementItems[3] = -1;  // "a_sharp"
    std::unique_ptr<FlashMovies::AwardsFlash> screen = Make<FlashMovies::AwardsFlash>("flash/awards.swf");
    for (int twice = 0; twice < 2; ++twice) {
        EXPECT_EQ("undefined", Call(*screen, "GetAwardsData", {Value::Num(5)}).ToString());
        // In the order of the award items, whatever the order of the list.
        EXPECT_EQ("[50_per_cent, a_major, a_sharp]", Variable(*screen, "_root.awardNames"));
        // The engine hands a movie its flags as the numbers 1 and 0.
        EXPECT_EQ("[1, 0, 0]", Variable(*screen, "_root.awardStates"));
    }
}

TEST_F(StatsAwardsTest, AnAwardServiceWithoutAwardsGivesTwoEmptyArrays) {
    ReadAwards("<?xml version=\"1.0\"?>\n<achievements>\n</achievements>\n");
    std::unique_ptr<FlashMovies::AwardsFlash> screen = Make<FlashMovies::AwardsFlash>("flash/awards.swf");
    Call(*screen, "GetAwardsData");
    EXPECT_EQ("[]", Variable(*screen, "_root.awardNames"));
    EXPECT_EQ("[]", Variable(*screen, "_root.awardStates"));
}

// The sample disc's awards screen with 200 awards: ten a page, twenty pages, each filled in one entry of the movie's
// code, never stopped; the D-pad's turn to the last page empties the rows for a frame drawn and then shows its ten.
TEST_F(StatsAwardsTest, TheAwardsScreenShowsTwoHundredAwardsTenAPage) {
    const int kAwards = 200;
    std::string description, error;
    ASSERT_TRUE(SwfMake::ExpandIncludes((SourceText::DiscSources() / "movies" / "awards.txt").string(), &description,
                                        &error)) << error;
    // The rows are filled from the lists set below: the movie's own call of the game, which would set the console's
    // list in their place, is left out.
    const std::string ask = "  ExternalInterface.call(\"GetAwardsData\")\n";
    ASSERT_NE(description.find(ask), std::string::npos);
    description.erase(description.find(ask), ask.size());
    AddMovie("flash/awards.swf", description);
    std::unique_ptr<FlashMovies::AwardsFlash> screen(new FlashMovies::AwardsFlash("flash/awards.swf", 3, true));
    WaitLoaded(*screen);
    screen->Advance(0.0f);
    GFxMovieView* view = screen->GetMovieView();
    ASSERT_NE(view, nullptr);
    std::vector<std::string> names;
    std::vector<const char*> texts;
    std::vector<SInt> states;
    for (int i = 0; i < kAwards; ++i) names.push_back("award_" + std::to_string(i));
    for (const std::string& n : names) texts.push_back(n.c_str());
    for (int i = 0; i < kAwards; ++i) states.push_back(i % 3 == 0);
    ASSERT_TRUE(view->SetVariableArray(GFxMovieView::SA_String, "_root.awardNames", 0, texts.data(), kAwards));
    ASSERT_TRUE(view->SetVariableArray(GFxMovieView::SA_Int, "_root.awardStates", 0, states.data(), kAwards));
    const GFxHost::ScriptWork before = GFxHost::GetScriptWork(view);
    GFxValue answer;
    auto text = [view](const char* path) {
        std::string out;
        EXPECT_TRUE(GFxHost::GetVariableText(view, path, &out)) << path;
        return out;
    };
    EXPECT_TRUE(view->Invoke("_root.showAwards", nullptr, &answer, 0));
    EXPECT_EQ("<ACHIEVEMENT.N_AWARD_0>", text("award0.name"));
    EXPECT_EQ("<LABEL.EARNED>", text("award0.earned"));
    EXPECT_EQ("<ACHIEVEMENT.N_AWARD_9>", text("award9.name"));
    EXPECT_EQ("1 / 20", text("pageText"));
    GFxValue last(19.0);
    EXPECT_TRUE(view->Invoke("_root.turn", &answer, &last, 1));
    EXPECT_EQ("", text("award9.name"));
    EXPECT_TRUE(view->Invoke("_root.clockFrame", nullptr, &answer, 0));
    EXPECT_EQ("", text("award9.name"));
    EXPECT_TRUE(view->Invoke("_root.clockFrame", nullptr, &answer, 0));
    EXPECT_EQ("<ACHIEVEMENT.N_AWARD_199>", text("award9.name"));
    EXPECT_EQ("<LABEL.EARNED>", text("award8.earned"));
    EXPECT_EQ("", text("award9.earned"));
    EXPECT_EQ("20 / 20", text("pageText"));
    EXPECT_EQ(before.stops, GFxHost::GetScriptWork(view).stops);
}

}  // namespace
