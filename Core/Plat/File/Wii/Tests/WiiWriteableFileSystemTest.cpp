#include "Core/Plat/File/Wii/WiiWriteableFileSystem.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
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

std::vector<uint8_t> Sealed(const std::vector<uint8_t>& contents, u32 generation) {
    return TestSupport::SealedScoreboards(contents, generation);
}

const std::vector<uint8_t> kEmpty = Sealed(std::vector<uint8_t>(kContentSize, 0), 1);

std::string Home(const std::string& name) { return std::string(Host::Nand::HomeDir()) + "/" + name; }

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
    std::vector<uint8_t> Stored(const std::string& name = "scoreboards") {
        std::vector<uint8_t> bytes;
        Host::Nand::ReadFile(Home(name), bytes);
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
    // Three saves of the container, each with the statistics' bytes of its own: generations 1 ("scoreboards", 0x01),
    // 2 ("scoreboards2", 0x02) and 3 ("scoreboards", 0x03).
    void ThreeGenerations() {
        ASSERT_TRUE(box_->Create());
        for (uint8_t value : {2, 3}) {
            WriteAll(*box_, "statistics/global", value);
            ASSERT_TRUE(box_->Save());
        }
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
    EXPECT_FALSE(Host::Nand::FileExists(Home("scoreboards2")));
    EXPECT_TRUE(box_->IsReady(nullptr));
    EXPECT_FALSE(box_->CreateFile("scoreboards/99", false));
    EXPECT_TRUE(box_->CreateFile("scoreboards/long/28", false));
    EXPECT_FALSE(box_->DeleteFile("scoreboards/0"));

    // Bytes written through one handle show at once through another, and reach storage with the next save: the
    // next generation, over the older copy, so the first copy stays as it was.
    WriteAll(*box_, "scoreboards/short/3", 0x33);
    WriteAll(*box_, "statistics/global", 0x77);
    EXPECT_EQ(FirstByte(*box_, "scoreboards/short/3"), 0x33);
    EXPECT_EQ(Stored(), kEmpty);
    ASSERT_TRUE(box_->Save());
    const std::vector<uint8_t> stored = Stored("scoreboards2");
    ASSERT_EQ(stored.size(), kStoredSize);
    EXPECT_EQ(stored[320 * 3], 0x33);
    EXPECT_EQ(stored[320 * 4], 0);
    EXPECT_EQ(stored[18240 + 1139], 0x77);
    const std::vector<uint8_t> contents(stored.begin(), stored.begin() + kContentSize);
    EXPECT_EQ(stored, Sealed(contents, 2));
    EXPECT_EQ(Stored(), kEmpty);
    ASSERT_TRUE(box_->Save());
    EXPECT_EQ(Stored(), Sealed(contents, 3));

    // A load takes the newest copy, and the next save goes over the other.
    WiiWriteableFileSystem again(Scoreboards(), "scoreboards", scheduler_);
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.GetLoadResult(), WiiWriteableFileSystem::LOAD_WHOLE);
    EXPECT_FALSE(again.RequiresCreate());
    EXPECT_EQ(FirstByte(again, "scoreboards/short/3"), 0x33);
    EXPECT_EQ(FirstByte(again, "statistics/global"), 0x77);
    ASSERT_TRUE(again.Save());
    EXPECT_EQ(Stored("scoreboards2"), Sealed(contents, 4));

    // Deleting removes both copies and keeps the buffer, but the files can no longer be opened.
    again.Delete();
    EXPECT_FALSE(Host::Nand::FileExists(Home("scoreboards")));
    EXPECT_FALSE(Host::Nand::FileExists(Home("scoreboards2")));
    EXPECT_TRUE(again.RequiresCreate());
    EXPECT_FALSE(again.FileExists("scoreboards/short/3"));
    ASSERT_TRUE(again.Create());
    EXPECT_EQ(Stored(), Sealed(contents, 1));
}

