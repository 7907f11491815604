#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "ConsoleSdk/HostDisc.h"
#include "ConsoleSdk/OS.h"
#include "ConsoleSdk/SC.h"
#include "ConsoleSdk/VI.h"
#include "Core/CrossPlat/Exceptions/ExceptionQueue.h"
#include "Core/CrossPlat/File/PakFileSystem.h"
#include "Core/CrossPlat/File/Tests/HostScheduler.h"
#include "Core/Plat/File/Wii/WiiFileSystem.h"
#include "tools/pakpack/PakWriter.h"

namespace {

namespace fs = std::filesystem;
using QZCore::Exceptions::ExceptionQueue;
using QZCore::Exceptions::IException;
using QZCore::File::DirEntry;
using QZCore::File::IFile;
using QZCore::File::IFileSystem;
using QZCore::File::WiiDiscException;
using QZCore::File::WiiFileSystem;

std::vector<u8> Pattern(size_t n, unsigned seed) {
    std::vector<u8> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<u8>(i * 13 + seed + (i >> 8));
    return v;
}

class Disc : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tavimo-wiifs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        Write("AAA/check0.swf", Pattern(100, 1));
        Write("AAA/check1.swf", Pattern(100, 2));
        Write("Tracks/Config.xml", Pattern(300, 3));
        Write("Tracks/one/video.bik", Pattern(250000, 4));
        Write("big.bin", Pattern(300001, 5));
        PakPack::PakWriter pak;
        pak.AddFile("sounds/ui.dat", Pattern(70000, 6), true);
        pak.AddFile("readme.txt", Pattern(100, 7), false);
        std::vector<u8> archive = pak.Build();
        Write("data.pak", archive);
        Host::DiscSetFolder(root_);
        WiiFileSystem::Settings settings;
        settings.applicationName = "Tavimo";
        settings.discCheckFileNames[0] = "AAA/check0.swf";
        settings.discCheckFileNames[1] = "AAA/check1.swf";
        disc_.reset(new WiiFileSystem(settings, scheduler_));
    }
    void TearDown() override {
        disc_.reset();
        Host::DiscSetFolder(std::string());
        fs::remove_all(root_);
    }
    void Write(const std::string& rel, const std::vector<u8>& data) {
        fs::path p = fs::path(root_) / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());
    }

    HostScheduler scheduler_;
    std::string root_;
    std::unique_ptr<WiiFileSystem> disc_;
};

TEST_F(Disc, ReadsAreByteExactWhateverTheAlignment) {
    const std::vector<u8> expected = Pattern(300001, 5);
    IFile* f = disc_->OpenFile("BIG.bin", true);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetLength(), 300001u);
    alignas(32) static u8 buffer[120000 + 64];
    struct Case {
        u32 bufferOffset;
        u64 fileOffset;
        u32 size;
    } cases[] = {
        {0, 0, 300001 - 200000}, {0, 0, 100 * 1024}, {4, 8, 100 * 1024}, {0, 6, 70000},
        {1, 3, 40000},           {0, 16380, 40},     {0, 299990, 11},    {0, 300001, 0},
    };
    for (const Case& c : cases) {
        std::memset(buffer, 0xEE, sizeof(buffer));
        EXPECT_EQ(f->Read(buffer + c.bufferOffset, c.size, c.fileOffset), c.size);
        EXPECT_EQ(std::memcmp(buffer + c.bufferOffset, expected.data() + c.fileOffset, c.size), 0)
            << c.bufferOffset << " " << c.fileOffset << " " << c.size;
        EXPECT_EQ(buffer[c.bufferOffset + c.size], 0xEE);
    }
    // A request running past the end delivers what the file holds.
    EXPECT_EQ(f->Read(buffer, 100, 300000), 1u);
    disc_->CloseFile(f);
    EXPECT_EQ(disc_->GetDebugFileCount().GetNumFilesOpen(), 0u);
}

TEST_F(Disc, SmallReadsFromOneBlockCostOneDiscRead) {
    IFile* f = disc_->OpenFile("big.bin", true);
    u8 buffer[100];
    u64 before = Host::DiscReadCount();
    f->Read(buffer, 100, 1000);
    f->Read(buffer, 100, 1100);
    EXPECT_EQ(Host::DiscReadCount() - before, 1u);
    disc_->CloseFile(f);
}

