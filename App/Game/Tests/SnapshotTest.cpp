// Pose photos and the pictures served under "img://snapshot_".
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "App/Game/GameConfig.h"
#include "App/Game/PoseSnapshot.h"
#include "App/Game/SnapshotManager.h"
#include "App/Main/Globals.h"
#include "App/Scoring/Tests/ScoringGlobals.h"
#include "App/VornProjects/Project.h"
#include "Core/CrossPlat/Scaleform/ImageLoader.h"
#include "Core/CrossPlat/Scaleform/Loader.h"
#include "Core/CrossPlat/Scaleform/Tests/ScaleformFixture.h"

namespace {

using Game::SnapshotContainer;
using Game::SnapshotManager;
using QZCore::Graphics::IBitmap;
using QZCore::Scaleform::ImageLoader;

class SnapshotTest : public TestSupport::ScoringGlobals {
protected:
    // The fixture owns the bitmaps and hands out plain pointers. They stay valid as owned_ grows,
    // because only the unique_ptrs move and not the bitmaps.
    IBitmap* Bitmap(int width, int height) {
        owned_.emplace_back(new TestSupport::PixelBitmap(width, height, QZCore::Graphics::PIXELFORMAT_R8G8B8X8_CAMERA));
        return owned_.back().get();
    }
    // A project whose "SnapshotPoses" line has "SnapshotPose" tags at these frames (and one of another name).
    std::unique_ptr<VornProjects::Project> Poses(const std::vector<int>& frames) {
        std::string xml = "<VornProject><TagStoreEntry><TagLineName>SnapshotPoses</TagLineName>";
        for (int frame : frames)
            xml += "<Tag><FrameNumber>" + std::to_string(frame) + "</FrameNumber><TagName>SnapshotPose</TagName></Tag>";
        // A decoy between 300 and 700: if poses were picked by tag line alone, 350 would turn up
        // among the recorded frames.
        xml += "<Tag><FrameNumber>350</FrameNumber><TagName>Other</TagName></Tag>";
        xml += "</TagStoreEntry></VornProject>";
        // The file queue works in the background and may still be reading, so it is emptied before
        // the files in memory change.
        TestSupport::Drain(*Globals::FileLoaderQueue());
        App().files.Add("poses.vorn", xml);
        std::unique_ptr<VornProjects::Project> project(new VornProjects::Project("poses.vorn", nullptr));
        EXPECT_TRUE(project->IsLoaded());
        return project;
    }

