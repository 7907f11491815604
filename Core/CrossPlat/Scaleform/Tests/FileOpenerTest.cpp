// The player's file access: plain and compressed movies, preloads, the file calls.
#include <zlib.h>

#include "Core/CrossPlat/Memory/Policy.h"
#include "Core/CrossPlat/Scaleform/QZFile.h"
#include "Core/CrossPlat/Scaleform/Tests/ScaleformFixture.h"
#include "StandIns/FlashKit/Tests/HostileMovies.h"

namespace {

using QZCore::Scaleform::QZFileOpener;

std::vector<u8> Bytes(const std::string& s) { return std::vector<u8>(s.begin(), s.end()); }
// A literal with its zero bytes.
template <size_t N>
std::string S(const char (&s)[N]) {
    return std::string(s, N - 1);
}

// "CWS" + version + stored length + the zlib stream of `payload`.
std::vector<u8> Cws(const std::string& payload, u32 storedLength) {
    uLongf size = compressBound(uLong(payload.size()));
    std::vector<u8> z(size);
    compress(z.data(), &size, reinterpret_cast<const Bytef*>(payload.data()), uLong(payload.size()));
    std::vector<u8> out = {'C', 'W', 'S', 9};
    for (int k = 0; k < 4; ++k) out.push_back(u8(storedLength >> (8 * k)));
    out.insert(out.end(), z.begin(), z.begin() + long(size));
    return out;
}

// What the file reads back; `whole`: all it says it holds.
std::string ReadAll(GFile* f, bool whole = true) {
    std::string s(size_t(f->GetLength()), '\0');
    const SInt n = f->Read(reinterpret_cast<UByte*>(&s[0]), SInt(s.size()));
    if (whole) {
        EXPECT_EQ(n, SInt(s.size()));
    } else {
        EXPECT_LT(n, SInt(s.size()));
    }
    s.resize(size_t(n > 0 ? n : 0));
    return s;
}

class FileOpener : public ScaleformTest {
protected:
    GFile* Open(const std::string& name) { return MakeLoader().GetFileOpener()->GetGFxFileOpener()->OpenFile(name.c_str(), 0, 0); }
};

TEST_F(FileOpener, PassesPlainFilesThroughAndInflatesCompressedMovies) {
    std::string payload(200, 'x');
    struct Case {
        const char* what;
        std::vector<u8> file;
        bool opens;
        std::string expect;  // what reads back; a file that opens but reads short gives only a part of it
        bool whole;
    } cases[] = {
        {"eight bytes starting CWS", Bytes(S("CWS\x09\x10\x00\x00\x00")), true, S("CWS\x09\x10\x00\x00\x00"), true},
        {"plain movie", Bytes(S("FWS\x09\x0c\x00\x00\x00" "abcd")), true, S("FWS\x09\x0c\x00\x00\x00" "abcd"), true},
        {"anything else", Bytes("hello world"), true, "hello world", true},
        {"missing file is empty", {}, true, "", true},
        {"compressed movie", Cws(payload, 208), true, S("FWS\x09\xd0\x00\x00\x00") + payload, true},
        // A stored length of 8 or less, or above the limit, fails the open.
        {"stored length 0", Cws(payload, 0), false, "", false},
        {"stored length 8", Cws(payload, 8), false, "", false},
        {"stored length beyond the limit", Cws(payload, QZCore::Scaleform::kMaxInflatedMovieLength + 1), false, "", false},
        // Within the limit but more than the short stream can inflate to: refused without reading it.
        {"stored length beyond the stream", Cws(payload, QZCore::Scaleform::kMaxInflatedMovieLength), false, "", false},
        // The stream must give exactly the announced bytes: otherwise the file reads short, the last byte held
        // back when the stream goes on past it.
        {"stream shorter than announced", Cws(payload, 300), true, S("FWS\x09\x2c\x01\x00\x00") + payload, false},
        {"stream longer than announced", Cws(payload, 100), true, S("FWS\x09\x64\x00\x00\x00") + payload.substr(0, 91), false},
    };
    for (const Case& c : cases) {
        files_.files.erase("f.swf");
        if (std::string(c.what) != "missing file is empty") files_.files["f.swf"] = c.file;
        GFile* f = Open("f.swf");
        EXPECT_EQ(f != nullptr, c.opens) << c.what;
        if (!f) continue;
        EXPECT_TRUE(f->IsValid());
        EXPECT_EQ(ReadAll(f, c.whole), c.expect) << c.what;
        f->Release();
    }
    // A stored length the stream could hold by its size but does not: it reads short, and no room is made
    // for what it announces.
    std::string noise(70000, '\0');
    u32 seed = 1;
    for (char& ch : noise) ch = char((seed = seed * 1103515245u + 12345u) >> 16);
    files_.files["f.swf"] = Cws(noise, QZCore::Scaleform::kMaxInflatedMovieLength);
    GFile* f = Open("f.swf");
    ASSERT_NE(f, nullptr);
    std::vector<UByte> piece(1 << 16);
    SInt total = 0;
    for (SInt n; (n = f->Read(piece.data(), SInt(piece.size()))) > 0;) total += n;
    EXPECT_LT(total, 80000);
    f->Release();
    // A damaged stream reads short too.
    std::vector<u8> damaged = Cws(payload, 208);
    damaged[12] ^= 0x55;
    files_.files["f.swf"] = damaged;
    f = Open("f.swf");
    ASSERT_NE(f, nullptr);
    EXPECT_LT(ReadAll(f, false).size(), 208u);
    f->Release();
}

// A compressed movie is inflated as it is read, into the reader's buffer: a stream that really gives 60 MiB
// costs the engine no block of that size, and a read backwards gives the same bytes again.
TEST_F(FileOpener, InflatesACompressedMovieAsItIsRead) {
    files_.files["big.swf"] = HostileMovies::InflatesTo60MiB();
    ASSERT_LT(files_.files["big.swf"].size(), 100000u);
    QZCore::Memory::Policies::Normal();  // the engine's heaps set up before they are measured
    QZCore::Memory::Policy::ResetArenaPeak();
    const u64 before = QZCore::Memory::Policy::GetArenaUse();
    GFile* f = Open("big.swf");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->LGetLength(), 60 << 20);
    std::vector<UByte> first(4096), again(4096);
    EXPECT_EQ(f->Read(first.data(), 4096), 4096);
    EXPECT_EQ(f->LSeek(50 << 20, GFile::Seek_Set), 50 << 20);
    std::vector<UByte> zeros(1 << 16), expected(1 << 16, 0);
    EXPECT_EQ(f->Read(zeros.data(), SInt(zeros.size())), SInt(zeros.size()));
    EXPECT_EQ(zeros, expected);
    EXPECT_EQ(f->LSeek(0, GFile::Seek_Set), 0);
    EXPECT_EQ(f->Read(again.data(), 4096), 4096);
    EXPECT_EQ(first, again);
    EXPECT_EQ(first[0], 'F');
    f->Release();
    EXPECT_LT(QZCore::Memory::Policy::GetArenaPeak() - before, u64(1) << 20);
}

