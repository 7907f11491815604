// The tables and the statistics through the console's save game on the storage stand-in: saved into the
// container, stored with the profile, and loaded back by the next start.
#include <gtest/gtest.h>

#include <memory>

#include "App/Main/StartupConfig.h"
#include "App/Scoring/Scoreboard.h"
#include "App/Scoring/Tests/ScoringGlobals.h"
#include "Core/CrossPlat/Exceptions/ExceptionQueue.h"
#include "Core/CrossPlat/Locale/ITranslator.h"
#include "Core/Plat/File/Wii/Tests/ScoreboardsLayout.h"
#include "Core/Plat/File/Wii/WiiWriteableFileSystem.h"
#include "Core/Plat/SaveGame/Wii/SaveGameHooks.h"
#include "Core/Plat/SaveGame/Wii/Tests/SaveBannerFake.h"
#include "Core/Plat/SaveGame/Wii/WiiSaveGame.h"

using QZCore::File::WiiWriteableFileSystem;
using Score::GlobalStats;
using Score::Scoreboard;

namespace {

const u32 kRecordSize = 900;
// "scoreboards/long/3" is the 32nd file of the container, "statistics/global" the 58th.
const size_t kLong3 = 31 * 320;
const size_t kStatistics = 57 * 320;

class OpenGuard : public QZCore::SaveGame::ISaveGuard {
public:
    void Lock() override {}
    void Unlock() override {}
    void ScheduleDataManagerReset() override { ADD_FAILURE() << "data management asked for"; }
};

class KeyTranslator : public QZCore::Locale::ITranslator {
public:
    bool Translate(const std::string& key, bool, std::string& text) override {
        text = key;
        return true;
    }
};

bool AnyRecord(const void*, u32) { return true; }

class ScoreSaveTest : public TestSupport::ScoringGlobals {
protected:
    ScoreSaveTest() : queue_(App().scheduler), record_(kRecordSize, 0x11) {}

    // One start of the program: the container and the save game, the profile loaded (made on the first).
    void Start() {
        save_.reset();
        std::vector<WiiWriteableFileSystem::FileStructureInfo> files;
        for (const StartupConfig::ScoreboardFile& f : StartupConfig::ScoreboardFiles())
            files.emplace_back(f.fileName, f.fileSize);
        box_.reset(new WiiWriteableFileSystem(files, "scoreboards", App().scheduler));
        save_.reset(new QZCore::SaveGame::WiiSaveGame("Tavimo", "TavimoApp", "SaveGameIcons/usabanner.bin", guard_));
        save_->LoadBanner(new TestSupport::Banner(TestSupport::MakeBanner()));
        save_->SpecifyExtraFiles({box_.get()});
        save_->Load(record_.data(), kRecordSize, &AnyRecord, queue_, &translator_);
    }
    template <typename T>
    static void Finish(T& operation) {
        ASSERT_TRUE(TestSupport::Within10s([&] { return operation.OperationComplete(); }));
    }

    QZCore::Exceptions::ExceptionQueue queue_;
    OpenGuard guard_;
    KeyTranslator translator_;
    std::vector<u8> record_;
    std::unique_ptr<WiiWriteableFileSystem> box_;
    std::unique_ptr<QZCore::SaveGame::WiiSaveGame> save_;
};

TEST_F(ScoreSaveTest, TablesAndStatisticsAreStoredWithTheProfileAndLoadBack) {
    Start();
    ASSERT_TRUE(box_->IsReady(nullptr));
    {
        Scoreboard table("3", Scoreboard::ScoreboardCategory_Long, 3);
        table.Load(*box_);
        Finish(table);
        Scoreboard::Entry e;
        e.name = "Ana";
        e.score = 0x00012345;
        EXPECT_EQ(0u, table.AddEntry(e, box_.get(), nullptr));
        table.Save(*box_);
        Finish(table);
        GlobalStats stats;
        stats.Load(*box_);
        Finish(stats);
        GlobalStats::Entry played(3);
        played.longTimesPlayed = 1;
        played.longHighScore = 0x00012345;
        stats.AddEntry(played);
        stats.Save(*box_);
        Finish(stats);
    }
    // The profile's save stores the container with it.
    record_[0] = 0x22;
    save_->Write(record_.data(), kRecordSize, 0);
    save_->Flush(queue_, &translator_, false);
    const std::vector<u8> stored = TestSupport::NewestStored();
    ASSERT_EQ(box_->RequiredSpace(), stored.size());
    const u8 name[4] = {'A', 'n', 'a', 0};
    EXPECT_EQ(0, std::memcmp(name, &stored[kLong3 + 12], 4));
    const u8 score[4] = {0x00, 0x01, 0x23, 0x45};
    EXPECT_EQ(0, std::memcmp(score, &stored[kLong3 + 28], 4));
    // Statistics: the zeros of track 0 read from the new file, then track 3's record.
    const u8 track3[20] = {0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0x00, 0x01, 0x23, 0x45};
    EXPECT_EQ(0, std::memcmp(track3, &stored[kStatistics + 20], 20));

    // The next start loads both back, byte for byte.
    save_.reset();
    box_.reset();
    Start();
    EXPECT_EQ(stored, TestSupport::NewestStored());
    Scoreboard table("3", Scoreboard::ScoreboardCategory_Long, 3);
    table.Load(*box_);
    Finish(table);
    ASSERT_FALSE(table.GetEntries().empty());
    EXPECT_EQ("Ana", table.GetEntries()[0].name);
    EXPECT_EQ(0x00012345, table.GetEntries()[0].score);
    GlobalStats stats;
    stats.GetEntries().clear();
    stats.Load(*box_);
    Finish(stats);
    ASSERT_EQ(2u, stats.GetEntries().size());
    EXPECT_EQ(3u, stats.GetEntries()[1].trackID);
    EXPECT_EQ(0x00012345u, stats.GetEntries()[1].longHighScore);
    std::vector<u8> record(kRecordSize);
    save_->Read(record.data(), kRecordSize, 0);
    EXPECT_EQ(record_, record);
}

}  // namespace
