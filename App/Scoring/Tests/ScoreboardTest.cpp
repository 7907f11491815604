#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "App/Main/Globals.h"
#include "App/Main/StartupConfig.h"
#include "App/Scoring/Scoreboard.h"
#include "App/Scoring/Tests/ScoringGlobals.h"
#include "Core/CrossPlat/Thread/ITaskQueue.h"
#include "Core/Plat/File/Wii/WiiWriteableFileSystem.h"

using QZCore::File::WiiWriteableFileSystem;
using Score::GlobalStats;
using Score::Scoreboard;
using TestSupport::Within10s;

namespace {

const char* const kPhoto = "scoreboards/long/3_images/0.bmp";

std::vector<WiiWriteableFileSystem::FileStructureInfo> Layout(bool withPhoto = false) {
    std::vector<WiiWriteableFileSystem::FileStructureInfo> files;
    for (const StartupConfig::ScoreboardFile& f : StartupConfig::ScoreboardFiles())
        files.emplace_back(f.fileName, f.fileSize);
    if (withPhoto) files.emplace_back(kPhoto, 128 * 128 * 4);
    return files;
}

// The container "scoreboards", counting how often it is asked whether it is ready.
class Container : public WiiWriteableFileSystem {
public:
    Container(QZCore::Thread::IScheduler& scheduler, bool withPhoto = false)
        : WiiWriteableFileSystem(Layout(withPhoto), "scoreboards", scheduler) {}
    bool IsReady(Failure* failure) override {
        ++asked;
        return WiiWriteableFileSystem::IsReady(failure);
    }
    std::vector<u8> Bytes(const std::string& name) {
        QZCore::File::IFile* file = OpenFile(name, false);
        std::vector<u8> bytes;
        if (file == nullptr) return bytes;
        bytes.resize(static_cast<size_t>(file->GetLength()));
        file->Read(bytes.data(), static_cast<u32>(bytes.size()), 0);
        CloseFile(file);
        return bytes;
    }
    void Put(const std::string& name, const std::vector<u8>& bytes) {
        QZCore::File::IWriteableFile* file = OpenWriteableFile(name, true);
        ASSERT_NE(nullptr, file);
        file->Write(bytes.data(), static_cast<u32>(bytes.size()), 0);
        CloseFile(file);
    }
    std::atomic<int> asked{0};
};

// A file of a container in memory, for the format.
class BytesFile : public QZCore::File::IWriteableFile {
public:
    explicit BytesFile(size_t size, u8 fill = 0) : bytes(size, fill) {}
    u64 GetLength() const override { return bytes.size(); }
    u32 Read(void* out, u32 length, u64 position) const override {
        if (position >= bytes.size()) return 0;
        const u32 n = static_cast<u32>(std::min<u64>(length, bytes.size() - position));
        std::memcpy(out, bytes.data() + position, n);
        return n;
    }
    u32 Write(const void* data, u32 length, u64 position) override {
        if (position + length > bytes.size()) return 0;
        std::memcpy(bytes.data() + position, data, length);
        return length;
    }
    std::vector<u8> bytes;
};

Scoreboard::Entry Entry(const std::string& name, s32 score, const std::string& image = "") {
    Scoreboard::Entry e;
    e.name = name;
    e.score = score;
    e.imageFile = image;
    return e;
}

std::vector<s32> Scores(const std::vector<Scoreboard::Entry>& entries) {
    std::vector<s32> scores;
    for (const Scoreboard::Entry& e : entries) scores.push_back(e.score);
    return scores;
}

TEST(ScoreboardFormat, TableRecordsReadAndWrite) {
    std::vector<Scoreboard::Entry> entries;
    const std::vector<u8> zeros(320, 0);
    Scoreboard::ParseTable(zeros.data(), zeros.size(), entries);
    ASSERT_EQ(10u, entries.size());
    EXPECT_EQ("", entries[9].name);
    EXPECT_EQ("", entries[9].imageFile);
    EXPECT_EQ(0, entries[9].score);
    Scoreboard::ParseTable(zeros.data(), 300, entries);
    EXPECT_EQ(9u, entries.size());
    Scoreboard::ParseTable(zeros.data(), 0, entries);
    EXPECT_TRUE(entries.empty());

    // Big-endian scores at offset 28; a name of 20 characters keeps 16 without NUL; bytes after a NUL keep what
    // the file held, and the records past the list are emptied.
    BytesFile file(320, 0xEE);
    Scoreboard::WriteTable(file, {Entry("ABCDEFGHIJKLMNOPQRST", 0x01020304, "photo"), Entry("Bo", -2)});
    const u8 first[32] = {'p', 'h', 'o', 't', 'o', 0,   0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 'A', 'B', 'C', 'D',
                          'E', 'F', 'G', 'H', 'I', 'J', 'K',  'L',  'M',  'N',  'O',  'P',  1,   2,   3,   4};
    EXPECT_EQ(0, std::memcmp(first, file.bytes.data(), 32));
    EXPECT_EQ(0, file.bytes[32]);
    EXPECT_EQ('B', file.bytes[44]);
    EXPECT_EQ(0, file.bytes[46]);
    EXPECT_EQ(0xFE, file.bytes[63]);
    EXPECT_EQ(std::vector<u8>(320 - 64, 0), std::vector<u8>(file.bytes.begin() + 64, file.bytes.end()));
    Scoreboard::ParseTable(file.bytes.data(), 64, entries);
    ASSERT_EQ(1u, entries.size());  // no table holds a negative score: "Bo" is dropped as it loads
    EXPECT_EQ("ABCDEFGHIJKLMNOP", entries[0].name);
    EXPECT_EQ("photo", entries[0].imageFile);
    EXPECT_EQ(0x01020304, entries[0].score);

    // No more than ten records are written.
    BytesFile big(400, 0xEE);
    Scoreboard::WriteTable(big, std::vector<Scoreboard::Entry>(12, Entry("x", 1)));
    EXPECT_EQ(0xEE, big.bytes[320]);
}

// Records no table or track can have are dropped as they load; a table's records come out best first.
TEST(ScoreboardFormat, RecordsThatCannotBeValidAreDropped) {
    BytesFile table(320);
    Scoreboard::WriteTable(table, {Entry("Al", 10), Entry("Bo", -1), Entry("C\x1f", 50), Entry("Di", 30),
                                   Entry("Ed", 30, "x\ty"), Entry("Fa", 0x7FFFFFFF), Entry("Gu", 20)});
    std::vector<Scoreboard::Entry> entries;
    Scoreboard::ParseTable(table.bytes.data(), 7 * 32, entries);
    EXPECT_EQ(std::vector<s32>({0x7FFFFFFF, 30, 20, 10}), Scores(entries));

    std::vector<GlobalStats::Entry> records(5);
    for (u32 i = 0; i < 5; ++i) records[i] = GlobalStats::Entry(static_cast<int>(i));
    records[1].trackID = 64;
    records[2].shortHighScore = 0x80000000u;
    records[3].longHighScore = 0xFFFFFFFFu;
    records[4].trackID = 63;
    records[4].longHighScore = 0x7FFFFFFFu;
    BytesFile file(1140);
    EXPECT_TRUE(GlobalStats::WriteStats(file, records));
    std::vector<GlobalStats::Entry> stats;
    GlobalStats::ParseStats(file.bytes.data(), 5 * 20, stats);
    ASSERT_EQ(2u, stats.size());
    EXPECT_EQ(0u, stats[0].trackID);
    EXPECT_EQ(63u, stats[1].trackID);
}

// Records no dance can make are dropped too: a score above its track's maximum (for the version the table or the
// statistics field keeps), each described. Survival's statistics (track 0) add up several dances and a track the
// catalogue does not know has no maximum: only the records no table can hold go there.
u32 SampleMaximum(u32 trackId, bool isLong) {
    if (trackId == 1) return isLong ? 6180 : 3340;
    return 0;
}

TEST(ScoreboardFormat, RecordsNoDanceCanMakeAreDropped) {
    BytesFile table(320);
    Scoreboard::WriteTable(table, {Entry("Al", 16716105), Entry("Bo", 6180), Entry("Cy", 6181), Entry("Di", 4425)});
    std::vector<Scoreboard::Entry> entries;
    std::vector<std::string> dropped;
    Scoreboard::ParseTable(table.bytes.data(), table.bytes.size(), entries, 6180, &dropped);
    EXPECT_EQ(std::vector<s32>({6180, 4425, 0, 0, 0, 0, 0, 0}), Scores(entries));
    EXPECT_EQ((std::vector<std::string>{"record 0, a score of 16716105 above the track's maximum 6180",
                                        "record 2, a score of 6181 above the track's maximum 6180"}),
              dropped);
    Scoreboard::ParseTable(table.bytes.data(), table.bytes.size(), entries);
    EXPECT_EQ(10u, entries.size());  // no maximum known: only what no table can hold goes

    // Written back, the dropped records are gone for good: no entry twice, none past the list.
    BytesFile again(320, 0xEE);
    Scoreboard::WriteTable(again, entries = {Entry("Bo", 6180), Entry("Di", 4425)});
    Scoreboard::ParseTable(again.bytes.data(), again.bytes.size(), entries, 6180);
    EXPECT_EQ(std::vector<s32>({6180, 4425, 0, 0, 0, 0, 0, 0, 0, 0}), Scores(entries));

    std::vector<GlobalStats::Entry> records(5);
    for (u32 i = 0; i < 5; ++i) records[i] = GlobalStats::Entry(static_cast<int>(i));
    records[1].longHighScore = 16716105;  // 4425 with a flipped byte
    records[1].longTimesPlayed = 1;
    records[2] = GlobalStats::Entry(1);
    records[2].longHighScore = 4425;
    records[2].shortHighScore = 3341;
    records[3] = GlobalStats::Entry(1);
    records[3].longHighScore = 6180;
    records[3].shortHighScore = 3340;
    records[0].longHighScore = 0x7FFFFFFF;  // survival
    records[4] = GlobalStats::Entry(9);
    records[4].longHighScore = 900000;  // a track the catalogue does not hold
    BytesFile file(1140, 0xEE);
    EXPECT_TRUE(GlobalStats::WriteStats(file, records));
    EXPECT_EQ(std::vector<u8>(1140 - 100, 0), std::vector<u8>(file.bytes.begin() + 100, file.bytes.end()));
    std::vector<GlobalStats::Entry> stats;
    dropped.clear();
    GlobalStats::ParseStats(file.bytes.data(), 100, stats, &SampleMaximum, &dropped);
    ASSERT_EQ(3u, stats.size());
    EXPECT_EQ(0u, stats[0].trackID);
    EXPECT_EQ(1u, stats[1].trackID);
    EXPECT_EQ(6180u, stats[1].longHighScore);  // the first record of track 1 a dance can make
    EXPECT_EQ(9u, stats[2].trackID);
    EXPECT_EQ((std::vector<std::string>{"record 1, track 1: long best score 16716105 above the track's maximum 6180",
                                        "record 2, track 1: short best score 3341 above the track's maximum 3340"}),
              dropped);
}

TEST(ScoreboardFormat, StatisticsRecordsKeepTheFirstOfATrack) {
    std::vector<GlobalStats::Entry> stats;
    const std::vector<u8> zeros(1140, 0);
    GlobalStats::ParseStats(zeros.data(), zeros.size(), stats);
    ASSERT_EQ(1u, stats.size());
    EXPECT_EQ(0u, stats[0].trackID);

    std::vector<GlobalStats::Entry> records(3);
    for (u32 i = 0; i < 3; ++i) {
        records[i] = GlobalStats::Entry(static_cast<int>(i == 2 ? 1 : i + 1));
        records[i].longHighScore = 100 + i;
        records[i].shortTimesPlayed = 0x0A0B0C0D;
    }
    BytesFile file(1140);
    GlobalStats::WriteStats(file, records);
    EXPECT_EQ(1, file.bytes[3]);
    EXPECT_EQ(0x0A, file.bytes[4]);
    EXPECT_EQ(0x0D, file.bytes[7]);
    EXPECT_EQ(101, file.bytes[39]);
    GlobalStats::ParseStats(file.bytes.data(), 59, stats);  // a partial third record
    ASSERT_EQ(2u, stats.size());
    GlobalStats::ParseStats(file.bytes.data(), 60, stats);  // the third repeats track 1
    ASSERT_EQ(2u, stats.size());
    EXPECT_EQ(100u, stats[0].longHighScore);

    // At most 57 records: a longer list is not written in full.
    std::vector<GlobalStats::Entry> many(60, GlobalStats::Entry(7));
    BytesFile full(1200, 0xEE);
    EXPECT_FALSE(GlobalStats::WriteStats(full, many));
    EXPECT_EQ(0, full.bytes[1139]);
    EXPECT_EQ(0xEE, full.bytes[1140]);
}

class ScoreboardTest : public TestSupport::ScoringGlobals {
protected:
    ScoreboardTest() : box(App().scheduler, true) { Scoreboard::EnableAccess(true); }
    ~ScoreboardTest() override { Scoreboard::EnableAccess(true); }

