#include "Core/Plat/File/Wii/WiiWriteableFileSystem.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include "ConsoleSdk/NAND.h"
#include "Core/CrossPlat/Thread/Tests/FakeScheduler.h"
#include "Core/Plat/File/Wii/Tests/ScoreboardsLayout.h"

using QZCore::File::DirEntry;
using QZCore::File::IFile;
using QZCore::File::IWriteableFile;
using QZCore::File::IWriteableFileSystem;
using QZCore::File::WiiWriteableFileSystem;

namespace {

using TestSupport::Scoreboards;

const u32 kStoredSize = TestSupport::kScoreboardsStoredSize;
const u32 kContentSize = TestSupport::kScoreboardsContentSize;

std::vector<uint8_t> Sealed(const std::vector<uint8_t>& contents) { return TestSupport::SealedScoreboards(contents); }

const std::vector<uint8_t> kEmpty = Sealed(std::vector<uint8_t>(kContentSize, 0));

std::string Home(const char* name) { return std::string(Host::Nand::HomeDir()) + "/" + name; }

class WiiWriteableFileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tavimo-box-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        Host::Nand::SetRoot(root_);
        box_.reset(new WiiWriteableFileSystem(Scoreboards(), "scoreboards", scheduler_));
    }
    void TearDown() override {
        box_.reset();
        if (std::system(("rm -rf '" + root_ + "'").c_str()) != 0) ADD_FAILURE();
    }
    std::vector<uint8_t> Stored() {
        std::vector<uint8_t> bytes;
        Host::Nand::ReadFile(Home("scoreboards"), bytes);
        return bytes;
    }
    void WriteAll(WiiWriteableFileSystem& box, const char* name, uint8_t value) {
        IWriteableFile* file = box.OpenWriteableFile(name, false);
        ASSERT_NE(file, nullptr) << name;
        std::vector<uint8_t> bytes(file->GetLength(), value);
        EXPECT_EQ(file->Write(bytes.data(), static_cast<u32>(bytes.size()), 0), bytes.size());
        box.CloseFile(file);
    }
    uint8_t FirstByte(WiiWriteableFileSystem& box, const char* name) {
        IFile* file = box.OpenFile(name, false);
        EXPECT_NE(file, nullptr) << name;
        uint8_t byte = 0xEE;
        if (file) file->Read(&byte, 1, 0);
        box.CloseFile(file);
        return byte;
    }

    std::string root_;
    FakeScheduler scheduler_;
    std::unique_ptr<WiiWriteableFileSystem> box_;
};

TEST_F(WiiWriteableFileSystemTest, LayoutAndListingOfTheScoreTables) {
    EXPECT_EQ(box_->RequiredSpace(), kStoredSize);
    const auto& layout = box_->GetFileStructure();
    ASSERT_EQ(layout.size(), 58u);
    EXPECT_EQ(layout[29].fileName, "scoreboards/long/1");
    EXPECT_EQ(layout[29].startOffset, 320u * 29);
    EXPECT_EQ(layout[57].startOffset, 18240u);

    // Nothing can be found before the container is on storage; directories can.
    EXPECT_TRUE(box_->RequiresCreate());
    IWriteableFileSystem::Failure failure = IWriteableFileSystem::FailureCorrupt;
    EXPECT_FALSE(box_->IsReady(&failure));
    EXPECT_EQ(failure, IWriteableFileSystem::FailureCorrupt);
    EXPECT_FALSE(box_->FileExists("scoreboards/0"));
    EXPECT_EQ(box_->OpenFile("scoreboards/0", false), nullptr);
    EXPECT_EQ(box_->OpenWriteableFile("scoreboards/0", false), nullptr);
    EXPECT_TRUE(box_->DirectoryExists("scoreboards"));
    EXPECT_FALSE(box_->DirectoryExists("scoreboards/0"));

    std::list<DirEntry> entries;
    box_->ReadDirectory("scoreboards", entries);
    ASSERT_EQ(entries.size(), 3u);
    auto it = entries.begin();
    EXPECT_EQ(it->name, "scoreboards/0");
    EXPECT_FALSE(it->isDir);
    EXPECT_EQ((++it)->name, "scoreboards/short");
    EXPECT_TRUE(it->isDir);
    EXPECT_EQ((++it)->name, "scoreboards/long");
    EXPECT_TRUE(it->isDir);
    std::list<DirEntry> top;
    box_->ReadDirectory("", top);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top.front().name, "scoreboards");
    EXPECT_EQ(top.back().name, "statistics");
    box_->ReadDirectory("", top);
    EXPECT_EQ(top.size(), 2u);
}

