#pragma once
// The game's global services for the scoring tests, over a platform application of fakes: host threads (so
// the general purpose queue and the loader queue run as in the game), bitmaps whose pixels can be locked and
// looked at, a timer whose sleeps are short and counted, an optional camera, and a scratch folder standing in
// for the console storage.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Core/CrossPlat/File/Tests/MemoryFileSystem.h"
#include "App/DataTracking/DanceManagers.h"
#include "App/Main/Globals.h"
#include "App/PlayerData/SaveData.h"
#include "App/Scoring/Scoreboard.h"
#include "ConsoleSdk/NAND.h"
#include "Core/CrossPlat/Config/PlatConfig.h"
#include "Core/CrossPlat/Core/Tests/MinimalPlatApp.h"
#include "Core/CrossPlat/File/Tests/HostScheduler.h"
#include "Core/CrossPlat/Graphics/IBitmap.h"
#include "Core/CrossPlat/Graphics/IGraphics.h"
#include "Core/CrossPlat/Input/ICamera.h"
#include "Core/CrossPlat/Input/IInputDevices.h"
#include "Core/CrossPlat/Thread/ITask.h"
#include "Core/CrossPlat/Thread/ITaskQueue.h"
#include "Core/CrossPlat/Timer/ITimer.h"

namespace TestSupport {

// A bitmap of packed rows, `bytesPerPixel` each pixel; a lock hands out the rows themselves.
class PixelBitmap : public QZCore::Graphics::IBitmap {
public:
    PixelBitmap(int width, int height, QZCore::Graphics::PixelFormat format)
        : width_(static_cast<u32>(width)),
          height_(static_cast<u32>(height)),
          format_(format),
          pixels(static_cast<size_t>(width) * height * 4, 0) {}
    QZCore::Math::Point2<u32> GetSize() const override { return QZCore::Math::Point2<u32>(width_, height_); }
    QZCore::Graphics::PixelFormat GetFormat() const override { return format_; }
    void SetRGBAOrdering(const QZCore::Graphics::RGBAOrdering& ordering) override { this->ordering = ordering; }
    bool Lock(QZCore::Graphics::LockMode) override {
        locked_ = true;
        return true;
    }
    QZCore::Graphics::BitmapLockData GetLockData() override {
        QZCore::Graphics::BitmapLockData data = QZCore::Graphics::BitmapLockData();
        data.width = width_;
        data.height = height_;
        data.bpp = 4;
        data.pitch = width_ * 4;
        data.scan0 = locked_ ? pixels.data() : nullptr;
        data.pixelFormat = format_;
        return data;
    }
    void Unlock() override { locked_ = false; }
    bool IsLocked() const override { return locked_; }
    void Clear(const QZCore::Graphics::Colour& colour) override {
        for (size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = colour.R, pixels[i + 1] = colour.G, pixels[i + 2] = colour.B, pixels[i + 3] = colour.A;
        }
        ++clears;
    }
    void Clear(const QZCore::Math::Rectangle<u32>&, const QZCore::Graphics::Colour& colour) override { Clear(colour); }
    void SetPixel(int, int, const QZCore::Graphics::Colour&) override {}
    QZCore::Graphics::Colour GetPixel(int, int) const override { return QZCore::Graphics::Colour(); }
    bool ToBuffer(unsigned char*, const QZCore::Graphics::BufferDef&) const override { return false; }
    bool FromBuffer(const unsigned char*, const QZCore::Graphics::BufferDef&) override { return false; }
    bool ToBuffer(float*, const QZCore::Graphics::BufferDef&) const override { return false; }
    bool FromBuffer(const float*, const QZCore::Graphics::BufferDef&) override { return false; }
    bool Downsample(u32, IBitmap**) const override { return false; }

