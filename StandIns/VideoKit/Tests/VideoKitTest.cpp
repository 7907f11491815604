#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "VideoKit/Bink.h"
#include "VideoKit/BinkFile.h"
#include "VideoKit/BinkHost.h"
#include "tools/bikmake/BikMake.h"

namespace {

BikMake::Options Small(uint32_t frames, uint32_t keyEvery) {
    BikMake::Options o;
    o.width = 24;
    o.height = 10;
    o.frames = frames;
    o.keyEvery = keyEvery;
    return o;
}

int gAllocs = 0;
void* CountingAlloc(uint32_t bytes) {
    ++gAllocs;
    return std::malloc(bytes);
}

// The kit's I/O through a byte vector that may end early: reads deliver what is there.
struct VectorIo {
    std::vector<uint8_t> bytes;
    uint64_t position = 0;
    static uint32_t Read(BINKIO* bio, int64_t offset, void* dest, uint32_t size) {
        VectorIo* io;
        std::memcpy(&io, bio->iodata, sizeof(io));
        if (offset != -1) io->position = static_cast<uint64_t>(offset);
        const uint64_t left = io->position < io->bytes.size() ? io->bytes.size() - io->position : 0;
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(size, left));
        if (n) std::memcpy(dest, io->bytes.data() + io->position, n);
        io->position += n;
        return n;
    }
    static uint32_t ReadFrame(BINKIO* bio, uint32_t, int64_t offset, void* dest, uint32_t size) {
        return Read(bio, offset, dest, size);
    }
    static int32_t Open(BINKIO* bio, const char* name, uint32_t) {
        std::memcpy(bio->iodata, &name, sizeof(name));
        bio->ReadHeader = Read;
        bio->ReadFrame = ReadFrame;
        return 1;
    }
};

HBINK OpenThrough(VectorIo& io) {
    BINK_OPEN_OPTIONS options = {};
    options.UserOpen = VectorIo::Open;
    return BinkOpenWithOptions(reinterpret_cast<const char*>(&io), &options,
                               BINK_OPEN_USER_IO | BINK_OPEN_NO_IO_THREAD);
}

uint32_t Stamp(const BINKFRAMEBUFFERS& fb) {
    return BinkFile::ReadStamp(static_cast<const uint8_t*>(fb.Frames[fb.FrameNum].YPlane.Buffer));
}

TEST(VideoKitTest, OpenFlagsChooseTheSourceAndTheFrameBuffers) {
    const std::vector<uint8_t> file = BikMake::Make(Small(6, 3));
    const char* image = reinterpret_cast<const char*>(file.data());
    // Neither memory nor user I/O: the kit reads no files of its own.
    EXPECT_EQ(nullptr, BinkOpen(image, 0));
    EXPECT_NE(std::string::npos, std::string(BinkGetError()).find("only from memory"));
    EXPECT_EQ(nullptr, BinkOpenWithOptions(image, nullptr, BINK_OPEN_USER_IO));
    // Without BINK_OPEN_NO_FRAME_BUFFERS the kit takes its own from the allocator it was given.
    BinkSetMemory(CountingAlloc, std::free);
    gAllocs = 0;
    HBINK own = BinkOpen(image, BINK_OPEN_FROM_MEMORY);
    ASSERT_NE(nullptr, own);
    EXPECT_EQ(1, gAllocs);
    HBINK none = BinkOpen(image, BINK_OPEN_FROM_MEMORY | BINK_OPEN_NO_FRAME_BUFFERS);
    EXPECT_EQ(1, gAllocs);
    EXPECT_NE(0, BinkDoFrame(none));  // nothing registered to decode into
    BinkClose(none);
    EXPECT_EQ(24u, own->Width);
    EXPECT_EQ(6u, own->Frames);
    EXPECT_EQ(0, BinkDoFrame(own));
    BinkClose(own);
    BinkSetMemory(nullptr, nullptr);
}

