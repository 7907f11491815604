#include "Core/Plat/SaveGame/Wii/WiiSaveGame.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "Core/CrossPlat/Core/Tests/MinimalPlatApp.h"
#include "Core/CrossPlat/Exceptions/ExceptionQueue.h"
#include "Core/CrossPlat/Exceptions/StaticException.h"
#include "Core/CrossPlat/File/Tests/MemoryFileSystem.h"
#include "Core/CrossPlat/Locale/ITranslator.h"
#include "Core/CrossPlat/Thread/ITaskQueue.h"
#include "Core/CrossPlat/Thread/Tests/FakeScheduler.h"
#include "Core/CrossPlat/Thread/Tests/HostScheduler.h"
#include "Core/Plat/File/Wii/WiiWriteableFileSystem.h"
#include "Core/Plat/File/Wii/Tests/ScoreboardsLayout.h"
#include "Core/Plat/SaveGame/Wii/FatalSaveThread.h"
#include "Core/Plat/SaveGame/Wii/NandFatalErrors.h"
#include "Core/Plat/SaveGame/Wii/Tests/SaveBannerFake.h"
#include "StorageFixture.h"

using QZCore::Exceptions::ExceptionQueue;
using QZCore::Exceptions::IException;
using QZCore::File::IWriteableFile;
using QZCore::File::WiiWriteableFileSystem;
using TestSupport::Banner;
using TestSupport::MakeBanner;
using QZCore::SaveGame::ISaveGuard;
using QZCore::SaveGame::WiiSaveGame;

