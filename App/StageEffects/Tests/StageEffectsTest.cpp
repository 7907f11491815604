// The stage backdrops over the game's loader queue and image cache, with files in memory.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "App/Flash/AppFlashMovie.h"
#include "App/Main/Globals.h"
#include "App/Main/ImageCache.h"
#include "App/Render/ActiveRenderLayers.h"
#include "App/Scoring/Tests/ScoringGlobals.h"
#include "App/StageEffects/StageEffects.h"
#include "App/VornProjects/Project.h"
#include "Core/CrossPlat/Memory/Policy.h"
#include "TexMake.h"

namespace {

// The stage, with the movie calls written down instead of made.
class RecordingStage : public App::StageEffects {
public:
    using StageEffects::StageEffects;
    std::vector<std::pair<std::string, float>> crossfades;

protected:
    void Crossfade(const std::string& name, float seconds, long) override { crossfades.emplace_back(name, seconds); }
};

// A DDS texture of 8 x 8 pixels as the sample disc's tool writes it.
std::string Texture() {
    const std::vector<uint8_t> file = TexMake::MakeDxt1File(8, 8, TexMake::Rgb{90, 90, 90}, TexMake::Rgb{0, 0, 0}, false);
    return std::string(file.begin(), file.end());
}

std::string Change(int frame, const std::string& backdrop, int fade) {
    std::string data = "<CustomData type=\"BackdropCustomData\">";
    if (!backdrop.empty()) data += "<Backdrop>" + backdrop + "</Backdrop>";
    data += "<CrossfadeFrames>" + std::to_string(fade) + "</CrossfadeFrames></CustomData>";
    return "<Tag><FrameNumber>" + std::to_string(frame) + "</FrameNumber><TagName>SetBackdrop</TagName>" + data +
           "</Tag>";
}

u64 UsedBytes() {
    QZCore::Memory::AllocatorUsage usage[16];
    const u32 n = QZCore::Memory::GetAllocatorUsage(usage, 16);
    u64 used = 0;
    for (u32 i = 0; i < n && i < 16; ++i) used += usage[i].used;
    return used;
}

class StageEffectsTest : public TestSupport::ScoringGlobals {
protected:
    // A track folder "T/" with these pictures listed and these changes on its "Backdrop" line.
    void Track(const std::vector<std::string>& pictures, const std::string& changes, bool withList = true) {
        // The files in memory are not to be changed while a queue reads them.
        TestSupport::Drain(*Globals::FileLoaderQueue());
        TestSupport::Drain(*Globals::GeneralPurposeTaskQueue());
        std::string names;
        for (const std::string& p : pictures) {
            names += p + " ";
            App().files.Add("T/Backdrops/" + p + ".dds", Texture());
        }
        if (withList)
            App().files.Add("T/Backdrops/files.xml", "<Backdrops><nameBG>" + names +
                                                         "</nameBG><Width>8</Width><Height>8</Height></Backdrops>");
        std::string xml = "<VornProject>";
        if (!changes.empty())
            xml += "<TagStoreEntry><TagLineName>Backdrop</TagLineName>" + changes + "</TagStoreEntry>";
        xml += "</VornProject>";
        App().files.Add("T/vornProject.vorn", xml);
        project.reset(new VornProjects::Project("T/vornProject.vorn", nullptr));
        ASSERT_TRUE(project->IsLoaded());
    }
    void Ready(RecordingStage& stage) {
        // No Flash loader here: the stage movie never loads, the backdrops do.
        ASSERT_TRUE(TestSupport::Within10s([&] { return stage.AreBackdropsReady(); }));
    }

