#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Core/CrossPlat/ByteStream/MemoryReader.h"
#include "Core/CrossPlat/Memory/Policy.h"
#include "Core/CrossPlat/Sound/SourcePlayer.h"
#include "Core/CrossPlat/Sound/SourceTemplate.h"
#include "Core/CrossPlat/Sound/StreamOggVorbis.h"
#include "Core/CrossPlat/Sound/Tests/OggFiles.h"
#include "Core/CrossPlat/Thread/Event.h"
#include "Core/Plat/Sound/Wii/Tests/SoundFixture.h"

using namespace QZCore::Sound;
using QZCore::ByteStream::MemoryReader;

namespace {

s32 Played(s32 sample) { return ((sample * 32767) >> 15) * 32767 >> 15; }

class SourcePlayerTest : public SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        player_.reset(new SourcePlayer(*device_, *scheduler_, QZCore::Thread::PRIORITY_BELOW_NORMAL, 0));
    }
    void TearDown() override {
        player_.reset();
        sources_.clear();
        readers_.clear();
        SoundFixture::TearDown();
    }

    // A memory-mapped Vorbis source over the file (kept by the fixture) and its decoded samples.
    ISource& Vorbis(const std::vector<uint8_t>& file, std::vector<s16>* decoded = nullptr) {
        files_.push_back(file);
        readers_.emplace_back(new MemoryReader(files_.back().data(), static_cast<u32>(files_.back().size())));
        sources_.emplace_back(new SourceOggVorbis(readers_.back().get(), false));
        if (decoded) {
            IStream* s = nullptr;
            sources_.back()->AcquireStream(s);
            decoded->assign(200000, 0);
            decoded->resize(s->Read(decoded->data(), 200000));
            sources_.back()->ReleaseStream(s);
        }
        return *sources_.back();
    }
    ISource& Speex(const std::vector<uint8_t>& file) {
        files_.push_back(file);
        readers_.emplace_back(new MemoryReader(files_.back().data(), static_cast<u32>(files_.back().size())));
        sources_.emplace_back(new SourceOggSpeex(readers_.back().get(), false));
        return *sources_.back();
    }

    // Plays the source to both front speakers at full level.
    void Play(ISource& source, bool looping = false) {
        player_->SetSource(source, SpeakerLevels::MASK_STEREO);
        ASSERT_TRUE(player_->IsReady());
        SpeakerLevels levels;
        levels.SetLevel(SpeakerLevels::FRONT_LEFT, 1.0f);
        levels.SetLevel(SpeakerLevels::FRONT_RIGHT, 1.0f);
        player_->SetSpeakerLevels(&levels, 1);
        player_->SetMasterLevel(0.0f);
        player_->SetLooping(looping);
        AXHost::StartCapture();
        player_->Start();
    }
    // The left TV output captured so far.
    std::vector<s16> Left() {
        const std::vector<s16> tv = AXHost::TakeCapture();
        for (size_t i = 0; i < tv.size() / 2; ++i) left_.push_back(tv[2 * i]);
        return left_;
    }
    // Frames until the player stops playing (at most `limit`).
    u32 FramesUntilSilent(u32 limit) {
        u32 n = 0;
        while (player_->IsPlaying() && n < limit) {
            Frames(1);
            ++n;
        }
        return n;
    }
    // Whether out[at ...] is the decoded sound from `from` on, for `count` samples.
    static bool Matches(const std::vector<s16>& out, size_t at, const std::vector<s16>& dec, size_t from,
                        size_t count) {
        for (size_t i = 0; i < count; ++i) {
            if (at + i >= out.size() || from + i >= dec.size() || out[at + i] != Played(dec[from + i])) return false;
        }
        return true;
    }

    std::unique_ptr<SourcePlayer> player_;
    std::vector<std::vector<uint8_t>> files_ = std::vector<std::vector<uint8_t>>();
    std::vector<std::unique_ptr<MemoryReader>> readers_;
    std::vector<std::unique_ptr<ISource>> sources_;
    std::vector<s16> left_;

public:
    SourcePlayerTest() { files_.reserve(16); }
};