namespace {

const u32 kDataSize = 900;
const u32 kFileSize = 928;
const u32 kBoxSize = 19392;

using TestSupport::Scoreboards;
using TestSupport::UncheckedScoreboards;

// The container as the first start creates it: empty, the first generation.
const std::vector<u8> kEmptyBox = TestSupport::SealedScoreboards(std::vector<u8>(), 1);

// The reset to the data management screen ends the program: exit status 4 when the no-space dialog is still
// queued at that moment (it stays on screen until the program ends), 5 when it was taken away.
class Guard : public ISaveGuard {
public:
    void Lock() override { ++locks; }
    void Unlock() override { ++unlocks; }
    void ScheduleDataManagerReset() override {
        IException* shown = queue ? queue->AcquireFirstException() : nullptr;
        if (shown) queue->ReleaseException(shown);
        std::_Exit(shown ? 4 : 5);
    }
    int locks = 0, unlocks = 0;
    ExceptionQueue* queue = nullptr;
};

// A loader queue that keeps its task waiting for a number of polls, as a slow disc would, then runs it.
class SlowQueue : public QZCore::Thread::ITaskQueue {
public:
    explicit SlowQueue(int pollsBeforeRun) : pollsLeft_(pollsBeforeRun) {}
    ~SlowQueue() override { delete orphan_; }
    void Insert(QZCore::Thread::ITask& task) override { task_ = &task; }
    bool Remove(QZCore::Thread::ITask& task) override {
        if (task_ != &task) return false;
        task_ = nullptr;
        return true;
    }
    bool Contains(QZCore::Thread::ITask* task) override {
        ++polls;
        if (!task_ || task_ != task) return false;
        if (pollsLeft_-- > 0) return true;
        task_->Execute();
        task_ = nullptr;
        return false;
    }
    void DeleteAfterExecution(QZCore::Thread::ITask* task) override {
        if (task_ == task) {
            orphan_ = task;
            task_ = nullptr;
        } else {
            delete task;
        }
    }
    int polls = 0;

private:
    int pollsLeft_;
    QZCore::Thread::ITask* task_ = nullptr;
    QZCore::Thread::ITask* orphan_ = nullptr;
};

class Translator : public QZCore::Locale::ITranslator {
public:
    bool Translate(const std::string& key, bool, std::string& text) override {
        if (key == "NAND.N02_X") {
            text = "Free %u blocks. 100%% sure.";
        } else if (key == "NAND.N07") {
            text = "The %s save is corrupt %n.";
        } else {
            text = "<" + key + ">";
        }
        return true;
    }
};

bool Integrity(const void* data, u32) { return static_cast<const u8*>(data)[0] != 0xFF; }

// Answers every dialog with one choice, on a thread of its own, as the main thread would.
class Player {
public:
    Player(ExceptionQueue& queue, u32 choice) : queue_(queue), choice_(choice), thread_([this] { Run(); }) {}
    ~Player() {
        stop_ = true;
        thread_.join();
    }
    std::vector<std::string> Seen() {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }

private:
    void Run() {
        while (!stop_) {
            if (IException* e = queue_.AcquireFirstException()) {
                // A dialog stays queued until its raiser sees the choice: answer it once.
                auto* dialog = dynamic_cast<QZCore::Exceptions::StaticException*>(e);
                if (dialog && dialog->IsChoiceMade()) {
                    queue_.ReleaseException(e);
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                    continue;
                }
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    seen_.push_back(e->GetTitleText() + "|" + e->GetMessageText() + "|" + e->GetChoiceText(0) + "|" +
                                    e->GetChoiceText(1));
                }
                e->Callback(choice_);
                queue_.ReleaseException(e);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    ExceptionQueue& queue_;
    u32 choice_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::string> seen_;
    std::thread thread_;
};

class WiiSaveGameTest : public StorageFixture {
protected:
    void SetUp() override {
        StorageFixture::SetUp();
        defaults_.assign(kDataSize, 0);
        for (u32 i = 0; i < kDataSize; ++i) defaults_[i] = static_cast<u8>(i % 200);
        banner_ = MakeBanner();
        guard_.queue = &queue_;
    }

    // One start of the program: a fresh save game and container, loaded with the player answering `choice`.
    std::vector<std::string> Boot(u32 choice = 0) {
        save_.reset();
        box_.reset(new WiiWriteableFileSystem(Scoreboards(), "scoreboards", scheduler_));
        save_.reset(new WiiSaveGame("Tavimo", "TavimoApp", "SaveGameIcons/usabanner.bin", guard_));
        save_->LoadBanner(new Banner(banner_));
        std::vector<WiiWriteableFileSystem*> files = {box_.get()};
        files.insert(files.end(), extra_.begin(), extra_.end());
        save_->SpecifyExtraFiles(files);
        Player player(queue_, choice);
        save_->Load(defaults_.data(), kDataSize, &Integrity, queue_, &translator_);
        EXPECT_EQ(guard_.locks, guard_.unlocks);
        return player.Seen();
    }

    std::vector<u8> Record() {
        std::vector<u8> data(kDataSize);
        save_->Read(data.data(), kDataSize, 0);
        return data;
    }
    void SetRecord(u8 value) {
        std::vector<u8> data(kDataSize, value);
        save_->Write(data.data(), kDataSize, 0);
    }
    void SetScores(u8 value) {
        IWriteableFile* file = box_->OpenWriteableFile("scoreboards/long/28", false);
        ASSERT_NE(file, nullptr);
        std::vector<u8> bytes(320, value);
        file->Write(bytes.data(), 320, 0);
        box_->CloseFile(file);
    }
    static std::vector<u8> SaveFileOf(const std::vector<u8>& data) {
        std::vector<u8> file(kFileSize, 0);
        u32 crc = WiiSaveGame::Checksum(data.data(), kDataSize);
        file[0] = static_cast<u8>(crc >> 24), file[1] = static_cast<u8>(crc >> 16);
        file[2] = static_cast<u8>(crc >> 8), file[3] = static_cast<u8>(crc);
        std::copy(data.begin(), data.end(), file.begin() + 4);
        return file;
    }
    std::vector<std::string> HomeMoves() {
        std::vector<std::string> moves;
        for (const std::string& line : Host::Nand::CallLog()) {
            if (line.rfind("move /tmp/", 0) == 0) moves.push_back(line.substr(10, line.find(' ', 10) - 10));
        }
        return moves;
    }
    void ExpectFreshSave() {
        EXPECT_EQ(Stored("TavimoApp"), SaveFileOf(defaults_));
        EXPECT_EQ(Stored("scoreboards"), kEmptyBox);
        EXPECT_EQ(Stored("banner.bin"), banner_);
    }

    FakeScheduler scheduler_;
    ExceptionQueue queue_{scheduler_};
    Translator translator_;
    Guard guard_;
    std::vector<u8> defaults_;
    std::vector<u8> banner_;
    std::unique_ptr<WiiWriteableFileSystem> box_;
    std::unique_ptr<WiiSaveGame> save_;
    std::vector<WiiWriteableFileSystem*> extra_;
};

TEST(WiiSaveGameFormat, ChecksumAndSizes) {
    EXPECT_EQ(WiiSaveGame::Checksum("abc", 3), 0xBA2322ACu);
    EXPECT_EQ(WiiSaveGame::FileSizeFor(900), 928u);
    EXPECT_EQ(WiiSaveGame::FileSizeFor(28), 32u);
    EXPECT_EQ(WiiSaveGame::FileSizeFor(29), 64u);
}

TEST_F(WiiSaveGameTest, FirstStartThenSaveAndReloadByteExact) {
    EXPECT_TRUE(Boot().empty());
    EXPECT_EQ(HomeMoves(), (std::vector<std::string>{"TavimoApp", "scoreboards", "banner.bin"}));
    ExpectFreshSave();
    EXPECT_FALSE(save_->NeedsFlush());
    EXPECT_FALSE(save_->SavingDisabled());
    EXPECT_TRUE(box_->IsReady(nullptr));

    // Equal bytes change nothing, and a flush with nothing new writes no save file.
    save_->Write(defaults_.data() + 10, 20, 10);
    EXPECT_FALSE(save_->NeedsFlush());
    Host::Nand::ClearCallLog();
    save_->Flush(queue_, &translator_, false);
    EXPECT_EQ(HomeMoves(), std::vector<std::string>{"scoreboards2"});

    std::vector<u8> record = defaults_;
    record[899] = 0x5A;
    record[0] = 0x12;
    save_->Write(record.data(), kDataSize, 0);
    save_->Write(record.data(), 5000, 0);  // clipped to the data
    EXPECT_TRUE(save_->NeedsFlush());
    SetScores(0x99);
    save_->Flush(queue_, &translator_, false);
    EXPECT_FALSE(save_->NeedsFlush());
    EXPECT_EQ(Stored("TavimoApp"), SaveFileOf(record));

    const std::vector<u8> box = TestSupport::NewestStored();
    EXPECT_EQ(box[320 * 56], 0x99);
    EXPECT_TRUE(Boot().empty());
    EXPECT_EQ(Record(), record);
    EXPECT_EQ(Stored("TavimoApp"), SaveFileOf(record));
    EXPECT_EQ(TestSupport::NewestStored(), box);
    EXPECT_EQ(Stored("banner.bin"), banner_);
    EXPECT_FALSE(save_->NeedsFlush());
}

TEST_F(WiiSaveGameTest, LoadWaitsForTheBannerToArrive) {
    save_.reset(new WiiSaveGame("Tavimo", "TavimoApp", "b", guard_));
    Banner* slow = new Banner(banner_, 50);
    save_->LoadBanner(slow);
    save_->Load(defaults_.data(), kDataSize, &Integrity, queue_, &translator_);
    EXPECT_LT(slow->PollsLeft(), 0);
    EXPECT_EQ(Stored("banner.bin"), banner_);
}

// A damaged save is named on the console with what is wrong with it, the player is asked, and what the choice
// did to the storage is said.
TEST_F(WiiSaveGameTest, CorruptSavesAskThePlayer) {
    std::vector<u8> good = SaveFileOf(defaults_);
    std::vector<u8> flipped = good;
    flipped[500] ^= 1;
    std::vector<u8> refused = defaults_;
    refused[0] = 0xFF;
    struct Case {
        const char* what;
        std::vector<u8> file;
        const char* told;
    } cases[] = {
        {"927 bytes", std::vector<u8>(good.begin(), good.end() - 1), "is damaged (927 bytes, 928 expected)"},
        {"929 bytes",
         [&] {
             std::vector<u8> f = good;
             f.push_back(0);
             return f;
         }(),
         "is damaged (929 bytes, 928 expected)"},
        {"empty", std::vector<u8>(), "is empty (928 bytes expected)"},
        {"flipped data byte", flipped, "is damaged (its checksum is wrong)"},
        {"refused by the game", SaveFileOf(refused), "is damaged (its checksum holds, but the game refuses its record)"},
    };
    for (const Case& c : cases) {
        for (u32 choice : {0u, 1u}) {
            SCOPED_TRACE(std::string(c.what) + (choice ? " / delete" : " / continue"));
            Store("TavimoApp", c.file);
            Store("scoreboards", UncheckedScoreboards(3));
            Store("banner.bin", banner_);
            testing::internal::CaptureStdout();
            std::vector<std::string> seen = Boot(choice);
            const std::string printed = testing::internal::GetCapturedStdout();
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_EQ(seen[0],
                      "<NAND.TITLE_SAVE_CORRUPT>|The Tavimo save is corrupt %n.|<NAND.CONTINUE_WO_LOADING>|"
                      "<NAND.DELETE>");
            EXPECT_NE(printed.find(std::string("save: \"TavimoApp\" on the console storage ") + c.told + "\n"),
                      std::string::npos)
                << printed;
            EXPECT_EQ(Record(), defaults_);
            if (choice == 1) {
                EXPECT_NE(printed.find("save: the player chose to delete the damaged save: deleted \"banner.bin\", "
                                       "\"TavimoApp\", the copies of \"scoreboards\"\n"),
                          std::string::npos)
                    << printed;
                ExpectFreshSave();
                EXPECT_FALSE(save_->SavingDisabled());
            } else {
                EXPECT_NE(printed.find("save: \"TavimoApp\" left as it is, saving is off for this run\n"),
                          std::string::npos)
                    << printed;
                EXPECT_EQ(Stored("TavimoApp"), c.file);
                EXPECT_EQ(Stored("scoreboards"), UncheckedScoreboards(3));
                EXPECT_TRUE(save_->SavingDisabled());
                EXPECT_TRUE(box_->Aborted());
                save_->Write(std::vector<u8>(kDataSize, 1).data(), kDataSize, 0);
                save_->Flush(queue_, &translator_, false);
                EXPECT_EQ(Stored("TavimoApp"), c.file);
                EXPECT_EQ(Stored("scoreboards"), UncheckedScoreboards(3));
            }
        }
    }
}

TEST_F(WiiSaveGameTest, PaddingIsNotChecked) {
    std::vector<u8> file = SaveFileOf(defaults_);
    file[927] = 0xAB;
    Store("TavimoApp", file);
    EXPECT_TRUE(Boot().empty());
    EXPECT_EQ(Stored("TavimoApp"), file);
    EXPECT_FALSE(save_->SavingDisabled());
}

// A save that cannot be read now is left alone (it is neither overwritten nor offered for deletion), and the
// player is told that the game goes on without it.
TEST_F(WiiSaveGameTest, ASaveThatCannotBeReadNowIsLeftAloneAndThePlayerIsTold) {
    const std::string told = "<NAND.TITLE_SAVE_CORRUPT>|The Tavimo save is corrupt %n.|<NAND.CONTINUE_WO_LOADING>|";
    std::vector<u8> record(kDataSize, 7);
    Store("TavimoApp", SaveFileOf(record));
    Store("scoreboards", UncheckedScoreboards(3));
    for (int i = 0; i < 3; ++i) Host::Nand::FailCall(Host::Nand::CALL_OPEN, NAND_RESULT_ACCESS);
    EXPECT_EQ(Boot(), std::vector<std::string>{told});
    EXPECT_TRUE(save_->SavingDisabled());
    save_->Flush(queue_, &translator_, false);
    EXPECT_EQ(Stored("TavimoApp"), SaveFileOf(record));
    EXPECT_EQ(Stored("scoreboards"), UncheckedScoreboards(3));

    // A short read of a file of the right length is the same.
    Host::Nand::FailCall(Host::Nand::CALL_READ, 100);
    Host::Nand::FailCall(Host::Nand::CALL_READ, 0);
    EXPECT_EQ(Boot(), std::vector<std::string>{told});
    EXPECT_TRUE(save_->SavingDisabled());
    EXPECT_EQ(Stored("TavimoApp"), SaveFileOf(record));

    EXPECT_TRUE(Boot().empty());
    EXPECT_EQ(Record(), record);
    EXPECT_EQ(Stored("scoreboards"), UncheckedScoreboards(3));
}

TEST_F(WiiSaveGameTest, NotEnoughSpaceAsksThePlayer) {
    // The first start needs 1 block for the save file, 2 for each of the container's two copies and 2 for the
    // banner.
    struct Case {
        u32 freeBlocks, freeFiles;
        const char* message;
    } cases[] = {
        {4, 10, "<NAND.N02_1>"},
        {0x7FFF, 2, "<NAND.N03>"},
        {0, 10, "<NAND.N02_1>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Host::Nand::SetBlockLimit(Host::Nand::UsedBlocks() + c.freeBlocks);
        Host::Nand::SetFileLimit(Host::Nand::UsedFiles() + c.freeFiles);
        std::vector<std::string> seen = Boot(0);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0], std::string("<NAND.TITLE_MEM_FULL>|") + c.message +
                               "|<NAND.CONTINUE_WO_SAVING>|<NAND.RETURN>");
        EXPECT_TRUE(save_->SavingDisabled());
        EXPECT_TRUE(box_->Aborted());
        // Nothing is written for the rest of the run, not even once the player has made progress.
        SetRecord(9);
        save_->Flush(queue_, &translator_, false);
        EXPECT_FALSE(IsStored("TavimoApp"));
        EXPECT_FALSE(IsStored("scoreboards"));
        EXPECT_FALSE(IsStored("banner.bin"));
    }
    // Many blocks short: the count of 128 KiB blocks goes into the text.
    Host::Nand::SetFileLimit(1000);
    Host::Nand::SetBlockLimit(Host::Nand::UsedBlocks());
    banner_ = MakeBanner(8);  // 4 blocks
    WiiWriteableFileSystem big({{"big", 200000}}, "big", scheduler_);  // 13 blocks a copy
    extra_.push_back(&big);
    std::vector<std::string> seen = Boot(0);
    extra_.clear();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].find("|Free 5 blocks. 100% sure.|"), std::string::npos) << seen[0];
}

