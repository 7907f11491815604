#include <gtest/gtest.h>

#include <cstring>

#include "Core/CrossPlat/Bink/BinkFileIO.h"
#include "Core/CrossPlat/Bink/MovieCheck.h"
#include "Core/CrossPlat/Bink/Tests/VideoFixture.h"
#include "Core/CrossPlat/ByteStream/MemoryReader.h"
#include "Core/CrossPlat/Memory/Policy.h"

using QZCore::Bink::Movie;
using Segment = Movie::LoaderTask::Segment;

namespace {

void Put(std::vector<u8>& b, size_t at, u32 w) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<u8>(w >> (8 * i));
}

// A container as far as the engine reads it: the header, the track tables and the index over frames of the
// given sizes (their bytes are zero: nothing here decodes them).
struct Raw {
    std::vector<u32> frameSizes = std::vector<u32>(10, 100);
    u32 tracks = 0;
    u32 num = 25, den = 1;
    u8 revision = 'i';
    std::vector<u8> Bytes() const {
        const u32 f = static_cast<u32>(frameSizes.size());
        std::vector<u8> b(44 + 12 * tracks + 4 * f, 0);
        b[0] = 'B', b[1] = 'I', b[2] = 'K', b[3] = revision;
        Put(b, 8, f);
        Put(b, 20, 64);
        Put(b, 24, 48);
        Put(b, 28, num);
        Put(b, 32, den);
        Put(b, 40, tracks);
        for (u32 i = 0; i < f; ++i) {
            Put(b, 44 + 12 * tracks + 4 * i, static_cast<u32>(b.size()) | (i == 0 ? 1u : 0u));
            b.resize(b.size() + frameSizes[i], 0);
        }
        Put(b, 4, static_cast<u32>(b.size() - 8));
        return b;
    }
};

bool Extract(const std::vector<u8>& bytes, std::vector<u32>* offsets, u32* oneSecond, std::string* error) {
    QZCore::ByteStream::MemoryReader reader(bytes.data(), static_cast<u32>(bytes.size()));
    const bool ok = Movie::LoaderTask::ExtractFrameIndexTable(reader, *offsets, oneSecond, error);
    if (ok) {
        EXPECT_EQ(0u, reader.GetPosition());
    }
    return ok;
}

TEST(MovieIndexTest, HeaderAndIndexAsTheLoaderReadsThem) {
    std::vector<u32> offsets;
    u32 second = 0;
    std::string error;

    // Any revision byte; three audio tracks put 36 bytes of tables before the index.
    Raw r;
    r.revision = 'z';
    r.tracks = 3;
    ASSERT_TRUE(Extract(r.Bytes(), &offsets, &second, &error)) << error;
    ASSERT_EQ(11u, offsets.size());
    EXPECT_EQ(44u + 36 + 40 + 1, offsets[0]);  // bit 0: the key frame
    EXPECT_EQ(r.Bytes().size(), offsets[10]);  // the file's size closes the last frame
    // 25 fps over 10 frames: n = 25 is cut to 10, the one-second amount is the whole frame data.
    EXPECT_EQ(1000u, second);

    // 30000/1001: n = ceil(29.97) = 30; frame 40 is large and only one window of 30 holds 31..60's.
    Raw ntsc;
    ntsc.num = 30000, ntsc.den = 1001;
    ntsc.frameSizes.assign(60, 10);
    ntsc.frameSizes[39] = 500;
    ntsc.frameSizes[9] = 400;
    ASSERT_TRUE(Extract(ntsc.Bytes(), &offsets, &second, &error)) << error;
    EXPECT_EQ(29u * 10 + 500 + 0u, second);  // any 30 frames holding frame 40 (and not 10)

    u32 bytes = 0;
    EXPECT_FALSE(Movie::LoaderTask::CalcMaxOneSecondDataRate(offsets, 0.0f, &bytes));
    EXPECT_FALSE(Movie::LoaderTask::CalcMaxOneSecondDataRate({}, 25.0f, &bytes));
    ASSERT_TRUE(Movie::LoaderTask::CalcMaxOneSecondDataRate({101, 201, 300, 1000}, 2.0f, &bytes));
    EXPECT_EQ(800u, bytes);  // bit 0 cleared on both ends
}