// A sound plays to its end; IsPlaying stays true until a ring of silence behind it has been queued and the
// voices have faded, then turns false. What the TV played is the decoded sound at full level.
TEST_F(SourcePlayerTest, ASoundPlaysToItsEndAndStopsAfterARingOfSilence) {
    std::vector<s16> dec;
    ISource& source = Vorbis(OggFiles::MonoVorbis(0.5), &dec);
    ASSERT_EQ(16000u, dec.size());
    Play(source);
    EXPECT_EQ(4096u, player_->GetBuffer()->GetSizeInSamples()) << "0.1 s of 32 kHz in whole blocks";
    const u32 frames = FramesUntilSilent(1000);
    // The buffer stops once the ring of silence is queued behind the sound's last block (16384 samples with
    // the block's silent rest), so the sound has played out by then; then the fade.
    EXPECT_GE(frames, 16384u / 96);
    EXPECT_LE(frames, (16384u + 4096u) / 96 + 4);
    const std::vector<s16> out = Left();
    EXPECT_TRUE(Matches(out, 96, dec, 96, 16000 - 96)) << "after the first frame's ramp, sample for sample";
    for (size_t i = 16000; i < out.size(); ++i) ASSERT_EQ(0, out[i]) << i;
    EXPECT_EQ(0u, device_->GetBufferCount() - 1) << "the buffer lives until the source is cleared";
}

TEST_F(SourcePlayerTest, StartWhilePlayingContinuesWithTheBeginningRightAfterWhatIsQueued) {
    std::vector<s16> dec;
    ISource& source = Vorbis(OggFiles::MonoVorbis(0.5), &dec);
    Play(source);
    Frames(40);
    player_->Start();
    Frames(150);
    const std::vector<s16> out = Left();
    // The first run lasts whole blocks, then the source starts over.
    size_t restart = 0;
    for (size_t at = 2048; at < 16000 && !restart; at += 2048) {
        if (Matches(out, at, dec, 0, 2000)) restart = at;
    }
    ASSERT_NE(0u, restart) << "the beginning again, at a block boundary";
    EXPECT_TRUE(Matches(out, 96, dec, 96, restart - 96)) << "the first run up to there, whole";
    EXPECT_GE(restart, 40u * 96) << "after what was already queued";
}

TEST_F(SourcePlayerTest, PauseFeedsSilenceAndUnpauseGoesOnWhereDecodingStopped) {
    std::vector<s16> dec;
    ISource& source = Vorbis(OggFiles::MonoVorbis(0.5), &dec);
    Play(source);
    Frames(20);
    player_->Pause();
    Frames(60);
    player_->Unpause();
    Frames(150);
    const std::vector<s16> out = Left();
    // Audio up to a block boundary, silence, then the sound from that point on.
    size_t silenceAt = 0;
    for (size_t at = 2048; at < 16000 && !silenceAt; at += 2048) {
        if (std::all_of(out.begin() + at, out.begin() + at + 2048, [](s16 s) { return s == 0; })) silenceAt = at;
    }
    ASSERT_NE(0u, silenceAt);
    EXPECT_TRUE(Matches(out, 96, dec, 96, silenceAt - 96));
    size_t resumed = silenceAt;
    while (resumed < out.size() && out[resumed] == 0) ++resumed;
    resumed = resumed / 2048 * 2048;
    EXPECT_GT(resumed, silenceAt);
    EXPECT_TRUE(Matches(out, resumed, dec, silenceAt, 4000)) << "exactly where decoding stopped";
}

TEST_F(SourcePlayerTest, LoopingGoesOnSeamlesslyFromTheBeginning) {
    std::vector<s16> dec;
    ISource& source = Vorbis(OggFiles::MonoVorbis(0.25), &dec);
    ASSERT_EQ(8000u, dec.size());
    Play(source, true);
    Frames(300);  // 28800 samples: three passes and more
    const std::vector<s16> out = Left();
    EXPECT_TRUE(Matches(out, 96, dec, 96, 8000 - 96));
    EXPECT_TRUE(Matches(out, 8000, dec, 0, 8000));
    EXPECT_TRUE(Matches(out, 16000, dec, 0, 8000));
    EXPECT_TRUE(player_->IsPlaying());
    player_->SetLooping(false);
    EXPECT_LT(FramesUntilSilent(1000), (8000u + 2048u + 4096u) / 96 + 6) << "ends after the pass under way";
}

