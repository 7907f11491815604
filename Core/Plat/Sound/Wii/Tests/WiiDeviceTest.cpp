/*
 * Checks the console's sound device against the DSP's own voice state and the captured TV output.
 * Each test makes a static or streamed buffer on the fixture's device, starts it, steps whole
 * audio frames of 96 samples and then reads the voice back. Changes to playback show up when a
 * frame is mixed, so the number of frames stepped between a call and its check is part of what is
 * tested. The second half repeats one sound under each console sound mode, with the device built
 * anew for each row.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Core/CrossPlat/Sound/SpeakerLevels.h"
#include "Core/Plat/Sound/Wii/Tests/SoundFixture.h"

using QZCore::Sound::IBufferStatic;
using QZCore::Sound::IBufferStream;
using QZCore::Sound::SpeakerLevels;
using QZCore::Sound::WiiBuffer;

namespace {

// Samples whose value tells their place: sample i is 1000 + i.
std::vector<s16> Numbered(u32 frames, u32 channels = 1) {
    // Channels are interleaved and lie 5000 apart: in a stereo run, frame 2 of channel 1 is s[5] =
    // 1000 + 2 + 5000 = 6002. A mono value fits in 16 bits up to i = 31767, so longer runs would
    // wrap and no longer tell their place.
    std::vector<s16> s(frames * channels);
    for (u32 i = 0; i < frames; ++i) {
        for (u32 c = 0; c < channels; ++c) s[i * channels + c] = static_cast<s16>(1000 + i + 5000 * c);
    }
    return s;
}

// Levels are intensities, not amplitudes. The other speakers keep whatever a new SpeakerLevels
// holds.
SpeakerLevels FrontLeftRight(float l, float r) {
    SpeakerLevels levels;
    levels.SetLevel(SpeakerLevels::FRONT_LEFT, l);
    levels.SetLevel(SpeakerLevels::FRONT_RIGHT, r);
    return levels;
}

// What the DSP makes of one sample at a volume and a mix gain (both 1.15 fixed point).
s32 Played(s32 sample, s32 ve, s32 mix) { return ((sample * ve) >> 15) * mix >> 15; }

class WiiDeviceTest : public SoundFixture {};

TEST_F(WiiDeviceTest, StartsTheDspWithItsCallbackStereoAndNoCompressor) {
    EXPECT_EQ(32000u, device_->GetDefaultSampleRate());
    EXPECT_EQ(WiiBuffer::STEREO, device_->GetMixMode());
    EXPECT_EQ(static_cast<u32>(AX_MODE_STEREO), AXGetMode());
    EXPECT_FALSE(AXHost::IsCompressorOn());
    EXPECT_EQ(0.0f, device_->GetMasterLevel());
    EXPECT_EQ(0u, device_->GetPauseCount());
    const uint64_t before = AXHost::FramesMixed();
    // The extra tick carries the virtual clock just past the tenth frame boundary, so the count
    // below can be exact.
    OSSleepTicks(AXHost::FrameTicks() * 10 + 1);
    EXPECT_EQ(before + 10, AXHost::FramesMixed()) << "one frame per 3 ms of the console clock";
}

// The levels and ramps a static sound's voice reaches, read back after each frame, and what the TV got.
TEST_F(WiiDeviceTest, LevelsRampOverOneFrameAsReadBackFromTheVoice) {
    // A constant sample makes the output depend on the gains alone, and 32000 of them far outlast
    // the 7 frames stepped here.
    const std::vector<s16> samples(32000, 8000);
    IBufferStatic* buffer = device_->CreateBufferStatic(1, SpeakerLevels::MASK_MONO, samples.data(), 32000, false);
    // Intensity turns into gain through decibels: 10 × log10(0.25) is -6.02, cut to -6.0, and
    // 32767 × 10^(-6 / 20) gives 16422. A master level of -6 dB is already in decibels and reaches
    // the same 16422.
    const SpeakerLevels levels = FrontLeftRight(1.0f, 0.25f);
    buffer->SetSpeakerLevels(&levels, 1);
    WiiBuffer::Channel* ch = static_cast<QZCore::Sound::WiiBufferStatic*>(buffer)->GetChannel(0);
    buffer->Start();
    AXHost::StartCapture();

    struct Row {
        // The steps are whole numbers, so a ramp stops a little short of its goal. From 32767 down
        // to 16422 the step is -16345 / 96, cut to -170, which leaves 16447 after the frame; the
        // next frame sets 16422 exactly.
        const char* what;
        float master;  // the buffer's level set before the frame
        u16 veAfter;   // the voice's volume after the frame's 96 samples
        s16 veStep;
        u16 leftAfter;
        s16 leftStep;
        u16 rightAfter;
        s16 rightStep;
    };
    // Full scale 32767 is reached by steps of 32767 / 96 = 341 (32736 after 96), then set exactly; the right
    // output's intensity 0.25 is -6 dB, gain 16422 (step 171).
    const Row rows[] = {
        {"start: volume and mix ramp up from silence", 0.0f, 32736, 341, 32736, 341, 16416, 171},
        {"full level: exact, no step", 0.0f, 32767, 0, 32767, 0, 16422, 0},
        {"steady", 0.0f, 32767, 0, 32767, 0, 16422, 0},
        {"-6 dB: the volume ramps down in one frame", -6.0f, 32767 - 96 * 170, -170, 32767, 0, 16422, 0},
        {"then holds at the table's gain", -6.0f, 16422, 0, 32767, 0, 16422, 0},
        {"-96 dB: down to silence", -96.0f, 16422 - 96 * 171, -171, 32767, 0, 16422, 0},
        {"silent", -96.0f, 0, 0, 32767, 0, 16422, 0},
    };
    // The volume at the first sample of the coming frame: zero for a voice that has not played
    // yet.
    u16 veStart = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The level is set before the frame is stepped, so the ramp towards it runs within that
        // same frame.
        buffer->SetMasterLevel(row.master);
        Frames(1);
        const AXVoice v = VoiceOf(ch);
        EXPECT_EQ(static_cast<u32>(AX_VOICE_RUN), v.state);
        EXPECT_EQ(row.veAfter, v.ve.gain);
        EXPECT_EQ(row.veStep, v.ve.step);
        EXPECT_EQ(row.leftAfter, v.mix.gain[AX_OUT_L]);
        EXPECT_EQ(row.leftStep, v.mix.step[AX_OUT_L]);
        EXPECT_EQ(row.rightAfter, v.mix.gain[AX_OUT_R]);
        EXPECT_EQ(row.rightStep, v.mix.step[AX_OUT_R]);
        // In stereo mode neither surround output may be switched on.
        EXPECT_EQ(0u, v.mix.flags & (AX_MIX_ON(AX_OUT_S) | AX_MIX_ON(AX_OUT_RS)));
        // The TV output of the frame: every sample at the volume and mix it had then.
        const std::vector<s16> tv = AXHost::TakeCapture();
        // Taking the capture after every frame leaves just that frame's 96 left and right pairs,
        // so index 2 * i is the left output of sample i.
        ASSERT_EQ(2u * 96, tv.size());
        // The mix ramps only in the first row, and there from zero, so a nonzero step means a
        // start at 0. A row that ramped the mix from another level would need its true start here.
        const s32 leftStart = row.leftStep ? 0 : row.leftAfter, rightStart = row.rightStep ? 0 : row.rightAfter;
        // Steps of 19 visit samples 0, 19, 38, 57, 76 and 95, which takes in both ends of the
        // frame.
        for (int i = 0; i < 96; i += 19) {
            const s32 ve = veStart + i * row.veStep;
            // Both shifts cut off the fraction, so the rounding has to be repeated in the same
            // order: at full volume and a mix of 16422, 8000 becomes 7999 and then 4008.
            EXPECT_EQ(Played(8000, ve, leftStart + i * row.leftStep), tv[2 * i]) << "sample " << i;
            EXPECT_EQ(Played(8000, ve, rightStart + i * row.rightStep), tv[2 * i + 1]) << "sample " << i;
        }
        // The next frame's ramp starts at the level this frame aimed at.
        veStart = static_cast<u16>(QZCore::Sound::DBToLinear()(row.master));
    }
    device_->DestroyBufferStatic(buffer);
}

// A restart takes two frames. The first plays on from sample 480 to 576 while the volume falls to
// silence, which avoids a click; the second goes back and plays samples 0 to 95 with the volume
// rising. The voice is kept throughout.
TEST_F(WiiDeviceTest, StaticSoundRestartedWhilePlayingFadesOutAndStartsAgainFromItsFirstSample) {
    const std::vector<s16> samples = Numbered(4000);
    IBufferStatic* buffer = device_->CreateBufferStatic(1, SpeakerLevels::MASK_MONO, samples.data(), 4000, false);
    const SpeakerLevels levels = FrontLeftRight(1, 1);
    buffer->SetSpeakerLevels(&levels, 1);
    WiiBuffer::Channel* ch = static_cast<QZCore::Sound::WiiBufferStatic*>(buffer)->GetChannel(0);
    buffer->Start();
    Frames(5);
    AXVoice v = VoiceOf(ch);
    EXPECT_EQ(v.addr.loopStart + 5 * 96, v.addr.current);
    // Only the pointer is kept, to be compared after the restart; the state itself is read through
    // VoiceOf, which copies it with interrupts disabled.
    const AXVoice* voice = ch->GetVoice();
    buffer->Start();
    Frames(1);
    v = VoiceOf(ch);
    EXPECT_EQ(voice, ch->GetVoice()) << "the same voice";
    EXPECT_LT(v.ve.step, 0) << "fading to silence within the frame";
    EXPECT_EQ(0, ch->GetLastVe());
    EXPECT_EQ(v.addr.loopStart + 6 * 96, v.addr.current);
    Frames(1);
    v = VoiceOf(ch);
    EXPECT_EQ(v.addr.loopStart + 96, v.addr.current) << "started again from the first sample";
    EXPECT_GT(v.ve.step, 0);
    device_->DestroyBufferStatic(buffer);
}

TEST_F(WiiDeviceTest, StaticSoundSwitchedToNonLoopingEndsAtItsLastSampleAndFreesItsVoice) {
    const std::vector<s16> samples = Numbered(1000);
    IBufferStatic* buffer = device_->CreateBufferStatic(1, SpeakerLevels::MASK_MONO, samples.data(), 1000, false);
    const SpeakerLevels levels = FrontLeftRight(1, 1);
    buffer->SetSpeakerLevels(&levels, 1);
    buffer->SetLooping(true);
    buffer->Start();
    Frames(30);  // 2880 samples: looped over the 1000 twice
    EXPECT_TRUE(buffer->IsPlaying());
    // Counted while the sound still plays, so that one voice fewer at the end shows it was given
    // back before the buffer is destroyed.
    const u32 inUse = AXHost::VoicesInUse();
    // At this point the voice is 880 samples into its third pass, with 120 left to play. It needs
    // two more frames to run out, well within the 13 stepped below.
    buffer->SetLooping(false);
    Frames(1);
    EXPECT_FALSE(VoiceOf(static_cast<QZCore::Sound::WiiBufferStatic*>(buffer)->GetChannel(0)).addr.loop);
    Frames(12);  // at most one more pass
    EXPECT_FALSE(buffer->IsPlaying());
    EXPECT_EQ(inUse - 1, AXHost::VoicesInUse());
    device_->DestroyBufferStatic(buffer);
}

// A stream starts once 1536 samples are queued, fades out and stops once fewer than 768 remain, and fades
// back in where it stopped once 1536 are queued again.
TEST_F(WiiDeviceTest, StreamStartsStarvesAndResumesWhereItStopped) {
    IBufferStream* stream = device_->CreateBufferStream(1, SpeakerLevels::MASK_MONO, 4096, 2048, false, 0);
    const SpeakerLevels levels = FrontLeftRight(1, 1);
    stream->SetSpeakerLevels(&levels, 1);
    WiiBuffer::Channel* ch = static_cast<QZCore::Sound::WiiBufferStream*>(stream)->GetChannel(0);
    EXPECT_EQ(4096u, stream->GetAvailableSpace());
    const std::vector<s16> data = Numbered(4096);
    stream->AddSamples(data.data(), 1000, 1);
    // Start is accepted with too little queued: the request is remembered, and the voice runs once
    // the second batch brings the queue to 1600.
    stream->Start();
    Frames(3);
    EXPECT_EQ(static_cast<u32>(AX_VOICE_STOP), VoiceOf(ch).state) << "waits for 1536 queued";
    stream->AddSamples(data.data() + 1000, 600, 1);
    Frames(1);
    AXVoice v = VoiceOf(ch);
    EXPECT_EQ(static_cast<u32>(AX_VOICE_RUN), v.state);
    EXPECT_EQ(WiiBuffer::Channel::PLAYING, ch->GetCurrentState());
    // 1600 queued: after 9 frames (864 played) 736 < 768 remain: the fade frame, then the stop.
    Frames(9);
    EXPECT_EQ(static_cast<u32>(AX_VOICE_RUN), VoiceOf(ch).state);
    Frames(2);
    v = VoiceOf(ch);
    EXPECT_EQ(static_cast<u32>(AX_VOICE_STOP), v.state) << "starved";
    EXPECT_EQ(0, ch->GetLastVe());
    const u32 stoppedAt = v.addr.current;
    // Frames go on being mixed while the stream starves, but the stopped voice must not move, or
    // samples would be lost on resuming.
    Frames(3);
    EXPECT_EQ(stoppedAt, VoiceOf(ch).addr.current);
    // Ten frames have used 960 of the 1600 samples, so 640 are still queued and these 1000 make
    // 1640, enough to pass the 1536 needed. The data goes on at sample 1600, where the last batch
    // ended.
    stream->AddSamples(data.data() + 1600, 1000, 1);
    Frames(1);
    v = VoiceOf(ch);
    EXPECT_EQ(static_cast<u32>(AX_VOICE_RUN), v.state) << "resumed";
    EXPECT_EQ(stoppedAt + 96, v.addr.current) << "from where it stopped";
    EXPECT_GT(v.ve.step, 0) << "fading in";
    device_->DestroyBufferStream(stream);
}

// Unlike a static sound, a playing stream is neither faded nor rewound by Start. The next state is
// checked before a frame runs, to catch a restart that is merely pending, and the position
// afterwards. With 3000 samples queued, the five frames use 480, so starvation cannot disturb the
// result.
TEST_F(WiiDeviceTest, StartOnAPlayingStreamChangesNothing) {
    IBufferStream* stream = device_->CreateBufferStream(1, SpeakerLevels::MASK_MONO, 4096, 2048, false, 0);
    const std::vector<s16> data = Numbered(3000);
    stream->AddSamples(data.data(), 3000, 1);
    stream->Start();
    Frames(4);
    WiiBuffer::Channel* ch = static_cast<QZCore::Sound::WiiBufferStream*>(stream)->GetChannel(0);
    const AXVoice before = VoiceOf(ch);
    stream->Start();
    EXPECT_EQ(WiiBuffer::Channel::PLAYING, ch->GetNextState());
    Frames(1);
    EXPECT_EQ(before.addr.current + 96, VoiceOf(ch).addr.current);
    device_->DestroyBufferStream(stream);
}

// Ring sizes: the larger of the size asked and the event threshold + 1536.
TEST_F(WiiDeviceTest, StreamRingsHoldAtLeastTheThresholdAndTheStartAmount) {
    const struct {
        u32 size, threshold, ring;
    } rows[] = {{2048, 2048, 3584}, {4096, 2048, 4096}, {6144, 2048, 6144}, {100, 0, 1536}};
    // For the first row 2048 + 1536 = 3584 beats the 2048 asked for; for the third, 6144 is
    // already larger. An empty stream offers its whole ring as free space, with no slot held back.
    for (const auto& row : rows) {
        IBufferStream* stream =
            device_->CreateBufferStream(2, SpeakerLevels::MASK_STEREO, row.size, row.threshold, false, 0);
        EXPECT_EQ(row.ring, stream->GetSizeInSamples()) << row.size << "/" << row.threshold;
        EXPECT_EQ(row.ring, stream->GetAvailableSpace());
        device_->DestroyBufferStream(stream);
    }
}

// 32000 Hz plays without conversion; any other rate through converter 1 at rate / 32000, also when the rate
// was set before the voice existed.
TEST_F(WiiDeviceTest, SampleRatesChooseTheConverter) {
    // One frame advances the voice by 96 × rate / 32000 source samples: 144 at 48000 Hz. At 63 Hz
    // that is about 0.19, so the whole-sample position has not moved yet. The last two rates are
    // also the limits checked at the end.
    const struct {
        u32 rate;
        u32 type;
        float ratio;
        u32 advancedInOneFrame;
    } rows[] = {{32000, AX_SRC_TYPE_NONE, 1.0f, 96},
                {48000, AX_SRC_TYPE_1, 1.5f, 144},
                {16000, AX_SRC_TYPE_1, 0.5f, 48},
                {63, AX_SRC_TYPE_1, 63.0f / 32000, 0},
                {128000, AX_SRC_TYPE_1, 4.0f, 384}};
    const std::vector<s16> samples = Numbered(8000);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rate);
        IBufferStatic* before = device_->CreateBufferStatic(1, SpeakerLevels::MASK_MONO, samples.data(), 8000, false);
        before->SetSampleRate(row.rate);  // no voice yet
        before->Start();
        Frames(1);
        AXVoice v = VoiceOf(static_cast<QZCore::Sound::WiiBufferStatic*>(before)->GetChannel(0));
        EXPECT_EQ(row.type, v.srcType);
        // The ratio matters only when a converter runs. The test relies on AX_SRC_TYPE_NONE being
        // zero.
        if (row.type) {
            EXPECT_FLOAT_EQ(row.ratio, v.srcRatio);
        }
        EXPECT_EQ(v.addr.loopStart + row.advancedInOneFrame, v.addr.current);
        EXPECT_EQ(row.rate, before->GetSampleRate());
        // Changed while the voice plays: at once.
        before->SetSampleRate(32000);
        v = VoiceOf(static_cast<QZCore::Sound::WiiBufferStatic*>(before)->GetChannel(0));
        EXPECT_EQ(static_cast<u32>(AX_SRC_TYPE_NONE), v.srcType);
        device_->DestroyBufferStatic(before);
    }
    // The limits are asked of a buffer that was never started, so they must not depend on a voice.
    IBufferStatic* any = device_->CreateBufferStatic(1, SpeakerLevels::MASK_MONO, samples.data(), 10, false);
    EXPECT_EQ(63u, any->GetMinSampleRate());
    EXPECT_EQ(128000u, any->GetMaxSampleRate());
    device_->DestroyBufferStatic(any);
}

TEST_F(WiiDeviceTest, PausesNestAndABufferDestroyedWhilePausedIsStillReleased) {
    const std::vector<s16> samples(20000, 4000);
    IBufferStatic* buffer = device_->CreateBufferStatic(1, SpeakerLevels::MASK_MONO, samples.data(), 20000, false);
    const SpeakerLevels levels = FrontLeftRight(1, 1);
    buffer->SetSpeakerLevels(&levels, 1);
    WiiBuffer::Channel* ch = static_cast<QZCore::Sound::WiiBufferStatic*>(buffer)->GetChannel(0);
    buffer->Start();
    Frames(3);
    // Two pauses need two unpauses. The remote speakers follow the same count and stay paused
    // after the first one.
    device_->Pause();
    device_->Pause();
    EXPECT_TRUE(device_->GetRemoteSpeakers()->IsPaused());
    Frames(3);
    EXPECT_EQ(static_cast<u32>(AX_VOICE_STOP), VoiceOf(ch).state) << "faded and stopped";
    // Capture begins only after the three frames that hold the fade, so every sample taken has to
    // be zero.
    AXHost::StartCapture();
    Frames(2);
    for (s16 s : AXHost::TakeCapture()) ASSERT_EQ(0, s);
    device_->Unpause();
    Frames(2);
    EXPECT_EQ(static_cast<u32>(AX_VOICE_STOP), VoiceOf(ch).state) << "one pause still holds it";
    EXPECT_TRUE(device_->GetRemoteSpeakers()->IsPaused());
    device_->Unpause();
    Frames(1);
    AXVoice v = VoiceOf(ch);
    EXPECT_EQ(static_cast<u32>(AX_VOICE_RUN), v.state);
    EXPECT_GT(v.ve.step, 0) << "a fresh ramp from silence";
    EXPECT_FALSE(device_->GetRemoteSpeakers()->IsPaused());

    device_->Pause();
    // No frame is stepped between the pause and the destruction, so destroying the buffer must
    // itself see the voice through to its release. If a paused voice were never processed, this
    // call would not return.
    const u32 inUse = AXHost::VoicesInUse();
    device_->DestroyBufferStatic(buffer);  // returns once the voice is freed, paused or not
    EXPECT_EQ(inUse - 1, AXHost::VoicesInUse());
    EXPECT_EQ(0u, device_->GetBufferCount());
    // Balances the third pause, so the count is back at zero before teardown.
    device_->Unpause();
}

// Faults mended: each a regression row.
TEST_F(WiiDeviceTest, SetSpeakerLevelsHandsOutOnlyTheLevelsItIsGiven) {
    IBufferStream* stream = device_->CreateBufferStream(2, SpeakerLevels::MASK_STEREO, 4096, 2048, false, 0);
    const SpeakerLevels both[2] = {FrontLeftRight(1, 0), FrontLeftRight(0, 1)};
    stream->SetSpeakerLevels(both, 2);
    // One level for a two-channel buffer: channel 1 keeps its own (no read past the array).
    const SpeakerLevels one[1] = {FrontLeftRight(0.5f, 0.5f)};
    stream->SetSpeakerLevels(one, 1);
    // The levels are read back from a stream that was never started, so the buffer keeps them
    // itself.
    EXPECT_TRUE(stream->GetSpeakerLevels(0) == one[0]);
    EXPECT_TRUE(stream->GetSpeakerLevels(1) == both[1]);
    device_->DestroyBufferStream(stream);
}

TEST_F(WiiDeviceTest, AddSamplesBeyondTheFreeSpaceKeepsWhatIsQueued) {
    IBufferStream* stream = device_->CreateBufferStream(1, SpeakerLevels::MASK_MONO, 4096, 2048, false, 0);
    const std::vector<s16> data = Numbered(6000);
    stream->AddSamples(data.data(), 3000, 1);
    // The first 1096 samples fill the ring to 4096 and the other 1904 are dropped. Had they
    // wrapped round, place 106 of the ring would hold 1000 + 4202 = 5202 instead of 1106.
    stream->AddSamples(data.data() + 3000, 3000, 1);  // only 1096 fit
    EXPECT_EQ(0u, stream->GetAvailableSpace()) << "full, not wrapped round";
    stream->Start();
    AXHost::StartCapture();
    // Setting the levels after Start still affects the first frame, since none is stepped in
    // between.
    const SpeakerLevels levels = FrontLeftRight(1, 1);
    stream->SetSpeakerLevels(&levels, 1);
    Frames(3);
    const std::vector<s16> tv = AXHost::TakeCapture();
    // The first frame ramps in; from the second on, the first samples queued play as they were.
    EXPECT_EQ(Played(1000 + 96 + 10, 32767, 32767), tv[2 * (96 + 10)]);
    EXPECT_EQ(96u * 2, stream->GetAvailableSpace()) << "space frees as the voice plays (counted a frame later)";
    device_->DestroyBufferStream(stream);
}

// A null pointer with a length of zero is valid input: Start must neither read from it nor leave
// the buffer playing forever.
TEST_F(WiiDeviceTest, AnEmptyStaticSoundPlaysNothingAndEnds) {
    IBufferStatic* buffer = device_->CreateBufferStatic(2, SpeakerLevels::MASK_STEREO, nullptr, 0, false);
    const SpeakerLevels levels[2] = {FrontLeftRight(1, 0), FrontLeftRight(0, 1)};
    buffer->SetSpeakerLevels(levels, 2);
    AXHost::StartCapture();
    buffer->Start();
    Frames(3);
    EXPECT_FALSE(buffer->IsPlaying());
    for (s16 s : AXHost::TakeCapture()) ASSERT_EQ(0, s);
    device_->DestroyBufferStatic(buffer);
}

// The master levels are written on the game's threads while the audio frame reads them (ThreadSanitizer
// sees a race unless they are atomic); real time, so the two really run side by side.
TEST_F(WiiDeviceTest, MasterLevelsChangeWhileTheAudioFrameReadsThem) {
    const std::vector<s16> samples(32000, 1000);
    IBufferStatic* buffer = device_->CreateBufferStatic(1, SpeakerLevels::MASK_MONO, samples.data(), 32000, false);
    // Looping keeps the voice running, and its levels being read, however long the real-time part
    // takes; 32000 samples last only one second.
    buffer->SetLooping(true);
    buffer->Start();
    // From here frames are mixed as real time passes, no longer by stepping.
    Host::SetClockVirtual(false);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 2000 && !done; ++i) {
            buffer->SetMasterLevel(-static_cast<float>(i % 40));
            device_->SetMasterLevel(-static_cast<float>(i % 20));
            // A pause after every 100 writes spreads them over several 3 ms frames; without it the
            // loop could finish before a single frame was mixed.
            if (i % 100 == 0) std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    // Ten frames take about 30 ms. The flag then ends the writer early if it is still busy.
    const uint64_t start = AXHost::FramesMixed();
    while (AXHost::FramesMixed() < start + 10) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    done = true;
    // The writer holds references to the buffer and the flag, so it must be joined before the
    // buffer is destroyed.
    writer.join();
    Host::SetClockVirtual(true);
    device_->SetMasterLevel(0);
    device_->DestroyBufferStatic(buffer);
}

TEST_F(WiiDeviceTest, RunningOutOfVoicesIsFatal) {
    const std::vector<s16> samples(100, 0);
    // The statement runs in a child process, so the voices it uses up and the buffers it never
    // destroys do not touch this one. A voice is taken by Start, not on creation, and the loop
    // makes 65 starts for 64 voices.
    EXPECT_DEATH(
        {
            for (int i = 0; i <= AX_MAX_VOICES; ++i) {
                device_->CreateBufferStatic(1, SpeakerLevels::MASK_MONO, samples.data(), 100, false)->Start();
            }
        },
        "no voice left \\(all 64 in use\\)");
}

TEST_F(WiiDeviceTest, AVoiceTheDspDropsIsFatal) {
    const std::vector<s16> samples(100, 0);
    IBufferStatic* buffer = device_->CreateBufferStatic(1, SpeakerLevels::MASK_MONO, samples.data(), 100, false);
    buffer->Start();
    AXVoice* voice = static_cast<QZCore::Sound::WiiBufferStatic*>(buffer)->GetChannel(0)->GetVoice();
    // The voice is dropped only in the child process; here it is still intact, so the buffer can
    // be destroyed as usual.
    EXPECT_DEATH(AXHost::DropVoice(voice), "the DSP dropped a voice");
    device_->DestroyBufferStatic(buffer);
}

}  // namespace

namespace {

// The console's sound mode (and, for surround, the configuration's choice) picks the mix mode, the DSP's
// mode and how a level set reaches the four TV outputs.
struct ModeRow {
    int soundMode;
    // Counts only when the console itself is set to surround: the stereo row asks for PROLOGIC2
    // here and still gets a stereo mix.
    QZCore::Config::WiiConfig::SurroundMode surround;
    WiiBuffer::MixMode mix;
    u32 axMode;
    u16 fl, fr, bl, br;  // the mix of FL = 1, BR = 0.5 once reached
};

class WiiDeviceModeTest : public SoundFixture, public ::testing::WithParamInterface<ModeRow> {
protected:
    // Both modes must be in place before the base SetUp, which sets the console's sound mode and
    // passes the surround choice to the devices it builds. Set any later, they would leave the
    // device in the fixture's default stereo.
    void SetUp() override {
        soundMode_ = GetParam().soundMode;
        surroundMode_ = GetParam().surround;
        SoundFixture::SetUp();
    }
};

TEST_P(WiiDeviceModeTest, SoundModeChoosesTheMixOfTheTvOutputs) {
    const ModeRow& row = GetParam();
    EXPECT_EQ(row.mix, device_->GetMixMode());
    EXPECT_EQ(row.axMode, AXGetMode());
    const std::vector<s16> samples(3200, 1000);
    IBufferStatic* buffer = device_->CreateBufferStatic(1, SpeakerLevels::MASK_5_POINT_1, samples.data(), 3200, false);
    SpeakerLevels levels;
    levels.SetLevel(SpeakerLevels::FRONT_LEFT, 1.0f);
    // One front and one back speaker on opposite sides show where each mode sends the back
    // channel. In stereo it goes in full to the front right, where 0.5 gives 23197.
    levels.SetLevel(SpeakerLevels::BACK_RIGHT, 0.5f);
    buffer->SetSpeakerLevels(&levels, 1);
    buffer->Start();
    // The first frame ramps the mix and stops just short; the second sets the exact gains that the
    // rows list.
    Frames(2);
    const AXVoice v = VoiceOf(static_cast<QZCore::Sound::WiiBufferStatic*>(buffer)->GetChannel(0));
    EXPECT_EQ(row.fl, v.mix.gain[AX_OUT_L]);
    EXPECT_EQ(row.fr, v.mix.gain[AX_OUT_R]);
    EXPECT_EQ(row.bl, v.mix.gain[AX_OUT_S]);
    EXPECT_EQ(row.br, v.mix.gain[AX_OUT_RS]);
    // Compared both ways: the flag must be set in the Pro Logic II row and clear in all the
    // others.
    EXPECT_EQ(row.mix == WiiBuffer::PROLOGIC2, (v.mix.flags & AX_MIX_DPL2) != 0);
    device_->DestroyBufferStatic(buffer);
}

// Gains (decibels truncated to the table's tenths): intensity 1 → 32767, 0.75 → 28538, 0.5 → 23197,
// 0.375 → 20203, 0.25 → 16422, 0.125 → 11626.
INSTANTIATE_TEST_SUITE_P(Modes, WiiDeviceModeTest,
                         ::testing::Values(
                             // Mono: half the sum (1.5 × 0.5 = 0.75) on both fronts.
                             ModeRow{SC_SOUND_MODE_MONO, QZCore::Config::WiiConfig::STEREO, WiiBuffer::MONO,
                                     AX_MODE_STEREO, 28538, 28538, 0, 0},
                             ModeRow{SC_SOUND_MODE_STEREO, QZCore::Config::WiiConfig::PROLOGIC2, WiiBuffer::STEREO,
                                     AX_MODE_STEREO, 32767, 23197, 0, 0},
                             ModeRow{SC_SOUND_MODE_SURROUND, QZCore::Config::WiiConfig::STEREO, WiiBuffer::STEREO,
                                     AX_MODE_STEREO, 32767, 23197, 0, 0},
                             // Dolby Surround: s = 0.5 × BR = 0.25.
                             ModeRow{SC_SOUND_MODE_SURROUND, QZCore::Config::WiiConfig::SURROUND, WiiBuffer::SURROUND,
                                     AX_MODE_SURROUND, 32767, 0, 16422, 0},
                             // Pro Logic II: bl = 0.25 × BR = 0.125, br = 0.75 × BR = 0.375.
                             ModeRow{SC_SOUND_MODE_SURROUND, QZCore::Config::WiiConfig::PROLOGIC2, WiiBuffer::PROLOGIC2,
                                     AX_MODE_DPL2, 32767, 0, 11626, 20203}));

}  // namespace