// What a handle writes is kept when the handle is closed: a save, however it falls between the writes, stores a
// file either as it was or whole as written, never half of it.
TEST_F(WiiWriteableFileSystemTest, WritesAreKeptWhenTheirHandleCloses) {
    ASSERT_TRUE(box_->Create());
    IWriteableFile* statistics = box_->OpenWriteableFile("statistics/global", false);
    ASSERT_NE(statistics, nullptr);
    const std::vector<uint8_t> half(570, 0x44);
    statistics->Write(half.data(), 570, 0);
    WriteAll(*box_, "scoreboards/0", 0x66);
    ASSERT_TRUE(box_->Save());
    EXPECT_LT(box_->StoredChangeCount(), box_->ChangeCount());
    std::vector<uint8_t> stored = TestSupport::NewestStored();
    ASSERT_EQ(stored.size(), kStoredSize);
    EXPECT_EQ(stored[0], 0x66);
    EXPECT_EQ(stored[18240], 0);

    statistics->Write(half.data(), 570, 570);
    box_->CloseFile(statistics);
    ASSERT_TRUE(box_->Save());
    EXPECT_EQ(box_->StoredChangeCount(), box_->ChangeCount());
    stored = TestSupport::NewestStored();
    EXPECT_EQ(stored[18240], 0x44);
    EXPECT_EQ(stored[18240 + 1139], 0x44);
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

// A damaged copy of any kind is told, kept aside and taken off its name, and the container holds the last whole
// copy, never a record of the damaged one; one whole in its first bytes (bytes appended) is kept aside too, and
// put right. The next save goes over the damaged copy's name.
TEST_F(WiiWriteableFileSystemTest, ADamagedCopyGivesWayToTheLastWholeOne) {
    ThreeGenerations();
    const std::vector<uint8_t> newest = Stored();
    ASSERT_EQ(TestSupport::GenerationOf(newest), 3u);
    const std::vector<uint8_t> older = Stored("scoreboards2");

    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        uint8_t statistics;  // what the container then holds
    };
    const Case cases[] = {
        {"the last 4096 bytes zeroed", [](std::vector<uint8_t>& b) { std::fill(b.end() - 4096, b.end(), 0); }, 2},
        {"the second 16 KiB block zeroed", [](std::vector<uint8_t>& b) { std::fill(b.begin() + 16384, b.end(), 0); }, 2},
        {"a flipped byte in a file", [](std::vector<uint8_t>& b) { b[18279] ^= 0xFF; }, 2},
        {"a flipped byte in the generation", [](std::vector<uint8_t>& b) { b[kContentSize + 7] ^= 0x01; }, 2},
        {"a flipped byte in the check value", [](std::vector<uint8_t>& b) { b[kContentSize + 9] ^= 0x10; }, 2},
        {"no check value's tag", [](std::vector<uint8_t>& b) { b[kContentSize + 2] = 7; }, 2},
        {"one byte short", [](std::vector<uint8_t>& b) { b.pop_back(); }, 2},
        {"empty", [](std::vector<uint8_t>& b) { b.clear(); }, 2},
        {"100 bytes appended", [](std::vector<uint8_t>& b) { b.insert(b.end(), 100, 'x'); }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> damaged = newest;
        c.damage(damaged);
        ASSERT_TRUE(Host::Nand::WriteFile(Home("scoreboards"), damaged));
        ASSERT_TRUE(Host::Nand::WriteFile(Home("scoreboards2"), older));
        WiiWriteableFileSystem box(Scoreboards(), "scoreboards", scheduler_);
        box.AcceptUnchecked(false);  // the profile says every copy was stored with its check value
        EXPECT_TRUE(box.Load());
        EXPECT_EQ(box.GetLoadResult(), WiiWriteableFileSystem::LOAD_DAMAGED);
        EXPECT_TRUE(box.IsReady(nullptr));
        EXPECT_EQ(FirstByte(box, "statistics/global"), c.statistics);
        std::vector<uint8_t> kept;
        EXPECT_EQ(Host::Nand::ReadFile(Home("scoreboa.bad"), kept), !damaged.empty());
        if (!damaged.empty()) {
            EXPECT_EQ(kept, damaged);
        }
        // Told once: the damaged copy is gone, or put right when its first bytes are whole.
        EXPECT_EQ(Host::Nand::FileExists(Home("scoreboards")), c.statistics == 3);
        if (c.statistics == 3) {
            EXPECT_EQ(Stored(), newest);
        }
        EXPECT_EQ(Stored("scoreboards2"), older);
        ASSERT_TRUE(box.Save());
        const char* next = c.statistics == 3 ? "scoreboards2" : "scoreboards";
        EXPECT_EQ(TestSupport::GenerationOf(Stored(next)), c.statistics == 3 ? 4u : 3u);
        NANDDelete(Home("scoreboa.bad").c_str());
    }

    // With no whole copy left the container holds nothing: every file is empty.
    std::vector<uint8_t> cut = newest;
    cut.resize(100);
    ASSERT_TRUE(Host::Nand::WriteFile(Home("scoreboards"), cut));
    ASSERT_TRUE(Host::Nand::WriteFile(Home("scoreboards2"), cut));
    WiiWriteableFileSystem box(Scoreboards(), "scoreboards", scheduler_);
    EXPECT_TRUE(box.Load());
    EXPECT_EQ(box.GetLoadResult(), WiiWriteableFileSystem::LOAD_DAMAGED);
    IFile* file = box.OpenFile("scoreboards/0", false);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetLength(), 0u);
    box.CloseFile(file);
    EXPECT_TRUE(Host::Nand::FileExists(Home("scoreboa.bad")));
    EXPECT_TRUE(Host::Nand::FileExists(Home("scoreboa.ba2")));
}