TEST_F(SourcePlayerTest, SubtitleWithoutItsPrefix) {
    const struct {
        std::vector<std::string> comments;
        const char* subtitle;
    } rows[] = {{{"SUBTITLE=Strike a pose!"}, "Strike a pose!"}, {{"TITLE=Intro"}, "TITLE=Intro"}, {{}, ""}};
    for (const auto& row : rows) {
        player_->SetSource(Speex(OggFiles::Voice("v", row.comments)), SpeakerLevels::MASK_MONO);
        EXPECT_EQ(row.subtitle, player_->GetSubtitle());
        player_->ClearSource();
    }
    EXPECT_EQ("", player_->GetSubtitle()) << "no source";
}

// Voice lines at 16 kHz play through the converter; a stream ring holds about 0.1 s of sound whatever the
// file's length.
TEST_F(SourcePlayerTest, StreamRingsHoldATenthOfASecond) {
    const struct {
        u32 rate, ring, buffer;
    } rows[] = {{32000, 4096, 4096}, {48000, 6144, 6144}, {16000, 2048, 3584}, {8000, 2048, 3584}, {44100, 6144, 6144}};
    for (const auto& row : rows) EXPECT_EQ(row.ring, SourcePlayer::StreamRingFrames(row.rate)) << row.rate;
    const u32 before = AXHost::VoicesInUse();
    player_->SetSource(Speex(OggFiles::Voice()), SpeakerLevels::MASK_MONO);
    EXPECT_EQ(3584u, player_->GetBuffer()->GetSizeInSamples());
    EXPECT_EQ(16000u, player_->GetBuffer()->GetSampleRate());
    player_->Start();
    Frames(20);
    EXPECT_TRUE(player_->IsPlaying());
    player_->ClearSource();  // returns once the voice is released
    EXPECT_EQ(before, AXHost::VoicesInUse());
    EXPECT_FALSE(player_->IsPlaying());
    EXPECT_EQ(0u, device_->GetBufferCount());
}

// A playing stream holds its ring of about 0.1 s of decoded sound, the block it decodes into, its thread and
// its decoder, not the sound: the same memory for a sound of half a second and one of six.
TEST_F(SourcePlayerTest, AStreamHoldsATenthOfASecondWhateverTheFilesLength) {
    const QZCore::Memory::Policy& sound = QZCore::Memory::Policies::Sound();
    const double seconds[2] = {0.5, 6.0};
    u32 held[2] = {};
    for (int i = 0; i < 2; ++i) {
        ISource& source = Vorbis(OggFiles::MonoVorbis(seconds[i]));
        const u32 idle = sound.GetTotalAllocatedMemory();  // the file is in memory already
        Play(source);
        Frames(20);
        held[i] = sound.GetTotalAllocatedMemory() - idle;
        player_->ClearSource();
    }
    EXPECT_EQ(held[0], held[1]);
    const u32 ringBytes = 4096 * sizeof(s16);
    EXPECT_GE(held[1], ringBytes);
    EXPECT_LT(held[1], ringBytes + SourcePlayer::kBlockFrames * sizeof(s16) + SourcePlayer::kStackSize + 8192)
        << "6 s decoded would be " << 6 * 32000 * sizeof(s16);
    RecordProperty("stream_player_memory_bytes", static_cast<int>(held[1]));
}

// Faults mended.