TEST(MovieIndexTest, TimelinesBecomeRunsOfFrames) {
    struct Case {
        std::vector<u32> timeline;
        std::vector<std::pair<u32, u32>> runs;
    } cases[] = {
        {{1, 2, 3, 3, 4, 10, 11, 5}, {{0, 4}, {9, 2}, {4, 1}}},
        {{7}, {{6, 1}}},
        {{5, 4, 3}, {{4, 1}, {3, 1}, {2, 1}}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        std::vector<Segment> runs;
        Movie::LoaderTask::CollapseTimeline(c.timeline.empty() ? nullptr : c.timeline.data(),
                                            static_cast<u32>(c.timeline.size()), runs);
        std::vector<std::pair<u32, u32>> got;
        for (const Segment& s : runs) got.push_back({s.start, s.length});
        EXPECT_EQ(c.runs, got) << "timeline of " << c.timeline.size();
    }
}

TEST(MovieIndexTest, FileIoReadsOnAndReportsWhatTheFileHolds) {
    std::vector<u8> bytes(100);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<u8>(i);
    QZCore::ByteStream::MemoryReader reader(bytes.data(), 100);
    BINKIO bio;
    ASSERT_EQ(1, QZCore::Bink::BinkFileIO::Open(&bio, reinterpret_cast<const char*>(&reader), 0));
    u8 out[32] = {};
    EXPECT_EQ(20u, bio.ReadFrame(&bio, 1, 10, out, 20));
    EXPECT_EQ(10, out[0]);
    // Offset -1 reads on from where the last read ended.
    EXPECT_EQ(4u, bio.ReadFrame(&bio, 2, -1, out, 4));
    EXPECT_EQ(30, out[0]);
    // A read past the end delivers and reports only what the file holds (it used to report the size asked).
    EXPECT_EQ(10u, bio.ReadHeader(&bio, 90, out, 20));
    EXPECT_EQ(99, out[9]);
    EXPECT_EQ(0u, bio.ReadHeader(&bio, 100, out, 4));
    EXPECT_EQ(0u, bio.GetBufferSize(&bio, 10));
    bio.Close(&bio);
}

class MovieTest : public VideoFixture {};

TEST_F(MovieTest, WholeFileHandlesAreEachPlayersOwnStreamedOnesAreShared) {
    AddFile("v.bik", BikMake::Make(Video(12)));
    for (bool streamed : {false, true}) {
        Movie movie(files_, "v.bik", nullptr, streamed ? readAhead_.get() : nullptr);
        ASSERT_TRUE(movie.IsLoaded());
        HBINK a = movie.AcquireBinkHandle(nullptr, 0);
        ASSERT_NE(nullptr, a);
        a->lastdecompframe = 5;
        HBINK b = movie.AcquireBinkHandle(nullptr, 0);
        EXPECT_EQ(streamed, a == b) << streamed;
        // Every acquisition of the shared handle forgets the frame it decoded.
        if (streamed) {
            EXPECT_EQ(0u, a->lastdecompframe);
        }
        EXPECT_EQ(2u, movie.GetLoaderTask()->GetRefCount());
        movie.ReleaseBinkHandle(a);
        movie.ReleaseBinkHandle(b);
        EXPECT_EQ(0u, movie.GetLoaderTask()->GetRefCount());
        EXPECT_EQ("v.bik", movie.GetFilename());
    }
}

TEST_F(MovieTest, AStreamedMovieHoldsItsLargestSecondNotTheFile) {
    // Ten seconds, every frame a key frame, with a soundtrack (the generated pictures alone pack to little).
    BikMake::Options o = Video(250, 1, 256, 192);
    o.audioRate = 32000;
    std::vector<u8> file = BikMake::Make(o);
    AddFile("long.bik", file);
    const u32 largeBefore = QZCore::Memory::Policies::Large().GetTotalAllocatedMemory();
    Movie movie(files_, "long.bik", nullptr, readAhead_.get());
    ASSERT_TRUE(movie.IsLoaded());
    const std::vector<u32>& off = movie.GetLoaderTask()->GetFrameOffsets();
    u32 expected = 0;
    for (size_t i = 0; i + 25 < off.size(); ++i) expected = std::max(expected, (off[i + 25] & ~1u) - (off[i] & ~1u));
    EXPECT_EQ(expected, movie.GetLoaderTask()->GetOneSecondBytes());
    const u32 blocks = std::max<u32>(2, (expected + 0x7FFF) / 0x8000);
    const u32 held = QZCore::Memory::Policies::Large().GetTotalAllocatedMemory() - largeBefore;
    EXPECT_GE(held, blocks * 0x8000u);
    EXPECT_LE(held, blocks * 0x8000u + 256);  // the allocator's own record
    EXPECT_LT(held, file.size() / 4);
    // Playing through the file keeps nothing more once the player lets go of it.
    QZCore::Bink::MoviePlayer player(device_display_, nullptr, *scheduler_, QZCore::Thread::PRIORITY_BELOW_NORMAL, 0);
    player.SetMovie(&movie, 1, nullptr, 0);
    for (int i = 0; i < 250; ++i) player.Advance(1.0f / 25);
    EXPECT_EQ(250u, player.GetCurrentFrame());
    player.ClearMovie();
    EXPECT_EQ(held, QZCore::Memory::Policies::Large().GetTotalAllocatedMemory() - largeBefore);
}

// Damaged files: each is refused with a message naming the file, never read out of bounds.
TEST_F(MovieTest, DamagedFilesStopWithTheirName) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto set = [](std::vector<u8> b, size_t at, u32 w) {
        Put(b, at, w);
        return b;
    };
    const std::vector<u8> good = Raw().Bytes();
    std::vector<u8> decreasing = good;
    Put(decreasing, 48, 44 + 40 - 2);  // frame 2 starts inside the index
    std::vector<u8> truncated(good.begin(), good.end() - 10);
    std::vector<u8> badSignature = good;
    badSignature[0] = 'X';
    struct Case {
        const char* name;
        std::vector<u8> bytes;
        bool streamed;
        const char* message;
    } cases[] = {
        {"signature", badSignature, true, "not a video"},
        {"signature, whole file", badSignature, false, "not a video"},
        {"truncated", truncated, true, "differs from its header"},
        {"truncated, whole file", truncated, false, "differs from its header"},
        {"short file", std::vector<u8>(good.begin(), good.begin() + 20), true, "shorter than a video header"},
        {"frame count wraps", set(good, 8, 0xFFFFFFFFu), true, "runs past the end"},
        {"frame count past the end", set(good, 8, 5000), true, "runs past the end"},
        {"track count past the end", set(good, 40, 0x40000000u), true, "runs past the end"},
        {"zero denominator", set(good, 32, 0), true, "frame rate 25/0"},
        {"zero numerator", set(good, 28, 0), true, "frame rate 0/1"},
        // 2^32 frames a second in a float: its ceiling is no 32-bit number.
        {"largest numerator", set(good, 28, 0xFFFFFFFFu), true, "frame rate 4294967295/1 is not one the player"},
        {"largest numerator, whole file", set(good, 28, 0xFFFFFFFFu), false, "frame rate 4294967295/1 is not"},
        {"a frame in five years", set(good, 32, 0xFFFFFFFFu), true, "frame rate 25/4294967295 is not one"},
        {"no frames", set(good, 8, 0), true, "no frames"},
        {"index past the end", set(good, 80, 0x10000), true, "frame 10 lies outside"},
        {"index going back", decreasing, true, "frame 2 lies outside"},
        {"the kit's largest frame", good, true, "larger than the header says"},
    };
    for (const Case& c : cases) {
        AddFile("bad.bik", c.bytes);
        const std::string pattern = std::string("Video \"bad.bik\": .*") + c.message;
        EXPECT_DEATH(Movie(files_, "bad.bik", nullptr, c.streamed ? readAhead_.get() : nullptr), pattern) << c.name;
    }
}

