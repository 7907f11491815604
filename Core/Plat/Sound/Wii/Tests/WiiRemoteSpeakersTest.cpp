/*
 * Runs audio frames through the sound device and checks what reaches the remote speakers. The
 * device tests connect remotes, start a looping tone and compare the device's own speaker status
 * with the commands and blocks the host's controllers recorded. Speaker changes come about as
 * frames run, so each test calls Frames between a change and its check. The last test needs no
 * device: it encodes a sine wave block by block and decodes it again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ConsoleSdk/WENC.h"
#include "ConsoleSdk/WPAD.h"
#include "Core/CrossPlat/Sound/SpeakerLevels.h"
#include "Core/Plat/Sound/Wii/Tests/SoundFixture.h"

using QZCore::Sound::IBufferStatic;
using QZCore::Sound::SpeakerLevels;
using QZCore::Sound::WiiRemoteSpeakers;

namespace {

class WiiRemoteSpeakersTest : public SoundFixture {
protected:
    WiiRemoteSpeakers::SpeakerStatus Status(u32 chan) {
        // The audio frame callback runs at interrupt time, so the status is read with interrupts
        // off. Restoring the saved level, rather than simply enabling, keeps this usable where
        // they were already off.
        BOOL level = OSDisableInterrupts();
        WiiRemoteSpeakers::SpeakerStatus s = device_->GetRemoteSpeakers()->GetStatus(chan).speakerStatus;
        OSRestoreInterrupts(level);
        return s;
    }
    // A looping 600 Hz tone for the remote speaker of remote 0 (and the TV).
    IBufferStatic* Tone(float remoteLevel) {
        // 3200 samples at 32000 a second hold exactly 60 periods of 600 Hz, so the loop joins
        // without a jump.
        for (u32 i = 0; i < tone_.size(); ++i)
            tone_[i] = static_cast<s16>(12000 * std::sin(2 * 3.14159265 * 600 * i / 32000));
        IBufferStatic* b = device_->CreateBufferStatic(1, SpeakerLevels::MASK_MONO | SpeakerLevels::MASK_CONTROLLER_0,
                                                       tone_.data(), static_cast<u32>(tone_.size()), false);
        SpeakerLevels levels;
        levels.SetLevel(SpeakerLevels::FRONT_CENTER, 1.0f);
        levels.SetLevel(SpeakerLevels::CONTROLLER_0, remoteLevel);
        b->SetSpeakerLevels(&levels, 1);
        b->SetLooping(true);
        return b;
    }
    std::vector<s16> tone_ = std::vector<s16>(3200);  // whole periods
};

// Used: off → on → playing; nothing sent to it: muted; unused: off.
TEST_F(WiiRemoteSpeakersTest, ABufferThatUsesARemoteSwitchesItsSpeakerOnMutesItAndSwitchesItOff) {
    ConnectRemote(0);
    ASSERT_TRUE(input_->IsWiiRemoteConnectedThreadSafe(0));
    IBufferStatic* buffer = Tone(1.0f);
    buffer->Start();
    // Ten frames of 3 ms leave time for the steps from off to playing, which need more than one
    // frame.
    Frames(10);
    EXPECT_EQ(WiiRemoteSpeakers::STATUS_PLAYING, Status(0));
    EXPECT_TRUE(Host::Controllers::IsSpeakerPlaying(0));
    EXPECT_EQ(WPAD_SPEAKER_PLAY, Host::Controllers::LastSpeakerCommand(0));
    const uint32_t blocks = Host::Controllers::SpeakerBlocks(0);
    Frames(30);  // 90 ms: 13 or 14 blocks of 6.667 ms
    EXPECT_GE(Host::Controllers::SpeakerBlocks(0), blocks + 13);
    // A block packs 40 samples into 20 bytes, so the byte count must stay in step with the block
    // count.
    EXPECT_EQ(20u * Host::Controllers::SpeakerBlocks(0), Host::Controllers::SpeakerBytes(0));
    // What reached the speaker is the tone: the decoded block swings like it.
    uint8_t block[WPAD_SPEAKER_BLOCK];
    Host::Controllers::LastSpeakerBlock(0, block);
    int codes = 0;
    // Counts the bytes that are not zero, since a block of nothing but zeros would also pass the
    // size check.
    for (uint8_t b : block) codes += b != 0;
    EXPECT_GT(codes, 10);
    // Other remotes get nothing.
    EXPECT_EQ(0u, Host::Controllers::SpeakerBlocks(1));
    EXPECT_EQ(WiiRemoteSpeakers::STATUS_OFF, Status(1));

    SpeakerLevels quiet;
    // Only the TV level is set. The buffer's mask still names remote 0, so its speaker is muted
    // and not switched off.
    quiet.SetLevel(SpeakerLevels::FRONT_CENTER, 1.0f);
    buffer->SetSpeakerLevels(&quiet, 1);
    Frames(6);
    EXPECT_EQ(WiiRemoteSpeakers::STATUS_MUTED, Status(0));
    EXPECT_TRUE(Host::Controllers::IsSpeakerMuted(0));
    buffer->SetSpeakerLevels(&quiet, 0);
    // Once the buffer is gone nothing uses remote 0, which is what lets its speaker go off.
    device_->DestroyBufferStatic(buffer);
    Frames(6);
    EXPECT_EQ(WiiRemoteSpeakers::STATUS_OFF, Status(0));
    EXPECT_FALSE(Host::Controllers::IsSpeakerOn(0));
    EXPECT_EQ(WPAD_SPEAKER_OFF, Host::Controllers::LastSpeakerCommand(0));
}

TEST_F(WiiRemoteSpeakersTest, AFailedSpeakerCommandIsTriedAgainOnTheNextFrame) {
    ConnectRemote(0);
    // Set before the buffer starts, so that even the first command to the speaker fails.
    Host::Controllers::SetSpeakerResult(0, WPAD_ERR_BUSY);
    IBufferStatic* buffer = Tone(1.0f);
    buffer->Start();
    Frames(6);
    const int tries = Host::Controllers::SpeakerCommands(0);
    EXPECT_GE(tries, 2) << "each failure is followed by another try";
    EXPECT_EQ(WiiRemoteSpeakers::STATUS_OFF, Status(0));
    EXPECT_FALSE(Host::Controllers::IsSpeakerOn(0));
    Host::Controllers::SetSpeakerResult(0, WPAD_ERR_NONE);
    Frames(8);
    EXPECT_EQ(WiiRemoteSpeakers::STATUS_PLAYING, Status(0));
    device_->DestroyBufferStatic(buffer);
}

// Blocks go only to a playing remote, while the remote output advances for all of them; nothing is sent
// before 40 samples are there.
TEST_F(WiiRemoteSpeakersTest, TheRemoteOutputAdvancesInBlocksOfFortyAndFeedsOnlyPlayingRemotes) {
    ConnectRemote(0);
    ConnectRemote(1);
    IBufferStatic* buffer = Tone(1.0f);
    buffer->Start();
    Frames(20);
    ASSERT_EQ(WiiRemoteSpeakers::STATUS_PLAYING, Status(0));
    EXPECT_EQ(WiiRemoteSpeakers::STATUS_OFF, Status(1)) << "no buffer uses remote 1";
    // Less than one block plus the 18 samples of one frame may wait; more would mean that output
    // piles up.
    EXPECT_LT(AXRmtGetSamplesLeft(), 40u + 18u) << "taken as it comes";
    const uint32_t before = Host::Controllers::SpeakerBlocks(0);
    Frames(40);  // 120 ms of remote output at 6000 a second: 720 samples, 18 blocks
    // One block either way is allowed because the counted span can begin and end partway through a
    // block.
    EXPECT_NEAR(18.0, static_cast<double>(Host::Controllers::SpeakerBlocks(0) - before), 1.0);
    EXPECT_EQ(0u, Host::Controllers::SpeakerBlocks(1));

    device_->Pause();
    // Drops what is left over during the pause, so that the count after it begins at 0 and not at
    // up to 39.
    AXRmtAdvancePtr(AXRmtGetSamplesLeft());
    device_->Unpause();
    // Within the first alarm period fewer than 40 samples exist (18 a frame): no block yet.
    const uint32_t atUnpause = Host::Controllers::SpeakerBlocks(0);
    Frames(1);
    EXPECT_EQ(atUnpause, Host::Controllers::SpeakerBlocks(0));
    device_->DestroyBufferStatic(buffer);
}

TEST(WencEncoder, FortySamplesBecomeTwentyBytesThatDecodeCloseToTheInput) {
    std::vector<s16> pcm(400);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<s16>(8000 * std::sin(2 * 3.14159265 * 300 * i / 6000.0));
    // Both states live across all ten blocks, because each block continues from where the one
    // before ended.
    WENCInfo enc = {}, dec = {};
    std::vector<s16> back(pcm.size());
    for (size_t b = 0; b < pcm.size() / 40; ++b) {
        uint8_t out[20];
        // Only the first block starts afresh; the same flag goes to encoder and decoder so that
        // their states stay matched.
        const uint32_t flag = b == 0 ? WENC_FLAG_FIRST : WENC_FLAG_CONT;
        EXPECT_EQ(20, WENCGetEncodeData(&enc, flag, pcm.data() + 40 * b, 40, out));
        WENCHost::Decode(&dec, flag, out, 40, back.data() + 40 * b);
    }
    double error = 0;
    // Skips the first 100 samples, where the step size is still adapting, which leaves 300 to
    // average. The limit of 400 is 5% of the amplitude of 8000.
    for (size_t i = 100; i < pcm.size(); ++i) error += std::abs(pcm[i] - back[i]);
    EXPECT_LT(error / 300, 400.0) << "mean error once the step size has adapted";
}

}  // namespace