// A copy whose spare bytes are all zero was written before the check value, or had its end zeroed: taken (as the
// oldest generation) only while the profile does not say that every copy was stored with its check value. A copy
// of the first form, without generation, is always taken.
TEST_F(WiiWriteableFileSystemTest, ACopyWithoutCheckValueIsTakenOnlyBeforeTheProfileSaysOtherwise) {
    struct Case {
        const char* what;
        std::vector<uint8_t> stored;
        bool accept;
        WiiWriteableFileSystem::LoadResult result;
        uint8_t statistics;  // what the container then holds
        bool checked;        // AllCopiesChecked then
        u32 saved;           // the newest generation after one save
    };
    const Case cases[] = {
        {"no check value, an old profile", TestSupport::UncheckedScoreboards(5), true, WiiWriteableFileSystem::LOAD_WHOLE, 5,
         false, 2},
        {"no check value, the profile says otherwise", TestSupport::UncheckedScoreboards(5), false,
         WiiWriteableFileSystem::LOAD_DAMAGED, 0, true, 1},
        {"the first form", TestSupport::FirstFormScoreboards(std::vector<uint8_t>(kContentSize, 6)), false,
         WiiWriteableFileSystem::LOAD_WHOLE, 6, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Host::Nand::WriteFile(Home("scoreboards"), c.stored));
        NANDDelete(Home("scoreboards2").c_str());
        WiiWriteableFileSystem box(Scoreboards(), "scoreboards", scheduler_);
        box.AcceptUnchecked(c.accept);
        EXPECT_TRUE(box.Load());
        EXPECT_EQ(box.GetLoadResult(), c.result);
        EXPECT_EQ(FirstByte(box, "statistics/global"), c.statistics);
        EXPECT_EQ(box.AllCopiesChecked(), c.checked);
        // The next generation goes to the second copy, and a copy without check value is written over at once
        // too: from the first save on, every copy carries its check value.
        ASSERT_TRUE(box.Save());
        EXPECT_EQ(TestSupport::GenerationOf(TestSupport::NewestStored()), c.saved);
        EXPECT_TRUE(box.AllCopiesChecked());
        EXPECT_EQ(Stored().size(), kStoredSize);
        EXPECT_NE(TestSupport::GenerationOf(Stored()), 0u);
        // What the save left is whole at the next start.
        WiiWriteableFileSystem next(Scoreboards(), "scoreboards", scheduler_);
        next.AcceptUnchecked(c.accept);
        EXPECT_TRUE(next.Load());
        EXPECT_EQ(next.GetLoadResult(), WiiWriteableFileSystem::LOAD_WHOLE);
        NANDDelete(Home("scoreboa.bad").c_str());
    }
}