    u32 width_;
    u32 height_;
    QZCore::Graphics::PixelFormat format_;
    std::vector<u8> pixels;
    QZCore::Graphics::RGBAOrdering ordering = QZCore::Graphics::ORDERING_RGBA;
    int clears = 0;

private:
    bool locked_ = false;
};

// Bitmaps stay alive after DestroyBitmap so tests can see which were given back.
class PixelGraphics : public QZCore::Graphics::IGraphics {
public:
    QZCore::Graphics::IBitmap* CreateBitmap(int width, int height, QZCore::Graphics::PixelFormat format,
                                            QZCore::Graphics::MemoryLocation) override {
        std::lock_guard<std::mutex> lock(mutex_);
        bitmaps.emplace_back(new PixelBitmap(width, height, format));
        return bitmaps.back().get();
    }
    void DestroyBitmap(QZCore::Graphics::IBitmap* bitmap) override {
        std::lock_guard<std::mutex> lock(mutex_);
        destroyed.push_back(bitmap);
    }
    QZCore::Graphics::IBinkToBitmapPlayer* CreateBinkToBitmapPlayer(QZCore::Thread::Priority, u32) override {
        return nullptr;
    }
    void DestroyBinkToBitmapPlayer(QZCore::Graphics::IBinkToBitmapPlayer*) override {}
    QZCore::Graphics::IRenderTarget* CreateRenderTarget(int, int, QZCore::Graphics::PixelFormat) override {
        return nullptr;
    }
    void DestroyRenderTarget(QZCore::Graphics::IRenderTarget*) override {}
    u32 ColourToRGBA(const QZCore::Graphics::Colour&) const override { return 0; }
    QZCore::Graphics::Colour ColourFromRGBA(u32) const override { return QZCore::Graphics::Colour(); }
    QZCore::Display::IDevice* GetDevice() const override { return nullptr; }

    size_t Destroyed(const QZCore::Graphics::IBitmap* bitmap) {
        std::lock_guard<std::mutex> lock(mutex_);
        size_t n = 0;
        for (const QZCore::Graphics::IBitmap* b : destroyed) n += b == bitmap ? 1 : 0;
        return n;
    }
    // Forgets the bitmaps made so far (all given back by now).
    void Forget() {
        std::lock_guard<std::mutex> lock(mutex_);
        bitmaps.clear();
        destroyed.clear();
    }