TEST_F(WiiSaveGameTest, NotEnoughSpaceReturnToDataManagement) {
    Host::Nand::SetBlockLimit(1);
    EXPECT_EXIT(Boot(1), ::testing::ExitedWithCode(4), "");
}

TEST_F(WiiSaveGameTest, MissingContainerIsCreatedWithoutTouchingSaveOrBanner) {
    Boot();
    SetRecord(4);
    save_->Flush(queue_, &translator_, false);
    NANDDelete(Home("scoreboards").c_str());
    NANDDelete(Home("scoreboards2").c_str());
    Host::Nand::ClearCallLog();
    EXPECT_TRUE(Boot().empty());
    EXPECT_EQ(HomeMoves(), std::vector<std::string>{"scoreboards"});
    EXPECT_EQ(Stored("scoreboards"), kEmptyBox);
    EXPECT_EQ(Record(), std::vector<u8>(kDataSize, 4));
}

TEST_F(WiiSaveGameTest, MissingSaveStartsTheContainerAfresh) {
    Store("scoreboards", UncheckedScoreboards(3));
    EXPECT_TRUE(Boot().empty());
    ExpectFreshSave();
}

// A damaged copy of the score-table container is told with the damaged-save message; the game goes on with the
// last whole copy (the damaged one kept aside) and the next save goes over the damaged copy. A container that
// cannot be used at all (a folder in its place) is told as well, and its users give up on it at once.
TEST_F(WiiSaveGameTest, ADamagedContainerIsToldAndItsLastWholeCopyUsed) {
    const std::string told = "<NAND.TITLE_SAVE_CORRUPT>|The Tavimo save is corrupt %n.|";
    Boot();
    SetScores(0x55);
    save_->Flush(queue_, &translator_, false);
    std::vector<u8> flipped = Stored("scoreboards2");
    flipped[320 * 56] ^= 0xFF;
    Store("scoreboards2", flipped);
    EXPECT_EQ(Boot(), std::vector<std::string>{told + "<NAND.CONFIRM>|"});
    EXPECT_EQ(Stored("scoreboa.bad"), flipped);
    EXPECT_TRUE(box_->IsReady(nullptr));
    EXPECT_FALSE(box_->Aborted());
    EXPECT_FALSE(save_->SavingDisabled());
    SetRecord(9);
    save_->Flush(queue_, &translator_, false);
    EXPECT_EQ(Stored("scoreboards2"), TestSupport::SealedScoreboards(std::vector<u8>(), 2));

    NANDDelete(Home("scoreboards").c_str());
    ASSERT_EQ(mkdir((root_ + Home("scoreboards")).c_str(), 0755), 0);
    EXPECT_EQ(Boot(), std::vector<std::string>{told + "<NAND.CONTINUE_WO_LOADING>|"});
    EXPECT_TRUE(box_->Aborted());
    EXPECT_FALSE(box_->IsReady(nullptr));
    EXPECT_FALSE(save_->SavingDisabled());
    SetRecord(10);
    save_->Flush(queue_, &translator_, false);
    EXPECT_EQ(Record(), std::vector<u8>(kDataSize, 10));
    EXPECT_EQ(Stored("TavimoApp"), SaveFileOf(std::vector<u8>(kDataSize, 10)));
}

