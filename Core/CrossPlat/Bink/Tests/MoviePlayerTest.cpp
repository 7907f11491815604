#include <gtest/gtest.h>

#include <cmath>

#include "Core/CrossPlat/Bink/Tests/VideoFixture.h"

using QZCore::Bink::MoviePlayer;

namespace {

class MoviePlayerTest : public VideoFixture {};

// The frames the decoder went through to show each frame asked for (BinkDoFrame's record).
std::vector<std::pair<u32, int>> Decodes() {
    std::vector<std::pair<u32, int>> out;
    for (const BinkHost::Call& c : BinkHost::Calls())
        if (c.name == "BinkDoFrame") out.push_back({c.frame, c.flags});
    return out;
}

TEST_F(MoviePlayerTest, BothRoadsShowEveryFrameAtItsPosition) {
    AddFile("v.bik", BikMake::Make(Video(30, 7)));
    for (bool streamed : {false, true}) {
        MoviePlayer& p = Play("v.bik", streamed);
        ASSERT_TRUE(p.IsLoaded());
        EXPECT_EQ(30u, p.GetTotalFrames());
        EXPECT_FLOAT_EQ(25.0f, p.GetFrameRate());
        EXPECT_EQ(64u, p.GetWidth());
        for (u32 f = 1; f <= 30; ++f) {
            p.Advance(Period());
            EXPECT_EQ(f, p.GetCurrentFrame()) << streamed;
            EXPECT_EQ(f, Shown()) << streamed;
        }
        EXPECT_TRUE(p.IsFinished());
    }
}

TEST_F(MoviePlayerTest, HalfPeriodStepsShowANewFrameEverySecondCall) {
    AddFile("v.bik", BikMake::Make(Video(10)));
    MoviePlayer& p = Play("v.bik", false);
    ASSERT_TRUE(p.IsLoaded());
    std::vector<u32> seen;
    for (int i = 0; i < 6; ++i) {
        p.Advance(Period() / 2);
        seen.push_back(p.GetCurrentFrame());
    }
    EXPECT_EQ((std::vector<u32>{1, 1, 2, 2, 3, 3}), seen);
}

TEST_F(MoviePlayerTest, EndsOrLoopsAfterTheLastFrame) {
    AddFile("three.bik", BikMake::Make(Video(3)));
    MoviePlayer& once = Play("three.bik", false);
    for (int i = 0; i < 3; ++i) once.Advance(Period());
    EXPECT_TRUE(once.IsFinished());
    EXPECT_EQ(3u, Shown());
    once.Advance(Period());
    EXPECT_EQ(3u, once.GetCurrentFrame());
    EXPECT_EQ(3u, Shown());

    MoviePlayer& looping = Play("three.bik", true, true);
    for (int i = 0; i < 3; ++i) looping.Advance(Period());
    EXPECT_EQ(1u, looping.GetCurrentLoop());
    looping.Advance(Period());
    EXPECT_FALSE(looping.IsFinished());
    EXPECT_EQ(1u, looping.GetCurrentFrame());
    EXPECT_EQ(1u, Shown());
    EXPECT_EQ(2u, looping.GetCurrentLoop());
}

TEST_F(MoviePlayerTest, JumpsAndPausesTakeEffectAtTheNextSteps) {
    AddFile("v.bik", BikMake::Make(Video(40, 10)));
    MoviePlayer& p = Play("v.bik", false);
    p.Advance(Period());
    p.Advance(Period());
    ASSERT_EQ(2u, p.GetCurrentFrame());
    // The next step still shows the frame that was decoding, then moves to 5 and asks for frame 6.
    p.GotoFrame(5, false);
    p.Advance(Period());
    EXPECT_EQ(5u, p.GetCurrentFrame());
    EXPECT_EQ(3u, Shown());
    p.Advance(Period());
    EXPECT_EQ(6u, p.GetCurrentFrame());
    EXPECT_EQ(6u, Shown());

    // A pause: the next step plays normally, the one after shows the decoding frame and stops there.
    p.GotoFrame(-1, true);
    p.Advance(Period());
    EXPECT_EQ(7u, p.GetCurrentFrame());
    EXPECT_FALSE(p.IsPaused());
    p.Advance(Period());
    EXPECT_TRUE(p.IsPaused());
    EXPECT_EQ(7u, p.GetCurrentFrame());
    EXPECT_EQ(8u, Shown());
    p.Advance(Period());
    EXPECT_EQ(7u, p.GetCurrentFrame());
    // Resumed, playback goes on from the frame on screen.
    p.ClearPaused();
    p.Advance(Period());
    EXPECT_EQ(8u, p.GetCurrentFrame());
    EXPECT_EQ(8u, Shown());
}

TEST_F(MoviePlayerTest, SmallStepsGoOnFromTheDecodedFrameOtherJumpsFromTheKeyFrame) {
    AddFile("v.bik", BikMake::Make(Video(40, 10)));
    MoviePlayer& p = Play("v.bik", true);
    p.Advance(Period());
    p.Advance(Period());
    p.GotoFrame(17, false);  // asks for frame 18: 16 frames on, from key frame 11
    p.Advance(Period());
    p.Advance(Period());
    EXPECT_EQ(18u, Shown());
    p.GotoFrame(3, false);  // back to frame 4: from key frame 1
    p.Advance(Period());
    p.Advance(Period());
    EXPECT_EQ(4u, Shown());
    p.Advance(Period());  // frame 5 is done (frame 6 may be decoding)
    const std::vector<std::pair<u32, int>> expected = {{1, 1}, {2, 1}, {3, 1}, {18, 8}, {19, 1}, {4, 4}, {5, 1}};
    std::vector<std::pair<u32, int>> decodes = Decodes();
    ASSERT_GE(decodes.size(), expected.size());
    decodes.resize(expected.size());
    EXPECT_EQ(expected, decodes);
    for (const BinkHost::Call& c : BinkHost::Calls()) {
        if (c.name == "BinkGoto") {
            EXPECT_EQ(c.frame == 18 || c.frame == 4 ? 2 : 3, c.flags) << c.frame;
        }
    }
}

TEST_F(MoviePlayerTest, NothingIsDrawnBeforeTheFirstFrameIsPrepared) {
    AddFile("v.bik", BikMake::Make(Video(5)));
    MoviePlayer& p = Play("v.bik", false);
    ASSERT_TRUE(p.IsLoaded());
    GXHost::ClearRecording();
    // It used to draw buffer set -1.
    p.Render();
    EXPECT_TRUE(GXHost::Primitives().empty());
    p.Advance(Period());
    p.Render();
    EXPECT_FALSE(GXHost::Primitives().empty());
}

TEST_F(MoviePlayerTest, TheSoundtrackStreamsToTheSoundDevice) {
    BikMake::Options o = Video(25);
    o.audioRate = 48000;
    o.audioChannels = 2;
    AddFile("s.bik", BikMake::Make(o));
    MoviePlayer& p = Play("s.bik", false, false, true);
    // The level set before the movie loads holds from the first samples.
    p.SetLevel(-10.0f);
    ASSERT_TRUE(p.IsLoaded());
    QZCore::Sound::IBufferStream* stream = p.GetDecodeTask()->GetSoundStream();
    ASSERT_NE(nullptr, stream);
    // 48000 Hz at 25 fps: 1920 samples a frame; room for the largest block and eight frames more.
    EXPECT_EQ(7680u / 4 + 8 * 1920, stream->GetSizeInSamples());
    EXPECT_EQ(48000u, stream->GetSampleRate());
    EXPECT_FLOAT_EQ(0.5f, stream->GetSpeakerLevels(0).GetLevel(QZCore::Sound::SpeakerLevels::FRONT_LEFT));
    EXPECT_FLOAT_EQ(0.5f, stream->GetSpeakerLevels(1).GetLevel(QZCore::Sound::SpeakerLevels::FRONT_RIGHT));
    AXHost::StartCapture();
    for (int i = 0; i < 10; ++i) {
        p.Advance(Period());
        Frames(13);  // 39 ms of audio a video frame
    }
    EXPECT_FLOAT_EQ(-10.0f, stream->GetMasterLevel());
    const std::vector<int16_t> tv = AXHost::TakeCapture();
    int peak = 0;
    for (int16_t s : tv) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_GT(peak, 100);
    // A level change while frames decode reaches the stream on the decode thread.
    for (int i = 0; i < 10; ++i) {
        p.SetLevel(-20.0f - i);
        p.Advance(Period());
    }
    Frames(4);
    EXPECT_FLOAT_EQ(-29.0f, stream->GetMasterLevel());
}

TEST_F(MoviePlayerTest, DamagedOrTooWideVideosStopWithTheirName) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A frame whose picture does not unpack to its size: stopped on the decode thread.
    std::vector<uint8_t> damaged = BikMake::Make(Video(12, 10));
    BinkFile::Header h;
    std::string error;
    ASSERT_TRUE(BinkFile::ParseFixedHeader(damaged.data(), damaged.size(), &h, &error));
    ASSERT_TRUE(BinkFile::ParseTables(damaged.data() + 44, &h, &error));
    damaged[h.FrameEnd(2) - 3] ^= 0xFF;
    AddFile("damaged.bik", damaged);
    EXPECT_DEATH(
        {
            MoviePlayer& p = Play("damaged.bik", true);
            for (int i = 0; i < 5; ++i) p.Advance(Period());
        },
        "Video \"damaged.bik\": frame 3 cannot be decoded");
    // Planes too wide for the lookup textures: the offsets would no longer fit a byte.
    AddFile("wide.bik", BikMake::Make(Video(2, 1, 1400, 8)));
    EXPECT_DEATH(Play("wide.bik", false), "Video \"wide.bik\": a 1400x8 picture cannot be drawn");
}

}  // namespace
