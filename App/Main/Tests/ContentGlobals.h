#pragma once
// The game's real global services over a platform application of fakes, for the tests of the track
// catalogue, the choreography projects and the image cache: a host scheduler (so the loader queue and the
// general purpose queue run on threads of their own, as in the game), an in-memory disc whose folders can
// be mounted, a graphics factory of memory bitmaps that tests can look into and hold, a timer that really
// sleeps, and a console language.
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "App/Main/Globals.h"
#include "Core/CrossPlat/Config/PlatConfig.h"
#include "Core/CrossPlat/Core/Tests/MinimalPlatApp.h"
#include "Core/CrossPlat/File/Tests/HostScheduler.h"
#include "Core/CrossPlat/File/Tests/MemoryFileSystem.h"
#include "Core/CrossPlat/Graphics/IBitmap.h"
#include "Core/CrossPlat/Graphics/IGraphics.h"
#include "Core/CrossPlat/Locale/ILocale.h"
#include "Core/CrossPlat/Memory/Policy.h"
#include "Core/CrossPlat/Timer/ITimer.h"

namespace TestSupport {

// A gate threads can be held at until the test opens it.
class Gate {
public:
    void Close() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = false;
    }
    void Open() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    // Waits while the gate is closed; counts the threads that arrived at it.
    void Pass() {
        std::unique_lock<std::mutex> lock(mutex_);
        ++arrived_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    int Arrivals() {
        std::lock_guard<std::mutex> lock(mutex_);
        return arrived_;
    }
    // Waits until `n` threads have arrived (whether or not they went through).
    void WaitForArrivals(int n) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this, n] { return arrived_ >= n; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = true;
    int arrived_ = 0;
};

// Opens a gate from a thread of its own a while after it is made: a test holds work at the gate, then
// checks that a call waited for the work (Opened() is true once the call returns).
class DelayedOpen {
public:
    explicit DelayedOpen(Gate& gate, int milliseconds = 100)
        : thread_([this, &gate, milliseconds] {
              std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
              opened_ = true;
              gate.Open();
          }) {}
    ~DelayedOpen() { thread_.join(); }
    bool Opened() const { return opened_; }

private:
    std::atomic<bool> opened_{false};
    std::thread thread_;
};

class MountableFiles;

// A folder of the in-memory disc served as a file system of its own.
class SubFolderFiles : public QZCore::File::IFileSystem {
public:
    SubFolderFiles(MountableFiles& disc, const std::string& folder);
    void CheckErrors(QZCore::Exceptions::ExceptionQueue&, QZCore::Locale::ITranslator*) override {}
    bool FileExists(const std::string& path) const override;
    bool DebugFileExists(const std::string& path) const override { return FileExists(path); }
    QZCore::File::IFile* OpenFile(const std::string& path, bool mustExist) override;
    void CloseFile(QZCore::File::IFile* file) override;
    bool DirectoryExists(const std::string& path) const override;
    void ReadDirectory(const std::string& path, std::list<QZCore::File::DirEntry>& entries) override;
    IFileSystem* CreateMountedFileSystem(const std::string&) const override { return nullptr; }
    void DestroyMountedFileSystem(IFileSystem*) const override {}

private:
    MountableFiles& disc_;
    std::string folder_;
};

// The in-memory disc: folders can be mounted, and directory listings and file opens can be held at gates.
class MountableFiles : public MemoryFileSystem {
public:
    void ReadDirectory(const std::string& path, std::list<QZCore::File::DirEntry>& entries) override {
        listingGate.Pass();
        MemoryFileSystem::ReadDirectory(path, entries);
    }
    QZCore::File::IFile* OpenFile(const std::string& path, bool mustExist) override {
        openGate.Pass();
        return MemoryFileSystem::OpenFile(path, mustExist);
    }
    IFileSystem* CreateMountedFileSystem(const std::string& path) const override {
        if (!DirectoryExists(path)) return nullptr;
        ++mounted;
        return new SubFolderFiles(const_cast<MountableFiles&>(*this), path);
    }
    void DestroyMountedFileSystem(IFileSystem* fileSystem) const override {
        if (fileSystem == nullptr) return;
        --mounted;
        delete fileSystem;
    }

