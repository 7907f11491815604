// The menu videos over players and a stopwatch the test drives, a task queue it runs by hand, and
// configuration and project files in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "App/File/AppFileSystem.h"
#include "App/Game/Tests/DrawingFakes.h"
#include "App/Main/Globals.h"
#include "App/Render/ActiveRenderLayers.h"
#include "App/Scoring/Tests/ScoringGlobals.h"
#include "App/UIVideo/UIVideoManager.h"
#include "App/VornProjects/Project.h"
#include "Core/CrossPlat/Thread/Tests/ManualQueue.h"
#include "Core/CrossPlat/Timer/IStopwatch.h"
#include "Core/CrossPlat/Util/Random.h"

namespace {

using Game::UIVideoManager;
using Task = UIVideoManager::VideoConfigLoaderTask;
using TestSupport::FakeBitmapPlayer;

// A clock that stands still unless the test writes `time`. Start and Stop just note the state, so
// time added while it is stopped still counts, and Reset goes back to zero without stopping it.
class ManualStopwatch : public QZCore::Timer::IStopwatch {
public:
    void Start() override { running = true; }
    void Stop() override { running = false; }
    void Reset() override { time = 0.0; }
    double GetTime() const override { return time; }
    double time = 0.0;
    bool running = false;
};

// Lends out its one stopwatch by address, so DestroyStopwatch has nothing to free and the fixture
// can set the time the manager reads. The member is mutable because CreateStopwatch is const.
class ManualTimer : public QZCore::Timer::ITimer {
public:
    s64 GetLocalTime() const override { return 0; }
    void Sleep(double) const override {}
    QZCore::Timer::IStopwatch* CreateStopwatch() const override { return &stopwatch; }
    void DestroyStopwatch(QZCore::Timer::IStopwatch*) const override {}
    mutable ManualStopwatch stopwatch;
};

// Players that are loaded at once unless told otherwise, and a bitmap per request.
class VideoGraphics : public TestSupport::PixelGraphics {
public:
    // The arguments are ignored. The fake stays owned by `players`, and `playersLoad` decides
    // whether it reports itself loaded from the start.
    QZCore::Graphics::IBinkToBitmapPlayer* CreateBinkToBitmapPlayer(QZCore::Thread::Priority, u32) override {
        players.emplace_back(new FakeBitmapPlayer());
        players.back()->loaded = playersLoad;
        return players.back().get();
    }
    void DestroyBinkToBitmapPlayer(QZCore::Graphics::IBinkToBitmapPlayer* player) override {
        // The fake is noted but not freed: a destroyed player can still be looked at, and its
        // address cannot be given to a later one, which would confuse the search in Player.
        destroyedPlayers.push_back(player);
    }
    // The live player of a movie folder.
    FakeBitmapPlayer* Player(const std::string& folder) {
        // Newest first, because a movie that plays twice gets a second player. A null answer means
        // that no live player has this movie, which the tests take as proof that the manager gave
        // it back.
        for (auto it = players.rbegin(); it != players.rend(); ++it) {
            if ((*it)->movie == folder + "/video.bik" &&
                std::find(destroyedPlayers.begin(), destroyedPlayers.end(), it->get()) == destroyedPlayers.end())
                return it->get();
        }
        return nullptr;
    }
    std::vector<std::unique_ptr<FakeBitmapPlayer>> players;
    std::vector<QZCore::Graphics::IBinkToBitmapPlayer*> destroyedPlayers;
    bool playersLoad = true;
};

// Stands at the end of the background path in place of the Flash movies. SendBackground passes on
// changes only, so the list holds no entry for a frame that kept its background.
class RecordingManager : public UIVideoManager {
public:
    using UIVideoManager::UIVideoManager;
    std::vector<MenuBackground> backgrounds;

protected:
    void SetMenuBackground(MenuBackground background) override { backgrounds.push_back(background); }
};

// Wraps the tags of Change in the one store entry, "Backdrop", that LoadBackgroundChanges looks
// for.
std::string Project(const std::string& changes) {
    return "<VornProject><TagStoreEntry><TagLineName>Backdrop</TagLineName>" + changes +
           "</TagStoreEntry></VornProject>";
}

// One backdrop change: Change(25, "Cam_A_BG") selects, by the manager's table, camera C for the
// frames after 25.
std::string Change(int frame, const std::string& backdrop) {
    return "<Tag><FrameNumber>" + std::to_string(frame) + "</FrameNumber><TagName>SetBackdrop</TagName>" +
           "<CustomData type=\"BackdropCustomData\"><Backdrop>" + backdrop + "</Backdrop></CustomData></Tag>";
}

void Parse(Task& task, const std::string& xml) { task.ParseBuffer(xml.data(), static_cast<s32>(xml.size())); }

class UIVideoManagerTest : public TestSupport::ScoringGlobals {
protected:
    UIVideoManagerTest() {
        // The files in memory are not to be changed while a queue reads them.
        TestSupport::Drain(*Globals::FileLoaderQueue());
        // The base path has no slash, so the parser adds one and the movies become
        // "UI_Videos/Main1" and so on. The three aliases cover a choice of two movies, a
        // collection that hides the idle video, and one with nothing to play.
        App().files.Add("UI_Videos/UIConfig.xml",
                        "<UIVideos><VideoPathBase>UI_Videos</VideoPathBase><IdleVideo>Idle</IdleVideo>"
                        "<MovieAlias name=\"presenter_main\"><Video>Main1 Main2</Video></MovieAlias>"
                        "<MovieAlias name=\"presenter_options\" playidle=\"false\"><Video>Options1</Video></MovieAlias>"
                        "<MovieAlias name=\"empty\"></MovieAlias></UIVideos>");
        // The idle video starts on camera A and changes to camera C after frame 25, so a test that
        // looks at its background must stay within the first frames.
        App().files.Add("UI_Videos/Idle/VornProject.vorn", Project(Change(0, "Cam_A_ZOOMED") + Change(25, "Cam_A_BG")));
        App().files.Add("UI_Videos/Main1/VornProject.vorn", Project(Change(0, "Cam_B_BG")));
        App().files.Add("UI_Videos/Main2/VornProject.vorn", Project(Change(0, "Cam_B_BG")));
        App().files.Add("UI_Videos/Options1/VornProject.vorn", Project(Change(0, "Cam_C_BG")));
        // The Scaleform loader, the Flash manager and the read-ahead manager are null; the manager
        // skips the steps that need the first two and just passes the third on to the players.
        manager.reset(new RecordingManager(nullptr, Globals::ActiveRenderLayers(), &graphics, &renderer,
                                           Globals::FileSystem(), nullptr, nullptr, &queue, &timer));
    }
    ~UIVideoManagerTest() override {
        // The manager goes first because it may hand an unfinished configuration task to the
        // queue; running the queue afterwards lets that task be deleted.
        manager.reset();
        queue.RunAll();
    }
    // One frame: the queue's work, then the tick.
    void Frame(float dt = 0.04f) {
        // Queued work comes before the tick, so what one tick queues is finished when the next one
        // looks. The clock also moves before the tick, which therefore sees a time that includes
        // dt.
        queue.RunAll();
        timer.stopwatch.time += dt;
        manager->Tick(dt);
    }
    // Up to the menus: configuration, idle video, unpaused.
    void Ready() {
        // The first frame queues the configuration, the second takes it and starts the idle video,
        // and the third finds that video loaded. The limit ends the loop if loading never
        // finishes. A failing ASSERT leaves just this helper, not the test that called it.
        for (int i = 0; i < 4 && !manager->IsReady(); ++i) Frame();
        ASSERT_TRUE(manager->IsReady());
        manager->IdlePause(false);
        Frame();
        ASSERT_EQ(manager->GetIdleVideo(), manager->GetActiveVideo());
    }
    // Needs an active video, so call it after Ready or after a check that one plays.
    const std::string& ActiveFolder() { return manager->GetActiveVideo()->path_; }