// Long reads go straight into memory that allows it; the buffered first part of a read into memory that
// is only 4-byte aligned is cut so that the rest can go straight too; other reads go through the buffer a
// block at a time. Counted in reads of the drive.
TEST_F(Disc, LongReadsGoStraightToMemoryThatAllowsIt) {
    const std::vector<u8> expected = Pattern(300001, 5);
    IFile* f = disc_->OpenFile("big.bin", true);
    ASSERT_NE(f, nullptr);
    alignas(32) static u8 buffer[100 * 1024 + 64];
    struct Case {
        u32 bufferOffset;
        u64 fileOffset;
        u64 reads;
    } cases[] = {
        {0, 0, 2},      // 32-byte aligned: straight up to the last block, which is buffered
        {0, 20000, 2},  // the same from inside a block
        {4, 20000, 3},  // 4-byte aligned: a buffered first part, cut where the memory is 32-byte aligned
        {1, 20000, 7},  // unaligned: every one of the 7 blocks through the buffer
    };
    for (const Case& c : cases) {
        const u64 before = Host::DiscReadCount();
        EXPECT_EQ(f->Read(buffer + c.bufferOffset, 100 * 1024, c.fileOffset), 100u * 1024);
        EXPECT_EQ(Host::DiscReadCount() - before, c.reads) << c.bufferOffset << " " << c.fileOffset;
        EXPECT_EQ(std::memcmp(buffer + c.bufferOffset, expected.data() + c.fileOffset, 100 * 1024), 0)
            << c.bufferOffset << " " << c.fileOffset;
    }
    disc_->CloseFile(f);
}

TEST_F(Disc, LookupsListingsAndMountedFolders) {
    EXPECT_TRUE(disc_->FileExists("tracks/config.xml"));
    EXPECT_FALSE(disc_->FileExists("tracks"));
    EXPECT_TRUE(disc_->DirectoryExists("TRACKS"));
    EXPECT_FALSE(disc_->DirectoryExists("big.bin"));
    EXPECT_EQ(disc_->OpenFile("missing.txt", false), nullptr);
    EXPECT_EQ(disc_->OpenFile("../outside", false), nullptr);
    EXPECT_DEATH(disc_->OpenFile("missing.txt", true), "Cannot open file missing.txt");

    std::list<DirEntry> list = {{false, "stale"}};
    disc_->ReadDirectory("tracks", list);
    std::vector<std::pair<bool, std::string>> got;
    for (const DirEntry& e : list) got.emplace_back(e.isDir, e.name);
    std::vector<std::pair<bool, std::string>> expected = {{false, "Config.xml"}, {true, "one"}};
    EXPECT_EQ(got, expected);
    EXPECT_DEATH(disc_->ReadDirectory("nowhere", list), "Cannot open directory nowhere");

    EXPECT_EQ(disc_->CreateMountedFileSystem("nowhere"), nullptr);
    IFileSystem* tracks = disc_->CreateMountedFileSystem("tracks/");
    ASSERT_NE(tracks, nullptr);
    EXPECT_TRUE(tracks->FileExists("config.xml"));
    IFile* f = tracks->OpenFile("ONE/video.bik", true);
    EXPECT_EQ(f->GetLength(), 250000u);
    tracks->CloseFile(f);
    disc_->DestroyMountedFileSystem(tracks);
    EXPECT_EQ(disc_->GetNumMountedSystems(), 0u);
}

TEST_F(Disc, ArchiveOnTheDiscReadsBack) {
    QZCore::File::PakFileSystem pak(*disc_, "data.pak", scheduler_);
    IFile* f = pak.OpenFile("Sounds/UI.dat", true);
    std::vector<u8> out(f->GetLength());
    EXPECT_EQ(f->Read(out.data(), static_cast<u32>(out.size()), 0), 70000u);
    EXPECT_EQ(out, Pattern(70000, 6));
    pak.CloseFile(f);
}