    std::unique_ptr<VornProjects::Project> project;
};

TEST_F(StageEffectsTest, ChangesAreShownOnceTheirFrameHasPassed) {
    Track({"dawn", "noon", "dusk"},
          Change(10, "dawn", 0) + Change(20, "noon", 30) + Change(100, "dusk", 60) + Change(150, "", 10) +
              "<Tag><FrameNumber>160</FrameNumber><TagName>Other</TagName></Tag>" + Change(200, "dawn", 15));
    RecordingStage stage(project.get(), "T/");
    // The tag without a backdrop name adds no change.
    ASSERT_EQ(4u, stage.GetChannel().GetChanges().size());
    EXPECT_EQ("T/Backdrops/noon.dds", stage.GetChannel().GetChanges()[1]->m_name);
    Ready(stage);
    EXPECT_TRUE(stage.crossfades.empty());

    struct Step {
        long frame;
        std::vector<std::pair<std::string, float>> shown;
    };
    // 10 and 20 both passed at 25: only 20's is shown. 100's waits for 101. 30 frames make 0.5 s (60 a second).
    const Step steps[] = {
        {0, {}},
        {25, {{"T/Backdrops/noon.dds", 0.5f}}},
        {100, {}},
        {101, {{"T/Backdrops/dusk.dds", 1.0f}}},
        {101, {}},
        {400, {{"T/Backdrops/dawn.dds", 0.25f}}},
    };
    for (const Step& step : steps) {
        stage.crossfades.clear();
        stage.Update(0.04f, step.frame);
        EXPECT_EQ(step.shown, stage.crossfades) << "frame " << step.frame;
    }
}

TEST_F(StageEffectsTest, WithoutTagsOrListTheStageStillBecomesReady) {
    Track({}, "", false);
    RecordingStage stage(project.get(), "T/");
    Ready(stage);
    EXPECT_TRUE(stage.GetChannel().GetChanges().empty());
    ASSERT_NE(nullptr, stage.GetChannel().GetImageCache());
    stage.Begin();
    EXPECT_TRUE(Globals::ActiveRenderLayers()->LayerExists(stage.GetStageMovie()));
    stage.Update(0.04f, 500);
    EXPECT_TRUE(stage.crossfades.empty());
}

// Every listed picture keeps a slot of its own, however many the list names.
TEST_F(StageEffectsTest, EveryListedPictureIsHeldWhenTheListNamesMoreThan18) {
    std::vector<std::string> pictures;
    for (int i = 0; i < 20; ++i) pictures.push_back("p" + std::to_string(i));
    Track(pictures, Change(10, "p0", 0) + Change(20, "p19", 0));
    RecordingStage stage(project.get(), "T/");
    Ready(stage);
    const Game::ImageCache* cache = stage.GetChannel().GetImageCache();
    ASSERT_NE(nullptr, cache);
    for (const std::string& p : pictures) {
        const Game::ImageCache::CacheData* entry = cache->FindEntry("T/Backdrops/" + p + ".dds");
        ASSERT_NE(nullptr, entry) << p;
        EXPECT_NE(-1, entry->bitmap) << p;
    }
}

// Backdrop names come from the disc's files: one that would lead out of the track's backdrop folder is
// neither read nor handed to the movie.
TEST_F(StageEffectsTest, NamesThatLeaveTheBackdropFolderAreLeftOut) {
    App().files.Add("secret.dds", Texture());
    App().files.Add("T/Backdrops/files.xml",
                    "<Backdrops><nameBG>ok ../../secret /abs PAK:/x a/../../b</nameBG><Width>8</Width>"
                    "<Height>8</Height></Backdrops>");
    Track({"ok"}, Change(10, "../../secret", 0) + Change(20, "ok", 0) + Change(30, "..", 0), false);
    RecordingStage stage(project.get(), "T/");
    ASSERT_EQ(1u, stage.GetChannel().GetChanges().size());
    Ready(stage);
    const Game::ImageCache* cache = stage.GetChannel().GetImageCache();
    EXPECT_NE(nullptr, cache->FindEntry("T/Backdrops/ok.dds"));
    EXPECT_EQ(nullptr, cache->FindEntry("T/Backdrops/../../secret.dds"));
    EXPECT_EQ(nullptr, cache->FindEntry("T/Backdrops//abs.dds"));
    stage.Update(0.04f, 50);
    const std::vector<std::pair<std::string, float>> shown = {{"T/Backdrops/ok.dds", 0.0f}};
    EXPECT_EQ(shown, stage.crossfades);

    for (const char* name : {"ok", "a.b", "dir/pic", "..x", "x.."}) EXPECT_TRUE(App::IsPlainBackdropName(name)) << name;
    for (const char* name : {"", "..", "../x", "x/..", "a/../b", "\\x", "/x", "C:x", "a\\..\\b"})
        EXPECT_FALSE(App::IsPlainBackdropName(name)) << name;
}

// A stage that goes while its list is still loading lets the load go with it: nothing of it stays behind.
TEST_F(StageEffectsTest, AStageDestroyedDuringItsListLoadLeavesNothingBehind) {
    Track({"dawn"}, Change(10, "dawn", 0));
    // The first round lets the queue grow to what it needs; the second must leave the memory as it found it.
    u64 used[3] = {0, 0, 0};
    App().files.opened.clear();
    App().files.opened.shrink_to_fit();
    used[0] = UsedBytes();
    for (int round = 1; round <= 2; ++round) {
        for (int i = 0; i < 20; ++i) {
            RecordingStage stage(project.get(), "T/");
        }
        TestSupport::Drain(*Globals::FileLoaderQueue());
        App().files.opened.clear();  // the file system's own record of what was opened
        App().files.opened.shrink_to_fit();
        used[round] = UsedBytes();
    }
    EXPECT_EQ(used[1], used[2]) << "before " << used[0];
}

TEST_F(StageEffectsTest, TheListParserKeepsNamesInOrderAndTheLastSize) {
    Game::ImageCache* cache = nullptr;
    App::BackdropListLoaderTask task("files.xml", &cache, "T/", true);
    const std::string xml =
        "<Root><Other>x y</Other><nameBG>one two</nameBG><Width>320 640</Width><nameBG>three<b>inner</b>after"
        "</nameBG><Height>180</Height>tail</Root>";
    task.ParseBuffer(xml.data(), static_cast<s32>(xml.size()));
    // Another element inside "nameBG" leaves it open until that element closes.
    EXPECT_EQ(std::vector<std::string>({"one", "two", "three", "inner"}), task.GetBackdropNames());
    EXPECT_EQ(640u, task.GetImageWidth());
    EXPECT_EQ(180u, task.GetImageHeight());
    EXPECT_EQ(nullptr, cache);
}

// A list cut short keeps the names read before the cut, and the parser's report names the file.
TEST_F(StageEffectsTest, ACutListIsReportedWithItsName) {
    Game::ImageCache* cache = nullptr;
    App::BackdropListLoaderTask task("TRACK:/T/Backdrops/files.xml", &cache, "T/", true);
    const std::string xml = "<Backdrops><nameBG>one two</nameBG><Width>8</Wid";
    testing::internal::CaptureStderr();
    task.ParseBuffer(xml.data(), static_cast<s32>(xml.size()));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(0u, errors.find("mxml: \"TRACK:/T/Backdrops/files.xml\": ")) << errors;
    EXPECT_EQ(std::vector<std::string>({"one", "two"}), task.GetBackdropNames());
}

// A size that is no whole number of texels (negative, not digits, beyond 32 bits, none) is told with the list's
// name and leaves the list's pictures out: none is read against a size made up from it.
TEST_F(StageEffectsTest, AListWhoseSizeIsNoSizeIsToldAndItsPicturesLeftOut) {
    for (const char* side : {"-5", "0", "128px", "4294967296", "0x80"}) {
        Game::ImageCache* cache = nullptr;
        App::BackdropListLoaderTask task("TRACK:/T/Backdrops/files.xml", &cache, "T/", true);
        const std::string xml = std::string("<Backdrops><nameBG>one two</nameBG><Width>") + side +
                                "</Width><Height>72</Height></Backdrops>";
        testing::internal::CaptureStderr();
        task.ParseBuffer(xml.data(), static_cast<s32>(xml.size()));
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ("stage: backdrop list TRACK:/T/Backdrops/files.xml: Width is \"" + std::string(side) +
                      "\", not a whole number of texels from 1 on: its backdrops are left out\n",
                  errors);
        EXPECT_TRUE(task.GetBackdropNames().empty()) << side;
        EXPECT_EQ(0u, task.GetImageWidth()) << side;
    }
}

}  // namespace