    TestSupport::ManualQueue queue;
    VideoGraphics graphics;
    TestSupport::RecordingRenderer2D renderer;
    ManualTimer timer;
    // Declared last so that it is destroyed before the queue, the graphics, the renderer and the
    // timer, to which it keeps plain pointers.
    std::unique_ptr<RecordingManager> manager;
};

TEST_F(UIVideoManagerTest, ConfigurationFilesAndWhatTheLoaderMakesOfThem) {
    struct Case {
        const char* name;
        std::string xml;
        std::string base;
        std::string idle;
        std::vector<std::vector<std::string>> movies;  // per collection
        std::vector<bool> playIdle;
    };
    // The expected values are the base path, the idle movie, the movies of each collection and its
    // playIdle_. In the case with two aliases the base is empty, so "m" gets no prefix, and
    // "False" leaves the idle video on because only the exact text "false" turns it off.
    const Case cases[] = {
        {"base without a slash gets one", "<R><VideoPathBase>V</VideoPathBase><IdleVideo>I</IdleVideo></R>", "V/",
         "I", {}, {}},
        {"base with a slash stays", "<R><VideoPathBase>V/</VideoPathBase></R>", "V/", "", {}, {}},
        {"last word wins", "<R><VideoPathBase>A B</VideoPathBase><IdleVideo>x y</IdleVideo></R>", "B/", "y", {}, {}},
        {"two words, two movies",
         "<R><VideoPathBase>V</VideoPathBase><MovieAlias name=\"a\"><Video>m1 m2</Video></MovieAlias></R>", "V/", "",
         {{"V/m1", "V/m2"}}, {true}},
        {"a video before any alias is ignored",
         "<R><Video>lost</Video><MovieAlias name=\"a\" playidle=\"false\"><Video>m</Video></MovieAlias>"
         "<MovieAlias name=\"b\" playidle=\"False\"/></R>",
         "", "", {{"m"}, {}}, {false, true}},
        {"text after a nested element is not the video's",
         "<R><MovieAlias name=\"a\"><Video>m1<i>x</i>m2</Video><Other>o</Other></MovieAlias></R>", "", "", {{"m1"}},
         {true}},
        {"names are exact", "<R><videopathbase>V</videopathbase><MovieAlias name=\"a\"><video>m</video></MovieAlias></R>",
         "", "", {{}}, {true}},
    };
    for (const Case& c : cases) {
        // Neither a file system nor a queue is needed, since ParseBuffer is called directly with
        // the text.
        Task task("UIConfig.xml", nullptr, nullptr);
        Parse(task, c.xml);
        EXPECT_EQ(c.base, task.GetVideoPath()) << c.name;
        EXPECT_EQ(c.idle, task.GetIdleVideoPath()) << c.name;
        std::vector<UIVideoManager::VideoCollectionInfo*> taken = task.TakeCollections();
        ASSERT_EQ(c.movies.size(), taken.size()) << c.name;
        for (size_t i = 0; i < taken.size(); ++i) {
            EXPECT_EQ(c.movies[i], taken[i]->movieNames_) << c.name;
            // The list of movies still to be drawn starts out full, so the first draws already
            // form a complete cycle.
            EXPECT_EQ(c.movies[i], taken[i]->playbackCount_) << c.name;
            EXPECT_EQ(c.playIdle[i], taken[i]->playIdle_) << c.name;
            EXPECT_EQ(UIVideoManager::IdForName(taken[i]->GetName()).id_, taken[i]->id_.id_) << c.name;
            // TakeCollections passes ownership on, so the task's destructor no longer frees these.
            delete taken[i];
        }
    }
    // The identifier is the CRC-32 (Koopman polynomial) of the name's bytes.
    EXPECT_NE(UIVideoManager::IdForName("a").id_, UIVideoManager::IdForName("A").id_);
    // A checksum over no bytes is zero, so an unnamed collection has identifier 0.
    EXPECT_EQ(0u, UIVideoManager::IdForName("").id_);
}

TEST_F(UIVideoManagerTest, EveryMovieOfACollectionPlaysOnceBeforeAnyPlaysAgain) {
    // The seed makes the run repeatable. The checks do not depend on the order it gives, because
    // each cycle is sorted before it is compared.
    QZCore::Util::SRand(7);
    UIVideoManager::VideoCollectionInfo three(nullptr, nullptr);
    // Both lists are filled by hand here, as the parser does: one keeps the names, the other is
    // used up by the draws.
    three.movieNames_ = three.playbackCount_ = {"a", "b", "c"};
    std::map<std::string, int> counts;
    // Three cycles of three draws make nine, so each name must come up three times in all. A movie
    // may still follow itself where two cycles meet.
    for (int cycle = 0; cycle < 3; ++cycle) {
        std::vector<std::string> picked;
        for (int i = 0; i < 3; ++i) picked.push_back(three.GetRandomMovie());
        std::sort(picked.begin(), picked.end());
        EXPECT_EQ(std::vector<std::string>({"a", "b", "c"}), picked) << "cycle " << cycle;
        for (const std::string& m : picked) ++counts[m];
    }
    EXPECT_EQ(3, counts["a"]);
    EXPECT_EQ(3, counts["b"]);
    EXPECT_EQ(3, counts["c"]);

    UIVideoManager::VideoCollectionInfo one(nullptr, nullptr);
    one.movieNames_ = one.playbackCount_ = {"only"};
    // With one movie the list empties and is refilled at each draw.
    for (int i = 0; i < 4; ++i) EXPECT_EQ("only", one.GetRandomMovie());

    // A collection without movies has nothing to pick (and no division by its size).
    UIVideoManager::VideoCollectionInfo none(nullptr, nullptr);
    EXPECT_EQ("", none.GetRandomMovie());
}

TEST_F(UIVideoManagerTest, ReadyOnceTheIdleVideoHasLoaded) {
    // With neither an active nor a next video the time left is the negative marker.
    EXPECT_FLOAT_EQ(-9999.0f, manager->GetTimeRemaining());
    EXPECT_FALSE(manager->IsReady());
    // Tick is called without Frame, so the queue does not run and the configuration task is still
    // waiting when readiness is checked.
    manager->Tick(0.04f);  // the configuration is queued
    EXPECT_FALSE(manager->IsReady());
    EXPECT_TRUE(Globals::ActiveRenderLayers()->LayerExists(manager.get()));
    // This frame reads the configuration and creates the idle video; the next one finishes that
    // video's project file.
    Frame();
    Frame();
    ASSERT_TRUE(manager->IsReady());
    EXPECT_EQ("UI_Videos/", manager->GetBaseFilepath());
    // The alias without movies counts as a collection too.
    ASSERT_EQ(3u, manager->GetCollections().size());
    EXPECT_EQ("UI_Videos/Idle", manager->GetIdleVideo()->path_);
    EXPECT_TRUE(graphics.Player("UI_Videos/Idle")->looping);
    // Before the menus start the idle video waits; nothing plays and the time left is unknown.
    EXPECT_EQ(UIVideoManager::IDLE_WAIT, manager->GetIdleMode());
    EXPECT_EQ(nullptr, manager->GetActiveVideo());
    EXPECT_FLOAT_EQ(-9999.0f, manager->GetTimeRemaining());
    manager->IdlePause(false);
    Frame();
    EXPECT_EQ(manager->GetIdleVideo(), manager->GetActiveVideo());
    // The idle video's first backdrop ("Cam_A_ZOOMED") is camera A.
    EXPECT_EQ(UIVideoManager::FMBG_CAM_A, manager->GetCurrentBackground());
    FakeBitmapPlayer* idle = graphics.Player("UI_Videos/Idle");
    // The fake movie has 100 frames at 25 a second: at frame 1 the answer would be 99 / 25 = 3.96
    // seconds.
    EXPECT_FLOAT_EQ((100.0f - idle->frame) / 25.0f, manager->GetTimeRemaining());
}

TEST_F(UIVideoManagerTest, ACollectionsVideoPlaysOverTheIdleVideoAndHandsBack) {
    Ready();
    // Forgets what Ready sent, so that the last check sees changes made from here on.
    manager->backgrounds.clear();
    UIVideoManager::VideoInfo info;
    info.movieAlias_ = "presenter_main";
    info.waitTime_ = 0.5f;
    const UIVideoManager::VideoID id = manager->AddPlayableVideo(info);
    EXPECT_EQ(UIVideoManager::IdForName("presenter_main").id_, id.id_);
    // The tick turns the request into the next video. Its project file has only just been queued,
    // so it cannot start in this frame.
    Frame();
    ASSERT_NE(nullptr, manager->GetNextVideo());
    EXPECT_FALSE(manager->IsIdle());
    // Loaded, it waits for its wait time on the stopwatch.
    Frame();
    EXPECT_EQ(manager->GetIdleVideo(), manager->GetActiveVideo());
    // Frame adds 0.04 before the tick, which makes 0.49: still short of the wait of 0.5.
    timer.stopwatch.time = 0.45;
    Frame();
    EXPECT_EQ(manager->GetIdleVideo(), manager->GetActiveVideo());
    // Now the tick sees 0.54, which is above the wait, and the video starts.
    timer.stopwatch.time = 0.5;
    Frame();
    ASSERT_NE(manager->GetIdleVideo(), manager->GetActiveVideo());
    const std::string folder = ActiveFolder();
    EXPECT_TRUE(folder == "UI_Videos/Main1" || folder == "UI_Videos/Main2") << folder;
    // Both movies of the collection use the same backdrop, so the random choice does not matter
    // here.
    EXPECT_EQ(UIVideoManager::FMBG_CAM_B, manager->GetCurrentBackground());
    // At its end the idle video is back: camera A, then the idle video's own background.
    graphics.Player(folder)->finished = true;
    // The first frame's update notices the end and marks the video done; the second frame's tick
    // deletes it and makes the idle video active.
    Frame();
    Frame();
    EXPECT_EQ(manager->GetIdleVideo(), manager->GetActiveVideo());
    EXPECT_TRUE(manager->IsIdle());
    EXPECT_NE(nullptr, graphics.Player("UI_Videos/Idle"));
    EXPECT_EQ(nullptr, graphics.Player(folder));
    EXPECT_FALSE(manager->backgrounds.empty());
}

// The flow's node hands back what AddPlayableVideo gave it; a request that started nothing must not stop
// the idle video.
TEST_F(UIVideoManagerTest, ARequestThatStartsNothingRemovesNothing) {
    Ready();
    // In turn: the hint that has no video, an unknown alias, a collection without movies, and a
    // known alias in the wrong letter case, which AddPlayableVideo does not match.
    for (const char* alias : {"IDLEHINT", "no such alias", "empty", "PRESENTER_MAIN"}) {
        UIVideoManager::VideoInfo info;
        info.movieAlias_ = alias;
        const UIVideoManager::VideoID id = manager->AddPlayableVideo(info);
        // This value belongs to the idle video, so a request that started nothing must not answer
        // with it.
        EXPECT_NE(0xFFFFFFFFu, id.id_) << alias;
        manager->RemovePlayableVideo(id);
        Frame();
        Frame();
        EXPECT_EQ(manager->GetIdleVideo(), manager->GetActiveVideo()) << alias;
        EXPECT_EQ(nullptr, manager->GetNextVideo()) << alias;
        ASSERT_NE(nullptr, graphics.Player("UI_Videos/Idle")) << alias;
    }
}

TEST_F(UIVideoManagerTest, ACollectionThatHidesTheIdleVideoDrawsNothingOnceItsVideoEnds) {
    Ready();
    UIVideoManager::VideoInfo info;
    info.movieAlias_ = "presenter_options";
    manager->AddPlayableVideo(info);
    // One frame to make the request the next video and queue its project, one to find it loaded
    // and start it.
    Frame();
    Frame();
    ASSERT_EQ("UI_Videos/Options1", ActiveFolder());
    EXPECT_EQ(UIVideoManager::FMBG_CAM_A_ZOOMED, manager->GetCurrentBackground());  // what "Cam_C_BG" selects
    graphics.Player("UI_Videos/Options1")->finished = true;
    Frame();
    Frame();
    EXPECT_EQ(manager->GetIdleVideo(), manager->GetActiveVideo());
    EXPECT_EQ(UIVideoManager::FMBG_NONE, manager->GetCurrentBackground());
    // Render asks the active player for its bitmap, so the number of fetches tells whether
    // anything was drawn.
    const int fetches = graphics.Player("UI_Videos/Idle")->bitmapFetches;
    manager->Render();
    EXPECT_EQ(fetches, graphics.Player("UI_Videos/Idle")->bitmapFetches);
    // "IDLEHINT" shows it again.
    info.movieAlias_ = "IDLEHINT";
    manager->AddPlayableVideo(info);
    Frame();
    // One tick is enough, because the hint starts no video and only lets the idle video's own
    // background through again.
    EXPECT_EQ(UIVideoManager::FMBG_CAM_A, manager->GetCurrentBackground());
    manager->Render();
    EXPECT_EQ(fetches + 1, graphics.Player("UI_Videos/Idle")->bitmapFetches);
}

TEST_F(UIVideoManagerTest, BackgroundsFollowTheProjectsBackdropTags) {
    // The names try other letter case ("cam_b_bg"), a longer name that begins with a known one
    // ("Cam_A_BG_wide") and an unknown one ("Studio").
    App().files.Add("V/VornProject.vorn", Project(Change(10, "cam_b_bg") + Change(20, "Cam_A_BG_wide") +
                                                  Change(30, "Studio") + Change(40, "Cam_C_BG") +
                                                  Change(50, "CAM_A_ZOOMED")));
    UIVideoManager::Video video(UIVideoManager::VideoInfo(), UIVideoManager::VideoID(), "V", true);
    // With a null queue no tick or queue run is needed: the video must be loaded at the first
    // question.
    video.Initialise(Globals::FileSystem(), nullptr, nullptr, &graphics, nullptr);
    ASSERT_TRUE(video.IsLoaded());
    using B = UIVideoManager::MenuBackground;
    const std::vector<std::pair<B, s32>> expected = {{UIVideoManager::FMBG_CAM_B, 10},
                                                     {UIVideoManager::FMBG_CAM_C, 20},
                                                     {UIVideoManager::FMBG_NONE, 30},
                                                     {UIVideoManager::FMBG_CAM_A_ZOOMED, 40},
                                                     {UIVideoManager::FMBG_CAM_A, 50}};
    // The unknown backdrop must keep its entry, as "no background", or the one before it would go
    // on past frame 30.
    ASSERT_EQ(expected.size(), video.backgroundEntries_.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i].first, video.backgroundEntries_[i].background);
        EXPECT_EQ(expected[i].second, video.backgroundEntries_[i].frame);
    }
    // Loading alone selects the first entry; no Update has run yet.
    EXPECT_EQ(UIVideoManager::FMBG_CAM_B, video.currentBackground_);
    // The background of the last change below the frame; before the first, the last one (the loop wraps).
    FakeBitmapPlayer* player = graphics.Player("V");
    // A change takes effect on the frame after its own: frame 10 still shows the last entry, from
    // frame 50, and frame 11 shows the one from frame 10. For frame 41 the latest change below it
    // is the one at 40.
    const std::pair<u32, B> frames[] = {{5, UIVideoManager::FMBG_CAM_A},
                                        {10, UIVideoManager::FMBG_CAM_A},
                                        {11, UIVideoManager::FMBG_CAM_B},
                                        {41, UIVideoManager::FMBG_CAM_A_ZOOMED}};
    for (const auto& f : frames) {
        player->frame = f.first - 1;  // Update advances one frame
        video.Update(0.04f);
        EXPECT_EQ(f.second, video.currentBackground_) << "frame " << f.first;
    }
    // The destructor does not return the player to the graphics, so a video used without the
    // manager must be finalised by hand.
    video.Finalise(&graphics);
}

