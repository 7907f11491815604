// The high-score tables and the statistics as the container hands them back: read as the loaders read them
// (with or without the tracks' maxima), written again as the saves write them, and read once more, which must
// give the same entries; none above its track's maximum.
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

// The maxima of the sample disc's first track; no other track is known.
u32 Maximum(u32 trackId, bool isLong) { return trackId == 1 ? (isLong ? 6180 : 3340) : 0; }

void Run(const uint8_t* data, size_t size) {
    // The first byte picks the file (bit 0: a table when clear, the statistics when set) and whether the tracks'
    // maxima are known (bit 1).
    if (size == 0) return;
    const bool table = (data[0] & 1) == 0;
    const bool maxima = (data[0] & 2) != 0;
    ++data, --size;
    if (table) {
        std::vector<Score::Scoreboard::Entry> entries;
        std::vector<std::string> dropped;
        const u32 maximum = maxima ? 6180 : 0;
        Score::Scoreboard::ParseTable(data, size, entries, maximum, &dropped);
        if (entries.size() + dropped.size() != size / Score::Scoreboard::kRecordSize)
            Fail("a table record came from nowhere, or went without a word");
        for (const Score::Scoreboard::Entry& e : entries)
            if (maxima && static_cast<u32>(e.score) > maximum) Fail("a table score above the track's maximum");
        for (size_t i = 1; i < entries.size(); ++i)
            if (entries[i - 1].score < entries[i].score) Fail("a table loaded out of order");
        BytesFile file(Score::Scoreboard::kRecordSize * Score::Scoreboard::kEntries);
        Score::Scoreboard::WriteTable(file, entries);
        std::vector<Score::Scoreboard::Entry> again;
        Score::Scoreboard::ParseTable(file.bytes.data(), file.bytes.size(), again, maximum);
        for (size_t i = 0; i < entries.size() && i < Score::Scoreboard::kEntries; ++i) {
            if (again[i].name != entries[i].name || again[i].imageFile != entries[i].imageFile ||
                again[i].score != entries[i].score)
                Fail("a table reads back otherwise than it was written");
        }
    } else {
        std::vector<Score::GlobalStats::Entry> stats;
        Score::GlobalStats::ParseStats(data, size, stats, maxima ? &Maximum : nullptr);
        for (const Score::GlobalStats::Entry& e : stats) {
            const bool known = maxima && Maximum(e.trackID, true) > 0;
            if (known && (e.longHighScore > Maximum(e.trackID, true) || e.shortHighScore > Maximum(e.trackID, false)))
                Fail("a best score above its track's maximum");
        }
        BytesFile file(Score::GlobalStats::kRecordSize * Score::GlobalStats::kRecords);
        Score::GlobalStats::WriteStats(file, stats);
        std::vector<Score::GlobalStats::Entry> again;
        Score::GlobalStats::ParseStats(file.bytes.data(), file.bytes.size(), again, maxima ? &Maximum : nullptr);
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
    // The same with the maxima known, track 1's long best score 4425 with a byte flipped (16716105).
    stats[0] = 3;
    stats[1 + 20 + 17] = 0xFF, stats[1 + 20 + 18] = 0x11, stats[1 + 20 + 19] = 0x49;
    Fuzz::WriteFile(folder + "/statistics-flipped.bin", stats.data(), stats.size());
}

}  // namespace

TAVIMO_FUZZ_TARGET(Run, WriteSeeds, std::string(321, '\0'))
