// The pose-icon strip over the real screen manager and the Flash kit stand-in, with the project and the
// track folder's "iconstrip.swf" in memory.
#include <memory>
#include <string>
#include <vector>

#include "App/Flash/FlashMovieBuilder.h"
#include "App/Flash/IconListFlash.h"
#include "App/Flash/StageFlash.h"
#include "App/Flash/Tests/FlashFixture.h"
#include "App/IconStrip/IconStrip.h"
#include "App/Scoring/Tests/ScoringGlobals.h"
#include "App/VornProjects/Project.h"

namespace {

using FlashTestSupport::ColourMovie;

std::string Icon(int frame, const std::string& data, const std::string& name = "PoseIcon") {
    return "<Tag><FrameNumber>" + std::to_string(frame) + "</FrameNumber><TagName>" + name + "</TagName>" + data +
           "</Tag>";
}
std::string IconData(const std::string& icon) {
    return "<CustomData type=\"PoseIconCustomData\">" + (icon.empty() ? "" : "<Icon>" + icon + "</Icon>") +
           "</CustomData>";
}

class IconStripTest : public FlashTestSupport::FlashFixture {
protected:
    // The project lives in the engine's heaps: it goes before the services do.
    void TearDown() override {
        project.reset();
        FlashFixture::TearDown();
    }
    // A track folder "T/" with the strip's movie and a project whose "Icon" line holds these tags (no line
    // when empty).
    void Track(const std::string& iconLine) {
        // The disc is mounted on the loader queue, which may still be reading when the test begins: the
        // files in memory change only once it has run what it was given.
        TestSupport::Drain(*Globals::FileLoaderQueue());
        AddMovie("T/iconstrip.swf", ColourMovie("202020"));
        std::string xml = "<VornProject>";
        if (!iconLine.empty()) xml += "<TagStoreEntry><TagLineName>Icon</TagLineName>" + iconLine + "</TagStoreEntry>";
        xml += "</VornProject>";
        app_->files.Add("T/vornProject.vorn", xml);
        project.reset(new VornProjects::Project("T/vornProject.vorn", nullptr));
        ASSERT_TRUE(project->IsLoaded());
    }
    std::unique_ptr<App::IconStrip> Loaded() {
        std::unique_ptr<App::IconStrip> strip(new App::IconStrip(project.get(), "T/"));
        EXPECT_NE(nullptr, strip->GetMovie());
        EXPECT_TRUE(TestSupport::PollUntil([&] { return strip->IsLoaded(); }));
        return strip;
    }