    Gate listingGate;
    Gate openGate;
    mutable std::atomic<int> mounted{0};
};

inline SubFolderFiles::SubFolderFiles(MountableFiles& disc, const std::string& folder) : disc_(disc), folder_(folder) {}
inline bool SubFolderFiles::FileExists(const std::string& path) const { return disc_.FileExists(folder_ + path); }
inline QZCore::File::IFile* SubFolderFiles::OpenFile(const std::string& path, bool mustExist) {
    return disc_.OpenFile(folder_ + path, mustExist);
}
inline void SubFolderFiles::CloseFile(QZCore::File::IFile* file) { disc_.CloseFile(file); }
inline bool SubFolderFiles::DirectoryExists(const std::string& path) const {
    return disc_.DirectoryExists(folder_ + path);
}
inline void SubFolderFiles::ReadDirectory(const std::string& path, std::list<QZCore::File::DirEntry>& entries) {
    disc_.ReadDirectory(folder_ + path, entries);
}

// A bitmap in host memory. Pixels written through a lock stay in `pixels` (the bytes FromBuffer gave).
class MemoryBitmap : public QZCore::Graphics::IBitmap {
public:
    MemoryBitmap(int width, int height, QZCore::Graphics::PixelFormat format, Gate& lockGate,
                 std::thread::id mainThread)
        : width_(width), height_(height), format_(format), lockGate_(lockGate), mainThread_(mainThread) {
        pixels.assign(static_cast<size_t>(width) * height * BytesPerPixel(), 0);
    }
    u32 BytesPerPixel() const { return format_ == QZCore::Graphics::PIXELFORMAT_R8G8B8X8 ? 3 : 4; }
    QZCore::Math::Point2<u32> GetSize() const override {
        return QZCore::Math::Point2<u32>(static_cast<u32>(width_), static_cast<u32>(height_));
    }
    QZCore::Graphics::PixelFormat GetFormat() const override { return format_; }
    // Locks on other threads than the test's (decodes on a queue) wait at the gate.
    bool Lock(QZCore::Graphics::LockMode) override {
        if (std::this_thread::get_id() != mainThread_) lockGate_.Pass();
        locked_ = true;
        ++locks;
        return true;
    }
    QZCore::Graphics::BitmapLockData GetLockData() override { return QZCore::Graphics::BitmapLockData(); }
    void Unlock() override { locked_ = false; }
    bool IsLocked() const override { return locked_; }
    void Clear(const QZCore::Graphics::Colour& colour) override {
        for (size_t i = 0; i < pixels.size(); i += BytesPerPixel()) {
            pixels[i] = colour.R;
            pixels[i + 1] = colour.G;
            pixels[i + 2] = colour.B;
        }
    }
    void Clear(const QZCore::Math::Rectangle<u32>&, const QZCore::Graphics::Colour& colour) override { Clear(colour); }
    void SetPixel(int, int, const QZCore::Graphics::Colour&) override {}
    QZCore::Graphics::Colour GetPixel(int x, int y) const override {
        const u8* p = &pixels[(static_cast<size_t>(y) * width_ + x) * BytesPerPixel()];
        return QZCore::Graphics::Colour(p[0], p[1], p[2], 255);
    }
    bool ToBuffer(unsigned char*, const QZCore::Graphics::BufferDef&) const override { return false; }
    bool FromBuffer(const unsigned char* buffer, const QZCore::Graphics::BufferDef& def) override {
        const size_t bytes = static_cast<size_t>(def.pitch) * def.height;
        if (!locked_ || bytes > pixels.size()) return false;
        std::memcpy(pixels.data(), buffer, bytes);
        ++writes;
        return true;
    }
    bool ToBuffer(float*, const QZCore::Graphics::BufferDef&) const override { return false; }
    bool FromBuffer(const float*, const QZCore::Graphics::BufferDef&) override { return false; }
    bool Downsample(u32, IBitmap**) const override { return false; }

