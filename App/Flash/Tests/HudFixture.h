#pragma once
// The in-dance movies over the Flash fixture, with bitmap video players the test looks into (each reports
// its video loaded once the video has loaded, at the video's size), a 2D renderer that writes down its
// frames, a graphics factory that can be told to make no bitmaps or no players, and screen videos made
// with the video maker.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "App/Flash/Tests/FlashFixture.h"
#include "App/Game/Tests/DrawingFakes.h"
#include "App/Scoring/Tests/ScoringGlobals.h"
#include "Core/CrossPlat/Bink/Movie.h"
#include "Core/CrossPlat/Thread/ITaskQueue.h"
#include "tools/bikmake/BikMake.h"

namespace FlashTestSupport {

// The size of each video the test made, by file name.
typedef std::map<std::string, std::pair<u32, u32>> VideoSizes;

// Reports the video it was given loaded once the video has loaded, at the video's size.
class ScreenPlayer : public TestSupport::FakeBitmapPlayer {
public:
    explicit ScreenPlayer(const VideoSizes& sizes) : sizes_(sizes) {
        width = 0;
        height = 0;
    }
    bool SetMovie(QZCore::Bink::Movie* video, QZCore::Graphics::IBitmap* bitmap) override {
        movie = video != nullptr ? video->GetFilename() : std::string();
        auto size = sizes_.find(movie);
        width = size != sizes_.end() ? size->second.first : 0;
        height = size != sizes_.end() ? size->second.second : 0;
        shown = video;
        target = bitmap;
        ++starts;
        advances = 0;
        advanced = 0.0f;
        return true;
    }
    bool IsLoaded() override { return shown != nullptr && shown->IsLoaded(); }

    QZCore::Bink::Movie* shown = nullptr;
    int starts = 0;

private:
    const VideoSizes& sizes_;
};

class ScreenGraphics : public TestSupport::MemoryGraphics {
public:
    QZCore::Graphics::IBitmap* CreateBitmap(int width, int height, QZCore::Graphics::PixelFormat format,
                                            QZCore::Graphics::MemoryLocation location) override {
        if (noBitmaps) return nullptr;
        return MemoryGraphics::CreateBitmap(width, height, format, location);
    }
    QZCore::Graphics::IBinkToBitmapPlayer* CreateBinkToBitmapPlayer(QZCore::Thread::Priority priority,
                                                                    u32 cpu) override {
        if (noPlayers) return nullptr;
        players.emplace_back(new ScreenPlayer(videoSizes));
        priorities.push_back(priority);
        cpus.push_back(cpu);
        return players.back().get();
    }
    void DestroyBinkToBitmapPlayer(QZCore::Graphics::IBinkToBitmapPlayer* player) override {
        destroyedPlayers.push_back(player);
    }
    bool IsDestroyedPlayer(const QZCore::Graphics::IBinkToBitmapPlayer* player) const {
        return std::find(destroyedPlayers.begin(), destroyedPlayers.end(), player) != destroyedPlayers.end();
    }

    VideoSizes videoSizes;
    bool noBitmaps = false;
    bool noPlayers = false;
    std::vector<std::unique_ptr<ScreenPlayer>> players;
    std::vector<QZCore::Thread::Priority> priorities;
    std::vector<u32> cpus;
    std::vector<QZCore::Graphics::IBinkToBitmapPlayer*> destroyedPlayers;
};

class HudDevice : public AspectDevice {
public:
    HudDevice(QZCore::Scaleform::IRenderer* renderer) : AspectDevice(renderer, true) {}
    QZCore::Graphics::IRenderer2D* GetRenderer2D() const override { return &renderer2D; }
    mutable TestSupport::RecordingRenderer2D renderer2D;
};

class HudApp : public FlashApp {
public:
    HudApp() : FlashApp(true), hudDevice(&holder), hudDisplays(&hudDevice) {}
    QZCore::Graphics::IGraphics* GetGraphics() const override { return &screens; }
    QZCore::Display::IDisplayDevices* GetDisplayDevices() const override { return &hudDisplays; }

    mutable ScreenGraphics screens;
    mutable HudDevice hudDevice;
    mutable Displays hudDisplays;
};

class HudFixture : public FlashFixture {
protected:
    void SetUp() override {
        MakeMemoryThreadSafe();
        TakeDownLeftGlobals();
        hudApp_ = new HudApp();
        app_ = hudApp_;
        Globals::InitiliseGlobals(app_, config_);
        ASSERT_NE(nullptr, Globals::ScaleformLoader());
        GFxHost::SetRecording(true);
        // The disc is mounted by a task of the loader queue; the in-dance movies load at once, not on it.
        TestSupport::Drain(*Globals::FileLoaderQueue());
    }

    // A screen video of that size on the disc (a quarter of a second at 25 frames per second, no sound).
    void AddVideo(const std::string& path, u32 width = 128, u32 height = 96) {
        BikMake::Options options;
        options.width = width;
        options.height = height;
        options.frames = 6;
        options.keyEvery = 6;
        options.audioRate = 0;
        const std::vector<uint8_t> bytes = BikMake::Make(options);
        app_->files.Add(path, std::vector<u8>(bytes.begin(), bytes.end()));
        Screens().videoSizes[path] = std::make_pair(width, height);
    }
    ScreenGraphics& Screens() { return hudApp_->screens; }
    TestSupport::RecordingRenderer2D& Renderer2D() { return hudApp_->hudDevice.renderer2D; }

    HudApp* hudApp_ = nullptr;
};

}  // namespace FlashTestSupport