TEST(MovieCheckTest, ChecksWithoutStopping) {
    const std::vector<u8> good = BikMake::Make([] {
        BikMake::Options o;
        o.width = 32, o.height = 16, o.frames = 12, o.keyEvery = 5;
        return o;
    }());
    QZCore::Bink::MovieCheckResult r = QZCore::Bink::CheckMovieFile(good.data(), static_cast<u32>(good.size()));
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(12u, r.frames);
    EXPECT_EQ(13u, r.decoded);  // every frame, then a jump back to frame 7
    EXPECT_EQ(32u, r.width);
    EXPECT_GT(r.audioBytes, 0u);
    // Damage anywhere is a refusal with a reason, never a bad read (the sanitizers watch).
    for (size_t at : {size_t(2), size_t(9), size_t(30), good.size() / 2, good.size() - 3}) {
        std::vector<u8> bad = good;
        bad[at] ^= 0x5A;
        r = QZCore::Bink::CheckMovieFile(bad.data(), static_cast<u32>(bad.size()));
        if (!r.ok) {
            EXPECT_FALSE(r.message.empty()) << at;
        }
    }
    for (size_t len : {size_t(0), size_t(43), size_t(100), good.size() - 1}) {
        r = QZCore::Bink::CheckMovieFile(good.data(), static_cast<u32>(len));
        EXPECT_FALSE(r.ok) << len;
    }
}

}  // namespace