// A copy without check value beside a second copy is damage, whatever the profile says: the game never stored
// such a pair (an earlier version wrote one copy, and the first save since goes over both), so its trailer was
// zeroed. It is told and kept aside, never silently outranked by the older copy nor taken as one.
TEST_F(WiiWriteableFileSystemTest, ACopyWithoutCheckValueBesideASecondOneIsDamage) {
    ThreeGenerations();
    const std::vector<uint8_t> newest = Stored(), older = Stored("scoreboards2");
    std::vector<uint8_t> zeroed = newest;
    std::fill(zeroed.begin() + kContentSize, zeroed.end(), 0);
    struct Case {
        const char* what;
        std::vector<uint8_t> first, second;  // the two copies (empty: none)
        uint8_t statistics;                  // what the container then holds
    };
    const Case cases[] = {
        {"the newest copy's trailer zeroed", zeroed, older, 2},
        {"the second copy's trailer zeroed, alone", {}, TestSupport::UncheckedScoreboards(5), 0},
        {"the first save since an earlier version cut short", TestSupport::UncheckedScoreboards(5),
         Sealed(std::vector<uint8_t>(kContentSize, 6), 1), 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NANDDelete(Home("scoreboards").c_str());
        NANDDelete(Home("scoreboards2").c_str());
        if (!c.first.empty()) {
            ASSERT_TRUE(Host::Nand::WriteFile(Home("scoreboards"), c.first));
        }
        ASSERT_TRUE(Host::Nand::WriteFile(Home("scoreboards2"), c.second));
        WiiWriteableFileSystem box(Scoreboards(), "scoreboards", scheduler_);
        box.AcceptUnchecked(true);  // a profile from before the record
        EXPECT_TRUE(box.Load());
        EXPECT_EQ(box.GetLoadResult(), WiiWriteableFileSystem::LOAD_DAMAGED);
        EXPECT_EQ(FirstByte(box, "statistics/global"), c.statistics);
        std::vector<uint8_t> kept;
        EXPECT_TRUE(Host::Nand::ReadFile(Home("scoreboa.bad"), kept));
        EXPECT_EQ(kept, c.first.empty() ? c.second : c.first);
        NANDDelete(Home("scoreboa.bad").c_str());
    }
}

// Files that hold what the game never writes are damage however the copy was sealed: the copy is kept aside and
// told, and the other copy's records are used.
TEST_F(WiiWriteableFileSystemTest, ACopyTheContentCheckRefusesIsDamage) {
    ThreeGenerations();
    const std::vector<uint8_t> newest = Stored(), older = Stored("scoreboards2");
    // A check that refuses a statistics file of 3s.
    const WiiWriteableFileSystem::ContentCheck check = [](const std::string& name, const u8* bytes, u32 length) {
        return name == "statistics/global" && length == 1140 && bytes[0] == 3 ? std::string("threes") : std::string();
    };
    WiiWriteableFileSystem box(Scoreboards(), "scoreboards", scheduler_);
    box.CheckContentWith(check);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(box.Load());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(box.GetLoadResult(), WiiWriteableFileSystem::LOAD_DAMAGED);
    EXPECT_EQ(FirstByte(box, "statistics/global"), 2);
    EXPECT_NE(out.find("save: \"scoreboards\" on the console storage is damaged (\"statistics/global\" holds threes): "
                       "kept aside as \"scoreboa.bad\""),
              std::string::npos)
        << out;
    std::vector<uint8_t> kept;
    EXPECT_TRUE(Host::Nand::ReadFile(Home("scoreboa.bad"), kept));
    EXPECT_EQ(kept, newest);
    EXPECT_FALSE(Host::Nand::FileExists(Home("scoreboards")));
    EXPECT_EQ(Stored("scoreboards2"), older);
}

// Each damaged copy is kept aside under a name of its own: two damages in a row leave both copies; a third makes
// room by removing the oldest, so that at most two are kept. A long damaged copy is kept up to the blocks a copy
// takes.
TEST_F(WiiWriteableFileSystemTest, DamagedCopiesAreKeptAsideWithoutOverwritingOneAnother) {
    EXPECT_EQ(WiiWriteableFileSystem::AsideName("scoreboards"), "scoreboa.bad");
    EXPECT_EQ(WiiWriteableFileSystem::AsideName("scoreboards", 1), "scoreboa.ba2");
    EXPECT_EQ(WiiWriteableFileSystem::AsideName("scoreboards", 2), "scoreboa.ba3");
    EXPECT_EQ(WiiWriteableFileSystem::AsideName("stats"), "stats.bad");
    EXPECT_EQ(WiiWriteableFileSystem::SecondName("scoreboards"), "scoreboards2");
    EXPECT_EQ(WiiWriteableFileSystem::SecondName("stats"), "stats2");
    EXPECT_EQ(WiiWriteableFileSystem::SecondName("abcdefghijk2"), "abcdefghijk1");

    ThreeGenerations();
    const char* const names[] = {"scoreboa.bad", "scoreboa.ba2", "scoreboa.ba3"};
    // Round k damages the newest copy with bytes of its own, and the kept copies expected after it (0: none).
    const uint8_t expected[][3] = {{1, 0, 0}, {1, 2, 0}, {0, 2, 3}, {4, 0, 3}};
    for (uint8_t round = 1; round <= 4; ++round) {
        SCOPED_TRACE(round);
        const std::vector<uint8_t> newest = TestSupport::NewestStored();
        const std::string newestName = newest == Stored() ? "scoreboards" : "scoreboards2";
        std::vector<uint8_t> damaged(kStoredSize + 16, round);
        ASSERT_TRUE(Host::Nand::WriteFile(Home(newestName), damaged));
        WiiWriteableFileSystem box(Scoreboards(), "scoreboards", scheduler_);
        EXPECT_TRUE(box.Load());
        EXPECT_EQ(box.GetLoadResult(), WiiWriteableFileSystem::LOAD_DAMAGED);
        ASSERT_TRUE(box.Save());
        for (int slot = 0; slot < 3; ++slot) {
            std::vector<uint8_t> kept;
            const bool there = Host::Nand::ReadFile(Home(names[slot]), kept);
            EXPECT_EQ(there, expected[round - 1][slot] != 0) << names[slot];
            if (there) {
                EXPECT_EQ(kept, std::vector<uint8_t>(kStoredSize + 16, expected[round - 1][slot])) << names[slot];
            }
        }
    }

    // A damaged copy of a megabyte is kept up to its first two blocks.
    ASSERT_TRUE(Host::Nand::WriteFile(Home("scoreboards"), std::vector<uint8_t>(1 << 20, 9)));
    WiiWriteableFileSystem box(Scoreboards(), "scoreboards", scheduler_);
    EXPECT_TRUE(box.Load());
    std::vector<uint8_t> kept;
    ASSERT_TRUE(Host::Nand::ReadFile(Home("scoreboa.ba2"), kept));
    EXPECT_EQ(kept, std::vector<uint8_t>(2 * 16384, 9));
}

// A kept copy is never written over: with every aside name taken (a removal failed in an earlier run), or when
// the oldest cannot be removed now, the damaged copy cannot be kept aside; it is left as it is, told, and the
// container is not used in this run.
TEST_F(WiiWriteableFileSystemTest, NoKeptCopyIsWrittenOver) {
    ThreeGenerations();
    const std::vector<uint8_t> older = Stored("scoreboards2");
    const std::vector<uint8_t> damaged(kStoredSize + 16, 0x44);
    const char* const names[] = {"scoreboa.bad", "scoreboa.ba2", "scoreboa.ba3"};
    struct Case {
        const char* what;
        int kept;           // aside names taken before, from the first
        bool failDelete;    // the removal of the oldest fails
        const char* why;
    };
    const Case cases[] = {
        {"every name taken", 3, false,
         "every name for a kept copy is taken: \"scoreboa.bad\", \"scoreboa.ba2\" and \"scoreboa.ba3\""},
        {"the oldest cannot be removed", 2, true, "the oldest kept copy, \"scoreboa.bad\", could not be removed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int slot = 0; slot < 3; ++slot) {
            NANDDelete(Home(names[slot]).c_str());
            if (slot < c.kept) {
                ASSERT_TRUE(Host::Nand::WriteFile(Home(names[slot]), std::vector<uint8_t>(100, uint8_t(slot + 1))));
            }
        }
        ASSERT_TRUE(Host::Nand::WriteFile(Home("scoreboards"), damaged));
        if (c.failDelete) Host::Nand::FailCall(Host::Nand::CALL_DELETE, NAND_RESULT_ACCESS);
        WiiWriteableFileSystem box(Scoreboards(), "scoreboards", scheduler_);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(box.Load());
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(box.GetLoadResult(), WiiWriteableFileSystem::LOAD_UNREADABLE);
        EXPECT_NE(out.find(std::string("save: \"scoreboards\" on the console storage is damaged and could not be kept "
                                       "aside (") + c.why + "): left as it is, \"scoreboards\" not used in this run"),
                  std::string::npos)
            << out;
        for (int slot = 0; slot < 3; ++slot) {
            std::vector<uint8_t> kept;
            EXPECT_EQ(Host::Nand::ReadFile(Home(names[slot]), kept), slot < c.kept) << names[slot];
            if (slot < c.kept) {
                EXPECT_EQ(kept, std::vector<uint8_t>(100, uint8_t(slot + 1))) << names[slot];
            }
        }
        EXPECT_EQ(Stored(), damaged);
        EXPECT_EQ(Stored("scoreboards2"), older);
    }
}

// A damaged copy that cannot be kept aside (no room for the copy) is left as it is and the container is not used
// in this run; so is a folder in a copy's place.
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
    EXPECT_FALSE(Host::Nand::FileExists(Home("scoreboards2")));

    const char* const names[] = {"scoreboards", "scoreboards2"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        const char* name = names[i];
        NANDDelete(Home(names[0]).c_str());
        NANDDelete(Home(names[1]).c_str());
        ASSERT_TRUE(Host::Nand::WriteFile(Home(names[1 - i]), kEmpty));
        ASSERT_EQ(mkdir((root_ + Home(name)).c_str(), 0755), 0);
        WiiWriteableFileSystem box(Scoreboards(), "scoreboards", scheduler_);
        EXPECT_FALSE(box.Load());
        EXPECT_EQ(box.GetLoadResult(), WiiWriteableFileSystem::LOAD_UNREADABLE);
        EXPECT_FALSE(box.RequiresCreate());
        EXPECT_FALSE(box.Create());
        rmdir((root_ + Home(name)).c_str());
    }
}