TEST_F(WiiWriteableFileSystemTest, CreateSaveAndLoadRoundTrip) {
    EXPECT_FALSE(box_->Save());  // not on storage yet: a plain save writes nothing
    EXPECT_FALSE(Host::Nand::FileExists(Home("scoreboards")));
    ASSERT_TRUE(box_->Create());
    EXPECT_EQ(Stored(), kEmpty);
    EXPECT_TRUE(box_->IsReady(nullptr));
    EXPECT_FALSE(box_->CreateFile("scoreboards/99", false));
    EXPECT_TRUE(box_->CreateFile("scoreboards/long/28", false));
    EXPECT_FALSE(box_->DeleteFile("scoreboards/0"));

    // Bytes written through one handle show at once through another, and reach storage with the next save.
    WriteAll(*box_, "scoreboards/short/3", 0x33);
    WriteAll(*box_, "statistics/global", 0x77);
    EXPECT_EQ(FirstByte(*box_, "scoreboards/short/3"), 0x33);
    EXPECT_EQ(Stored(), kEmpty);
    ASSERT_TRUE(box_->Save());
    std::vector<uint8_t> stored = Stored();
    ASSERT_EQ(stored.size(), kStoredSize);
    EXPECT_EQ(stored[320 * 3], 0x33);
    EXPECT_EQ(stored[320 * 4], 0);
    EXPECT_EQ(stored[18240 + 1139], 0x77);
    EXPECT_EQ(stored, Sealed(std::vector<uint8_t>(stored.begin(), stored.begin() + kContentSize)));

    WiiWriteableFileSystem again(Scoreboards(), "scoreboards", scheduler_);
    ASSERT_TRUE(again.Load());
    EXPECT_FALSE(again.RequiresCreate());
    EXPECT_EQ(FirstByte(again, "scoreboards/short/3"), 0x33);
    EXPECT_EQ(FirstByte(again, "statistics/global"), 0x77);

    // Deleting keeps the buffer but the files can no longer be opened.
    again.Delete();
    EXPECT_FALSE(Host::Nand::FileExists(Home("scoreboards")));
    EXPECT_TRUE(again.RequiresCreate());
    EXPECT_FALSE(again.FileExists("scoreboards/short/3"));
    ASSERT_TRUE(again.Create());
    EXPECT_EQ(Stored(), stored);
}

TEST_F(WiiWriteableFileSystemTest, ReadsAndWritesStayInsideTheirFile) {
    ASSERT_TRUE(box_->Create());
    IWriteableFile* file = box_->OpenWriteableFile("scoreboards/short/1", false);
    ASSERT_NE(file, nullptr);
    std::vector<uint8_t> bytes(400, 0x5A);
    EXPECT_EQ(file->Write(bytes.data(), 400, 300), 20u);
    EXPECT_EQ(file->Write(bytes.data(), 10, 320), 0u);
    EXPECT_EQ(file->Write(bytes.data(), 10, 0xFFFFFFFFFFull), 0u);
    std::vector<uint8_t> back(400, 1);
    EXPECT_EQ(file->Read(back.data(), 400, 310), 10u);
    EXPECT_EQ(file->Read(back.data(), 1, 320), 0u);
    box_->CloseFile(file);
    EXPECT_EQ(FirstByte(*box_, "scoreboards/short/2"), 0);
    box_->CloseFile(nullptr);
}

