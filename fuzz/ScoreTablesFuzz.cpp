// The high-score tables and the statistics as the container hands them back: read as the loaders read them,
// written again as the saves write them, and read once more, which must give the same entries.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "App/Scoring/Scoreboard.h"
#include "Core/CrossPlat/File/IWriteableFile.h"
#include "fuzz/FuzzSupport.h"

namespace {

class BytesFile : public QZCore::File::IWriteableFile {
public:
    explicit BytesFile(size_t size) : bytes(size, 0) {}
    u64 GetLength() const override { return bytes.size(); }
    u32 Read(void* out, u32 length, u64 position) const override {
        if (position >= bytes.size()) return 0;
        const size_t n = std::min<size_t>(length, bytes.size() - static_cast<size_t>(position));
        std::memcpy(out, bytes.data() + position, n);
        return static_cast<u32>(n);
    }
    u32 Write(const void* data, u32 length, u64 position) override {
        if (position + length > bytes.size()) std::abort();  // the saves stay inside their file
        std::memcpy(bytes.data() + position, data, length);
        return length;
    }
    std::vector<u8> bytes;
};

void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void Run(const uint8_t* data, size_t size) {
    // The first byte picks the file: even a table, odd the statistics.
    if (size == 0) return;
    const bool table = (data[0] & 1) == 0;
    ++data, --size;
    if (table) {
        std::vector<Score::Scoreboard::Entry> entries;
        Score::Scoreboard::ParseTable(data, size, entries);
        if (entries.size() > size / Score::Scoreboard::kRecordSize) Fail("a table record came from nowhere");
        for (size_t i = 1; i < entries.size(); ++i)
            if (entries[i - 1].score < entries[i].score) Fail("a table loaded out of order");
        BytesFile file(Score::Scoreboard::kRecordSize * Score::Scoreboard::kEntries);
        Score::Scoreboard::WriteTable(file, entries);
        std::vector<Score::Scoreboard::Entry> again;
        Score::Scoreboard::ParseTable(file.bytes.data(), file.bytes.size(), again);
        for (size_t i = 0; i < entries.size() && i < Score::Scoreboard::kEntries; ++i) {
            if (again[i].name != entries[i].name || again[i].imageFile != entries[i].imageFile ||
                again[i].score != entries[i].score)
                Fail("a table reads back otherwise than it was written");
        }
    } else {
        std::vector<Score::GlobalStats::Entry> stats;
        Score::GlobalStats::ParseStats(data, size, stats);
        BytesFile file(Score::GlobalStats::kRecordSize * Score::GlobalStats::kRecords);
        Score::GlobalStats::WriteStats(file, stats);
        std::vector<Score::GlobalStats::Entry> again;
        Score::GlobalStats::ParseStats(file.bytes.data(), file.bytes.size(), again);
        for (size_t i = 0; i < stats.size() && i < Score::GlobalStats::kRecords; ++i) {
            if (again[i].trackID != stats[i].trackID || again[i].longHighScore != stats[i].longHighScore ||
                again[i].shortTimesPlayed != stats[i].shortTimesPlayed)
                Fail("statistics read back otherwise than they were written");
        }
    }
}

// A table with a long name and a cut photo name, and statistics of three tracks.
void WriteSeeds(const std::string& folder) {
    std::vector<u8> table(1 + 320, 0);
    const char name[] = "ABCDEFGHIJKLMNOPQRST";
    std::memcpy(&table[1 + 12], name, 16);
    std::memcpy(&table[1], "scoreboards/", 12);
    table[1 + 31] = 100;
    Fuzz::WriteFile(folder + "/table.bin", table.data(), table.size());
    std::vector<u8> stats(1 + 60, 0);
    stats[0] = 1;
    for (int i = 0; i < 3; ++i) stats[1 + 20 * i + 3] = static_cast<u8>(i);
    Fuzz::WriteFile(folder + "/statistics.bin", stats.data(), stats.size());
}

}  // namespace

TAVIMO_FUZZ_TARGET(Run, WriteSeeds, std::string(321, '\0'))