// A Start that lands just as a drain ends (the buffer stopped, its voice still fading) is not lost.
TEST_F(SourcePlayerTest, AStartAsTheDrainEndsIsNotLost) {
    std::vector<s16> dec;
    ISource& source = Vorbis(OggFiles::MonoVorbis(0.25), &dec);
    Play(source);
    WiiBuffer::Channel* ch =
        static_cast<WiiBufferStream*>(dynamic_cast<IBufferStream*>(player_->GetBuffer()))->GetChannel(0);
    u32 n = 0;
    while (ch->GetNextState() != WiiBuffer::Channel::STOPPED && n++ < 500) Frames(1);
    ASSERT_TRUE(player_->IsPlaying()) << "stopped by the drain, still fading";
    player_->Start();
    Frames(120);
    EXPECT_TRUE(player_->IsPlaying());
    const std::vector<s16> out = Left();
    size_t again = 0;
    for (size_t at = 8000; at < out.size() && !again; ++at) {
        if (Matches(out, at, dec, 200, 500)) again = at;
    }
    EXPECT_NE(0u, again) << "the sound plays again";
}

// A stream buffer of one 2048-frame block that is refilled only when the test frees it, and whose Stop lets
// the test act while the player's thread is stopping it (for up to 300 ms, real time).
class HeldStream : public IBufferStream {
public:
    void Start() override { Record('B'); }
    void Stop() override {
        std::unique_lock<std::mutex> lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::milliseconds(300), [this] { return acted_; });
        calls_ += 'S';
        changed_.notify_all();
    }
    bool IsPlaying() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return !calls_.empty() && calls_.back() == 'B';
    }
    u32 GetNumChannels() const override { return 1; }
    u32 GetSizeInSamples() const override { return SourcePlayer::kBlockFrames; }
    void SetSpeakerLevels(const SpeakerLevels*, u32) override {}
    const SpeakerLevels& GetSpeakerLevels(u32) const override { return levels_; }
    void SetMasterLevel(float) override {}
    float GetMasterLevel() const override { return 0.0f; }
    void SetSampleRate(u32) override {}
    u32 GetSampleRate() const override { return 32000; }
    u32 GetMinSampleRate() const override { return 63; }
    u32 GetMaxSampleRate() const override { return 128000; }
    u32 GetAvailableSpace() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return space_;
    }
    void AddSamples(const s16*, u32 count, u32) override {
        std::lock_guard<std::mutex> lock(mutex_);
        space_ -= count;
        changed_.notify_all();
    }
    void SetBufferEvent(QZCore::Thread::Event* event) override {
        std::lock_guard<std::mutex> lock(mutex_);
        event_ = event;
    }

    // Once the thread has queued a block: that block played, room for the next.
    void Free() {
        QZCore::Thread::Event* event;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait_for(lock, std::chrono::seconds(5), [this] { return space_ == 0; });
            space_ = SourcePlayer::kBlockFrames;
            event = event_;
        }
        event->Signal();
    }
    bool WaitUntilStopping() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(5), [this] { return stopping_; });
    }
    void Acted() {
        std::lock_guard<std::mutex> lock(mutex_);
        acted_ = true;
        changed_.notify_all();
    }
    // The buffer's Start (B) and Stop (S) calls once `count` of them have come (or after 5 s).
    std::string Calls(size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(5), [&] { return calls_.size() >= count; });
        return calls_;
    }

private:
    void Record(char call) {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_ += call;
        changed_.notify_all();
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::string calls_;
    u32 space_ = SourcePlayer::kBlockFrames;
    QZCore::Thread::Event* event_ = nullptr;
    bool stopping_ = false, acted_ = false;
    SpeakerLevels levels_;
};

class HeldStreamDevice : public IDevice {
public:
    u32 GetDefaultSampleRate() const override { return 32000; }
    IBufferStatic* CreateBufferStatic(u32, u32, const s16*, u32, bool) override { return nullptr; }
    IBufferStream* CreateBufferStream(u32, u32, u32, u32, bool, int) override { return &stream; }
    void DestroyBufferStatic(IBufferStatic*) override {}
    void DestroyBufferStream(IBufferStream*) override {}
    void SetMasterLevel(float) override {}
    float GetMasterLevel() const override { return 0.0f; }
    void Pause() override {}
    void Unpause() override {}

    HeldStream stream;
};