// A stored file of another length is kept aside, whole, under a name of the storage's rules; the container holds
// what it stored (a file cut short ends after its last stored byte) and the next save replaces the stored file.
TEST_F(WiiWriteableFileSystemTest, AStoredFileOfAnotherLengthIsKeptAsideWithItsWholeRecords) {
    EXPECT_EQ(WiiWriteableFileSystem::AsideName("scoreboards"), "scoreboa.bad");
    EXPECT_EQ(WiiWriteableFileSystem::AsideName("stats"), "stats.bad");
    const std::string aside = Home("scoreboa.bad");
    ASSERT_TRUE(box_->Create());
    WriteAll(*box_, "scoreboards/short/2", 0x22);
    WriteAll(*box_, "scoreboards/short/3", 0x33);
    WriteAll(*box_, "statistics/global", 0x77);
    ASSERT_TRUE(box_->Save());
    const std::vector<uint8_t> whole = Stored();

    struct Case {
        const char* what;
        std::vector<uint8_t> stored;
        u32 short3, statistics;  // the lengths the two files then have
    };
    std::vector<uint8_t> appended = whole;
    appended.insert(appended.end(), 100, 'x');
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + 320 * 3 + 100);
    const std::vector<uint8_t> lastCut(whole.begin(), whole.begin() + 18240 + 30);
    const Case cases[] = {
        {"100 bytes appended", appended, 320, 1140},
        {"cut inside a table", cut, 100, 0},
        {"cut inside the statistics", lastCut, 320, 30},
        {"one byte short", std::vector<uint8_t>(whole.begin(), whole.end() - 1), 320, 1140},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Host::Nand::WriteFile(Home("scoreboards"), c.stored));
        WiiWriteableFileSystem box(Scoreboards(), "scoreboards", scheduler_);
        EXPECT_TRUE(box.Load());
        EXPECT_EQ(box.GetLoadResult(), WiiWriteableFileSystem::LOAD_DAMAGED);
        EXPECT_TRUE(box.IsReady(nullptr));
        EXPECT_FALSE(box.RequiresCreate());
        std::vector<uint8_t> kept;
        ASSERT_TRUE(Host::Nand::ReadFile(aside, kept));
        EXPECT_EQ(kept, c.stored);
        EXPECT_EQ(Stored(), c.stored);  // replaced only by a save

        IFile* table = box.OpenFile("scoreboards/short/3", false);
        IFile* statistics = box.OpenFile("statistics/global", false);
        ASSERT_NE(table, nullptr);
        ASSERT_NE(statistics, nullptr);
        EXPECT_EQ(table->GetLength(), c.short3);
        EXPECT_EQ(statistics->GetLength(), c.statistics);
        EXPECT_EQ(FirstByte(box, "scoreboards/short/2"), 0x22);
        std::vector<uint8_t> bytes(320, 0);
        EXPECT_EQ(table->Read(bytes.data(), 320, 0), 320u);
        EXPECT_EQ(bytes[c.short3 > 0 ? c.short3 - 1 : 0], c.short3 > 0 ? 0x33 : 0);
        box.CloseFile(table);
        box.CloseFile(statistics);

        // What is written into a file is its own from then on; the save stores the whole container again.
        IWriteableFile* file = box.OpenWriteableFile("statistics/global", false);
        const uint8_t record[20] = {0, 0, 0, 1};
        EXPECT_EQ(file->Write(record, 20, 40), 20u);
        EXPECT_EQ(file->GetLength(), c.statistics > 60 ? c.statistics : 60u);
        box.CloseFile(file);
        ASSERT_TRUE(box.Save());
        EXPECT_EQ(Stored().size(), kStoredSize);
        WiiWriteableFileSystem again(Scoreboards(), "scoreboards", scheduler_);
        EXPECT_TRUE(again.Load());
        EXPECT_EQ(again.GetLoadResult(), WiiWriteableFileSystem::LOAD_WHOLE);
        NANDDelete(aside.c_str());
    }

    // An empty stored file holds nothing to keep: nothing is kept aside and every file is empty.
    ASSERT_TRUE(Host::Nand::WriteFile(Home("scoreboards"), std::vector<uint8_t>()));
    WiiWriteableFileSystem box(Scoreboards(), "scoreboards", scheduler_);
    EXPECT_TRUE(box.Load());
    EXPECT_EQ(box.GetLoadResult(), WiiWriteableFileSystem::LOAD_DAMAGED);
    EXPECT_FALSE(Host::Nand::FileExists(aside));
    IFile* file = box.OpenFile("scoreboards/0", false);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetLength(), 0u);
    box.CloseFile(file);
}