    std::vector<std::unique_ptr<TestSupport::PixelBitmap>> owned_;
};

struct Answer {
    bool served;
    IBitmap* bitmap;
};

Answer Ask(SnapshotManager& manager, const std::string& url) {
    ImageLoader::ImageInfo info;
    const bool served = manager.LoadImageLoaderImage(url, info);
    return {served, served ? info.memImage_ : nullptr};
}

TEST_F(SnapshotTest, AddressesAreServedFromTheFirstContainerWhoseNameBeginsTheKey) {
    // The containers are given pointers to these vectors, so the vectors are declared before the
    // manager and outlive it.
    std::vector<IBitmap*> round = {Bitmap(640, 480), Bitmap(320, 240)};
    std::vector<IBitmap*> profile = {Bitmap(64, 48)};
    std::vector<IBitmap*> empty;
    SnapshotManager manager;
    manager.AddContainer(new SnapshotContainer("round", &round));
    manager.AddContainer(new SnapshotContainer("profile", &profile));
    manager.AddContainer(new SnapshotContainer("roundabout", &profile));
    manager.AddContainer(new SnapshotContainer("none", &empty));

    struct Case {
        const char* url;
        IBitmap* expected;  // null: not served
    };
    const Case cases[] = {
        {"img://snapshot_round_0", round[0]},
        {"img://snapshot_round_1", round[1]},
        {"img://snapshot_round_2", nullptr},  // beyond the two bitmaps
        {"img://snapshot_round_", round[0]},  // no digits read as index 0
        {"img://snapshot_round_x", round[0]},
        {"img://snapshot_round", nullptr},    // no separator: no index
        {"img://snapshot_round_-1", nullptr},
        {"img://snapshot_round_-2147483648", nullptr},
        {"img://snapshot_roundabout_0", round[0]},  // "round" is tried first and begins the key
        {"img://snapshot_profile_0", profile[0]},
        {"img://snapshot_profile_1", nullptr},
        {"img://snapshot_none_0", nullptr},
        {"img://snapshot_other_0", nullptr},
        {"img://snapshot_", nullptr},
        {"img://cache_round_0", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const Answer answer = Ask(manager, c.url);
        EXPECT_EQ(c.expected != nullptr, answer.served) << c.url;
        EXPECT_EQ(c.expected, answer.bitmap) << c.url;
    }
    // A picture is shown at its own size.
    ImageLoader::ImageInfo info;
    ASSERT_TRUE(manager.LoadImageLoaderImage("img://snapshot_round_1", info));
    EXPECT_TRUE(info.isMemoryImage_);
    EXPECT_EQ(320u, info.targetWidth_);
    EXPECT_EQ(240u, info.targetHeight_);
}

TEST_F(SnapshotTest, ContainersAreRemovedByExactName) {
    std::vector<IBitmap*> round = {Bitmap(8, 8)};
    SnapshotManager manager;
    manager.AddContainer(new SnapshotContainer("round", &round));
    // Removal compares whole names while lookup accepts a beginning, so "roun" takes nothing away
    // although "round" starts with it. An unknown name is ignored.
    manager.RemoveContainer("never added");
    manager.RemoveContainer("roun");
    EXPECT_TRUE(Ask(manager, "img://snapshot_round_0").served);
    manager.RemoveContainer("round");
    EXPECT_FALSE(manager.HasContainer("round"));
    EXPECT_FALSE(Ask(manager, "img://snapshot_round_0").served);
}

// The global manager is the provider of "img://snapshot_*" from start-up on, and the round's container is
// empty on this console.
TEST_F(SnapshotTest, TheGlobalManagerAnswersTheRoundWithNothingWithoutACamera) {
    Game::GameConfig& config = *Globals::GameConfig();
    config.PreallocateBitmaps();
    Globals::SnapshotManager()->AddContainer(new SnapshotContainer("round", config.GetRoundSnapshots()));
    EXPECT_FALSE(Ask(*Globals::SnapshotManager(), "img://snapshot_round_0").served);
    // The container goes before the bitmaps are given back: DeallocateBitmaps leaves the set-up
    // without a list, and the global manager would otherwise keep a container pointing at the old
    // one.
    Globals::SnapshotManager()->RemoveContainer("round");
    config.DeallocateBitmaps();
}

// The game's Flash loader over the Flash kit stand-in, asked for image addresses as a movie asks.
class FlashLoader {
public:
    // The loader has to stay the last member: it is built from files_ and holder, and members are
    // made in the order they are declared and destroyed in reverse.
    FlashLoader() : loader(files_, holder) {}
    bool Answers(const char* url) {
        auto* images =
            static_cast<GFxImageLoader*>(loader.GetGFxLoader()->GetStateAddRef(GFxState::State_ImageLoader));
        // GetStateAddRef took a reference on the image loader, and the info returned here carries
        // one of its own, so both are released below. A null info means that the address was not
        // served.
        GImageInfoBase* info = images->LoadImage(url);
        images->Release();
        if (info == nullptr) return false;
        info->Release();
        return true;
    }

private:
    TestScaleform system_;
    FlashTest::MovieFiles files_;

public:
    TestRendererHolder holder;
    QZCore::Scaleform::Loader loader;
};

// A manager that goes takes its registration with the Flash loader with it: the loader's next request for
// its addresses reaches nothing.
TEST_F(SnapshotTest, AManagerLeavesTheFlashLoaderWhenItGoes) {
    // Declared before the manager so that it outlives it: the last check asks the same loader
    // again after the manager has gone, and that request must not call into it.
    FlashLoader flash;
    std::vector<IBitmap*> round = {Bitmap(8, 8)};
    {
        SnapshotManager manager;
        manager.Initialise(&flash.loader);
        manager.AddContainer(new SnapshotContainer("round", &round));
        EXPECT_TRUE(flash.Answers("img://snapshot_round_0"));
        EXPECT_FALSE(flash.Answers("img://snapshot_round_1"));
    }
    EXPECT_FALSE(flash.Answers("img://snapshot_round_0"));
}

// Replaces the count-down with a note of the frame it was asked on. StartCountdown is not told the
// frame, so a test sets the frame member by hand before each Update.
class CountingPoses : public Game::PoseSnapshot {
public:
    using PoseSnapshot::PoseSnapshot;
    std::vector<long> countdowns;
    long frame = 0;

protected:
    void StartCountdown() override { countdowns.push_back(frame); }
};

std::vector<s32> PoseFrames(const Game::PoseSnapshot& poses) {
    std::vector<s32> frames;
    for (const Game::PoseSnapshot::Pose* pose : poses.GetPoses()) frames.push_back(pose->m_Frame);
    return frames;
}

TEST_F(SnapshotTest, WithoutACameraNoPoseIsRecorded) {
    Globals::GameConfig()->PreallocateBitmaps();
    std::unique_ptr<VornProjects::Project> project = Poses({500, 900});
    CountingPoses poses(project.get());
    EXPECT_TRUE(poses.IsLoaded());
    EXPECT_TRUE(poses.GetPoses().empty());
    // 400 is the frame on which the count-down for 500 would start, and 500 the frame of the pose
    // itself; with no picture slots neither has an effect.
    for (long f : {400L, 500L}) {
        poses.frame = f;
        poses.Update(0.04f, f);
    }
    EXPECT_TRUE(poses.countdowns.empty());
    EXPECT_EQ(0u, poses.GetPictureCount());
    Globals::GameConfig()->DeallocateBitmaps();
}

// A camera that always has a new frame of 4 x 2 pixels.
class FrameCamera : public QZCore::Input::ICamera {
public:
    // The store points into this object's own members, so a camera must be used where it was made;
    // a copy would still hand out the first one's pixels.
    FrameCamera() {
        rgb.buffer.buffer_ = pixels;
        rgb.buffer.width_ = 4;
        rgb.buffer.height_ = 2;
        store.bufferRGB = &rgb;
    }
    bool IsNewFrameAvailable() const override { return true; }
    const QZCore::Input::CameraBufferStore* AcquireCameraBuffers() override {
        ++acquired;
        return &store;
    }
    void ReleaseCameraBuffers(const QZCore::Input::CameraBufferStore*) override { ++released; }
    u32 pixels[8] = {};
    QZCore::Input::CameraRGBBuffer rgb;
    QZCore::Input::CameraBufferStore store;
    int acquired = 0;
    int released = 0;
};

TEST_F(SnapshotTest, WithACameraOnePosePerPictureSlotWithItsCountdown) {
    FrameCamera camera;
    App().input.camera = &camera;
    // The camera has to be in place first: the bitmaps made here are the picture slots, and
    // without them no pose is recorded.
    Globals::GameConfig()->PreallocateBitmaps();
    ASSERT_EQ(6u, Globals::GameConfig()->GetRoundSnapshots()->size());
    std::unique_ptr<VornProjects::Project> project = Poses({0, 300, 300, 700, 900, 1200, 1500, 1800, 2100});
    {
        CountingPoses poses(project.get());
        // Frame 0 and the repeated 300 are skipped; 2100 finds no slot left.
        EXPECT_EQ(std::vector<s32>({300, 700, 900, 1200, 1500, 1800}), PoseFrames(poses));
        // A count-down starts 100 frames before its pose: 300, 700, 900 and 1200 give 200, 600,
        // 800 and 1100, and all four have their picture by frame 1300. The count-down for 1500 is
        // due at 1400, which the loop does not reach.
        for (long f = 150; f <= 1300; ++f) {
            if (f == 250) f = 260;  // a jump past 199 -> 201 would not start 300's count-down: here 200 was met
            poses.frame = f;
            poses.Update(0.04f, f);
            poses.Update(0.04f, f);  // the same frame twice does nothing more
        }
        EXPECT_EQ(std::vector<long>({200, 600, 800, 1100}), poses.countdowns);
        EXPECT_EQ(4u, poses.GetPictureCount());
        // One buffer is taken from the camera per picture and handed back, so both counts equal
        // the four pictures.
        EXPECT_EQ(4, camera.acquired);
        EXPECT_EQ(4, camera.released);

        // Frames that skip a pose's count-down frame start none.
        CountingPoses jumping(project.get());
        // The count-down for 1500 is due at 1400. Going from 1399 to 1401 misses it, because that
        // exact frame has to be met; having passed it is not enough.
        for (long f : {1398L, 1399L, 1401L}) {
            jumping.frame = f;
            jumping.Update(0.04f, f);
        }
        EXPECT_TRUE(jumping.countdowns.empty());
    }
    App().input.camera = nullptr;
    Globals::GameConfig()->DeallocateBitmaps();
}

}  // namespace