// A Start that comes while the player's thread is stopping the buffer at the end of a drain, on another
// processor (real time), waits for the stop and then starts the buffer again: it is not lost between the
// thread's look at the requests and its note that the stream is stopped.
TEST_F(SourcePlayerTest, AStartWhileTheThreadStopsTheBufferIsNotLost) {
    Host::SetClockVirtual(false);
    HeldStreamDevice device;
    {
        SourcePlayer player(device, *scheduler_, QZCore::Thread::PRIORITY_BELOW_NORMAL, 0);
        player.SetSource(Vorbis(OggFiles::MonoVorbis(0.1)), SpeakerLevels::MASK_MONO);  // 3200 frames
        ASSERT_TRUE(player.IsReady());
        player.Start();
        device.stream.Free();  // the second block: the sound ends in it
        device.stream.Free();  // the ring of silence, then the stop
        ASSERT_TRUE(device.stream.WaitUntilStopping());
        player.Start();
        device.stream.Acted();
        EXPECT_EQ("BSB", device.stream.Calls(3)) << "started again after the stop";
        player.ClearSource();
    }
    Host::SetClockVirtual(true);
}

// A source that gives no stream (a seekable one already in use) leaves a player with nothing to play.
TEST_F(SourcePlayerTest, ASourceThatGivesNoStreamPlaysNothing) {
    const std::vector<uint8_t> file = OggFiles::MonoVorbis(0.25);
    MemoryReader reader(file.data(), static_cast<u32>(file.size()));
    SourceOggVorbis busy(static_cast<QZCore::ByteStream::IReaderSeekable*>(&reader), false);
    IStream* held = nullptr;
    ASSERT_EQ(0, busy.AcquireStream(held));
    player_->SetSource(busy, SpeakerLevels::MASK_MONO);
    EXPECT_FALSE(player_->IsReady());
    player_->Start();
    player_->SetLooping(true);
    player_->Stop();
    Frames(3);
    EXPECT_FALSE(player_->IsPlaying());
    EXPECT_EQ(0u, player_->GetNumChannels());
    player_->ClearSource();
    busy.ReleaseStream(held);
}

// A plain source can be read once: looping it ends after its one pass.
TEST_F(SourcePlayerTest, ALoopingPlainSourceEndsAfterItsOnePass) {
    const std::vector<uint8_t> file = OggFiles::MonoVorbis(0.1);
    MemoryReader reader(file.data(), static_cast<u32>(file.size()));
    SourceOggVorbis plain(static_cast<QZCore::ByteStream::IReader*>(&reader), false);
    player_->SetSource(plain, SpeakerLevels::MASK_MONO);
    player_->SetLooping(true);
    player_->Start();
    EXPECT_LT(FramesUntilSilent(1000), 200u);
    EXPECT_FALSE(player_->IsPlaying());
    player_->ClearSource();
}

// A looping sound of no samples, through a source that does not know its length (the stream path): each pass
// gives nothing, so it ends instead of starting over for ever.
TEST_F(SourcePlayerTest, ALoopingSoundOfNoSamplesEnds) {
    const std::vector<uint8_t> file = OggMake::EncodeVorbis({}, OggMake::VorbisOptions());
    MemoryReader reader(file.data(), static_cast<u32>(file.size()));
    SourceOggVorbis seekable(static_cast<QZCore::ByteStream::IReaderSeekable*>(&reader), false);
    player_->SetSource(seekable, SpeakerLevels::MASK_MONO);
    ASSERT_NE(nullptr, dynamic_cast<IBufferStream*>(player_->GetBuffer()));
    player_->SetLooping(true);
    player_->Start();
    EXPECT_LT(FramesUntilSilent(1000), 200u);
    player_->ClearSource();
}

// A sound of no samples takes the static path; its buffer plays nothing and reads nothing outside itself.
TEST_F(SourcePlayerTest, AnEmptySoundPlaysNothing) {
    ISource& source = Vorbis(OggMake::EncodeVorbis({}, OggMake::VorbisOptions()));
    Play(source);
    EXPECT_EQ(nullptr, dynamic_cast<IBufferStream*>(player_->GetBuffer())) << "a static buffer";
    Frames(4);
    EXPECT_FALSE(player_->IsPlaying());
    for (s16 s : Left()) ASSERT_EQ(0, s);
}

}  // namespace