// The check value: a save seals the files' bytes with it; a stored file whose bytes no longer match it is damaged
// (kept aside, its bytes read as they are), and one saved before there was a check value reads as it did.
TEST_F(WiiWriteableFileSystemTest, TheCheckValueTellsAFlippedByte) {
    ASSERT_TRUE(box_->Create());
    WriteAll(*box_, "statistics/global", 0x01);
    ASSERT_TRUE(box_->Save());
    const std::vector<uint8_t> sealed = Stored();
    std::vector<uint8_t> contents(sealed.begin(), sealed.begin() + kContentSize);
    ASSERT_EQ(sealed, Sealed(contents));

    struct Case {
        const char* what;
        std::vector<uint8_t> stored;
        WiiWriteableFileSystem::LoadResult result;
    };
    std::vector<uint8_t> flipped = sealed;
    flipped[18277] ^= 0xFF;
    std::vector<uint8_t> unsealed = contents;
    unsealed.resize(kStoredSize, 0);
    std::vector<uint8_t> spareTouched = sealed;
    spareTouched[kStoredSize - 1] = 1;
    std::vector<uint8_t> checkFlipped = sealed;
    checkFlipped[kContentSize + 5] ^= 0x10;
    std::vector<uint8_t> otherTag = unsealed;
    otherTag[kContentSize + 2] = 7;
    const Case cases[] = {
        {"sealed", sealed, WiiWriteableFileSystem::LOAD_WHOLE},
        {"saved before the check value", unsealed, WiiWriteableFileSystem::LOAD_WHOLE},
        {"a flipped byte in a file", flipped, WiiWriteableFileSystem::LOAD_DAMAGED},
        {"a flipped byte in the check value", checkFlipped, WiiWriteableFileSystem::LOAD_DAMAGED},
        {"a last spare byte set", spareTouched, WiiWriteableFileSystem::LOAD_DAMAGED},
        {"no check value's tag", otherTag, WiiWriteableFileSystem::LOAD_DAMAGED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Host::Nand::WriteFile(Home("scoreboards"), c.stored));
        WiiWriteableFileSystem box(Scoreboards(), "scoreboards", scheduler_);
        EXPECT_TRUE(box.Load());
        EXPECT_EQ(box.GetLoadResult(), c.result);
        const bool damaged = c.result == WiiWriteableFileSystem::LOAD_DAMAGED;
        EXPECT_EQ(Host::Nand::FileExists(Home("scoreboa.bad")), damaged);
        IFile* file = box.OpenFile("statistics/global", false);
        ASSERT_NE(file, nullptr);
        std::vector<uint8_t> bytes(1140, 0);
        EXPECT_EQ(file->Read(bytes.data(), 1140, 0), 1140u);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), c.stored.begin() + 18240));
        box.CloseFile(file);
        NANDDelete(Home("scoreboa.bad").c_str());
    }
}

// A damaged file that cannot be kept aside (no room for the copy) is left as it is and the container is not used
// in this run; so is a folder in the stored file's place.
TEST_F(WiiWriteableFileSystemTest, DamageThatCannotBeKeptAsideIsLeftAlone) {
    std::vector<uint8_t> appended(kStoredSize + 100, 0x42);
    ASSERT_TRUE(Host::Nand::WriteFile(Home("scoreboards"), appended));
    Host::Nand::SetBlockLimit(Host::Nand::UsedBlocks());
    EXPECT_FALSE(box_->Load());
    EXPECT_EQ(box_->GetLoadResult(), WiiWriteableFileSystem::LOAD_UNREADABLE);
    EXPECT_FALSE(box_->IsReady(nullptr));
    EXPECT_FALSE(box_->RequiresCreate());
    Host::Nand::SetBlockLimit(0xFFFFFFFFu);
    EXPECT_FALSE(box_->Save());
    EXPECT_FALSE(box_->Create());
    EXPECT_EQ(Stored(), appended);
    EXPECT_FALSE(Host::Nand::FileExists(Home("scoreboa.bad")));

    NANDDelete(Home("scoreboards").c_str());
    ASSERT_EQ(mkdir((root_ + Home("scoreboards")).c_str(), 0755), 0);
    WiiWriteableFileSystem box(Scoreboards(), "scoreboards", scheduler_);
    EXPECT_FALSE(box.Load());
    EXPECT_EQ(box.GetLoadResult(), WiiWriteableFileSystem::LOAD_UNREADABLE);
    EXPECT_FALSE(box.RequiresCreate());
    EXPECT_FALSE(box.Create());
}