TEST_F(UIVideoManagerTest, AScreensRequestWaitsAloneAndMissingNamesAreRefused) {
    Ready();
    // The refusals in order: an unknown collection and an empty one, both even with a random
    // choice allowed, and then a movie the collection lacks with no random choice allowed.
    EXPECT_FALSE(manager->PlayThisMovie("nothing", "", true));
    EXPECT_FALSE(manager->PlayThisMovie("empty", "", true));
    EXPECT_FALSE(manager->PlayThisMovie("presenter_main", "UI_Videos/Main9", false));
    // Collection and movie are both found without regard to letter case, and the movie is named by
    // its whole path, base included.
    EXPECT_TRUE(manager->PlayThisMovie("PRESENTER_MAIN", "ui_videos/main2", false));
    EXPECT_FALSE(manager->IsIdle());
    // A second request while the first has not started changes nothing.
    EXPECT_TRUE(manager->PlayThisMovie("presenter_options", "UI_Videos/Options1", false));
    // The first frame makes the request the next video, the second starts it. That Main2 plays
    // shows that the refused and the later requests left it alone.
    Frame();
    Frame();
    ASSERT_NE(manager->GetIdleVideo(), manager->GetActiveVideo());
    EXPECT_EQ("UI_Videos/Main2", ActiveFolder());
    // The stop only marks the video; the following tick deletes it and brings the idle video back.
    manager->StopThisMovie("Presenter_Main");
    Frame();
    Frame();
    EXPECT_EQ(manager->GetIdleVideo(), manager->GetActiveVideo());
}