    std::unique_ptr<VornProjects::Project> project;
};

TEST_F(IconStripTest, TheIconsReachTheMovieInFrameOrderAtBegin) {
    MakePlayer();
    // Out of order in the file; a tag of another name and a pose icon without data are left out, an icon
    // without an identifier keeps "UNDEFINED".
    Track(Icon(300, IconData("clap")) + Icon(120, IconData("wave")) + Icon(200, IconData("x"), "Other") +
          Icon(250, "") + Icon(450, IconData("")));
    std::unique_ptr<App::IconStrip> strip = Loaded();
    EXPECT_EQ(120, strip->GetFirstIconFrame());
    FlashMovies::IconListFlash& movie = *strip->GetMovie();
    EXPECT_EQ(0u, movie.GetInputFlags());
    EXPECT_EQ("T/iconstrip.swf", movie.GetFileName());
    // Nothing reaches the movie before the dance begins.
    EXPECT_EQ("(unset)", Variable(movie, "_root.iconNames"));
    Invoked(movie);

    strip->Begin();
    EXPECT_TRUE(Globals::ActiveRenderLayers()->LayerExists(&movie));
    EXPECT_TRUE(movie.renderThisFrame);
    EXPECT_EQ("[wave, clap, UNDEFINED]", Variable(movie, "_root.iconNames"));
    EXPECT_EQ("[120, 300, 450]", Variable(movie, "_root.iconFrames"));
    EXPECT_EQ(std::vector<std::string>{"_root.setupIcons()"}, Invoked(movie));
    strip.reset();
    EXPECT_FALSE(Globals::ActiveRenderLayers()->LayerExists(&movie));
}

TEST_F(IconStripTest, AFrameIsSentOnceEachTimeItChanges) {
    MakePlayer();
    Track(Icon(60, IconData("a")));
    std::unique_ptr<App::IconStrip> strip = Loaded();
    strip->Begin();
    Invoked(*strip->GetMovie());
    const struct {
        long frame;
        std::vector<std::string> sent;
    } steps[] = {
        {0, {"_root.frameUpdate(0)"}},
        {0, {}},
        {1, {"_root.frameUpdate(1)"}},
        {1, {}},
        {1, {}},
        {40, {"_root.frameUpdate(40)"}},
        {39, {"_root.frameUpdate(39)"}},  // backwards too
    };
    for (const auto& step : steps) {
        strip->Update(0.016f, step.frame);
        EXPECT_EQ(step.sent, Invoked(*strip->GetMovie())) << "frame " << step.frame;
    }
}

TEST_F(IconStripTest, TheDanceBarPreferenceShowsAndHidesTheStripAtTheNextUpdate) {
    MakePlayer();
    Track(Icon(60, IconData("a")) + Icon(90, IconData("b")));
    std::unique_ptr<App::IconStrip> strip = Loaded();
    strip->Begin();
    FlashMovies::IconListFlash& movie = *strip->GetMovie();
    Prefs().danceBar = false;
    EXPECT_TRUE(movie.renderThisFrame);
    strip->Update(0.016f, 10);
    EXPECT_FALSE(movie.renderThisFrame);
    Prefs().danceBar = true;
    strip->Update(0.016f, 11);
    EXPECT_TRUE(movie.renderThisFrame);
    // The icons stay as they were handed over.
    EXPECT_EQ("[a, b]", Variable(movie, "_root.iconNames"));
    ASSERT_EQ(2u, strip->GetIcons().size());
    EXPECT_EQ(90, strip->GetIcons()[1]->GetFrame());
}

// Without a line, or without pose icons on it, the strip still loads and is set up with empty arrays, and
// its first icon frame never starts the head-up display's count-down (75 frames before it).
TEST_F(IconStripTest, AStripWithoutIconsIsSetUpEmptyAndNeverStartsTheCountDown) {
    MakePlayer();
    for (const std::string& line : {std::string(), Icon(30, IconData("a"), "NotAnIcon")}) {
        Track(line);
        std::unique_ptr<App::IconStrip> strip = Loaded();
        EXPECT_TRUE(strip->GetIcons().empty());
        const long first = strip->GetFirstIconFrame();
        EXPECT_EQ(App::IconStrip::kNoIconFrame, first);
        for (long frame : {0L, 100000L, 0x7FFFFFFFL}) EXPECT_FALSE(frame >= first - 75) << frame;
        strip->Begin();
        EXPECT_EQ("[]", Variable(*strip->GetMovie(), "_root.iconNames"));
        EXPECT_EQ("[]", Variable(*strip->GetMovie(), "_root.iconFrames"));
        EXPECT_EQ(std::vector<std::string>{"_root.setupIcons()"}, Invoked(*strip->GetMovie()));
    }
}

TEST_F(IconStripTest, TheBuilderMakesTheStripAndStageScreensWithTheirInputs) {
    AddMovie("T/iconstrip.swf", ColourMovie("202020"));
    AddMovie("flash/stage.swf", ColourMovie("000000"));
    FlashMovies::FlashMovieBuilder builder;
    std::unique_ptr<FlashMovies::AppFlashMovie> strip(builder.CreateFlashMovie("T/", "iconstrip.swf"));
    ASSERT_NE(nullptr, dynamic_cast<FlashMovies::IconListFlash*>(strip.get()));
    EXPECT_EQ("T/iconstrip.swf", strip->GetFileName());
    EXPECT_EQ(0u, strip->GetInputFlags());
    std::unique_ptr<FlashMovies::AppFlashMovie> stage(builder.CreateFlashMovie("stage.swf"));
    ASSERT_NE(nullptr, dynamic_cast<FlashMovies::StageFlash*>(stage.get()));
    EXPECT_EQ("flash/stage.swf", stage->GetFileName());
    EXPECT_EQ(2u, stage->GetInputFlags());
    WaitLoaded(*strip);
    WaitLoaded(*stage);
}

}  // namespace