TEST_F(WiiWriteableFileSystemTest, AReadThatFailsForNowLosesNoScores) {
    ASSERT_TRUE(box_->Create());
    WriteAll(*box_, "scoreboards/0", 0x42);
    ASSERT_TRUE(box_->Save());
    const std::vector<uint8_t> first = Stored(), second = Stored("scoreboards2");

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
        EXPECT_EQ(Stored(), first);
        EXPECT_EQ(Stored("scoreboards2"), second);
        // The buffer kept its zeros: nothing of the partial read shows.
        box.Delete();
        EXPECT_TRUE(box.Create());
        EXPECT_EQ(Stored(), kEmpty);
        ASSERT_TRUE(Host::Nand::WriteFile(Home("scoreboards"), first));
        ASSERT_TRUE(Host::Nand::WriteFile(Home("scoreboards2"), second));
    }
}

TEST_F(WiiWriteableFileSystemTest, FailedWritesLeaveTheStoredFile) {
    ASSERT_TRUE(box_->Create());
    WriteAll(*box_, "scoreboards/0", 0x11);
    Host::Nand::FailCall(Host::Nand::CALL_WRITE, NAND_RESULT_MAXBLOCKS);
    Host::Nand::FailCall(Host::Nand::CALL_WRITE, 5);
    EXPECT_FALSE(box_->Save());
    EXPECT_EQ(Stored(), kEmpty);
    EXPECT_FALSE(Host::Nand::FileExists(Home("scoreboards2")));
    // One failed attempt is followed by a second one.
    Host::Nand::FailCall(Host::Nand::CALL_WRITE, NAND_RESULT_MAXBLOCKS);
    EXPECT_TRUE(box_->Save());
    EXPECT_EQ(Stored("scoreboards2")[0], 0x11);
    EXPECT_EQ(TestSupport::GenerationOf(Stored("scoreboards2")), 2u);
}

