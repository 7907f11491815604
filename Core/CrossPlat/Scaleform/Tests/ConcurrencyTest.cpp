// The opener's preload map and the loader's provider registry are used by the main thread while a movie loads
// on the loader queue's thread.
#include <atomic>
#include <mutex>
#include <thread>

#include "Core/CrossPlat/File/Tests/HostScheduler.h"
#include "Core/CrossPlat/Scaleform/LoaderStates.h"
#include "Core/CrossPlat/Scaleform/QZFile.h"
#include "Core/CrossPlat/Scaleform/Tests/ScaleformFixture.h"

namespace {

class Concurrency : public ScaleformTest {
protected:
    // The memory switch comes first, so it is in place before the base fixture sets anything up
    // and before a test starts its second thread.
    void SetUp() override {
        MakeMemoryThreadSafe();
        ScaleformTest::SetUp();
    }
};

// The files in memory, opened from two threads.
struct LockedFiles : FlashTest::MovieFiles {
    // Guards the opening and closing of files, not reads from an open file. The test fills the
    // file map directly, without this lock, so it must do so before the thread starts.
    std::mutex mutex;
    QZCore::File::IFile* OpenFile(const std::string& path, bool mustExist) override {
        std::lock_guard<std::mutex> lock(mutex);
        return FlashTest::MovieFiles::OpenFile(path, mustExist);
    }
    void CloseFile(QZCore::File::IFile* file) override {
        std::lock_guard<std::mutex> lock(mutex);
        FlashTest::MovieFiles::CloseFile(file);
    }
};

TEST_F(Concurrency, PreloadsAndUnloadsWhileAnotherThreadOpens) {
    LockedFiles files;
    files.files["m.swf"] = std::vector<u8>(64, 'x');
    QZCore::Scaleform::Loader* loader = scaleform_->CreateLoader(files, *holder_);
    QZCore::Scaleform::QZFileOpener& opener = *loader->GetFileOpener();
    // The main thread waits for started, so its loops do not run through before the reader exists;
    // done ends the reader.
    std::atomic<bool> done(false), started(false);
    std::thread reader([&]() {
        started.store(true);
        while (!done.load()) {
            GFile* f = opener.GetGFxFileOpener()->OpenFile("m.swf", 0, 0);
            UByte b[64];
            EXPECT_EQ(f->Read(b, 64), 64);
            f->Release();
        }
    });
    while (!started.load()) std::this_thread::yield();
    // Preloads that stay pending (their queue is run later), then ones read at once and served from memory.
    FlashTest::ManualQueue queue;
    // Each round's unload takes back its own request, so the next round begins a new preload
    // instead of raising a count.
    for (int i = 0; i < 300; ++i) {
        opener.PreloadFile("m.swf", &queue);
        opener.IsFilePreloaded("m.swf");
        opener.UnloadFile("m.swf");
    }
    // Without a queue the read happens inside PreloadFile, so the reader may hold a file served
    // from memory when the unload drops the last request.
    for (int i = 0; i < 100; ++i) {
        opener.PreloadFile("m.swf", nullptr);
        opener.UnloadFile("m.swf");
    }
    done.store(true);
    // The reader uses the loader's opener, so it must have ended before the loader is destroyed.
    reader.join();
    scaleform_->DestroyLoader(loader);
}

TEST_F(Concurrency, ProvidersComeAndGoWhileAnotherThreadAsks) {
    struct Provider : QZCore::Scaleform::ImageLoader {
        // Refuses each request, so LoadImage gives null whether or not the provider is registered
        // at that moment, and the asker's check holds throughout.
        bool LoadImageLoaderImage(const std::string&, ImageInfo&) override { return false; }
    } provider;
    QZCore::Scaleform::Loader& loader = MakeLoader();
    GFxImageLoader* images = static_cast<GFxImageLoader*>(loader.GetGFxLoader()->GetStateAddRef(GFxState::State_ImageLoader));
    std::atomic<bool> done(false), started(false);
    std::thread asker([&]() {
        started.store(true);
        while (!done.load()) EXPECT_EQ(images->LoadImage("img://snapshot_1"), nullptr);
    });
    while (!started.load()) std::this_thread::yield();
    // One unregister call removes both patterns, so each round starts with an empty registry.
    for (int i = 0; i < 300; ++i) {
        loader.RegisterImageLoaderListener("img://snapshot_*", &provider);
        loader.RegisterImageLoaderListener("img://avatar_*", &provider);
        loader.UnregisterImageLoaderListener(&provider);
    }
    done.store(true);
    asker.join();
    // Gives back the reference taken by GetStateAddRef, once the asker can no longer use it.
    images->Release();
}

}  // namespace