TEST(VideoKitTest, FramesCarryTheirNumbersAndTheirSoundWhateverTheWayThere) {
    const BikMake::Options o = Small(12, 4);
    const std::vector<uint8_t> file = BikMake::Make(o);
    HBINK bink = BinkOpen(reinterpret_cast<const char*>(file.data()), BINK_OPEN_FROM_MEMORY);
    ASSERT_NE(nullptr, bink);
    BINKFRAMEBUFFERS fb;
    BinkGetFrameBuffersInfo(bink, &fb);
    EXPECT_EQ(32u, fb.YABufferWidth);
    EXPECT_EQ(16u, fb.YABufferHeight);
    EXPECT_EQ(16u, fb.cRcBBufferWidth);
    HBINKTRACK track = BinkOpenTrack(bink, 0);
    ASSERT_NE(nullptr, track);
    EXPECT_EQ(nullptr, BinkOpenTrack(bink, 1));
    EXPECT_EQ(32000u, track->Frequency);
    EXPECT_EQ(2u, track->Channels);
    std::vector<uint8_t> block(track->MaxSize);
    BinkHost::Reset();
    struct Step {
        uint32_t frame;
        int32_t flags;
        int decoded;  // frames the kit went through
    } steps[] = {{1, 3, 1}, {2, 3, 1}, {4, 3, 2}, {4, 3, 0}, {7, 2, 3}, {3, 2, 3}, {9, 3, 1}, {12, 3, 3}, {11, 3, 3}};
    for (const Step& s : steps) {
        ASSERT_EQ(1, BinkGoto(bink, s.frame, s.flags));
        ASSERT_EQ(0, BinkDoFrame(bink)) << BinkGetError();
        EXPECT_EQ(s.frame, bink->lastdecompframe);
        const std::vector<int16_t> tone = BinkFile::MakeTone(32000, 2, 25, 1, s.frame);
        ASSERT_EQ(tone.size() * 2, BinkGetTrackData(track, block.data())) << s.frame;
        EXPECT_EQ(0, std::memcmp(tone.data(), block.data(), tone.size() * 2)) << s.frame;
        EXPECT_EQ(0u, BinkGetTrackData(track, block.data()));  // taken
    }
    std::vector<int> decoded;
    for (const BinkHost::Call& c : BinkHost::Calls()) {
        if (c.name == "BinkDoFrame") decoded.push_back(c.flags);
    }
    std::vector<int> expected;
    for (const Step& s : steps) expected.push_back(s.decoded);
    // Key frames are 1, 5 and 9: a step of up to four goes on from the decoded frame (none for the frame
    // held), anything else from the key frame before it.
    EXPECT_EQ(expected, decoded);
    EXPECT_EQ(0, BinkGoto(bink, 13, 3));
    BinkCloseTrack(track);
    BinkClose(bink);
}

TEST(VideoKitTest, DecodedPlanesHoldTheWrittenPictures) {
    const BikMake::Options o = Small(8, 5);
    const std::vector<uint8_t> file = BikMake::Make(o);
    HBINK bink =
        BinkOpen(reinterpret_cast<const char*>(file.data()), BINK_OPEN_FROM_MEMORY | BINK_OPEN_NO_FRAME_BUFFERS);
    BINKFRAMEBUFFERS fb;
    BinkGetFrameBuffersInfo(bink, &fb);
    std::vector<uint8_t> planes[2][3];
    for (int s = 0; s < 2; ++s) {
        planes[s][0].assign(fb.YABufferWidth * fb.YABufferHeight, 0);
        planes[s][1].assign(fb.cRcBBufferWidth * fb.cRcBBufferHeight, 0);
        planes[s][2].assign(fb.cRcBBufferWidth * fb.cRcBBufferHeight, 0);
        fb.Frames[s].YPlane.Buffer = planes[s][0].data();
        fb.Frames[s].cRPlane.Buffer = planes[s][1].data();
        fb.Frames[s].cBPlane.Buffer = planes[s][2].data();
    }
    BinkRegisterFrameBuffers(bink, &fb);
    for (uint32_t f = 1; f <= 8; ++f) {
        BinkGoto(bink, f, BINK_GOTO_STEP);
        ASSERT_EQ(0, BinkDoFrame(bink));
        BinkFile::Frame expected;
        BinkFile::MakePicture(o.width, o.height, false, f, &expected);
        const uint32_t set = fb.FrameNum;
        EXPECT_EQ(f, Stamp(fb));
        for (uint32_t r = 0; r < o.height; ++r)
            EXPECT_EQ(0, std::memcmp(&expected.y[r * o.width], &planes[set][0][r * fb.YABufferWidth], o.width)) << f;
        for (uint32_t r = 0; r < (o.height + 1) / 2; ++r)
            EXPECT_EQ(0, std::memcmp(&expected.cb[r * 12], &planes[set][2][r * fb.cRcBBufferWidth], 12)) << f;
    }
    BinkClose(bink);
}

// Truncated and damaged files through the caller's I/O: refused at the open or at the frame, never a bad read.
TEST(VideoKitTest, DamagedFilesAreRefused) {
    const std::vector<uint8_t> good = BikMake::Make(Small(6, 3));
    int refusedAtOpen = 0, refusedAtFrame = 0, decodedAll = 0;
    auto run = [&](const std::vector<uint8_t>& bytes) {
        VectorIo io;
        io.bytes = bytes;
        HBINK bink = OpenThrough(io);
        if (!bink) {
            EXPECT_STRNE("", BinkGetError());
            ++refusedAtOpen;
            return;
        }
        bool ok = true;
        for (uint32_t f = 1; f <= bink->Frames && ok; ++f) {
            BinkGoto(bink, f, BINK_GOTO_STEP);
            ok = BinkDoFrame(bink) == 0;
        }
        if (ok) {
            ++decodedAll;
        } else {
            EXPECT_STRNE("", BinkGetError());
            ++refusedAtFrame;
        }
        BinkClose(bink);
    };
    for (size_t len = 0; len < good.size(); len += 97) run(std::vector<uint8_t>(good.begin(), good.begin() + len));
    for (size_t at = 0; at < good.size(); at += 13) {
        std::vector<uint8_t> bad = good;
        bad[at] ^= 0xA5;
        run(bad);
    }
    EXPECT_GT(refusedAtOpen, 0);
    EXPECT_GT(refusedAtFrame, 0);
    EXPECT_GT(decodedAll, 0);  // flips inside a soundtrack block leave a playable file
}