    std::vector<u8> pixels;
    std::atomic<int> locks{0};
    std::atomic<int> writes{0};

private:
    int width_;
    int height_;
    QZCore::Graphics::PixelFormat format_;
    Gate& lockGate_;
    std::thread::id mainThread_;
    bool locked_ = false;
};

// Bitmaps made by the game: kept alive after DestroyBitmap so tests can look at them afterwards.
class MemoryGraphics : public QZCore::Graphics::IGraphics {
public:
    QZCore::Graphics::IBitmap* CreateBitmap(int width, int height, QZCore::Graphics::PixelFormat format,
                                            QZCore::Graphics::MemoryLocation) override {
        if (width <= 0 || height <= 0) return nullptr;
        std::lock_guard<std::mutex> lock(mutex_);
        bitmaps.emplace_back(new MemoryBitmap(width, height, format, lockGate, mainThread_));
        return bitmaps.back().get();
    }
    void DestroyBitmap(QZCore::Graphics::IBitmap* bitmap) override {
        std::lock_guard<std::mutex> lock(mutex_);
        destroyed.push_back(bitmap);
        // Whether a decode was still writing it: the count of its unfinished locks.
        destroyedWhileLocked += bitmap->IsLocked() ? 1 : 0;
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

    bool IsDestroyed(const QZCore::Graphics::IBitmap* bitmap) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const QZCore::Graphics::IBitmap* b : destroyed)
            if (b == bitmap) return true;
        return false;
    }

    std::vector<std::unique_ptr<MemoryBitmap>> bitmaps;
    std::vector<QZCore::Graphics::IBitmap*> destroyed;
    int destroyedWhileLocked = 0;
    Gate lockGate;

private:
    std::mutex mutex_;
    std::thread::id mainThread_ = std::this_thread::get_id();
};

class SleepingTimer : public QZCore::Timer::ITimer {
public:
    s64 GetLocalTime() const override { return 0; }
    void Sleep(double seconds) const override {
        if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
    QZCore::Timer::IStopwatch* CreateStopwatch() const override { return nullptr; }
    void DestroyStopwatch(QZCore::Timer::IStopwatch*) const override {}
};

class ContentApp : public MinimalPlatApp {
public:
    explicit ContentApp(QZCore::Locale::LanguageId language) : locale(language) {}
    QZCore::Thread::IScheduler* GetThreadScheduler() const override { return &scheduler; }
    QZCore::File::IFileSystem* GetFileSystem() const override { return disc != nullptr ? disc : &files; }
    QZCore::Graphics::IGraphics* GetGraphics() const override { return &graphics; }
    QZCore::Timer::ITimer* GetTimer() const override { return &timer; }
    QZCore::Locale::ILocale* GetLocale() const override { return &locale; }

    mutable HostScheduler scheduler;
    mutable MountableFiles files;
    mutable MemoryGraphics graphics;
    mutable SleepingTimer timer;
    mutable FixedLocale locale;
    // A disc of the test's own in place of `files`, owned: it goes with the application, before the memory.
    std::unique_ptr<QZCore::File::IFileSystem> ownedDisc;
    QZCore::File::IFileSystem* disc = nullptr;
};

// The game's global services for one test; the console language picks the game's language.
class ContentGlobals {
public:
    // `makeDisc`, when given, makes the disc the application serves (with the application's scheduler).
    explicit ContentGlobals(QZCore::Locale::LanguageId language = QZCore::Locale::LANGUAGE_ENGLISH_US,
                            std::function<QZCore::File::IFileSystem*(QZCore::Thread::IScheduler&)> makeDisc = nullptr) {
        MakeMemoryThreadSafe();
        app_ = new ContentApp(language);
        if (makeDisc) {
            app_->ownedDisc.reset(makeDisc(app_->scheduler));
            app_->disc = app_->ownedDisc.get();
        }
        Globals::InitiliseGlobals(app_, config_);
    }
    // Destroys the services and the application.
    ~ContentGlobals() { Globals::DestroyGlobals(); }
    ContentGlobals(const ContentGlobals&) = delete;
    ContentGlobals& operator=(const ContentGlobals&) = delete;

    ContentApp& App() { return *app_; }
    MountableFiles& Files() { return app_->files; }
    MemoryGraphics& Graphics() { return app_->graphics; }

private:
    QZCore::Config::PlatConfig config_;
    ContentApp* app_;
};

// Bytes held by the engine's allocators (global new goes to them once the memory is up).
inline u64 UsedBytes() {
    QZCore::Memory::AllocatorUsage usage[16];
    const u32 n = QZCore::Memory::GetAllocatorUsage(usage, 16);
    u64 used = 0;
    for (u32 i = 0; i < n && i < 16; ++i) used += usage[i].used;
    return used;
}

// Polls `done` (a frame's work each time), sleeping a little between polls, for at most ten seconds.
template <typename F>
bool PollUntil(F done) {
    for (int i = 0; i < 10000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

}  // namespace TestSupport