TEST_F(WiiWriteableFileSystemTest, AReadThatFailsForNowLosesNoScores) {
    ASSERT_TRUE(box_->Create());
    WriteAll(*box_, "scoreboards/0", 0x42);
    ASSERT_TRUE(box_->Save());
    const std::vector<uint8_t> scores = Stored();

    struct Case {
        Host::Nand::Call call;
        int32_t result;
        int times;
    } cases[] = {
        {Host::Nand::CALL_OPEN, NAND_RESULT_ACCESS, 3},  // every open attempt fails
        {Host::Nand::CALL_READ, NAND_RESULT_ACCESS, 1},  // the read fails
        {Host::Nand::CALL_READ, 100, 1},                 // a short read, then nothing more
    };
    for (const Case& c : cases) {
        WiiWriteableFileSystem box(Scoreboards(), "scoreboards", scheduler_);
        for (int i = 0; i < c.times; ++i) Host::Nand::FailCall(c.call, c.result);
        if (c.result >= 0) Host::Nand::FailCall(c.call, 0, 0);
        EXPECT_FALSE(box.Load());
        EXPECT_FALSE(box.RequiresCreate());  // not created over the stored scores
        EXPECT_FALSE(box.IsReady(nullptr));
        EXPECT_FALSE(box.Create());
        EXPECT_FALSE(box.Save());
        EXPECT_EQ(Stored(), scores);
        // The buffer kept its zeros: nothing of the partial read shows.
        box.Delete();
        EXPECT_TRUE(box.Create());
        EXPECT_EQ(Stored(), kEmpty);
        ASSERT_TRUE(Host::Nand::WriteFile(Home("scoreboards"), scores));
    }
}

TEST_F(WiiWriteableFileSystemTest, FailedWritesLeaveTheStoredFile) {
    ASSERT_TRUE(box_->Create());
    WriteAll(*box_, "scoreboards/0", 0x11);
    Host::Nand::FailCall(Host::Nand::CALL_WRITE, NAND_RESULT_MAXBLOCKS);
    Host::Nand::FailCall(Host::Nand::CALL_WRITE, 5);
    EXPECT_FALSE(box_->Save());
    EXPECT_EQ(Stored(), kEmpty);
    // One failed attempt is followed by a second one.
    Host::Nand::FailCall(Host::Nand::CALL_WRITE, NAND_RESULT_MAXBLOCKS);
    EXPECT_TRUE(box_->Save());
    EXPECT_EQ(Stored()[0], 0x11);
}

TEST_F(WiiWriteableFileSystemTest, SavesNeverStoreAHalfWrittenFile) {
    ASSERT_TRUE(box_->Create());
    std::atomic<bool> stop(false);
    std::thread writer([&] {
        IWriteableFile* file = box_->OpenWriteableFile("statistics/global", false);
        std::vector<uint8_t> a(1140, 0xAA), b(1140, 0xBB);
        for (int i = 0; !stop; ++i) file->Write((i & 1) ? a.data() : b.data(), 1140, 0);
        box_->CloseFile(file);
    });
    // Failures are noted and end the loop; the writer is stopped and joined whatever happened.
    bool whole = true;
    for (int i = 0; i < 40 && whole; ++i) {
        EXPECT_TRUE(box_->Save()) << "save " << i;
        std::vector<uint8_t> stored = Stored();
        if (stored.size() != kStoredSize) {
            ADD_FAILURE() << "save " << i << " stored " << stored.size() << " bytes";
            break;
        }
        for (u32 k = 18240; k < 18240 + 1140 && whole; ++k) {
            if (stored[k] != stored[18240]) {
                ADD_FAILURE() << "save " << i << " stored half a write: byte " << k;
                whole = false;
            }
        }
    }
    stop = true;
    writer.join();
}

}  // namespace