// The profile records the form of the container's copies in the word given to the save game: a copy without check
// value is then damage, unless the profile says that such a copy may still be stored (a profile saved before the
// record, or while a copy of the old form was still on storage). The caller's writes leave the word alone.
TEST_F(WiiSaveGameTest, TheProfileSaysWhetherACopyWithoutCheckValueIsDamage) {
    const u32 kForm = 896;
    const std::string told = "<NAND.TITLE_SAVE_CORRUPT>|The Tavimo save is corrupt %n.|<NAND.CONFIRM>|";
    auto form = [&](const std::vector<u8>& file) {
        return (u32(file[4 + kForm]) << 24) | (u32(file[5 + kForm]) << 16) | (u32(file[6 + kForm]) << 8) |
               file[7 + kForm];
    };
    auto boot = [&](u32 choice = 0) {
        save_.reset();
        box_.reset(new WiiWriteableFileSystem(Scoreboards(), "scoreboards", scheduler_));
        save_.reset(new WiiSaveGame("Tavimo", "TavimoApp", "SaveGameIcons/usabanner.bin", guard_));
        save_->SetContainerFormOffset(kForm);
        save_->LoadBanner(new Banner(banner_));
        save_->SpecifyExtraFiles({box_.get()});
        Player player(queue_, choice);
        save_->Load(defaults_.data(), kDataSize, &Integrity, queue_, &translator_);
        return player.Seen();
    };
    // A first start records that every copy carries its check value; the caller's own bytes there change nothing.
    EXPECT_TRUE(boot().empty());
    EXPECT_EQ(form(Stored("TavimoApp")), WiiSaveGame::kContainersChecked);
    std::vector<u8> record = Record();
    record[kForm + 1] ^= 0x55;
    save_->Write(record.data(), kDataSize, 0);
    EXPECT_FALSE(save_->NeedsFlush());

    // Copies written before the check value, under a profile from before the record: taken; the first save goes
    // over both copies, and the record follows with the profile's next save (a save writes the profile first).
    std::vector<u8> old = defaults_;
    Store("TavimoApp", SaveFileOf(old));
    Store("scoreboards", UncheckedScoreboards(3));
    NANDDelete(Home("scoreboards2").c_str());
    EXPECT_TRUE(boot().empty());
    EXPECT_EQ(TestSupport::NewestStored()[0], 3);
    for (u8 value : {1, 2, 3}) {
        SetRecord(value);
        save_->Flush(queue_, &translator_, false);
        EXPECT_EQ(form(Stored("TavimoApp")), value < 2 ? 0u : WiiSaveGame::kContainersChecked) << int(value);
    }

    // Under a profile that says every copy carries its check value, a copy without one is damage: told, kept aside,
    // none of its records used.
    Store("scoreboards", UncheckedScoreboards(4));
    NANDDelete(Home("scoreboards2").c_str());
    EXPECT_EQ(boot(), std::vector<std::string>{told});
    EXPECT_EQ(Stored("scoreboa.bad"), UncheckedScoreboards(4));
    IWriteableFile* file = box_->OpenWriteableFile("scoreboards/0", false);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetLength(), 0u);
    box_->CloseFile(file);
}