    std::vector<std::unique_ptr<PixelBitmap>> bitmaps;
    std::vector<QZCore::Graphics::IBitmap*> destroyed;

private:
    std::mutex mutex_;
};

// Sleeps a tenth of a millisecond whatever is asked (or the time asked, when told to), and counts the
// sleeps.
class QuickTimer : public QZCore::Timer::ITimer {
public:
    s64 GetLocalTime() const override { return 0; }
    void Sleep(double seconds) const override {
        ++sleeps;
        if (realSleeps) {
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
    std::atomic<bool> realSleeps{false};
    QZCore::Timer::IStopwatch* CreateStopwatch() const override { return nullptr; }
    void DestroyStopwatch(QZCore::Timer::IStopwatch*) const override {}
    mutable std::atomic<int> sleeps{0};
};

class StillCamera : public QZCore::Input::ICamera {
public:
    u32 GetStatus() const override { return status; }
    bool IsNewFrameAvailable() const override { return false; }
    const QZCore::Input::CameraBufferStore* AcquireCameraBuffers() override { return nullptr; }
    void ReleaseCameraBuffers(const QZCore::Input::CameraBufferStore*) override {}
    u32 status = 1;
};

class CameraOnlyInput : public QZCore::Input::IInputDevices {
public:
    QZCore::Input::IWiiRemote* GetWiiRemote(u32) const override { return nullptr; }
    BalanceBoardSupport GetBalanceBoardSupport() const override { return BALANCEBOARD_NOT_SUPPORTED; }
    QZCore::Input::IBalanceBoard* GetBalanceBoard() const override { return nullptr; }
    QZCore::Input::ICamera* GetCamera() const override { return camera; }
    QZCore::Input::ICamera* camera = nullptr;
};

class ScoringApp : public MinimalPlatApp {
public:
    QZCore::Thread::IScheduler* GetThreadScheduler() const override { return &scheduler; }
    QZCore::File::IFileSystem* GetFileSystem() const override { return &files; }
    QZCore::Graphics::IGraphics* GetGraphics() const override { return &graphics; }
    QZCore::Timer::ITimer* GetTimer() const override { return &timer; }
    QZCore::Input::IInputDevices* GetInputDevices() const override { return &input; }
    QZCore::Display::IDisplayDevices* GetDisplayDevices() const override { return displays; }

    mutable HostScheduler scheduler;
    mutable MemoryFileSystem files;
    mutable PixelGraphics graphics;
    mutable QuickTimer timer;
    mutable CameraOnlyInput input;
    // The display, for the tests that draw; none unless a test sets one.
    QZCore::Display::IDisplayDevices* displays = nullptr;
};

// Waits until every task queued on `queue` before this call has run.
inline void Drain(QZCore::Thread::ITaskQueue& queue) {
    class Marker : public QZCore::Thread::ITask {
    public:
        Marker() : ITask("Marker") {}
        void Execute() override { ran = true; }
        std::atomic<bool> ran{false};
    };
    Marker* marker = new Marker();
    queue.Insert(*marker);
    while (!marker->ran) std::this_thread::sleep_for(std::chrono::microseconds(200));
    queue.DeleteAfterExecution(marker);
}

// The globals over a ScoringApp, kept from one test to the next (made again only after a fixture of another
// kind in the same program, which makes its own and takes them down, took these down first), and a scratch
// storage folder per test for the console storage stand-in. Each test starts with fresh item lists, no table
// entries, table access on, no camera, and the fakes' records cleared.
class ScoringGlobals : public ::testing::Test {
protected:
    ScoringGlobals() {
        ScoringApp* app = dynamic_cast<ScoringApp*>(Globals::App());
        if (app == nullptr) {
            MakeMemoryThreadSafe();
            static QZCore::Config::PlatConfig config;
            // Any other globals still up went with their fixture's end.
            EXPECT_EQ(nullptr, Globals::App());
            app = new ScoringApp();
            Globals::InitiliseGlobals(app, config);
        }
        app_ = app;
        // A short name: the storage stand-in keeps it in place, out of the engine heaps.
        char pattern[] = "/tmp/tvsXXXXXX";
        if (mkdtemp(pattern) != nullptr) root_ = pattern;
        Host::Nand::SetRoot(root_);
        app_->graphics.Forget();
        app_->timer.sleeps = 0;
        app_->timer.realSleeps = false;
        app_->input.camera = nullptr;
        app_->displays = nullptr;
        // No player data here: the lists are bound to a record of the program's own, zero at every test.
        static PlayerData::ProgressData progress;
        progress = PlayerData::ProgressData();
        Globals::ItemListManager()->DataBind(progress);
        Score::Scoreboard::ForgetEntries();
        Score::Scoreboard::EnableAccess(true);
    }
    ~ScoringGlobals() override {
        Drain(*Globals::SaveGameQueue());
        Drain(*Globals::FileLoaderQueue());
        Host::Nand::Restart();
        if (!root_.empty()) {
            const std::string command = "rm -rf '" + root_ + "'";
            if (std::system(command.c_str()) != 0) ADD_FAILURE() << "could not remove " << root_;
        }
    }

    ScoringApp& App() { return *app_; }
    static std::vector<u8> Stored(const std::string& name) {
        std::vector<u8> bytes;
        Host::Nand::ReadFile(std::string(Host::Nand::HomeDir()) + "/" + name, bytes);
        return bytes;
    }

    std::string root_;
    ScoringApp* app_;
};

// Polls `done`, with a short sleep between polls, for at most ten seconds.
template <typename F>
bool Within10s(F done) {
    for (int i = 0; i < 20000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return false;
}

}  // namespace TestSupport