    // Polls until the operation is over.
    static void Finish(Scoreboard& table) {
        ASSERT_TRUE(Within10s([&] { return table.OperationComplete(); }));
    }
    static void Finish(GlobalStats& stats) {
        ASSERT_TRUE(Within10s([&] { return stats.OperationComplete(); }));
    }
    void Drain() { TestSupport::Drain(*Globals::SaveGameQueue()); }
    // The game's services, with the sample catalogue's maxima when `maxima` is set.
    static void UseServices(bool maxima) {
        Score::Services services{Globals::App(), Globals::SaveGameQueue(), Globals::FileLoaderQueue()};
        if (maxima) services.trackMaximum = &SampleMaximum;
        Score::SetServices(services);
    }

    Container box;
};

TEST_F(ScoreboardTest, InsertionRanksANewScoreAboveEqualOnes) {
    Scoreboard table("7", Scoreboard::ScoreboardCategory_Long, 7);
    EXPECT_EQ("scoreboards/long/7", table.GetFileName());
    EXPECT_EQ("scoreboards/short/7", Scoreboard("7", Scoreboard::ScoreboardCategory_Short, 7).GetFileName());
    EXPECT_EQ("scoreboards/0", Scoreboard("0", Scoreboard::ScoreboardCategory_Neither, 0).GetFileName());
    EXPECT_EQ(0u, table.AddEntry(Entry("a", 9000), nullptr, nullptr));
    EXPECT_EQ(1u, table.AddEntry(Entry("b", 5000), nullptr, nullptr));
    EXPECT_EQ(2u, table.AddEntry(Entry("c", 3000), nullptr, nullptr));
    EXPECT_EQ(1u, table.AddEntry(Entry("new", 5000), nullptr, nullptr));
    EXPECT_EQ("new", table.GetEntries()[1].name);
    EXPECT_EQ("b", table.GetEntries()[2].name);
    for (s32 s = 1; s <= 6; ++s) table.AddEntry(Entry("f", 100 * s), nullptr, nullptr);
    ASSERT_EQ(10u, table.GetEntries().size());
    EXPECT_EQ(10u, table.AddEntry(Entry("low", 50), nullptr, nullptr));
    EXPECT_EQ(100, table.GetEntries().back().score);
    EXPECT_EQ(9u, table.AddEntry(Entry("next", 150), nullptr, nullptr));
    EXPECT_EQ(150, table.GetEntries().back().score);
    EXPECT_EQ(10u, table.GetEntries().size());
}

TEST_F(ScoreboardTest, SaveAndLoadThroughTheContainer) {
    ASSERT_TRUE(box.Create());
    Scoreboard table("3", Scoreboard::ScoreboardCategory_Long, 3);
    table.AddEntry(Entry("Ana", 4200), nullptr, nullptr);
    table.AddEntry(Entry("Bo", 9100), nullptr, nullptr);
    table.Save(box);
    Finish(table);
    const std::vector<u8> bytes = box.Bytes("scoreboards/long/3");
    EXPECT_EQ('B', bytes[12]);
    EXPECT_EQ(0x23, bytes[30]);  // 9100 = 0x238C
    EXPECT_EQ(0x8C, bytes[31]);
    EXPECT_EQ('A', bytes[32 + 12]);
    EXPECT_TRUE(box.Bytes("scoreboards/short/3") == std::vector<u8>(320, 0));

    // Another table of the file reads it back; the statistics the same way.
    Scoreboard other("3", Scoreboard::ScoreboardCategory_Long, 3);
    other.Load(box);
    Finish(other);
    EXPECT_EQ((std::vector<s32>{9100, 4200, 0, 0, 0, 0, 0, 0, 0, 0}), Scores(other.GetEntries()));

    GlobalStats stats;
    stats.AddEntry(GlobalStats::Entry(3));
    stats.GetEntries().back().longTimesPlayed = 2;
    stats.Save(box);
    Finish(stats);
    EXPECT_EQ(2, box.Bytes("statistics/global")[15]);
    stats.GetEntries().clear();
    stats.Load(box);
    Finish(stats);
    ASSERT_EQ(2u, stats.GetEntries().size());  // the record and the zeros of track 0
    EXPECT_EQ(2u, stats.GetEntries()[0].longTimesPlayed);
}

// A load drops the records no dance of their track can make, as the catalogue's maxima tell, and says so once.
TEST_F(ScoreboardTest, LoadsDropWhatNoDanceCanMakeAndSaySo) {
    ASSERT_TRUE(box.Create());
    UseServices(true);
    std::vector<GlobalStats::Entry> records = {GlobalStats::Entry(0), GlobalStats::Entry(1)};
    records[1].longHighScore = 16716105;
    BytesFile statistics(1140);
    GlobalStats::WriteStats(statistics, records);
    box.Put("statistics/global", statistics.bytes);
    BytesFile table(320);
    Scoreboard::WriteTable(table, {Entry("Al", 16716105), Entry("Bo", 4425)});
    box.Put("scoreboards/long/1", table.bytes);

    testing::internal::CaptureStdout();
    for (int twice = 0; twice < 2; ++twice) {
        GlobalStats stats;
        stats.Load(box);
        Finish(stats);
        ASSERT_EQ(1u, stats.GetEntries().size());
        EXPECT_EQ(0u, stats.GetEntries()[0].trackID);
        Scoreboard longTable("1", Scoreboard::ScoreboardCategory_Long, 1);
        longTable.Load(box);
        Finish(longTable);
        EXPECT_EQ(4425, longTable.GetEntries().front().score);
        // The short version's maximum is lower: its table drops both, survival's keeps both.
        box.Put("scoreboards/short/1", table.bytes);
        Scoreboard shortTable("1", Scoreboard::ScoreboardCategory_Short, 1);
        shortTable.Load(box);
        Finish(shortTable);
        EXPECT_EQ(0, shortTable.GetEntries().front().score);
        box.Put("scoreboards/0", table.bytes);
        Scoreboard survival("0", Scoreboard::ScoreboardCategory_Neither, 0);
        survival.Load(box);
        Finish(survival);
        EXPECT_EQ(16716105, survival.GetEntries().front().score);
    }
    const std::string said = testing::internal::GetCapturedStdout();
    UseServices(false);
    EXPECT_EQ("scores: \"statistics/global\" holds a record no dance can make, dropped: record 1, track 1: long best "
              "score 16716105 above the track's maximum 6180\n"
              "scores: \"scoreboards/long/1\" holds a record no dance can make, dropped: record 0, a score of 16716105 "
              "above the track's maximum 6180\n"
              "scores: \"scoreboards/short/1\" holds a record no dance can make, dropped: record 0, a score of "
              "16716105 above the track's maximum 3340\n"
              "scores: \"scoreboards/short/1\" holds a record no dance can make, dropped: record 1, a score of 4425 "
              "above the track's maximum 3340\n",
              said);
}

// The save container's check of a stored copy finds, in each file, the first record a load would drop, against
// the same maxima: the container then takes the whole copy for damage.
TEST_F(ScoreboardTest, TheContainerCheckFindsWhatALoadWouldDrop) {
    UseServices(true);
    BytesFile impossible(320), possible(320), statistics(1140);
    Scoreboard::WriteTable(impossible, {Entry("Al", 16716105), Entry("Bo", 4425)});
    Scoreboard::WriteTable(possible, {Entry("Bo", 3340)});
    std::vector<GlobalStats::Entry> records = {GlobalStats::Entry(0), GlobalStats::Entry(1)};
    records[1].longHighScore = 16716105;
    GlobalStats::WriteStats(statistics, records);
    const struct {
        const char* file;
        const std::vector<u8>& bytes;
        const char* wrong;
    } cases[] = {
        {"scoreboards/long/1", impossible.bytes, "record 0, a score of 16716105 above the track's maximum 6180"},
        {"scoreboards/short/1", impossible.bytes, "record 0, a score of 16716105 above the track's maximum 3340"},
        {"scoreboards/short/1", possible.bytes, ""},
        {"scoreboards/0", impossible.bytes, ""},        // survival's table has no maximum
        {"scoreboards/long/9", impossible.bytes, ""},   // nor a track the catalogue does not hold
        {"statistics/global", statistics.bytes, "record 1, track 1: long best score 16716105 above the track's maximum 6180"},
        {"scoreboards/long/3_images/0.bmp", impossible.bytes, ""},
    };
    for (const auto& c : cases) {
        const std::string wrong =
            Score::RecordNoDanceCanMake(c.file, c.bytes.data(), static_cast<u32>(c.bytes.size()));
        EXPECT_EQ(*c.wrong == '\0' ? std::string() : std::string("a record no dance can make: ") + c.wrong, wrong)
            << c.file;
    }
    UseServices(false);
}

// As the program leaves, the saves of tables and statistics that wait behind another operation are written at
// once, and only such saves are waited for; each save tells whether it wrote its entries.
TEST_F(ScoreboardTest, LeavingWritesTheSavesThatWait) {
    ASSERT_TRUE(box.Create());
    Scoreboard idle("4", Scoreboard::ScoreboardCategory_Long, 4);
    EXPECT_FALSE(Scoreboard::FinishBeforeLeaving(5.0).saveAsked);
    Scoreboard table("3", Scoreboard::ScoreboardCategory_Long, 3);
    GlobalStats stats;
    table.AddEntry(Entry("Ana", 4425), nullptr, nullptr);
    table.Save(box);
    table.AddEntry(Entry("Bo", 9000), nullptr, nullptr);
    table.Save(box);  // waits for the first save
    stats.AddEntry(GlobalStats::Entry(3));
    stats.Save(box);
    stats.GetEntries().back().longTimesPlayed = 2;
    stats.Save(box);
    EXPECT_FALSE(table.LastSaveWritten());
    const Scoreboard::Leaving leaving = Scoreboard::FinishBeforeLeaving(5.0);
    EXPECT_TRUE(leaving.saveAsked);
    EXPECT_TRUE(leaving.finished);
    EXPECT_TRUE(table.OperationComplete());
    EXPECT_TRUE(table.LastSaveWritten());
    EXPECT_TRUE(stats.LastSaveWritten());
    EXPECT_EQ('B', box.Bytes("scoreboards/long/3")[12]);
    EXPECT_EQ('A', box.Bytes("scoreboards/long/3")[32 + 12]);
    EXPECT_EQ(2, box.Bytes("statistics/global")[15]);
    EXPECT_FALSE(Scoreboard::FinishBeforeLeaving(5.0).saveAsked);
}

// A save asked before the container is on storage (before the first profile save) waits for it instead
// of reporting done with nothing written; a container that is given up drops it.
TEST_F(ScoreboardTest, ASaveWaitsForTheContainer) {
    Scoreboard table("5", Scoreboard::ScoreboardCategory_Short, 5);
    table.AddEntry(Entry("Cy", 777), nullptr, nullptr);
    table.Save(box);
    for (int i = 0; i < 20; ++i) EXPECT_FALSE(table.OperationComplete());
    ASSERT_TRUE(box.Create());
    Finish(table);
    EXPECT_EQ(0x03, box.Bytes("scoreboards/short/5")[30]);  // 777 = 0x0309
    EXPECT_EQ(0x09, box.Bytes("scoreboards/short/5")[31]);

    Container gone(App().scheduler);
    table.AddEntry(Entry("Di", 999), nullptr, nullptr);
    table.Save(gone);
    EXPECT_FALSE(table.OperationComplete());
    gone.SetAborted(true);
    EXPECT_TRUE(table.OperationComplete());
    ASSERT_TRUE(gone.Create());
    EXPECT_TRUE(table.OperationComplete());
    Drain();
    EXPECT_TRUE(gone.Bytes("scoreboards/short/5") == std::vector<u8>(320, 0));
}

// A save asked while a load runs is kept and runs after it; a second load is ignored.
TEST_F(ScoreboardTest, ASaveDuringALoadIsKept) {
    App().timer.realSleeps = true;
    Scoreboard table("4", Scoreboard::ScoreboardCategory_Long, 4);
    table.Load(box);  // waits for the container
    table.Save(box);
    table.Load(box);
    EXPECT_FALSE(table.OperationComplete());
    ASSERT_TRUE(box.Create());
    Drain();  // the load has read the (empty) file
    // Something else in the file now: only the kept save puts the loaded table back over it.
    box.Put("scoreboards/long/4", std::vector<u8>(320, 0xAB));
    Finish(table);
    EXPECT_EQ((std::vector<s32>(10, 0)), Scores(table.GetEntries()));
    // The save writes each text with its NUL and the score; the bytes after a NUL keep what they held.
    const std::vector<u8> bytes = box.Bytes("scoreboards/long/4");
    for (size_t record = 0; record < 320; record += 32) {
        EXPECT_EQ(0, bytes[record]) << record;
        EXPECT_EQ(0xAB, bytes[record + 1]) << record;
        EXPECT_EQ(0, bytes[record + 12]) << record;
        EXPECT_EQ(0, bytes[record + 31]) << record;
    }
}

// The short and long tables of a track are two files, and saving one never writes the other's scores.
TEST_F(ScoreboardTest, ShortAndLongTablesOfATrackAreKeptApart) {
    ASSERT_TRUE(box.Create());
    Scoreboard shortTable("9", Scoreboard::ScoreboardCategory_Short, 9);
    Scoreboard longTable("9", Scoreboard::ScoreboardCategory_Long, 9);
    shortTable.AddEntry(Entry("S", 500), nullptr, nullptr);
    longTable.AddEntry(Entry("L", 800), nullptr, nullptr);
    shortTable.Save(box);
    Finish(shortTable);
    longTable.Save(box);
    Finish(longTable);
    EXPECT_EQ((std::vector<s32>{500}), Scores(shortTable.GetEntries()));
    EXPECT_EQ((std::vector<s32>{800}), Scores(longTable.GetEntries()));
    EXPECT_EQ('S', box.Bytes("scoreboards/short/9")[12]);
    EXPECT_EQ('L', box.Bytes("scoreboards/long/9")[12]);
}

// Entries a load reads reach the tables of that file only once OperationComplete sees the load finished,
// on the main thread; until then every table of the file shows what it showed.
TEST_F(ScoreboardTest, LoadedEntriesArriveWhenTheLoadIsSeenComplete) {
    ASSERT_TRUE(box.Create());
    std::vector<u8> stored(320, 0);
    stored[12] = 'Z', stored[31] = 42;
    box.Put("scoreboards/long/6", stored);
    Scoreboard reader("6", Scoreboard::ScoreboardCategory_Long, 6);
    Scoreboard loader("6", Scoreboard::ScoreboardCategory_Long, 6);
    reader.AddEntry(Entry("kept", 7), nullptr, nullptr);
    loader.Load(box);
    Drain();  // the load has run
    EXPECT_EQ((std::vector<s32>{7}), Scores(reader.GetEntries()));
    EXPECT_TRUE(loader.OperationComplete());
    EXPECT_EQ(42, reader.GetEntries().at(0).score);
    EXPECT_EQ("Z", reader.GetEntries().at(0).name);
}

TEST_F(ScoreboardTest, TrackIdsPastTheTablesAreRefused) {
    ASSERT_TRUE(box.Create());
    Scoreboard table("64", Scoreboard::ScoreboardCategory_Long, 64);
    EXPECT_TRUE(table.IsRefused());
    table.Load(box);
    EXPECT_TRUE(table.OperationComplete());
    EXPECT_EQ(10u, table.AddEntry(Entry("x", 1000), nullptr, nullptr));
    EXPECT_TRUE(table.GetEntries().empty());
    table.Save(box);
    EXPECT_TRUE(table.OperationComplete());
    EXPECT_FALSE(Scoreboard("63", Scoreboard::ScoreboardCategory_Long, 63).IsRefused());
}

// A load waiting for a container that never comes sleeps between its asks and gives up after a bound,
// leaving the queue to the player's saves.
TEST_F(ScoreboardTest, ALoadGivesUpOnAContainerThatNeverComes) {
    Scoreboard table("2", Scoreboard::ScoreboardCategory_Long, 2);
    table.AddEntry(Entry("old", 5), nullptr, nullptr);
    table.Load(box);
    Finish(table);
    EXPECT_EQ((std::vector<s32>{5}), Scores(table.GetEntries()));
    EXPECT_LE(box.asked.load(), static_cast<int>(Score::kStorageWaitLimit) + 1);
    EXPECT_GE(App().timer.sleeps.load(), static_cast<int>(Score::kStorageWaitLimit));

    // An aborted container ends the load at once.
    Container gone(App().scheduler);
    gone.SetAborted(true);
    const int sleeps = App().timer.sleeps;
    GlobalStats stats;
    stats.Load(gone);
    Finish(stats);
    EXPECT_EQ(sleeps, App().timer.sleeps.load());
}

TEST_F(ScoreboardTest, AccessSwitchedOffStopsEveryOperation) {
    ASSERT_TRUE(box.Create());
    Scoreboard::EnableAccess(false);
    Scoreboard table("1", Scoreboard::ScoreboardCategory_Short, 1);
    table.AddEntry(Entry("x", 10), &box, nullptr);
    table.Save(box);
    table.Load(box);
    EXPECT_TRUE(table.OperationComplete());
    GlobalStats stats;
    stats.Save(box);
    EXPECT_TRUE(stats.OperationComplete());
    EXPECT_EQ(nullptr, table.Update());
    Drain();
    EXPECT_TRUE(box.Bytes("scoreboards/short/1") == std::vector<u8>(320, 0));
}

TEST_F(ScoreboardTest, PhotosLoadOneAtATimeIntoPooledBitmaps) {
    ASSERT_TRUE(box.Create());
    std::vector<u8> photo(128 * 128 * 4);
    for (size_t i = 0; i < photo.size(); ++i) photo[i] = static_cast<u8>(i * 7 + 1);
    box.Put(kPhoto, photo);

    Scoreboard table("3", Scoreboard::ScoreboardCategory_Long, 3);
    table.Load(box);
    Finish(table);
    table.AddEntry(Entry("pic", 900, kPhoto), nullptr, nullptr);
    table.AddEntry(Entry("none", 800), nullptr, nullptr);

    QZCore::Graphics::IBitmap* blank = table.GetAvatarBitmap(1);  // no photo: stays blank
    QZCore::Graphics::IBitmap* first = table.GetAvatarBitmap(0);
    QZCore::Graphics::IBitmap* cancelled = table.GetAvatarBitmap(0);
    table.RemoveBitmap(cancelled);
    ASSERT_NE(nullptr, first);
    EXPECT_NE(first, blank);
    auto* pixels = static_cast<TestSupport::PixelBitmap*>(first);
    EXPECT_EQ(QZCore::Graphics::ORDERING_ARGB, pixels->ordering);
    EXPECT_EQ(std::vector<u8>(photo.size(), 0), pixels->pixels);

    std::vector<QZCore::Graphics::IBitmap*> delivered;
    ASSERT_TRUE(Within10s([&] {
        if (QZCore::Graphics::IBitmap* b = table.Update()) delivered.push_back(b);
        return !delivered.empty();
    }));
    for (int i = 0; i < 50; ++i) {
        if (QZCore::Graphics::IBitmap* b = table.Update()) delivered.push_back(b);
        Drain();
    }
    // The entry without a photo has nothing to load: its blank bitmap is ready at once, and said so first.
    EXPECT_EQ((std::vector<QZCore::Graphics::IBitmap*>{blank, first}), delivered);
    EXPECT_EQ(photo, pixels->pixels);
    EXPECT_EQ(std::vector<u8>(photo.size(), 0), static_cast<TestSupport::PixelBitmap*>(blank)->pixels);

    // A bitmap given back is used again for the next request.
    table.RemoveBitmap(first);
    EXPECT_EQ(first, table.GetAvatarBitmap(1));
}

// A table destroyed while its photo load runs leaves the photo buffer to the load, which gives it back.
TEST_F(ScoreboardTest, DestroyedDuringAPhotoLoad) {
    ASSERT_TRUE(box.Create());
    auto* table = new Scoreboard("3", Scoreboard::ScoreboardCategory_Long, 3);
    table->Load(box);
    Finish(*table);
    table->AddEntry(Entry("pic", 900, kPhoto), nullptr, nullptr);
    QZCore::Graphics::IBitmap* bitmap = table->GetAvatarBitmap(0);
    table->Update();  // starts the photo load
    delete table;
    Drain();
    for (const auto& b : App().graphics.bitmaps) EXPECT_EQ(1u, App().graphics.Destroyed(b.get()));
    (void)bitmap;
}

}  // namespace