// The fatal stop stores the data as last written and each container as its files were last closed, when the storage
// does not hold that yet; nothing once saving is off, or before the load has allowed it.
TEST_F(WiiSaveGameTest, TheFatalStopStoresWhatWasGiven) {
    Boot();
    SetRecord(7);
    SetScores(8);
    testing::internal::CaptureStdout();
    save_->StoreKept();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "save: profile saved before the fatal error\n"
              "save: what the game kept in \"scoreboards\" saved before the fatal error\n");
    EXPECT_EQ(Stored("TavimoApp"), SaveFileOf(std::vector<u8>(kDataSize, 7)));
    EXPECT_EQ(TestSupport::NewestStored()[320 * 56], 8);
    testing::internal::CaptureStdout();
    save_->ReportUnstored();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // Nothing new: nothing written.
    Boot();
    Host::Nand::ClearCallLog();
    testing::internal::CaptureStdout();
    save_->StoreKept();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(HomeMoves().empty());

    // Saving off (the player went on without loading a damaged save): the damaged save stays as it is.
    std::vector<u8> damaged = SaveFileOf(std::vector<u8>(kDataSize, 7));
    damaged[100] ^= 1;
    Store("TavimoApp", damaged);
    Boot(0);
    ASSERT_TRUE(save_->SavingDisabled());
    SetRecord(9);
    save_->StoreKept();
    EXPECT_EQ(Stored("TavimoApp"), damaged);
}

