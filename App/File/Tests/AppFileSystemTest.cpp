/*
 * Checks path lookup, listings, reference counts and locking of the mount table. Most tests share
 * a fixture that puts an in-memory disc and an archive stored on it under the root, and the
 * archive again under "PAK:/". The parameterised test builds its own archives in four formats. The
 * threaded tests park one thread at a known point with atomic flags and see whether another can go
 * on; where a lock held too long would block them, they wait with a deadline, so the fault shows
 * as a failure. The last test reads a real folder through the console's disc file system.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "App/File/AppFileSystem.h"
#include "ConsoleSdk/HostDisc.h"
#include "Core/CrossPlat/ByteStream/ReadAheadManager.h"
#include "Core/CrossPlat/Exceptions/ExceptionQueue.h"
#include "Core/CrossPlat/File/PakFileSystem.h"
#include "Core/CrossPlat/File/Tests/HostScheduler.h"
#include "Core/CrossPlat/File/Tests/MemoryFileSystem.h"
#include "Core/Plat/File/Wii/WiiFileSystem.h"
#include "tools/pakpack/PakWriter.h"

namespace {

using FileUtils::AppFileSystem;
using QZCore::File::DirEntry;
using QZCore::File::IFile;
using QZCore::File::IFileSystem;
using QZCore::File::PakFileSystem;

std::vector<u8> Text(const std::string& s) { return std::vector<u8>(s.begin(), s.end()); }

std::string ReadText(IFileSystem& fs, const std::string& path) {
    IFile* f = fs.OpenFile(path, false);
    if (!f) return "<none>";
    std::string s(f->GetLength(), '\0');
    f->Read(&s[0], static_cast<u32>(s.size()), 0);
    fs.CloseFile(f);
    return s;
}

// The disc and the archive share the root, disc first, and both hold "both.txt" with different
// text, so the text read tells which of them answered.
class Mounts : public ::testing::Test {
protected:
    void SetUp() override {
        MakeMemoryThreadSafe();
        PakPack::PakWriter writer;
        writer.AddFile("a", Text("pak a"), true);
        writer.AddFile("c", Text("pak c"), false);
        writer.AddFile("both.txt", Text("pak both"), true);
        writer.AddFile("tracks/config.xml", Text("pak tracks config"), true);
        writer.AddFile("tracks/one/song.txt", Text("pak song"), false);
        disc_.files["data.pak"] = writer.Build();
        disc_.files["both.txt"] = Text("disc both");
        disc_.files["disc.txt"] = Text("disc only");
        // This listing is set apart from the files above: it names "a" although the disc holds no
        // such file, and only the listing test depends on it.
        disc_.dirs[""] = {{false, "a"}, {true, "b"}};
        pak_.reset(new PakFileSystem(disc_, "data.pak", scheduler_));
        app_.reset(new AppFileSystem(scheduler_));
        app_->MountFileSystem("", &disc_, nullptr);
        app_->MountFileSystem("", pak_.get(), nullptr);
        app_->MountFileSystem("PAK:/", pak_.get(), nullptr);
    }
    void TearDown() override {
        // The mount table must go first, as its destructor gives back the counts: two for the
        // archive, which is mounted twice, and one for the disc. A count left over means that an
        // entry was lost without being released.
        app_.reset();
        EXPECT_EQ(pak_->GetRefCount(), 0u);
        EXPECT_EQ(disc_.GetRefCount(), 0u);
    }
    HostScheduler scheduler_;
    // Members are destroyed in reverse order, so the archive goes before the disc it reads from,
    // and both before the scheduler.
    MemoryFileSystem disc_;
    std::unique_ptr<PakFileSystem> pak_;
    std::unique_ptr<AppFileSystem> app_;
};

TEST_F(Mounts, PathsResolveToTheirMounts) {
    struct Case {
        const char* path;
        const char* text;
        bool exists;
    } cases[] = {
        {"both.txt", "disc both", true},  // the disc is asked before the archive
        {"a", "pak a", true},             // only in the archive
        {"disc.txt", "disc only", true},
        {"PAK:/both.txt", "pak both", true},
        {"pak:/A", "pak a", true},
        {"Pak:/tracks/CONFIG.xml", "pak tracks config", true},
        {"PAK:\\a", "pak a", false},             // opens through the separator, but FileExists asks as written
        {"TRACK:/config.xml", "<none>", false},  // no such mount: never passed on to the root
        {"PAK:/disc.txt", "<none>", false},
    };
    // Each path is both opened and asked for, because opening accepts either separator after the
    // mount name and FileExists does not.
    for (const Case& c : cases) {
        EXPECT_EQ(ReadText(*app_, c.path), c.text) << c.path;
        EXPECT_EQ(app_->FileExists(c.path), c.exists) << c.path;
    }
    // With mustExist set, a path that no file system can open stops the program instead of giving
    // null.
    EXPECT_DEATH(app_->OpenFile("TRACK:/config.xml", true), "Cannot open file TRACK:/config.xml");
}

TEST_F(Mounts, MountedArchiveSubdirectoryAndRemount) {
    // The folder was packed as "tracks"; the archive finds it in another case.
    IFileSystem* tracks = pak_->CreateMountedFileSystem("Tracks");
    ASSERT_NE(tracks, nullptr);
    app_->MountFileSystem("TRACK:/", tracks, nullptr);
    EXPECT_EQ(ReadText(*app_, "TRACK:/config.xml"), "pak tracks config");
    EXPECT_EQ(ReadText(*app_, "track:/One/Song.txt"), "pak song");
    EXPECT_TRUE(app_->DirectoryExists("TRACK:/one"));
    std::list<DirEntry> list;
    app_->ReadDirectory("TRACK:/one", list);
    ASSERT_EQ(list.size(), 1u);
    // The mount twice under one name: one unmount removes both and lowers the count twice.
    app_->MountFileSystem("TRACK:/", tracks, nullptr);
    // One count comes from creating it and two from the mounts; the unmount below takes back two
    // and leaves the first.
    EXPECT_EQ(tracks->GetRefCount(), 3u);
    app_->UnmountFileSystem(tracks, nullptr);
    EXPECT_EQ(tracks->GetRefCount(), 1u);
    EXPECT_FALSE(app_->FileExists("TRACK:/config.xml"));
    // The name "TRACK:/" is still in the table with an empty list, so the open finds nothing; the
    // mount below joins that same entry again.
    EXPECT_EQ(app_->OpenFile("TRACK:/config.xml", false), nullptr);
    app_->MountFileSystem("TRACK:/", tracks, nullptr);
    EXPECT_TRUE(app_->FileExists("TRACK:/config.xml"));
    app_->UnmountFileSystem(tracks, nullptr);
    // It must be unmounted by now: an entry left behind would make the table's destructor in
    // TearDown lower the count of a destroyed object.
    pak_->DestroyMountedFileSystem(tracks);
}

TEST_F(Mounts, DirectoryListingsMergeAcrossMounts) {
    // Disc: file a, directory b. Archive root: files a, c, both.txt and directory tracks.
    std::list<DirEntry> list = {{true, "left over"}};
    // The left-over entry must vanish, since ReadDirectory clears the list before it fills it.
    app_->ReadDirectory("", list);
    std::vector<std::pair<bool, std::string>> got;
    for (const DirEntry& e : list) got.emplace_back(e.isDir, e.name);
    // The archive has no listing for its unnamed root; the disc's listing stands alone.
    std::vector<std::pair<bool, std::string>> expected = {{false, "a"}, {true, "b"}};
    EXPECT_EQ(got, expected);

    // What both have is listed once.
    disc_.dirs["tracks"] = {{false, "config.xml"}, {false, "a"}, {true, "b"}, {true, "one"}};
    // The disc's four entries come unsorted and the archive adds "config.xml" and "one". Sorted
    // and merged that makes six, and dropping the equal neighbours leaves four, files before
    // directories.
    app_->ReadDirectory("tracks", list);
    got.clear();
    for (const DirEntry& e : list) got.emplace_back(e.isDir, e.name);
    expected = {{false, "a"}, {false, "config.xml"}, {true, "b"}, {true, "one"}};
    EXPECT_EQ(got, expected);

    // A folder only one file system has: the other is not asked for it.
    app_->ReadDirectory("PAK:/tracks", list);
    // The two are "config.xml" and "one", both from the archive, as the disc is not mounted here.
    EXPECT_EQ(list.size(), 2u);
    // The root mount exists, so a folder that none of its file systems has gives an empty list;
    // only an unknown mount name, as below, stops the program.
    app_->ReadDirectory("disc-missing", list);
    EXPECT_TRUE(list.empty());
    EXPECT_DEATH(app_->ReadDirectory("NOPE:/x", list), "no mount");
}

// Archives of every kind the packer makes read back byte-exact through the mounts the game makes: the root,
// "PAK:/" and a sub-directory of the archive mounted on its own.
struct ArchiveKind {
    bool bigEndian;
    bool compress;
};

class MountedArchive : public ::testing::TestWithParam<ArchiveKind> {};

// Packs the samples in one format and reads each back through the root and "PAK:/", and those
// under "tracks/" also through "TRACK:/".
TEST_P(MountedArchive, EveryFileReadsBackByteExact) {
    MakeMemoryThreadSafe();
    struct Sample {
        std::string path;
        std::vector<u8> data;
    };
    auto bytes = [](size_t n, unsigned seed) {
        std::vector<u8> v(n);
        // Blocks of 97 bytes alternate between slow steps, which hold long runs, and values that
        // change faster. With seed 3, bytes 0 to 10 are 3, byte 97 is 291 >> 3 = 36, and byte 194
        // is 17 + 3 = 20. The cast keeps the low eight bits.
        for (size_t i = 0; i < n; ++i) v[i] = static_cast<u8>((i / 97) % 2 ? (i * seed) >> 3 : i / 11 + seed);
        return v;
    };
    // The empty files make the zero-length read part of the test, in a folder and at the top, and
    // the long path takes it three folders deep.
    const std::vector<Sample> samples = {
        {"tracks/config.xml", bytes(500, 3)},
        {"tracks/one/empty.bin", {}},
        {"tracks/one/deep/er/video.bik", bytes(200000, 5)},
        {"top.dat", bytes(70000, 7)},
        {"empty", {}},
    };
    PakPack::PakWriter writer(GetParam().bigEndian);
    for (const Sample& s : samples) ASSERT_TRUE(writer.AddFile(s.path, s.data, GetParam().compress));
    HostScheduler scheduler;
    MemoryFileSystem disc;
    disc.files["data.pak"] = writer.Build();
    PakFileSystem pak(disc, "data.pak", scheduler);
    IFileSystem* tracks = pak.CreateMountedFileSystem("TRACKS");
    ASSERT_NE(tracks, nullptr);
    {
        // The inner scope ends the mount table before the mounted folder is destroyed below, so
        // its counts are given back while the objects still exist.
        AppFileSystem app(scheduler);
        app.MountFileSystem("", &disc, nullptr);
        // The disc is asked first but holds only "data.pak", so every sample path falls through to
        // the archive.
        app.MountFileSystem("", &pak, nullptr);
        app.MountFileSystem("PAK:/", &pak, nullptr);
        app.MountFileSystem("TRACK:/", tracks, nullptr);
        auto readAll = [&](const std::string& path) {
            // Opened with mustExist, so a missing sample stops here with its name rather than at a
            // null pointer on the next line.
            IFile* f = app.OpenFile(path, true);
            std::vector<u8> out(f->GetLength());
            EXPECT_EQ(f->Read(out.data(), static_cast<u32>(out.size()), 0), out.size()) << path;
            app.CloseFile(f);
            return out;
        };
        for (const Sample& s : samples) {
            EXPECT_TRUE(readAll(s.path) == s.data) << s.path;
            EXPECT_TRUE(readAll("PAK:/" + s.path) == s.data) << s.path;
            // "tracks/" is seven characters long, so "tracks/config.xml" is read again as
            // "TRACK:/config.xml".
            if (s.path.compare(0, 7, "tracks/") == 0) {
                EXPECT_TRUE(readAll("TRACK:/" + s.path.substr(7)) == s.data) << s.path;
            }
        }
        std::list<DirEntry> list;
        app.ReadDirectory("TRACK:/one", list);
        std::vector<std::pair<bool, std::string>> got;
        for (const DirEntry& e : list) got.emplace_back(e.isDir, e.name);
        // Only direct children are listed: "deep" appears, but not the folder "er" or the video
        // inside it.
        std::vector<std::pair<bool, std::string>> expected = {{false, "empty.bin"}, {true, "deep"}};
        EXPECT_EQ(got, expected);
    }
    pak.DestroyMountedFileSystem(tracks);
}

// Both byte orders, each with and without compression.
INSTANTIATE_TEST_SUITE_P(Kinds, MountedArchive,
                         ::testing::Values(ArchiveKind{true, false}, ArchiveKind{true, true}, ArchiveKind{false, false},
                                           ArchiveKind{false, true}));

TEST_F(Mounts, CheckErrorsReachesEveryMountedFileSystem) {
    QZCore::Exceptions::ExceptionQueue queue(scheduler_);
    app_->CheckErrors(queue, nullptr);
    // The disc is mounted once, so one call is expected, even though the archive that is mounted
    // twice reads from it.
    EXPECT_EQ(disc_.checkErrorsCalls, 1);
}

// A file system whose error check stops until it is let go, so that the per-frame check can be held there.
class HeldCheck : public MemoryFileSystem {
public:
    // It counts and signals before it waits, so whoever sees reached set knows that the check is
    // inside and stays there until release is set.
    void CheckErrors(QZCore::Exceptions::ExceptionQueue&, QZCore::Locale::ITranslator*) override {
        ++checkErrorsCalls;
        reached = true;
        while (!release) std::this_thread::yield();
    }
    std::atomic<bool> reached{false};
    std::atomic<bool> release{false};
};

// Gives up after ten seconds and returns the flag as it then stands, so a deadlock ends as a
// failed expectation and not as a test that hangs.
bool WaitFor(const std::atomic<bool>& flag) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!flag && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    return flag;
}

// The per-frame check runs on the main thread while the loader thread mounts: the check asks the file
// systems that were mounted when it began, and neither waits for the other.
TEST_F(Mounts, ErrorCheckWhileAnotherThreadMountsAsksWhatWasMountedWhenItBegan) {
    HeldCheck held;
    MemoryFileSystem late;
    // Mounted last under the root, so the disc and the archive's root entry have been asked by the
    // time the check is held here.
    app_->MountFileSystem("", &held, nullptr);
    QZCore::Exceptions::ExceptionQueue queue(scheduler_);
    std::thread frame([&] { app_->CheckErrors(queue, nullptr); });
    std::atomic<bool> mounted{false};
    // Declared outside the branch, so that it can be joined after the check has been let go.
    std::thread loader;
    if (WaitFor(held.reached)) {
        loader = std::thread([&] {
            app_->MountFileSystem("", &late, nullptr);  // the mount being walked grows
            // The table holds two mounts before this. Adding 64 makes its vector move to new
            // storage, which would break a check that was still walking it.
            for (int i = 0; i < 64; ++i) app_->MountFileSystem("M" + std::to_string(i) + ":/", &late, nullptr);
            mounted = true;
        });
        // This must come true while the check is still held; if mounting needed a lock that the
        // check keeps, the wait would run out.
        EXPECT_TRUE(WaitFor(mounted)) << "mounting waits for the error check";
    } else {
        ADD_FAILURE() << "the error check never reached the last file system";
    }
    // Set whatever happened above, since the frame thread cannot end without it and join would
    // block for ever.
    held.release = true;
    frame.join();
    if (loader.joinable()) loader.join();
    EXPECT_EQ(disc_.checkErrorsCalls, 1);
    EXPECT_EQ(held.checkErrorsCalls, 1);
    // The check copied its list before this file system was mounted, so none of its 65 entries may
    // be asked.
    EXPECT_EQ(late.checkErrorsCalls, 0) << "the check walked the table while it changed";
    // Both are locals that end before TearDown runs, so the table must not point at them any
    // longer.
    app_->UnmountFileSystem(&late, nullptr);
    app_->UnmountFileSystem(&held, nullptr);
}

TEST_F(Mounts, MountingOnTheLoaderQueueWhileTheMainThreadLooksUp) {
    QZCore::ByteStream::ReadAheadManager manager(scheduler_, 64 * 1024, QZCore::Thread::PRIORITY_BELOW_NORMAL, 0);
    IFileSystem* tracks = pak_->CreateMountedFileSystem("tracks");
    std::atomic<bool> stop{false};
    // Looks up and lists without pause while the table changes. The answer for "TRACK:/" is
    // ignored because that mount comes and goes.
    std::thread other([&] {
        while (!stop) {
            app_->FileExists("TRACK:/config.xml");
            std::list<DirEntry> list;
            app_->ReadDirectory("PAK:/tracks", list);
        }
    });
    // Each round mounts the folder and takes it away again, and leaves one more name for the disc.
    // The root is not touched, so "both.txt" must be found in every round.
    for (int i = 0; i < 200; ++i) {
        app_->MountFileSystem("TRACK:/", tracks, &manager.GetLoaderQueue());
        app_->MountFileSystem("EXTRA" + std::to_string(i) + ":/", &disc_, &manager.GetLoaderQueue());
        app_->UnmountFileSystem(tracks, &manager.GetLoaderQueue());
        EXPECT_TRUE(app_->FileExists("both.txt"));
    }
    // Takes the disc out of the root and out of the 200 extra mounts in one task.
    app_->UnmountFileSystem(&disc_, &manager.GetLoaderQueue());
    // Wait for the queue to drain: a task of our own runs after the mounts.
    struct Done : QZCore::Thread::ITask {
        std::atomic<bool> done{false};
        void Execute() override { done = true; }
    } done;
    // The task is a local, so the test waits at its end until the queue no longer contains it;
    // leaving earlier could let the queue touch a dead object.
    manager.GetLoaderQueue().Insert(done);
    while (!done.done) std::this_thread::yield();
    stop = true;
    other.join();
    EXPECT_FALSE(app_->FileExists("TRACK:/config.xml"));
    // With the disc gone from the root, the archive is the only one left to answer, so its text
    // comes back instead of the disc's.
    EXPECT_EQ(ReadText(*app_, "both.txt"), "pak both");
    pak_->DestroyMountedFileSystem(tracks);
    while (manager.GetLoaderQueue().Contains(&done)) std::this_thread::yield();
}

// A file system that tells when a lookup has reached it, then asks the one it stands for.
class Doorway : public IFileSystem {
public:
    explicit Doorway(IFileSystem& inner) : inner_(inner) {}
    void CheckErrors(QZCore::Exceptions::ExceptionQueue& queue, QZCore::Locale::ITranslator* t) override {
        inner_.CheckErrors(queue, t);
    }
    bool FileExists(const std::string& name) const override { return inner_.FileExists(name); }
    bool DebugFileExists(const std::string& name) const override { return inner_.DebugFileExists(name); }
    IFile* OpenFile(const std::string& name, bool mustExist) override {
        // Set before the inner call, because that call may wait for the disc and the test has to
        // know that the lookup got this far.
        entered = true;
        return inner_.OpenFile(name, mustExist);
    }
    void CloseFile(IFile* file) override { inner_.CloseFile(file); }
    bool DirectoryExists(const std::string& name) const override { return inner_.DirectoryExists(name); }
    void ReadDirectory(const std::string& name, std::list<DirEntry>& list) override {
        inner_.ReadDirectory(name, list);
    }
    IFileSystem* CreateMountedFileSystem(const std::string&) const override { return nullptr; }
    void DestroyMountedFileSystem(IFileSystem*) const override {}

    std::atomic<bool> entered{false};

private:
    IFileSystem& inner_;
};

// The disc is out before the archive is first opened: the loader thread's open waits for the disc inside
// the archive, and meanwhile the main thread's per-frame error check must still run, or the insert-disc
// dialog is never shown and the console waits for ever.
TEST(EjectedDisc, TheErrorCheckRaisesTheDialogWhileALoadWaitsForTheDisc) {
    namespace fs = std::filesystem;
    MakeMemoryThreadSafe();
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/tavimo-eject-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string root = pattern;
    PakPack::PakWriter writer;
    writer.AddFile("a", Text("pak a"), true);
    const std::vector<u8> archive = writer.Build();
    fs::create_directories(root + "/AAA");
    std::ofstream(root + "/data.pak", std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
    std::ofstream(root + "/AAA/check0.swf") << "check";
    std::ofstream(root + "/AAA/check1.swf") << "check";
    Host::DiscSetFolder(root);
    {
        // Everything that reads from the folder lives in this scope and is gone before the folder
        // is deleted at the end.
        HostScheduler scheduler;
        QZCore::File::WiiFileSystem::Settings settings;
        settings.applicationName = "Tavimo";
        settings.discCheckFileNames[0] = "AAA/check0.swf";
        settings.discCheckFileNames[1] = "AAA/check1.swf";
        QZCore::File::WiiFileSystem disc(settings, scheduler);
        PakFileSystem pak(disc, "data.pak", scheduler);
        Doorway doorway(pak);
        QZCore::Exceptions::ExceptionQueue queue(scheduler);
        AppFileSystem app(scheduler);
        app.MountFileSystem("", &disc, nullptr);
        // The doorway is mounted in the archive's place, so the loader's open signals just before
        // it enters the archive.
        app.MountFileSystem("", &doorway, nullptr);

        // The archive has not been opened yet, so the loader's first read through it must wait for
        // the disc.
        Host::DiscEject();
        std::string text;
        std::thread loader([&] { text = ReadText(app, "a"); });
        while (!doorway.entered) std::this_thread::yield();
        std::atomic<bool> checked{false};
        std::thread frame([&] {
            app.CheckErrors(queue, nullptr);
            checked = true;
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!checked && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        EXPECT_TRUE(checked) << "the error check waits for the disc behind the loader's open";
        // The queue is looked at only once the check has finished; otherwise the frame thread
        // could still be adding to it.
        if (checked) {
            QZCore::Exceptions::IException* dialog = queue.AcquireFirstException();
            EXPECT_EQ(dialog ? dialog->GetMessageText() : "<none>", "Please insert the Tavimo disc.");
            queue.ReleaseException(dialog);
        }
        // The disc comes back: the load goes on and every thread ends, whatever happened above.
        Host::DiscInsert();
        // Joined only after the disc is back, because the loader cannot finish without it. After
        // both joins the text can be read without a lock.
        frame.join();
        loader.join();
        EXPECT_EQ(text, "pak a");
    }
    Host::DiscSetFolder(std::string());
    fs::remove_all(root);
}

}  // namespace