TEST_F(FileOpener, SeeksReadsAndRefusesWrites) {
    files_.files["f"] = std::vector<u8>(100, 7);
    GFile* f = Open("f");
    ASSERT_NE(f, nullptr);
    struct Seek {
        SInt64 offset;
        SInt origin;
        SInt64 expect;
    } seeks[] = {{-1, GFile::Seek_End, 99}, {500, GFile::Seek_Set, 100}, {-5, GFile::Seek_Set, 0},
                 {10, GFile::Seek_Set, 10}, {5, GFile::Seek_Cur, 15},   {-50, GFile::Seek_Cur, 0}};
    for (const Seek& s : seeks) EXPECT_EQ(f->LSeek(s.offset, s.origin), s.expect) << s.offset << " " << s.origin;
    f->LSeek(80, GFile::Seek_Set);
    UByte buffer[64];
    EXPECT_EQ(f->Read(buffer, 50), 20);
    EXPECT_EQ(f->Read(buffer, -5), -5);
    EXPECT_EQ(f->Read(buffer, 0), 0);
    f->LSeek(90, GFile::Seek_Set);
    EXPECT_EQ(f->SkipBytes(30), 10);
    EXPECT_EQ(f->GetErrorCode(), 0);
    EXPECT_EQ(f->Write(buffer, 1), -1);
    EXPECT_EQ(f->GetErrorCode(), 0x1002);
    EXPECT_FALSE(f->Flush());
    EXPECT_FALSE(f->ChangeSize(3));
    EXPECT_EQ(f->CopyFromStream(nullptr, 3), -1);
    EXPECT_STREQ(f->GetFilePath(), "f");
    EXPECT_FALSE(f->IsWritable());
    EXPECT_FALSE(f->Close());
    EXPECT_FALSE(f->IsValid());
    f->Release();
}

TEST_F(FileOpener, PreloadsAreCountedAndServedFromMemory) {
    files_.files["m.swf"] = Bytes("FWS preloaded");
    QZFileOpener& opener = *MakeLoader().GetFileOpener();
    FlashTest::ManualQueue queue;
    opener.PreloadFile("m.swf", &queue);
    opener.PreloadFile("m.swf", &queue);
    EXPECT_FALSE(opener.IsFilePreloaded("m.swf"));
    // Opened while the preload still runs: read directly, same bytes.
    GFile* f = Open("m.swf");
    EXPECT_EQ(ReadAll(f), "FWS preloaded");
    f->Release();
    queue.RunAll();
    EXPECT_TRUE(opener.IsFilePreloaded("m.swf"));
    files_.files.erase("m.swf");  // from now on only the preload has it
    GFile* g = Open("m.swf");
    opener.UnloadFile("m.swf");
    EXPECT_TRUE(opener.IsFilePreloaded("m.swf"));
    // The last unload while a file still reads the preloaded bytes in place: the bytes stay until it is done.
    opener.UnloadFile("m.swf");
    EXPECT_FALSE(opener.IsFilePreloaded("m.swf"));
    EXPECT_EQ(ReadAll(g), "FWS preloaded");
    g->Release();
    opener.UnloadFile("unknown.swf");
}

}  // namespace