// A writer on another thread opens, writes a file whole and closes it, again and again: every save stores the
// file as one of those writes, whole.
TEST_F(WiiWriteableFileSystemTest, SavesNeverStoreAHalfWrittenFile) {
    ASSERT_TRUE(box_->Create());
    std::atomic<bool> stop(false);
    std::thread writer([&] {
        std::vector<uint8_t> a(570, 0xAA), b(570, 0xBB);
        for (int i = 0; !stop; ++i) {
            IWriteableFile* file = box_->OpenWriteableFile("statistics/global", false);
            file->Write((i & 1) ? a.data() : b.data(), 570, 0);
            file->Write((i & 1) ? a.data() : b.data(), 570, 570);
            box_->CloseFile(file);
        }
    });
    // Failures are noted and end the loop; the writer is stopped and joined whatever happened.
    bool whole = true;
    for (int i = 0; i < 40 && whole; ++i) {
        EXPECT_TRUE(box_->Save()) << "save " << i;
        std::vector<uint8_t> stored = TestSupport::NewestStored();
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

// The fatal stop stores what the files kept, from the image made as they were kept, as the next generation; a
// handle still open has kept nothing yet, and a container given up or never created stores nothing.
TEST_F(WiiWriteableFileSystemTest, TheFatalStopStoresWhatTheFilesKept) {
    ASSERT_TRUE(box_->Create());
    IWriteableFile* open = box_->OpenWriteableFile("statistics/global", false);
    const std::vector<uint8_t> bytes(1140, 0x31);
    open->Write(bytes.data(), 1140, 0);
    WriteAll(*box_, "scoreboards/0", 0x41);
    EXPECT_EQ(box_->StoreKept(), WiiWriteableFileSystem::KEPT_STORED);
    std::vector<uint8_t> stored = Stored("scoreboards2");
    ASSERT_EQ(stored.size(), kStoredSize);
    EXPECT_EQ(stored, Sealed(std::vector<uint8_t>(stored.begin(), stored.begin() + kContentSize), 2));
    EXPECT_EQ(stored[0], 0x41);
    EXPECT_EQ(stored[18240], 0);
    // Nothing is kept any more: what comes after the stop is not stored by it.
    box_->CloseFile(open);
    EXPECT_EQ(box_->StoreKept(), WiiWriteableFileSystem::KEPT_NOTHING_NEW);

    WiiWriteableFileSystem given(Scoreboards(), "given", scheduler_);
    ASSERT_TRUE(given.Create());
    WriteAll(given, "scoreboards/0", 0x51);
    given.SetAborted(true);
    EXPECT_EQ(given.StoreKept(), WiiWriteableFileSystem::KEPT_NOTHING_NEW);
    WiiWriteableFileSystem none(Scoreboards(), "none", scheduler_);
    EXPECT_EQ(none.StoreKept(), WiiWriteableFileSystem::KEPT_NOTHING_NEW);
    EXPECT_FALSE(Host::Nand::FileExists(Home("given2")));
    EXPECT_FALSE(Host::Nand::FileExists(Home("none")));
}

}  // namespace