// The header's largest frame is a bound, not a size to make room for: a file that claims a frame of about
// 1.2 GB (a fuzzer's find, which spent seconds clearing the room) gets a frame buffer of its largest real frame.
TEST(VideoKitTest, TheFrameBufferIsTheLargestFrameTheIndexHolds) {
    std::vector<uint8_t> bytes = BikMake::Make(Small(6, 3));
    BinkFile::Header h;
    std::string error;
    ASSERT_TRUE(BinkFile::ParseFixedHeader(bytes.data(), bytes.size(), &h, &error)) << error;
    ASSERT_TRUE(BinkFile::ParseTables(bytes.data() + BinkFile::kHeaderSize, &h, &error)) << error;
    const uint32_t real = h.largestFrame;
    ASSERT_GT(real, 0u);
    ASSERT_LT(real, bytes.size());
    const uint32_t claim = 0x4C00001Au;
    for (int i = 0; i < 4; ++i) bytes[12 + i] = uint8_t(claim >> (8 * i));  // the header's largest frame
    ASSERT_TRUE(BinkFile::ParseFixedHeader(bytes.data(), bytes.size(), &h, &error)) << error;
    ASSERT_EQ(claim, h.largestFrame);
    ASSERT_TRUE(BinkFile::ParseTables(bytes.data() + BinkFile::kHeaderSize, &h, &error)) << error;
    EXPECT_EQ(real, h.largestFrame);
    VectorIo io;
    io.bytes = bytes;
    HBINK bink = OpenThrough(io);
    ASSERT_NE(nullptr, bink) << BinkGetError();
    for (uint32_t f = 1; f <= bink->Frames; ++f) {
        BinkGoto(bink, f, BINK_GOTO_STEP);
        EXPECT_EQ(0, BinkDoFrame(bink)) << BinkGetError();
    }
    BinkClose(bink);
}

// Pictures of every row kind, in key frames and in frames written against the one before, with an alpha
// plane: the decoded planes are the written ones whichever way the kit reaches a frame, also after new
// buffers were registered.
TEST(VideoKitTest, EveryRowKindDecodesToTheWrittenPlanes) {
    const uint32_t w = 12, h = 6, cw = 6, ch = 3;
    BinkFile::Movie movie;
    movie.width = w, movie.height = h, movie.alpha = true;
    auto ramp = [](uint32_t n, uint32_t from) {
        std::vector<uint8_t> row(n);
        for (uint32_t c = 0; c < n; ++c) row[c] = static_cast<uint8_t>(from + 7 * c);
        return row;
    };
    for (uint32_t f = 0; f < 6; ++f) {
        BinkFile::Frame fr;
        fr.key = f == 0 || f == 4;
        for (uint32_t r = 0; r < h; ++r) {
            std::vector<uint8_t> row;
            if (r == 0) row = ramp(w, 1);                        // the same in every frame
            if (r == 1) row = ramp(w, 1);                        // the row above
            if (r == 2) row.assign(w, static_cast<uint8_t>(f));  // one value, another each frame
            if (r >= 3) row = ramp(w, 40 * f + r);               // changes every frame
            fr.y.insert(fr.y.end(), row.begin(), row.end());
            fr.a.insert(fr.a.end(), row.rbegin(), row.rend());
        }
        for (uint32_t r = 0; r < ch; ++r) {
            const std::vector<uint8_t> cr = ramp(cw, f % 2 ? 90 : 30), cb = ramp(cw, 3 * r + f);
            fr.cr.insert(fr.cr.end(), cr.begin(), cr.end());
            fr.cb.insert(fr.cb.end(), cb.begin(), cb.end());
        }
        movie.frames.push_back(fr);
    }
    const std::vector<uint8_t> file = BinkFile::Write(movie);
    HBINK bink = BinkOpen(reinterpret_cast<const char*>(file.data()), BINK_OPEN_FROM_MEMORY);
    ASSERT_NE(nullptr, bink);
    BINKFRAMEBUFFERS fb;
    BinkGetFrameBuffersInfo(bink, &fb);
    std::vector<uint8_t> planes[2][4];
    auto registerNew = [&](uint8_t fill) {
        for (int s = 0; s < 2; ++s) {
            BINKPLANE* p[4] = {&fb.Frames[s].YPlane, &fb.Frames[s].cRPlane, &fb.Frames[s].cBPlane,
                               &fb.Frames[s].APlane};
            for (int k = 0; k < 4; ++k) {
                planes[s][k].assign(
                    size_t(p[k]->BufferPitch) * (k == 1 || k == 2 ? fb.cRcBBufferHeight : fb.YABufferHeight), fill);
                p[k]->Buffer = planes[s][k].data();
            }
        }
        BinkRegisterFrameBuffers(bink, &fb);
    };
    registerNew(0xEE);
    // Steps, a frame shown again, jumps back and forth over the key frames 1 and 5; new buffers (at 0).
    for (uint32_t f : {1u, 2u, 3u, 3u, 4u, 6u, 5u, 2u, 6u, 0u, 1u, 2u, 2u, 3u}) {
        if (f == 0) {
            registerNew(0x11);
            continue;
        }
        ASSERT_EQ(1, BinkGoto(bink, f, BINK_GOTO_STEP));
        ASSERT_EQ(0, BinkDoFrame(bink)) << BinkGetError();
        const BinkFile::Frame& fr = movie.frames[f - 1];
        const std::vector<uint8_t>* written[4] = {&fr.y, &fr.cr, &fr.cb, &fr.a};
        for (int k = 0; k < 4; ++k) {
            const uint32_t pw = k == 1 || k == 2 ? cw : w, ph = k == 1 || k == 2 ? ch : h;
            const uint32_t pitch = k == 1 || k == 2 ? fb.cRcBBufferWidth : fb.YABufferWidth;
            for (uint32_t r = 0; r < ph; ++r)
                EXPECT_EQ(0, std::memcmp(written[k]->data() + r * pw, &planes[fb.FrameNum][k][r * pitch], pw))
                    << "frame " << f << " plane " << k << " row " << r;
        }
    }
    BinkClose(bink);
}