// A fatal error of the storage itself writes nothing more: on its way to the fatal screen it names what the game
// gave to be saved and is not on the storage.
TEST_F(WiiSaveGameTest, AFatalStorageErrorNamesWhatIsNotStored) {
    Boot();
    auto fatal = [] {
        dup2(2, 1);  // the output, where the test reads it
        QZCore::SaveGame::NandFatalErrors::CheckFatalError(NAND_RESULT_CORRUPT);
    };
    EXPECT_EXIT(fatal(), ::testing::ExitedWithCode(1), "^The Wii");  // nothing waits: nothing named
    SetRecord(5);
    EXPECT_EXIT(fatal(), ::testing::ExitedWithCode(1),
                "^save: not on the console storage: the profile's changes since its last save\nThe Wii");
    save_->Flush(queue_, &translator_, false);
    SetScores(6);
    EXPECT_EXIT(fatal(), ::testing::ExitedWithCode(1),
                "^save: not on the console storage: what was written into \"scoreboards\" since its last save\nThe Wii");
}

// A write the host cuts short (a file-size limit here, a disk nearly full alike) is a write of the storage that
// fails: the program stops on the storage's fatal screen, naming what is not stored, and the stored files are those
// of the last save, whole.
TEST_F(WiiSaveGameTest, AWriteTheHostCutsShortStopsOnTheFatalScreenWithTheStoredFilesKept) {
    Boot();
    const std::vector<u8> save = Stored("TavimoApp"), box = Stored("scoreboards");
    SetRecord(6);
    SetScores(6);
    auto flush = [this] {
        dup2(2, 1);  // the output, where the test reads it
        struct rlimit limit;
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 800;  // under the profile's 928 bytes, over what the test reads on stderr
        setrlimit(RLIMIT_FSIZE, &limit);
        save_->Flush(queue_, &translator_, false);
    };
    EXPECT_EXIT(flush(), ::testing::ExitedWithCode(1),
                "storage: could not write \"/tmp/TavimoApp\" on the host \\(.*: File too large\\)\n"
                "save: not on the console storage: the profile's changes since its last save\n"
                ".*An error occurred while accessing Wii");
    EXPECT_EQ(Stored("TavimoApp"), save);
    EXPECT_EQ(Stored("scoreboards"), box);
    EXPECT_FALSE(IsStored("scoreboards2"));
}

// The thread that only saves runs its work once, on a thread of its own, when started; never started, it ends
// without running it.
TEST(FatalSaveThreadTest, RunsItsWorkOnceWhenStarted) {
    static std::atomic<int> runs{0};
    static std::atomic<std::thread::id> ranOn{};
    runs = 0;
    TestSupport::HostScheduler scheduler;
    { QZCore::SaveGame::FatalSaveThread unstarted(scheduler, [] { ++runs; }); }
    EXPECT_EQ(0, runs.load());
    QZCore::SaveGame::FatalSaveThread thread(scheduler, [] {
        ++runs;
        ranOn = std::this_thread::get_id();
    });
    EXPECT_FALSE(thread.Ended());
    thread.Start();
    thread.Start();
    while (!thread.Ended()) std::this_thread::yield();
    EXPECT_EQ(1, runs.load());
    EXPECT_NE(std::this_thread::get_id(), ranOn.load());
}

TEST_F(WiiSaveGameTest, StoredBannerIsRepaired) {
    Boot();
    for (bool sameLength : {false, true}) {
        std::vector<u8> other = sameLength ? MakeBanner() : MakeBanner(2);
        other[0x100] ^= 0xFF;
        Store("banner.bin", other);
        Host::Nand::ClearCallLog();
        EXPECT_TRUE(Boot().empty());
        EXPECT_EQ(Stored("banner.bin"), banner_);
        EXPECT_EQ(HomeMoves(), std::vector<std::string>{"banner.bin"});
    }
}

TEST_F(WiiSaveGameTest, WritesThatFailTwiceTurnSavingOff) {
    Boot();
    const std::vector<u8> before = Stored("TavimoApp");
    SetRecord(6);
    Host::Nand::FailCall(Host::Nand::CALL_WRITE, NAND_RESULT_MAXBLOCKS);
    Host::Nand::FailCall(Host::Nand::CALL_WRITE, 10);
    save_->Flush(queue_, &translator_, false);
    EXPECT_TRUE(save_->SavingDisabled());
    EXPECT_TRUE(box_->Aborted());
    EXPECT_TRUE(save_->NeedsFlush());
    EXPECT_EQ(Stored("TavimoApp"), before);
    EXPECT_EQ(guard_.locks, guard_.unlocks);

    // One failure alone is made good by the second attempt.
    Boot();
    SetRecord(6);
    Host::Nand::FailCall(Host::Nand::CALL_WRITE, NAND_RESULT_ACCESS);
    save_->Flush(queue_, &translator_, false);
    EXPECT_FALSE(save_->SavingDisabled());
    EXPECT_EQ(Stored("TavimoApp"), SaveFileOf(std::vector<u8>(kDataSize, 6)));
}