int QueuedCount(ExceptionQueue& queue, IException& exception) {
    // Take every queued copy out to count them, then put them back.
    int n = 0;
    for (;;) {
        IException* first = queue.AcquireFirstException();
        queue.ReleaseException(first);
        if (first != &exception) break;
        queue.Remove(exception);
        ++n;
    }
    for (int i = 0; i < n; ++i) queue.Insert(exception);
    return n;
}

TEST_F(Disc, EjectedDiscRaisesTheDialogOnceAndItClearsWhenTheDiscIsBack) {
    ExceptionQueue queue(scheduler_);
    IFileSystem* tracks = disc_->CreateMountedFileSystem("tracks");
    WiiDiscException& dialog = disc_->GetDiscException();
    auto frame = [&] {
        // The application file system asks every mounted file system each frame.
        disc_->CheckErrors(queue, nullptr);
        tracks->CheckErrors(queue, nullptr);
    };
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(QueuedCount(queue, dialog), 0);

    Host::DiscEject();
    frame();
    EXPECT_EQ(QueuedCount(queue, dialog), 1);
    EXPECT_EQ(dialog.GetMessageText(), "Please insert the Tavimo disc.");
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(QueuedCount(queue, dialog), 1);

    Host::DiscInsert();
    int frames = 0;
    while (QueuedCount(queue, dialog) != 0 && frames < 10) {
        frame();
        ++frames;
    }
    EXPECT_EQ(QueuedCount(queue, dialog), 0);
    EXPECT_LE(frames, 4);
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(QueuedCount(queue, dialog), 0);
    disc_->DestroyMountedFileSystem(tracks);
}

TEST(DiscMessages, LanguageAndTelevisionChooseTheTexts) {
    EXPECT_EQ(WiiDiscException::GetMessageSet(SC_LANG_ENGLISH, VI_NTSC), 0u);
    EXPECT_EQ(WiiDiscException::GetMessageSet(SC_LANG_ENGLISH, VI_PAL), 1u);
    EXPECT_EQ(WiiDiscException::GetMessageSet(SC_LANG_FRENCH, VI_NTSC), 2u);
    EXPECT_EQ(WiiDiscException::GetMessageSet(SC_LANG_FRENCH, VI_EURGB60), 3u);
    EXPECT_EQ(WiiDiscException::GetMessageSet(SC_LANG_GERMAN, VI_NTSC), 6u);
    EXPECT_EQ(WiiDiscException::GetMessageSet(SC_LANG_JAPANESE, VI_NTSC), 0u);
    EXPECT_EQ(WiiDiscException::GetMessage(6, DVD_STATE_WRONG_DISK, "Tavimo"), "Bitte schiebe die Tavimo-Disc ein.");
    EXPECT_EQ(WiiDiscException::GetMessage(8, DVD_STATE_RETRY, "Tavimo"),
              "De disk kan niet worden gelezen.\nLees de Wii-handleiding voor meer informatie.");
    EXPECT_EQ(WiiDiscException::GetMessage(0, DVD_STATE_FATAL_ERROR, "Tavimo"), "");
}

}  // namespace

#include "Core/CrossPlat/ByteStream/ReadAheadManager.h"
#include "Core/CrossPlat/ByteStream/WholeBufferedFileReader.h"
#include "Core/Plat/Thread/Wii/WiiScheduler.h"

namespace {

// The loader thread has the stack the game gives it (64 KiB): a compressed archive entry inflates there.
TEST_F(Disc, CompressedEntryLoadsOnTheReadAheadThread) {
    MakeMemoryThreadSafe();
    QZCore::Thread::WiiScheduler scheduler;
    QZCore::ByteStream::ReadAheadManager manager(scheduler, 64 * 1024, QZCore::Thread::PRIORITY_BELOW_NORMAL, 0);
    QZCore::File::PakFileSystem pak(*disc_, "data.pak", scheduler);
    {
        QZCore::ByteStream::WholeBufferedFileReader reader(pak, "sounds/ui.dat", &manager.GetLoaderQueue(),
                                                           QZCore::Memory::Policies::Temp());
        while (!reader.IsReady()) OSYieldThread();
        ASSERT_EQ(reader.GetLength(), 70000u);
        EXPECT_EQ(std::memcmp(reader.GetBuffer(), Pattern(70000, 6).data(), 70000), 0);
    }
}

}  // namespace