// A video of 8 x 2 pixels (two Y rows of 8, one Cr and one Cb row of 4), no soundtrack, whose frames unpack to
// the given pictures (zlib streams, as files were written before, or with a later `revision` raw deflate
// streams and their check values); the first frame is a key frame, the others are not.
std::vector<uint8_t> HandMade(const std::vector<std::vector<uint8_t>>& pictures,
                              uint8_t revision = BinkFile::kRevisionZlib) {
    const uint32_t frames = static_cast<uint32_t>(pictures.size());
    std::vector<uint8_t> out(44 + 4 * frames, 0);
    auto set = [&out](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    out[0] = 'B', out[1] = 'I', out[2] = 'K', out[3] = revision;
    set(8, frames);
    set(20, 8);
    set(24, 2);
    set(28, 25);
    set(32, 1);
    uint32_t largest = 0;
    for (uint32_t i = 0; i < frames; ++i) {
        const size_t start = out.size();
        set(44 + 4 * i, static_cast<uint32_t>(start) | (i == 0 ? 1u : 0u));
        uLongf packed = compressBound(static_cast<uLong>(pictures[i].size())) + 4;
        std::vector<uint8_t> bytes(packed);
        if (revision == BinkFile::kRevisionZlib) {
            compress2(bytes.data(), &packed, pictures[i].data(), static_cast<uLong>(pictures[i].size()), 6);
        } else {
            z_stream z = {};
            deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
            z.next_in = const_cast<uint8_t*>(pictures[i].data());
            z.avail_in = static_cast<uInt>(pictures[i].size());
            z.next_out = bytes.data();
            z.avail_out = static_cast<uInt>(bytes.size());
            deflate(&z, Z_FINISH);
            packed = z.total_out;
            deflateEnd(&z);
            const uint32_t check = static_cast<uint32_t>(adler32(adler32(0, nullptr, 0), bytes.data(), packed));
            for (int b = 0; b < 4; ++b) bytes[packed++] = static_cast<uint8_t>(check >> (8 * b));
        }
        out.resize(start + 4);
        set(start, static_cast<uint32_t>(packed));
        out.insert(out.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(packed));
        if (out.size() % 2) out.push_back(0);
        largest = std::max(largest, static_cast<uint32_t>(out.size() - start));
    }
    set(12, largest);
    set(4, static_cast<uint32_t>(out.size() - 8));
    return out;
}

// Each row kind does what it says, and a picture whose rows do not fit its planes or its frame is refused with
// the frame and the row named, the set of planes last decoded then unchanged.
TEST(VideoKitTest, RowsThatDoNotFitThePictureAreRefused) {
    using namespace BinkFile;
    const uint8_t k = kRowKeep, up = kRowAbove, fill = kRowFill, add = kRowAdd, bytes = kRowBytes, span = kRowSpan;
    const uint8_t keepRun = kRowKeepRun, aboveRun = kRowAboveRun, move = kRowMove;
    const std::vector<uint8_t> key = {bytes, 1, 2, 3, 4, 5, 6, 7, 8, up, fill, 50, bytes, 9, 8, 7, 6};
    const std::vector<uint8_t> keyTwoRows = {bytes, 1,  2,  3,  4,  5,    6,  7,     8, bytes, 11, 12, 13,
                                             14,    15, 16, 17, 18, fill, 50, bytes, 9, 8,     7,  6};
    struct Case {
        const char* name;
        std::vector<uint8_t> first, second;             // the key frame's picture and the next frame's, if any
        const char* error;                              // "" when it decodes
        std::vector<uint8_t> y = {}, cr = {}, cb = {};  // the last frame's planes when it decodes
        uint8_t revision = kRevisionZlib;
    } cases[] = {
        {"rows of their own bytes, above, filled",
         key,
         {},
         "",
         {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8},
         {50, 50, 50, 50},
         {9, 8, 7, 6}},
        {"kept, added and filled after a key frame",
         key,
         {k, add, 1, 1, 1, 1, 0, 0, 0, 255, fill, 60, k},
         "",
         {1, 2, 3, 4, 5, 6, 7, 8, 2, 3, 4, 5, 5, 6, 7, 7},
         {60, 60, 60, 60},
         {9, 8, 7, 6}},
        {"kept in a key frame", {k, up, fill, 1, fill, 2}, {}, "frame 1: plane 0 row 0 of kind 0 does not fit"},
        {"added in a key frame", {add, 1, 2, 3, 4, 5, 6, 7, 8, up, fill, 1, fill, 2}, {}, "plane 0 row 0 of kind 3"},
        {"above on a plane's first row", {fill, 1, up, up, fill, 2}, {}, "frame 1: plane 1 row 0 of kind 1"},
        {"an unknown kind", key, {fill, 1, 5, fill, 1, fill, 2}, "frame 2: plane 0 row 1 of kind 5"},
        {"a row cut short", {fill, 1, bytes, 1, 2, 3}, {}, "frame 1: plane 0 row 1 of kind 4 does not fit"},
        {"a fill without its value", key, {fill, 1, up, fill, 1, fill}, "frame 2: plane 2 row 0 of kind 2"},
        {"rows missing", key, {k, k, k}, "frame 2: picture ends before plane 2 row 0"},
        {"bytes past the rows", key, {k, k, k, k, 0}, "frame 2: picture holds 1 bytes past its rows"},
        {"more than any picture holds", std::vector<uint8_t>(100, 0), {}, "frame 1: picture does not unpack"},
        // Spans (start and count, 16 bits each): the row before with the span's columns replaced.
        {"spans replace their columns",
         key,
         {span, 3, 0, 2, 0, 70, 71, span, 0, 0, 8, 0, 1, 1, 1, 1, 1, 1, 1, 1, span, 3, 0, 1, 0, 40, k},
         "",
         {1, 2, 3, 70, 71, 6, 7, 8, 1, 1, 1, 1, 1, 1, 1, 1},
         {50, 50, 50, 40},
         {9, 8, 7, 6},
         kRevisionSpan},
        {"a span past the row's end",
         key,
         {span, 7, 0, 2, 0, 1, 2, k, k, k},
         "frame 2: plane 0 row 0 of kind 5",
         {},
         {},
         {},
         kRevisionSpan},
        {"a span of no columns",
         key,
         {k, span, 0, 0, 0, 0, k, k},
         "frame 2: plane 0 row 1 of kind 5",
         {},
         {},
         {},
         kRevisionSpan},
        {"a span cut short",
         key,
         {k, k, k, span, 0, 0, 2},
         "frame 2: plane 2 row 0 of kind 5",
         {},
         {},
         {},
         kRevisionSpan},
        {"an unknown kind after spans",
         key,
         {fill, 1, 6, fill, 1, fill, 2},
         "frame 2: plane 0 row 1 of kind 6",
         {},
         {},
         {},
         kRevisionSpan},
        {"a span in a key frame",
         {span, 0, 0, 1, 0, 9, up, fill, 1, fill, 2},
         {},
         "frame 1: plane 0 row 0 of kind 5",
         {},
         {},
         {},
         kRevisionSpan},
        {"a move before its revision",
         key,
         {k, k, k, move, 1, 0},
         "frame 2: plane 2 row 0 of kind 8",
         {},
         {},
         {},
         kRevisionSpan},
        // Runs (a 16-bit count of rows) and rows moved up (a 16-bit distance), in the newest revision.
        {"runs of kept rows and rows as the one above, a row moved up",
         keyTwoRows,
         {move, 1, 0, aboveRun, 1, 0, keepRun, 1, 0, k},
         "",
         {11, 12, 13, 14, 15, 16, 17, 18, 11, 12, 13, 14, 15, 16, 17, 18},
         {50, 50, 50, 50},
         {9, 8, 7, 6},
         kRevision},
        {"a run over both rows",
         keyTwoRows,
         {keepRun, 2, 0, k, k},
         "",
         {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 16, 17, 18},
         {50, 50, 50, 50},
         {9, 8, 7, 6},
         kRevision},
        {"a run of no rows", key, {keepRun, 0, 0, k, k}, "frame 2: plane 0 row 0 of kind 6", {}, {}, {}, kRevision},
        {"a run past its plane", key, {k, k, keepRun, 2, 0}, "frame 2: plane 1 row 0 of kind 6", {}, {}, {}, kRevision},
        {"a run cut short", key, {k, k, k, keepRun, 1}, "frame 2: plane 2 row 0 of kind 6", {}, {}, {}, kRevision},
        {"a run above from a plane's first row",
         key,
         {aboveRun, 2, 0, k, k},
         "frame 2: plane 0 row 0 of kind 7",
         {},
         {},
         {},
         kRevision},
        {"a run of kept rows in a key frame",
         {keepRun, 2, 0, fill, 1, fill, 2},
         {},
         "frame 1: plane 0 row 0 of kind 6",
         {},
         {},
         {},
         kRevision},
        {"a move in a key frame",
         {move, 1, 0, up, fill, 1, fill, 2},
         {},
         "frame 1: plane 0 row 0 of kind 8",
         {},
         {},
         {},
         kRevision},
        {"a move of no rows", key, {move, 0, 0, k, k, k}, "frame 2: plane 0 row 0 of kind 8", {}, {}, {}, kRevision},
        {"a move past its plane",
         key,
         {k, move, 1, 0, k, k},
         "frame 2: plane 0 row 1 of kind 8",
         {},
         {},
         {},
         kRevision},
        {"a move cut short", key, {k, k, k, move, 1}, "frame 2: plane 2 row 0 of kind 8", {}, {}, {}, kRevision},
        {"an unknown kind after moves",
         key,
         {fill, 1, 9, fill, 1, fill, 2},
         "frame 2: plane 0 row 1 of kind 9",
         {},
         {},
         {},
         kRevision},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<uint8_t>> pictures = {c.first};
        if (!c.second.empty()) pictures.push_back(c.second);
        const std::vector<uint8_t> file = HandMade(pictures, c.revision);
        HBINK bink =
            BinkOpen(reinterpret_cast<const char*>(file.data()), BINK_OPEN_FROM_MEMORY | BINK_OPEN_NO_FRAME_BUFFERS);
        ASSERT_NE(nullptr, bink) << c.name << ": " << BinkGetError();
        BINKFRAMEBUFFERS fb;
        BinkGetFrameBuffersInfo(bink, &fb);
        std::vector<uint8_t> planes[2][3];
        for (int s = 0; s < 2; ++s) {
            BINKPLANE* p[3] = {&fb.Frames[s].YPlane, &fb.Frames[s].cRPlane, &fb.Frames[s].cBPlane};
            for (int i = 0; i < 3; ++i) {
                planes[s][i].assign(size_t(p[i]->BufferPitch) * 16, 0xEE);
                p[i]->Buffer = planes[s][i].data();
            }
        }
        BinkRegisterFrameBuffers(bink, &fb);
        int failed = 0;
        for (uint32_t f = 1; f <= bink->Frames && !failed; ++f) {
            const uint32_t shown = fb.FrameNum;
            std::vector<uint8_t> before[3] = {planes[shown][0], planes[shown][1], planes[shown][2]};
            BinkGoto(bink, f, BINK_GOTO_STEP);
            failed = BinkDoFrame(bink);
            if (failed) {
                EXPECT_EQ(shown, fb.FrameNum) << c.name;
                for (int i = 0; i < 3; ++i) EXPECT_EQ(before[i], planes[shown][i]) << c.name << " plane " << i;
            }
        }
        if (*c.error) {
            EXPECT_NE(0, failed) << c.name;
            EXPECT_NE(std::string::npos, std::string(BinkGetError()).find(c.error)) << c.name << ": " << BinkGetError();
        } else {
            ASSERT_EQ(0, failed) << c.name << ": " << BinkGetError();
            const std::vector<uint8_t>* expected[3] = {&c.y, &c.cr, &c.cb};
            for (int i = 0; i < 3; ++i) {
                const uint32_t pw = i == 0 ? 8 : 4, ph = i == 0 ? 2 : 1;
                const uint32_t pitch = i == 0 ? fb.YABufferWidth : fb.cRcBBufferWidth;
                for (uint32_t r = 0; r < ph; ++r) {
                    const std::vector<uint8_t> row(&planes[fb.FrameNum][i][r * pitch],
                                                   &planes[fb.FrameNum][i][r * pitch] + pw);
                    EXPECT_EQ(std::vector<uint8_t>(expected[i]->begin() + r * pw, expected[i]->begin() + (r + 1) * pw),
                              row)
                        << c.name << " plane " << i << " row " << r;
                }
            }
        }
        BinkClose(bink);
    }
}

// The packed picture of frame `i` (0-based) of a written file without soundtrack: where its stream starts and its
// bytes with the check value.
const uint8_t* PackedPicture(const std::vector<uint8_t>& file, uint32_t i, uint32_t* packed) {
    auto word = [&file](size_t at) {
        return file[at] | file[at + 1] << 8 | file[at + 2] << 16 | uint32_t(file[at + 3]) << 24;
    };
    const uint32_t start = word(44 + 4 * i) & ~1u;
    *packed = word(start);
    return file.data() + start + 4;
}

// The rows of that picture, unpacked by hand (a raw deflate stream).
std::vector<uint8_t> UnpackedPicture(const std::vector<uint8_t>& file, uint32_t i) {
    uint32_t packed = 0;
    const uint8_t* stream = PackedPicture(file, i, &packed);
    std::vector<uint8_t> picture(1 << 16);
    z_stream z = {};
    inflateInit2(&z, -MAX_WBITS);
    z.next_in = const_cast<uint8_t*>(stream);
    z.avail_in = packed - 4;
    z.next_out = picture.data();
    z.avail_out = static_cast<uInt>(picture.size());
    const int result = inflate(&z, Z_FINISH);
    picture.resize(result == Z_STREAM_END ? z.total_out : 0);
    inflateEnd(&z);
    return picture;
}

// Registers Y, Cr and Cb planes of the caller's (filled with 0xEE) for both buffer sets.
void RegisterPlanes(HBINK bink, BINKFRAMEBUFFERS* fb, std::vector<uint8_t> planes[2][3]) {
    BinkGetFrameBuffersInfo(bink, fb);
    for (int s = 0; s < 2; ++s) {
        BINKPLANE* p[3] = {&fb->Frames[s].YPlane, &fb->Frames[s].cRPlane, &fb->Frames[s].cBPlane};
        for (int k = 0; k < 3; ++k) {
            planes[s][k].assign(size_t(p[k]->BufferPitch) * (k ? fb->cRcBBufferHeight : fb->YABufferHeight), 0xEE);
            p[k]->Buffer = planes[s][k].data();
        }
    }
    BinkRegisterFrameBuffers(bink, fb);
}

// The writer's revisions decode to the same planes; the newest carries a row that changed in part as the span
// from its first to its last changed column (a row changed at both ends as differences), packed with the fixed
// codes, which unpack without building code tables.
TEST(VideoKitTest, RowsChangedInPartCarryOnlyThatPart) {
    const uint32_t w = 16, h = 2;
    for (const uint8_t revision :
         {BinkFile::kRevision, BinkFile::kRevisionSpan, BinkFile::kRevisionRaw, BinkFile::kRevisionZlib}) {
        SCOPED_TRACE(std::string(1, char(revision)));
        BinkFile::Movie movie;
        movie.width = w, movie.height = h, movie.revision = revision;
        for (uint32_t f = 0; f < 3; ++f) {
            BinkFile::Frame fr;
            fr.y.resize(w * h);
            for (uint32_t c = 0; c < w; ++c) {
                fr.y[c] = static_cast<uint8_t>(c >= 5 && c < 10 ? 100 + 10 * f + c : c);  // columns 5 to 9 change
                fr.y[w + c] = static_cast<uint8_t>(3 * f + c);                            // every column changes
            }
            fr.cr.assign(w / 2, 60);
            fr.cb.assign(w / 2, 70);
            movie.frames.push_back(fr);
        }
        const std::vector<uint8_t> file = BinkFile::Write(movie);
        if (revision == BinkFile::kRevision || revision == BinkFile::kRevisionSpan) {
            // Frame 3's picture, unpacked by hand: its first Y row a span, its second differences.
            uint32_t packed = 0;
            const uint8_t* stream = PackedPicture(file, 2, &packed);
            // The first block's type: fixed codes, also in a picture large enough for code tables of its own.
            EXPECT_EQ(1, (stream[0] >> 1) & 3);
            BinkFile::Movie large;
            large.width = 320, large.height = 240;
            large.frames.resize(1);
            BinkFile::MakePicture(320, 240, false, 1, &large.frames[0]);
            const char* text = "the quick brown fox ";
            for (size_t b = 0; b < large.frames[0].y.size(); ++b) large.frames[0].y[b] = text[b % 20];
            EXPECT_EQ(1, (BinkFile::Write(large)[52] >> 1) & 3);
            const std::vector<uint8_t> picture = UnpackedPicture(file, 2);
            const std::vector<uint8_t> spanRow = {BinkFile::kRowSpan, 5, 0, 5, 0, 125, 126, 127, 128, 129};
            ASSERT_LE(spanRow.size() + 1, picture.size());
            EXPECT_EQ(spanRow, std::vector<uint8_t>(picture.begin(), picture.begin() + 10));
            EXPECT_EQ(BinkFile::kRowAdd, picture[10]);
        }
        HBINK bink = BinkOpen(reinterpret_cast<const char*>(file.data()), BINK_OPEN_FROM_MEMORY);
        ASSERT_NE(nullptr, bink);
        BINKFRAMEBUFFERS fb;
        std::vector<uint8_t> planes[2][3];
        RegisterPlanes(bink, &fb, planes);
        // Steps, a frame shown again, and frame 3 reached again from its key frame.
        for (const uint32_t f : {1u, 2u, 3u, 3u, 1u, 3u}) {
            ASSERT_EQ(1, BinkGoto(bink, f, f == 3 && f == bink->lastdecompframe + 2 ? 0 : BINK_GOTO_STEP));
            ASSERT_EQ(0, BinkDoFrame(bink)) << BinkGetError();
            const BinkFile::Frame& fr = movie.frames[f - 1];
            for (uint32_t r = 0; r < h; ++r)
                EXPECT_EQ(0, std::memcmp(fr.y.data() + r * w, &planes[fb.FrameNum][0][r * fb.YABufferWidth], w))
                    << "frame " << f << " row " << r;
            EXPECT_EQ(0, std::memcmp(fr.cr.data(), planes[fb.FrameNum][1].data(), w / 2)) << "frame " << f;
        }
        BinkClose(bink);
    }
}

// The newest revision writes two or more rows in a row kept, or as the row above, as one entry, and a row the
// frame before holds further down as that distance: a picture whose content scrolls up unpacks to a few bytes
// per row, and decodes to the written planes by steps and from its key frame (where the rows are decoded in
// place, each moved row read before it is written over).
TEST(VideoKitTest, RowsKeptRepeatedOrMovedUpAreOneEntryEach) {
    const uint32_t w = 32, h = 40, cw = 16, ch = 20, frames = 6;
    BinkFile::Movie movie;
    movie.width = w, movie.height = h;
    auto line = [](uint32_t n) {  // a row of its own for every n
        std::vector<uint8_t> row(w);
        for (uint32_t c = 0; c < w; ++c) row[c] = static_cast<uint8_t>(n * 37 + c * (n % 7 + 1));
        return row;
    };
    for (uint32_t f = 0; f < frames; ++f) {
        BinkFile::Frame fr;
        fr.key = f == 0;
        for (uint32_t r = 0; r < h; ++r) {
            // Rows 0-9 stay, 10-19 repeat one row that changes each frame, 20-39 scroll up 3 rows a frame.
            const std::vector<uint8_t> row = line(r < 10 ? r : r < 20 ? 100 + f : 200 + r + 3 * f);
            fr.y.insert(fr.y.end(), row.begin(), row.end());
        }
        fr.cr.assign(cw * ch, static_cast<uint8_t>(f));
        fr.cb.assign(cw * ch, 90);
        movie.frames.push_back(fr);
    }
    const std::vector<uint8_t> file = BinkFile::Write(movie);
    // Frame 2's picture, unpacked by hand: the Y plane's rows as entries.
    const std::vector<uint8_t> picture = UnpackedPicture(file, 1);
    using namespace BinkFile;
    std::vector<uint8_t> rows = {kRowKeepRun, 10, 0, kRowAdd};
    const std::vector<uint8_t> was = line(100), is = line(101);
    for (uint32_t c = 0; c < w; ++c) rows.push_back(static_cast<uint8_t>(is[c] - was[c]));
    rows.insert(rows.end(), {kRowAboveRun, 9, 0});
    for (uint32_t r = 20; r < 37; ++r) rows.insert(rows.end(), {kRowMove, 3, 0});
    ASSERT_LE(rows.size(), picture.size());
    EXPECT_EQ(rows, std::vector<uint8_t>(picture.begin(), picture.begin() + static_cast<std::ptrdiff_t>(rows.size())));
    HBINK bink = BinkOpen(reinterpret_cast<const char*>(file.data()), BINK_OPEN_FROM_MEMORY);
    ASSERT_NE(nullptr, bink);
    BINKFRAMEBUFFERS fb;
    std::vector<uint8_t> planes[2][3];
    RegisterPlanes(bink, &fb, planes);
    // Steps, a frame shown again, jumps from the key frame (decoded in place) and back.
    for (const uint32_t f : {1u, 2u, 3u, 3u, 6u, 4u, 5u, 2u, 6u}) {
        const bool step = f >= bink->lastdecompframe && f <= bink->lastdecompframe + 1;
        ASSERT_EQ(1, BinkGoto(bink, f, step ? BINK_GOTO_STEP : 0));
        ASSERT_EQ(0, BinkDoFrame(bink)) << BinkGetError();
        const BinkFile::Frame& fr = movie.frames[f - 1];
        for (uint32_t r = 0; r < h; ++r)
            ASSERT_EQ(0, std::memcmp(fr.y.data() + r * w, &planes[fb.FrameNum][0][r * fb.YABufferWidth], w))
                << "frame " << f << " row " << r;
        EXPECT_EQ(f - 1, planes[fb.FrameNum][1][(ch - 1) * fb.cRcBBufferWidth]) << "frame " << f;
    }
    BinkClose(bink);
}

// A picture whose check value does not match is refused, whichever revision packed it.
TEST(VideoKitTest, PicturesThatDoNotMatchTheirCheckValueAreRefused) {
    for (const uint8_t revision : {BinkFile::kRevision, BinkFile::kRevisionZlib}) {
        for (const bool damaged : {false, true}) {
            SCOPED_TRACE(std::string(1, char(revision)) + (damaged ? " damaged" : ""));
            BinkFile::Movie movie;
            movie.width = 8, movie.height = 2, movie.revision = revision;
            movie.frames.resize(1);
            BinkFile::MakePicture(8, 2, false, 1, &movie.frames[0]);
            std::vector<uint8_t> file = BinkFile::Write(movie);
            const uint32_t packed = file[48] | file[49] << 8 | file[50] << 16 | uint32_t(file[51]) << 24;
            if (damaged) file[52 + packed - 1] ^= 1;  // the check value's last byte
            HBINK bink = BinkOpen(reinterpret_cast<const char*>(file.data()), BINK_OPEN_FROM_MEMORY);
            ASSERT_NE(nullptr, bink);
            BinkGoto(bink, 1, BINK_GOTO_STEP);
            EXPECT_EQ(damaged ? 1 : 0, BinkDoFrame(bink));
            EXPECT_STREQ(damaged ? "frame 1: picture does not unpack" : "", BinkGetError());
            BinkClose(bink);
        }
    }
}

}  // namespace
