#include <gtest/gtest.h>

#include <cstring>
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

}  // namespace
