#include "Core/Plat/File/Wii/WiiWriteableFileSystem.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include "ConsoleSdk/NAND.h"
#include "Core/CrossPlat/Thread/Tests/FakeScheduler.h"

using QZCore::File::DirEntry;
using QZCore::File::IFile;
using QZCore::File::IWriteableFile;
using QZCore::File::IWriteableFileSystem;
using QZCore::File::WiiWriteableFileSystem;

namespace {

const u32 kStoredSize = 19392;

// The score tables' container as the game declares it.
std::vector<WiiWriteableFileSystem::FileStructureInfo> Scoreboards() {
    std::vector<WiiWriteableFileSystem::FileStructureInfo> files;
    files.emplace_back("scoreboards/0", 320);
    for (int n = 1; n <= 28; ++n) files.emplace_back("scoreboards/short/" + std::to_string(n), 320);
    for (int n = 1; n <= 28; ++n) files.emplace_back("scoreboards/long/" + std::to_string(n), 320);
    files.emplace_back("statistics/global", 20 * 57);
    return files;
}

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
    EXPECT_EQ(Stored(), std::vector<uint8_t>(kStoredSize, 0));
    EXPECT_TRUE(box_->IsReady(nullptr));
    EXPECT_FALSE(box_->CreateFile("scoreboards/99", false));
    EXPECT_TRUE(box_->CreateFile("scoreboards/long/28", false));
    EXPECT_FALSE(box_->DeleteFile("scoreboards/0"));

    // Bytes written through one handle show at once through another, and reach storage with the next save.
    WriteAll(*box_, "scoreboards/short/3", 0x33);
    WriteAll(*box_, "statistics/global", 0x77);
    EXPECT_EQ(FirstByte(*box_, "scoreboards/short/3"), 0x33);
    EXPECT_EQ(Stored(), std::vector<uint8_t>(kStoredSize, 0));
    ASSERT_TRUE(box_->Save());
    std::vector<uint8_t> stored = Stored();
    ASSERT_EQ(stored.size(), kStoredSize);
    EXPECT_EQ(stored[320 * 3], 0x33);
    EXPECT_EQ(stored[320 * 4], 0);
    EXPECT_EQ(stored[18240 + 1139], 0x77);
    EXPECT_EQ(stored[19380], 0);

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

TEST_F(WiiWriteableFileSystemTest, StoredFileOfAnotherLengthIsDeleted) {
    for (u32 size : {kStoredSize - 1, kStoredSize + 1, 0u}) {
        ASSERT_TRUE(Host::Nand::WriteFile(Home("scoreboards"), std::vector<uint8_t>(size, 9)));
        EXPECT_FALSE(box_->Load()) << size;
        EXPECT_FALSE(Host::Nand::FileExists(Home("scoreboards"))) << size;
        EXPECT_TRUE(box_->RequiresCreate());
        ASSERT_TRUE(box_->Create());
        EXPECT_EQ(Stored(), std::vector<uint8_t>(kStoredSize, 0));
        box_->Delete();
    }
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
        EXPECT_EQ(Stored(), std::vector<uint8_t>(kStoredSize, 0));
        ASSERT_TRUE(Host::Nand::WriteFile(Home("scoreboards"), scores));
    }
}

TEST_F(WiiWriteableFileSystemTest, FailedWritesLeaveTheStoredFile) {
    ASSERT_TRUE(box_->Create());
    WriteAll(*box_, "scoreboards/0", 0x11);
    Host::Nand::FailCall(Host::Nand::CALL_WRITE, NAND_RESULT_MAXBLOCKS);
    Host::Nand::FailCall(Host::Nand::CALL_WRITE, 5);
    EXPECT_FALSE(box_->Save());
    EXPECT_EQ(Stored(), std::vector<uint8_t>(kStoredSize, 0));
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
