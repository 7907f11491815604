/*
 * Builds archives in memory with PakWriter, stores them in a MemoryFileSystem as data.pak and
 * checks what PakFileSystem serves from them. SampleFiles is the common reference: MakeArchive
 * packs it, and the tests compare names, lengths and bytes read back with the same vectors. The
 * corruption tests overwrite bytes at the PakFormat field offsets, in big-endian order, and expect
 * a refused archive or a short read. base_.openCount shows whether the archive file is still held,
 * so files and views are given back to the pak, and the pak is destroyed, before the next archive
 * takes its place.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Core/CrossPlat/File/DebugFileCount.h"
#include "Core/CrossPlat/File/DirEntryOrder.h"
#include "Core/CrossPlat/File/DirectoryList.h"
#include "Core/CrossPlat/File/PakFileSystem.h"
#include "Core/CrossPlat/File/PakFormat.h"
#include "Core/CrossPlat/File/Tests/HostScheduler.h"
#include "Core/CrossPlat/File/Tests/MemoryFileSystem.h"
#include "Core/CrossPlat/Util/Tests/StackDepth.h"
#include "tools/pakpack/PakWriter.h"

namespace {

using QZCore::File::DirEntry;
using QZCore::File::IFile;
using QZCore::File::IFileSystem;
using QZCore::File::PakFileSystem;
namespace Fmt = QZCore::File::PakFormat;

// The same n and seed give the same bytes on each run, since unsigned arithmetic wraps. Bytes 0 to
// 63 come in runs of seven (0 to 6 are 0, 7 to 13 are 1), bytes 64 to 127 are bits 16 to 23 of the
// generator, and so on in turn.
std::vector<u8> Bytes(size_t n, unsigned seed) {
    std::vector<u8> v(n);
    unsigned x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        // Half noise, half runs, so compression has something to do.
        v[i] = static_cast<u8>((i / 64) % 2 ? (x >> 16) : (i / 7));
    }
    return v;
}

// The path as handed to the writer and the exact bytes expected back from the archive.
struct Sample {
    std::string path;
    std::vector<u8> data;
};

// Tests rely on positions here: [1] is title.ogg and [4] is big.bin. The corruption tests also
// need big.bin to be the first file in the root's table, so a new root file must not sort before
// it.
const std::vector<Sample>& SampleFiles() {
    static const std::vector<Sample> samples = {
        {"sounds/ui.dat", Bytes(100, 1)},
        {"sounds/music/title.ogg", Bytes(3000, 2)},
        {"sounds/empty.bin", {}},
        {"readme.txt", Bytes(10, 3)},
        {"big.bin", Bytes(300000, 4)},  // several inflate chunks
        {"a/b/c/d/deep.txt", Bytes(33, 5)},
        {"a/" + std::string(46, 'x') + "/" + std::string(100, 'y') + ".txt", Bytes(7, 6)},
    };
    return samples;
}

// Packs the samples plus "emptydir", a directory without entries that is not among the samples.
// Leaving out big.bin keeps the archive small for the bit-flip test, which opens a new copy for
// each flip.
std::vector<u8> MakeArchive(bool bigEndian, bool compress, bool withBigFile = true) {
    PakPack::PakWriter writer(bigEndian);
    for (const Sample& s : SampleFiles()) {
        if (withBigFile || s.path != "big.bin") {
            EXPECT_TRUE(writer.AddFile(s.path, s.data, compress));
        }
    }
    EXPECT_TRUE(writer.AddDirectory("emptydir"));
    return writer.Build();
}

// Gives an empty vector for a missing file just as for an empty one, so a caller that must tell
// them apart asks FileExists. At most the first 65536 bytes are read.
std::vector<u8> ReadAll(IFileSystem& fs, const std::string& path) {
    IFile* f = fs.OpenFile(path, false);
    if (!f) return {};
    // A corrupt length may claim anything: read no more than the largest sample.
    std::vector<u8> out(std::min<u64>(f->GetLength(), 1 << 16));
    // The vector shrinks to what was really read, so a short read shows up as a size difference in
    // a comparison.
    u32 got = f->Read(out.data(), static_cast<u32>(out.size()), 0);
    out.resize(got);
    fs.CloseFile(f);
    return out;
}

// The pak works on base_ and scheduler_ by reference; as fixture members they outlive the paks,
// which are locals of the test bodies.
class PakTest : public ::testing::Test {
protected:
    // Replaces the stored bytes of data.pak. An open file of base_ reads those bytes in place, so
    // the pak of an earlier call must be destroyed before this is called again.
    std::unique_ptr<PakFileSystem> Open(const std::vector<u8>& archive) {
        base_.files["data.pak"] = archive;
        return std::unique_ptr<PakFileSystem>(new PakFileSystem(base_, "data.pak", scheduler_));
    }
    HostScheduler scheduler_;
    MemoryFileSystem base_;
};

// One combination of archive byte order and compression for the round-trip test.
struct Variant {
    bool bigEndian;
    bool compress;
};

// Adds the parameter to PakTest, so the round-trip test uses the same Open and base_ as the plain
// tests.
class PakRoundTrip : public PakTest, public ::testing::WithParamInterface<Variant> {};

// Runs once for each Variant; the same expectations hold whatever the byte order or compression.
TEST_P(PakRoundTrip, EveryFileReadsBackByteExact) {
    auto pak = Open(MakeArchive(GetParam().bigEndian, GetParam().compress));
    ASSERT_TRUE(pak->IsOpen());
    for (const Sample& s : SampleFiles()) {
        EXPECT_TRUE(pak->FileExists(s.path)) << s.path;
        IFile* f = pak->OpenFile(s.path, true);
        ASSERT_NE(f, nullptr) << s.path;
        EXPECT_EQ(f->GetLength(), s.data.size());
        // The spare byte keeps its 0xEE unless Read writes past the request. It also gives the
        // empty sample a buffer that is not null.
        std::vector<u8> out(s.data.size() + 1, 0xEE);
        EXPECT_EQ(f->Read(out.data(), static_cast<u32>(s.data.size()), 0), s.data.size()) << s.path;
        EXPECT_TRUE(std::equal(s.data.begin(), s.data.end(), out.begin())) << s.path;
        EXPECT_EQ(out[s.data.size()], 0xEE) << "wrote past the request: " << s.path;
        // A part from inside the entry, and a request running past its end.
        if (s.data.size() > 20) {
            // Starting at 7 makes a read begin inside the entry; for a compressed one the bytes
            // before it have to be inflated and dropped first.
            EXPECT_EQ(f->Read(out.data(), 10, 7), 10u);
            EXPECT_TRUE(std::equal(s.data.begin() + 7, s.data.begin() + 17, out.begin()));
            // With the 100-byte sample the position is 95, so a request for 100 bytes is clipped
            // to the 5 that remain.
            EXPECT_EQ(f->Read(out.data(), 100, s.data.size() - 5), 5u);
            EXPECT_TRUE(std::equal(s.data.end() - 5, s.data.end(), out.begin()));
        }
        // A read starting exactly at the end gives 0 bytes and is no error; for the empty sample
        // that is position 0.
        EXPECT_EQ(f->Read(out.data(), 10, s.data.size()), 0u);
        pak->CloseFile(f);
    }
    EXPECT_EQ(base_.openCount, 1) << "only the archive itself stays open";
}

// Both byte orders, each stored and compressed.
INSTANTIATE_TEST_SUITE_P(Variants, PakRoundTrip,
                         ::testing::Values(Variant{true, false}, Variant{true, true}, Variant{false, false},
                                           Variant{false, true}));

// Letter case and the kind of slash make no difference. A trailing slash still names a directory
// but not a file, while a leading or doubled slash leaves an empty component that matches nothing.
TEST_F(PakTest, LookupRules) {
    auto pak = Open(MakeArchive(true, false));
    struct Case {
        std::string path;
        bool file;
        bool dir;
    } cases[] = {
        {"Sounds/UI.dat", true, false},
        {"sounds\\ui.dat", true, false},
        {"SOUNDS\\Music/Title.OGG", true, false},
        {"sounds/", false, true},
        {"sounds", false, true},
        {"EmptyDir", false, true},
        {"readme.txt", true, false},       // a file is not a directory
        {"readme.txt/x", false, false},    // a directory part that names a file
        {"/sounds/ui.dat", false, false},  // empty component
        {"sounds//ui.dat", false, false},
        {"", false, false},
        {"a/" + std::string(46, 'X') + "/" + std::string(100, 'Y') + ".TXT", true, false},
        {"a/" + std::string(47, 'x'), false, false},
        {"zzz", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pak->FileExists(c.path), c.file) << c.path;
        EXPECT_EQ(pak->DirectoryExists(c.path), c.dir) << c.path;
    }
    // With mustExist false, a path that names a directory gives null instead of stopping the
    // program.
    EXPECT_EQ(pak->OpenFile("sounds/", false), nullptr);
}

TEST_F(PakTest, TablesOfEverySizeFindEveryName) {
    // Small tables are searched in a line, larger ones by bisection: both find each name and nothing else.
    for (int n = 1; n <= 13; ++n) {
        PakPack::PakWriter writer;
        // Even numbers become names and odd ones gaps: n = 3 packs f10, f12 and f14, while f11,
        // f13 and f15 must miss. The numbers stay at two digits (at most 34), so text order equals
        // number order, and the content i shows which entry was found.
        for (int i = 0; i < n; ++i) writer.AddFile("d/f" + std::to_string(10 + i * 2), {u8(i)}, false);
        auto pak = Open(writer.Build());
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(ReadAll(*pak, "d/f" + std::to_string(10 + i * 2)), std::vector<u8>{u8(i)}) << n;
            EXPECT_FALSE(pak->FileExists("d/f" + std::to_string(11 + i * 2))) << n << " " << i;
        }
        // These sort before the first and after the last name, so a search has to stop correctly
        // at both ends of the table.
        EXPECT_FALSE(pak->FileExists("d/a"));
        EXPECT_FALSE(pak->FileExists("d/zz"));
    }
}

TEST_F(PakTest, ReadDirectoryListsFilesThenDirectoriesAndKeepsAMissingOneUntouched) {
    auto pak = Open(MakeArchive(false, true));
    std::list<DirEntry> list;
    pak->ReadDirectory("SOUNDS", list);
    std::vector<std::pair<bool, std::string>> got;
    for (const DirEntry& e : list) got.emplace_back(e.isDir, e.name);
    // The directory "music" comes last although it sorts before "ui.dat": the kind is compared
    // before the name.
    std::vector<std::pair<bool, std::string>> expected = {{false, "empty.bin"}, {false, "ui.dat"}, {true, "music"}};
    EXPECT_EQ(got, expected);
    // The list still holds the three entries of "sounds"; a missing directory must neither clear
    // it nor add to it.
    pak->ReadDirectory("nowhere", list);
    EXPECT_EQ(list.size(), 3u);
}

// Paths given to a view are relative to its directory, so "ui.dat" in the parent is not visible
// through it. A path naming a file or nothing gives no view.
TEST_F(PakTest, MountedViewIsFoundWithoutRegardToCase) {
    auto pak = Open(MakeArchive(true, true));
    IFileSystem* view = pak->CreateMountedFileSystem("Sounds/MUSIC");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(pak->GetNumMountedSystems(), 1u);
    EXPECT_EQ(view->GetRefCount(), 1u);
    EXPECT_EQ(ReadAll(*view, "Title.ogg"), SampleFiles()[1].data);
    EXPECT_FALSE(view->FileExists("ui.dat"));
    EXPECT_EQ(pak->CreateMountedFileSystem("readme.txt"), nullptr);
    EXPECT_EQ(pak->CreateMountedFileSystem("nowhere"), nullptr);
    // The view goes back to the pak that made it, which takes it off its count of mounted systems.
    pak->DestroyMountedFileSystem(view);
    EXPECT_EQ(pak->GetNumMountedSystems(), 0u);
}

// Constructs the file system directly, because Open would store an archive in base_ first.
TEST_F(PakTest, MissingArchiveHasNoFiles) {
    std::unique_ptr<PakFileSystem> pak(new PakFileSystem(base_, "data.pak", scheduler_));
    EXPECT_FALSE(pak->FileExists("readme.txt"));
    EXPECT_FALSE(pak->DirectoryExists("sounds"));
    EXPECT_EQ(pak->OpenFile("readme.txt", false), nullptr);
    EXPECT_FALSE(pak->IsOpen());
    // Nothing is retried: an archive appearing later stays unseen.
    base_.files["data.pak"] = MakeArchive(true, false);
    EXPECT_FALSE(pak->FileExists("readme.txt"));
}

TEST_F(PakTest, OpeningAMissingFileThatMustExistIsFatal) {
    auto pak = Open(MakeArchive(true, false));
    // The death test runs the statement in a child process, so the pak here lives on. The text is
    // matched as a regular expression against the child's error output.
    EXPECT_DEATH(pak->OpenFile("nothere.txt", true), "Cannot open file nothere.txt");
}

// Corrupt archives: each is refused, or reads what it can, without a crash, a hang or a read outside the
// archive (the sanitizer build checks the last).
void ExerciseEverything(PakFileSystem& pak) {
    // Results are ignored on purpose: with damaged input they may be anything, and what counts is
    // that the calls return.
    for (const Sample& s : SampleFiles()) {
        pak.FileExists(s.path);
        ReadAll(pak, s.path);
    }
    // One list serves all the directories, so it may still hold the entries of the one before when
    // a read finds nothing.
    std::list<DirEntry> list;
    for (const char* d : {"sounds", "a", "a/b/c", "emptydir", "sounds/music"}) {
        pak.DirectoryExists(d);
        pak.ReadDirectory(d, list);
        IFileSystem* view = pak.CreateMountedFileSystem(d);
        if (view) {
            view->FileExists("ui.dat");
            pak.DestroyMountedFileSystem(view);
        }
    }
}

// Offset of the root's entry table from the start of the archive. It reads big-endian, so it fits
// archives made with bigEndian true.
u32 RootTable(const std::vector<u8>& a) { return Fmt::Get32(&a[Fmt::kRootField + Fmt::kPEntriesField], true); }

// The entry of "emptydir", a directory of the root without entries.
u32 EmptyDirEntry(const std::vector<u8>& a) {
    u32 table = RootTable(a);
    u32 nDir = Fmt::Get32(&a[Fmt::kRootField + Fmt::kNDirField], true);
    // Directories come before files in a table, so the first nDir entries are enough to search.
    // Entry i starts at table + i * kEntrySize, and its name field is an offset from the start of
    // the archive to a zero-terminated string.
    for (u32 i = 0; i < nDir; ++i) {
        u32 e = table + i * Fmt::kEntrySize;
        const char* name = reinterpret_cast<const char*>(&a[Fmt::Get32(&a[e + Fmt::kNameField], true)]);
        if (std::string(name) == "emptydir") return e;
    }
    // The test is marked as failed, but the caller still gets an offset inside the archive to
    // write to.
    ADD_FAILURE() << "no emptydir in the archive";
    return Fmt::kRootField;
}

TEST_F(PakTest, CorruptArchivesAreRefused) {
    const std::vector<u8> good = MakeArchive(true, true);
    // Both values are taken from the undamaged archive; they hold in each copy because it starts
    // with the same bytes.
    u32 total = Fmt::Get32(&good[Fmt::kTotalHeaderSizeField], true);
    u32 rootTable = RootTable(good);
    struct Corruption {
        const char* what;
        std::function<void(std::vector<u8>&)> apply;
    } corruptions[] = {
        {"empty file", [](std::vector<u8>& a) { a.clear(); }},
        {"header cut short", [](std::vector<u8>& a) { a.resize(40); }},
        {"directory cut short", [&](std::vector<u8>& a) { a.resize(total - 1); }},
        {"data cut short", [](std::vector<u8>& a) { a.resize(a.size() - 100); }},
        {"bad signature", [](std::vector<u8>& a) { a[15] ^= 1; }},
        {"directory size too small", [](std::vector<u8>& a) { Fmt::Put32(&a[Fmt::kTotalHeaderSizeField], 10, true); }},
        {"directory size past the end",
         [](std::vector<u8>& a) { Fmt::Put32(&a[Fmt::kTotalHeaderSizeField], 0xFFFFFFF0u, true); }},
        {"root table past the directory",
         [&](std::vector<u8>& a) { Fmt::Put32(&a[Fmt::kRootField + Fmt::kPEntriesField], total - 8, true); }},
        {"root with a huge count",
         [](std::vector<u8>& a) { Fmt::Put32(&a[Fmt::kRootField + Fmt::kNEntriesField], 0x7FFFFFFF, true); }},
        {"more directories than entries",
         [](std::vector<u8>& a) { Fmt::Put32(&a[Fmt::kRootField + Fmt::kNDirField], 1000, true); }},
        {"directories counted in a directory without entries",
         [](std::vector<u8>& a) {
             // With zero entries there is no table whose extent could be out of range, so the
             // directory count has to be checked against the entry count itself.
             Fmt::Put32(&a[Fmt::kRootField + Fmt::kNDirField], 0x7FFFFFFF, true);
             Fmt::Put32(&a[Fmt::kRootField + Fmt::kNEntriesField], 0, true);
         }},
        {"directories counted in an empty sub-directory",
         [&](std::vector<u8>& a) { Fmt::Put32(&a[EmptyDirEntry(a) + Fmt::kNDirField], 3, true); }},
        {"a sub-directory pointing back at the root table",
         [&](std::vector<u8>& a) { Fmt::Put32(&a[rootTable + Fmt::kPEntriesField], rootTable, true); }},
        {"the root pointing at itself",
         [](std::vector<u8>& a) {
             // The table offset lies inside the directory, so a range check on it is not enough:
             // the root becomes its own single sub-directory, and a walk down the tree would never
             // end.
             Fmt::Put32(&a[Fmt::kRootField + Fmt::kPEntriesField], Fmt::kRootField, true);
             Fmt::Put32(&a[Fmt::kRootField + Fmt::kNEntriesField], 1, true);
             Fmt::Put32(&a[Fmt::kRootField + Fmt::kNDirField], 1, true);
         }},
        {"name past the directory",
         [&](std::vector<u8>& a) { Fmt::Put32(&a[rootTable + Fmt::kNameField], total, true); }},
        {"name without its end",
         [&](std::vector<u8>& a) {
             // Overwriting up to the end of the directory removes each terminating zero after the
             // name's start, so the string would run on into the file data.
             u32 name = Fmt::Get32(&a[rootTable + Fmt::kNameField], true);
             for (u32 i = name; i < total; ++i) a[i] = 'x';
         }},
        {"data offset past the archive",
         [&](std::vector<u8>& a) {
             // The last entry of the root table is a file.
             u32 n = Fmt::Get32(&a[Fmt::kRootField + Fmt::kNEntriesField], true);
             u32 file = rootTable + (n - 1) * Fmt::kEntrySize;
             Fmt::Put64(&a[file + Fmt::kStartOffsetField], 0xFFFFFFFFFFFF0000ull, true);
         }},
        {"a compressed length beyond what its stream can inflate to",
         [&](std::vector<u8>& a) {
             // big.bin, the first file of the root, is compressed; a flipped high bit of its length would
             // have the whole-file load ask for gigabytes.
             u32 nDir = Fmt::Get32(&a[Fmt::kRootField + Fmt::kNDirField], true);
             u32 file = rootTable + nDir * Fmt::kEntrySize;
             u64 length = Fmt::Get64(&a[file + Fmt::kLengthField], true);
             // Turns the length 300000 into 2147783648, as bit 31 was clear before.
             Fmt::Put64(&a[file + Fmt::kLengthField], length | (1ull << 31), true);
         }},
    };
    for (const Corruption& c : corruptions) {
        // Each corruption gets a fresh copy, so damage does not add up from case to case.
        std::vector<u8> bad = good;
        c.apply(bad);
        auto pak = Open(bad);
        EXPECT_FALSE(pak->IsOpen()) << c.what;
        EXPECT_FALSE(pak->FileExists("readme.txt")) << c.what;
        ExerciseEverything(*pak);
        // Checked while the pak still exists: the close belongs to the refusal and does not wait
        // for the destructor.
        EXPECT_EQ(base_.openCount, 0) << "a refused archive is closed again: " << c.what;
    }
}

// One flipped bit anywhere: the archive is refused whole, or what it serves stays inside it; a flip in the
// file data leaves the directory, and so every file, as it was; no file of the base is left open.
TEST_F(PakTest, BitFlipsAnywhereNeverCrashOrHang) {
    for (bool compress : {false, true}) {
        const std::vector<u8> good = MakeArchive(true, compress, false);
        u32 total = Fmt::Get32(&good[Fmt::kTotalHeaderSizeField], true);
        // Every byte of the directory, and a stride through the data.
        for (size_t i = 0; i < good.size(); i += i < total ? 1 : 17) {
            std::vector<u8> bad = good;
            // The bit follows the position: byte 10 has bit 2 flipped. As 17 leaves 1 when divided
            // by 8, the stride through the data also works through the eight bits in turn.
            bad[i] ^= static_cast<u8>(1u << (i % 8));
            {
                // The inner block destroys the pak before openCount is checked for 0 below it.
                auto pak = Open(bad);
                const bool open = pak->IsOpen();
                EXPECT_EQ(base_.openCount, open ? 1 : 0) << "flip at " << i;
                // A flip in any of the eight signature bytes must be noticed.
                if (i >= Fmt::kSignatureField && i < Fmt::kSignatureField + 8) {
                    EXPECT_FALSE(open) << "flip at " << i;
                }
                if (i >= total) {
                    EXPECT_TRUE(open) << "flip at " << i;
                }
                for (const Sample& s : SampleFiles()) {
                    if (s.path == "big.bin") continue;
                    const bool exists = pak->FileExists(s.path);
                    // A flip in the directory can change a name and still leave an archive that
                    // opens, so presence is predicted only for a refused archive or a flip in the
                    // data.
                    if (!open || i >= total) {
                        EXPECT_EQ(exists, open) << s.path << ", flip at " << i;
                    }
                    IFile* f = pak->OpenFile(s.path, false);
                    EXPECT_EQ(f != nullptr, exists) << s.path << ", flip at " << i;
                    if (!f) continue;
                    // Asks for one byte more than the length, so a read past the end would show in
                    // got. The cap keeps a corrupt length from causing a huge allocation.
                    std::vector<u8> out(std::min<u64>(f->GetLength(), 1 << 16) + 1);
                    const u32 got = f->Read(out.data(), static_cast<u32>(out.size()), 0);
                    EXPECT_LE(got, f->GetLength()) << s.path << ", flip at " << i;
                    // Stored data keeps its size when a bit flips; a damaged compressed stream may
                    // end early, so its size is not checked here.
                    if (i >= total && !compress) {
                        EXPECT_EQ(got, s.data.size()) << s.path << ", flip at " << i;
                    }
                    pak->CloseFile(f);
                }
                ExerciseEverything(*pak);
            }
            EXPECT_EQ(base_.openCount, 0) << "flip at " << i;
        }
    }
}

TEST_F(PakTest, CorruptCompressedDataGivesAShortRead) {
    std::vector<u8> archive = MakeArchive(true, true);
    // Opens whatever archive holds at the time of the call and gives the number of bytes read, so
    // both kinds of damage below go through it.
    auto find = [&](const std::string& path) {
        auto pak = Open(archive);
        IFile* f = pak->OpenFile(path, true);
        std::vector<u8> out(f->GetLength());
        u32 got = f->Read(out.data(), static_cast<u32>(out.size()), 0);
        pak->CloseFile(f);
        return got;
    };
    // Garbage in the middle of the big entry's stream: inflate reports it and the read stops.
    u32 total = Fmt::Get32(&archive[Fmt::kTotalHeaderSizeField], true);
    for (size_t i = total + 64; i < total + 96; ++i) archive[i] = 0xFF;
    EXPECT_LT(find("big.bin"), 300000u);
    // A stored compressed length that cuts the stream short: the read ends with the input.
    archive = MakeArchive(true, true);
    u32 rootTable = RootTable(archive);
    u32 n = Fmt::Get32(&archive[Fmt::kRootField + Fmt::kNDirField], true);
    u32 big = rootTable + n * Fmt::kEntrySize;  // first file of the root: big.bin
    // Half of big.bin is noise, so its stream needs far more than 1000 bytes. Deflate reaches
    // about 1032 to 1 at best, so 300000 bytes from 1000 are still conceivable and the length
    // alone does not rule the entry out.
    Fmt::Put64(&archive[big + Fmt::kCompressedLengthField], 1000, true);
    EXPECT_LT(find("big.bin"), 300000u);
}

using TestSupport::StackDepthOf;

// Takes a known amount of stack to test the measure itself: noinline gives the buffer a frame of
// its own, and volatile keeps the writes from being dropped.
__attribute__((noinline)) void UseStack(size_t bytes) {
    volatile char buffer[20000];
    for (size_t i = 0; i < bytes && i < sizeof(buffer); ++i) buffer[i] = 0;
}

// Whole-file loads run on the loader thread, whose stack is 64 KiB: inflating a compressed entry must leave
// most of it to the callers (a read buffer on the stack alone would take all of it).
TEST_F(PakTest, CompressedReadNeedsLittleStack) {
    auto pak = Open(MakeArchive(true, true));
    const Sample& big = SampleFiles()[4];
    IFile* f = pak->OpenFile(big.path, true);
    ASSERT_NE(f, nullptr);
    std::vector<u8> out(big.data.size());
    u32 got = 0;
    size_t depth = 0;
    // A thread of the host's own default stack size, so the painted area certainly lies inside its stack.
    size_t known = 0;
    std::thread reader([&] {
        // The known call is measured first on the same thread; a small depth for the read means
        // something only if this one comes out at 20000 or more.
        known = StackDepthOf([] { UseStack(20000); });
        depth = StackDepthOf([&] { got = f->Read(out.data(), static_cast<u32>(out.size()), 0); });
    });
    // The thread writes known, depth, got and out, so they may be read only after the join.
    reader.join();
    pak->CloseFile(f);
    EXPECT_EQ(got, big.data.size());
    EXPECT_TRUE(out == big.data);
    EXPECT_GE(known, 20000u) << "the measure misses what a call puts on the stack";
    // 16 KiB is a quarter of the loader thread's stack.
    EXPECT_LT(depth, 16u * 1024) << "a compressed read takes " << depth << " bytes of stack";
}

}  // namespace

namespace {

TEST_F(PakTest, DirectoryListOverTheArchive) {
    auto pak = Open(MakeArchive(true, false));
    QZCore::File::DirectoryList list(*pak, "sounds", nullptr);
    ASSERT_TRUE(list.IsLoaded());
    // ui.dat, empty.bin and the directory music; the file inside music is not counted.
    EXPECT_EQ(list.GetList().size(), 3u);
    QZCore::File::DirectoryList none(*pak, "nowhere", nullptr);
    EXPECT_TRUE(none.GetList().empty());
    // No other.pak is ever stored, so this covers a missing archive, where the case above covers a
    // missing directory.
    std::unique_ptr<PakFileSystem> missing(new PakFileSystem(base_, "other.pak", scheduler_));
    QZCore::File::DirectoryList empty(*missing, "sounds", nullptr);
    EXPECT_TRUE(empty.GetList().empty());
}

// Names are told apart by address, not by text: a and b both hold "x" but count as two open files.
// The strings must therefore stay alive and unchanged between the matching calls.
TEST(DebugFileCount, CountsOpenNamesByPointer) {
    HostScheduler scheduler;
    QZCore::File::DebugFileCount count(1, 1, scheduler);
    std::string a = "x", b = "x";
    count.IncNumFilesOpen(a.c_str());
    count.IncNumFilesOpen(b.c_str());
    count.DecNumFilesOpen("x");  // another pointer: nothing is removed
    EXPECT_EQ(count.GetNumFilesOpen(), 2u);
    count.DecNumFilesOpen(b.c_str());
    EXPECT_EQ(count.GetNumFilesOpen(), 1u);
    // The count of files read takes no name, so two up and one down leave 1.
    count.IncNumFilesRead();
    count.IncNumFilesRead();
    count.DecNumFilesRead();
    EXPECT_EQ(count.GetNumFilesRead(), 1u);
}

}  // namespace