TEST_F(WiiSaveGameTest, DataTheGameRefusesAreNeverStored) {
    Boot();
    Host::Nand::ClearCallLog();
    SetScores(1);
    SetRecord(0xFF);
    save_->Flush(queue_, &translator_, false);
    EXPECT_TRUE(HomeMoves().empty());
    EXPECT_TRUE(save_->NeedsFlush());
    EXPECT_FALSE(save_->SavingDisabled());
}

// The power goes at every point of a save: the next start loads the previous save or the new one, each file
// whole, without any dialog.
TEST_F(WiiSaveGameTest, PowerCutAtEveryStepOfASave) {
    Boot();
    SetRecord(0xA0);
    SetScores(0xA1);
    save_->Flush(queue_, &translator_, false);
    const std::vector<u8> oldSave = Stored("TavimoApp"), oldBox = Stored("scoreboards"),
                          oldSecond = Stored("scoreboards2");
    const std::vector<u8> newRecord(kDataSize, 0xB0);

    u32 steps = 0;
    for (u32 cut = 0;; ++cut) {
        SCOPED_TRACE("power cut after " + std::to_string(cut) + " calls");
        Store("TavimoApp", oldSave);
        Store("scoreboards", oldBox);
        Store("scoreboards2", oldSecond);
        Boot();
        SetRecord(0xB0);
        SetScores(0xB1);
        u32 before = Host::Nand::CallCount();
        Host::Nand::CutPowerAfter(cut);
        save_->Flush(queue_, &translator_, false);
        bool cutHappened = Host::Nand::PowerIsCut();
        if (!cutHappened) steps = Host::Nand::CallCount() - before;
        save_.reset();
        Host::Nand::Restart();

        std::vector<std::string> seen = Boot(0);
        EXPECT_TRUE(seen.empty());
        EXPECT_FALSE(save_->SavingDisabled());
        std::vector<u8> record = Record();
        EXPECT_TRUE(record == std::vector<u8>(kDataSize, 0xA0) || record == newRecord);
        std::vector<u8> box = TestSupport::NewestStored();
        ASSERT_EQ(box.size(), kBoxSize);
        EXPECT_TRUE(box[320 * 56] == 0xA1 || box[320 * 56] == 0xB1);
        EXPECT_EQ(std::count(box.begin() + 320 * 56, box.begin() + 320 * 57, box[320 * 56]), 320);
        EXPECT_EQ(Stored("banner.bin"), banner_);
        if (!cutHappened) {
            EXPECT_EQ(record, newRecord);
            EXPECT_EQ(box[320 * 56], 0xB1);
            break;
        }
    }
    EXPECT_GE(steps, 10u);
}

// The same for the very first start: the next start finds a whole new save or none, never a broken one.
TEST_F(WiiSaveGameTest, PowerCutAtEveryStepOfTheFirstStart) {
    for (u32 cut = 0;; ++cut) {
        SCOPED_TRACE("power cut after " + std::to_string(cut) + " calls");
        for (const char* name : {"TavimoApp", "scoreboards", "scoreboards2", "banner.bin"}) NANDDelete(Home(name).c_str());
        Host::Nand::CutPowerAfter(cut);
        Boot();
        bool cutHappened = Host::Nand::PowerIsCut();
        save_.reset();
        Host::Nand::Restart();
        EXPECT_TRUE(Boot().empty());
        EXPECT_EQ(Record(), defaults_);
        ExpectFreshSave();
        if (!cutHappened) break;
    }
}

TEST_F(WiiSaveGameTest, MalformedDiscBannerStopsTheProgram) {
    struct Case {
        const char* what;
        size_t offset;
        u8 value;
    } cases[] = {{"magic", 0, 'X'}, {"flags", 7, 0x02}, {"speed after the last icon", 9, 0x05},
                 {"reserved", 20, 1}, {"title tail", 0x21 + 40, 'x'}};
    for (const Case& c : cases) {
        banner_ = MakeBanner();
        banner_[c.offset] = c.value;
        EXPECT_EXIT(Boot(), ::testing::ExitedWithCode(1), "") << c.what;
    }
    banner_ = MakeBanner();
    banner_.pop_back();
    EXPECT_EXIT(Boot(), ::testing::ExitedWithCode(1), "");
}