TEST_F(UIVideoManagerTest, TheSharedBitmapIsServedAtTheAddressesSize) {
    QZCore::Scaleform::ImageLoader::ImageInfo info;
    EXPECT_FALSE(manager->LoadImageLoaderImage("img://pimsa_640x480", info));  // no bitmap before the configuration
    Ready();
    struct Case {
        const char* address;
        u32 width, height;
    };
    // The value 4294967297 is 2^32 + 1 and would pass as 1 if the digits were allowed to wrap;
    // 4097 is one above the largest side and 4096 is the largest still read.
    const Case cases[] = {{"img://pimsa_640x480", 640, 480}, {"img://pimsa_128x96", 128, 96}, {"img://pimsa", 0, 0},
                          {"img://pimsa_12", 0, 0},
                          // Sizes no movie can mean are not read: the picture keeps its own size.
                          {"img://pimsa_-5x-5", 0, 0}, {"img://pimsa_640x-480", 0, 0},
                          {"img://pimsa_4294967297x480", 0, 0}, {"img://pimsa_0x480", 0, 0},
                          {"img://pimsa_4097x480", 0, 0}, {"img://pimsa_ 640x480", 0, 0},
                          {"img://pimsa_4096x16", 4096, 16}};
    for (const Case& c : cases) {
        QZCore::Scaleform::ImageLoader::ImageInfo answer;
        // A size that cannot be read still gets the picture; just the target size becomes 0 by 0.
        ASSERT_TRUE(manager->LoadImageLoaderImage(c.address, answer)) << c.address;
        EXPECT_TRUE(answer.isMemoryImage_);
        ASSERT_NE(nullptr, answer.memImage_);
        // The bitmap is the same for all addresses; the requested size travels beside it and does
        // not rescale it.
        EXPECT_EQ(640u, answer.memImage_->GetSize().x);
        EXPECT_EQ(c.width, answer.targetWidth_) << c.address;
        EXPECT_EQ(c.height, answer.targetHeight_) << c.address;
    }
}

// Resources given back while the configuration still waits on the worker queue: the queue runs the task
// later, and it must find nothing of the manager gone.
TEST_F(UIVideoManagerTest, ReleasingWhileTheConfigurationIsQueuedLetsTheTaskGo) {
    // The tick has put the configuration task in the queue and nothing has run it yet.
    manager->Tick(0.04f);
    ASSERT_EQ(1u, queue.Size());
    manager->ReleaseResources();
    // The aborted task runs without reading the file, and the queue then deletes it.
    queue.RunAll();
    // A new task is queued, as neither a task nor a bitmap is left from before.
    manager->AllocResources();
    Frame();
    Frame();
    EXPECT_TRUE(manager->IsReady());
    // Three, not six: nothing of the aborted load has been added.
    EXPECT_EQ(3u, manager->GetCollections().size());
    manager.reset();
    queue.RunAll();
}

}  // namespace