// Every byte of every file of the container, the record and the banner come back as they were saved.
TEST_F(WiiSaveGameTest, EveryContainerFileComesBackByteExact) {
    Boot();
    std::vector<u8> record(kDataSize);
    for (u32 i = 0; i < kDataSize; ++i) record[i] = static_cast<u8>(i * 13 + 1);
    save_->Write(record.data(), kDataSize, 0);
    const auto& layout = box_->GetFileStructure();
    auto pattern = [](size_t file, u32 i) { return static_cast<u8>(file * 31 + i * 7 + 3); };
    for (size_t f = 0; f < layout.size(); ++f) {
        IWriteableFile* file = box_->OpenWriteableFile(layout[f].fileName, false);
        ASSERT_NE(file, nullptr) << layout[f].fileName;
        std::vector<u8> bytes(layout[f].fileSize);
        for (u32 i = 0; i < bytes.size(); ++i) bytes[i] = pattern(f, i);
        file->Write(bytes.data(), static_cast<u32>(bytes.size()), 0);
        box_->CloseFile(file);
    }
    save_->Flush(queue_, &translator_, false);
    const std::vector<u8> storedBox = TestSupport::NewestStored();

    EXPECT_TRUE(Boot().empty());
    EXPECT_EQ(Record(), record);
    EXPECT_EQ(Stored("TavimoApp"), SaveFileOf(record));
    EXPECT_EQ(Stored("banner.bin"), banner_);
    EXPECT_EQ(TestSupport::NewestStored(), storedBox);
    const auto& reloaded = box_->GetFileStructure();
    ASSERT_EQ(reloaded.size(), 58u);
    for (size_t f = 0; f < reloaded.size(); ++f) {
        QZCore::File::IFile* file = box_->OpenFile(reloaded[f].fileName, false);
        ASSERT_NE(file, nullptr) << reloaded[f].fileName;
        std::vector<u8> bytes(reloaded[f].fileSize, 0xEE);
        file->Read(bytes.data(), static_cast<u32>(bytes.size()), 0);
        box_->CloseFile(file);
        for (u32 i = 0; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], pattern(f, i)) << reloaded[f].fileName << " @" << i;
    }
    EXPECT_EQ(storedBox, TestSupport::SealedScoreboards(storedBox, 2));
}

// The disc banner is read by the whole-file reader on the loader queue; Load waits until it has arrived.
TEST_F(WiiSaveGameTest, DiscBannerArrivesThroughTheLoaderQueue) {
    MemoryFileSystem disc;
    disc.files["SaveGameIcons/usabanner.bin"] = banner_;
    SlowQueue loader(30);
    {
        WiiSaveGame save("Tavimo", "TavimoApp", "SaveGameIcons/usabanner.bin", guard_);
        save.LoadBanner(disc, &loader);
        EXPECT_EQ(disc.openCount, 0);  // nothing read yet
        save.Load(defaults_.data(), kDataSize, &Integrity, queue_, &translator_);
        EXPECT_GT(loader.polls, 30);
        EXPECT_EQ(Stored("banner.bin"), banner_);
        save.UnloadBanner();
        EXPECT_EQ(disc.GetRefCount(), 0u);
    }

    // Without a queue it is read at once; a banner missing from the disc stops the program in Load.
    WiiSaveGame save("Tavimo", "TavimoApp", "SaveGameIcons/nothing.bin", guard_);
    save.LoadBanner(disc);
    EXPECT_EXIT(save.Load(defaults_.data(), kDataSize, &Integrity, queue_, &translator_), ::testing::ExitedWithCode(1),
                "banner");
}

struct BannerNames {
    const char* englishGB = "gb";
    const char* englishUS = "us";
    const char* german = "de";
    const char* frenchEU = "fr";
    const char* frenchCA = "ca";
    const char* spanishEU = "es";
    const char* spanishMX = "mx";
    const char* italian = "it";
    const char* dutch = "nl";
    const char* japanese = "ja";
    const char* chineseSimp = "zh";
    const char* chineseTrad = "tw";
    const char* korean = "ko";
};

using TestSupport::FixedLocale;

TEST_F(WiiSaveGameTest, BannerFollowsTheConsoleLanguage) {
    using namespace QZCore::Locale;
    const BannerNames names;
    const struct {
        LanguageId language;
        const char* banner;
    } cases[] = {
        {LANGUAGE_ENGLISH_US, "us"},  {LANGUAGE_ENGLISH_GB, "gb"},   {LANGUAGE_GERMAN, "de"},
        {LANGUAGE_FRENCH_EU, "fr"},   {LANGUAGE_FRENCH_CA, "ca"},    {LANGUAGE_SPANISH_EU, "es"},
        {LANGUAGE_SPANISH_MX, "mx"},  {LANGUAGE_ITALIAN, "it"},      {LANGUAGE_DUTCH, "nl"},
        {LANGUAGE_JAPANESE, "ja"},    {LANGUAGE_CHINESE_SIMP, "zh"}, {LANGUAGE_CHINESE_TRAD, "tw"},
        {LANGUAGE_KOREAN, "ko"},      {LANGUAGE_PORTUGUESE_EU, "gb"}, {LANGUAGE_PORTUGUESE_BR, "gb"},
        {LANGUAGE_DANISH, "gb"},      {LANGUAGE_SWEDISH, "gb"},      {LANGUAGE_NORWEGIAN, "gb"},
        {LANGUAGE_FINNISH, "gb"},     {LANGUAGE_CZECH, "gb"},        {LANGUAGE_POLISH, "gb"},
        {LANGUAGE_RUSSIAN, "gb"},
    };
    for (const auto& c : cases) {
        FixedLocale locale(c.language);
        WiiSaveGame save("Tavimo", "TavimoApp", names, locale, guard_);
        EXPECT_EQ(save.GetBannerFileName(), c.banner) << c.language;
    }
    BannerNames partial;
    partial.korean = nullptr;
    EXPECT_EQ(WiiSaveGame::BannerFileNameFor(partial, LANGUAGE_KOREAN), "");
}

}  // namespace
