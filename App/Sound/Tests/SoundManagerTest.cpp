// The sound effect manager over a "ui" bank on an in-memory disc and the console's sound device: which
// voices play, where they are panned, at what level, and what the fader, stop and pause do to them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "App/PlayerData/PlayerData.h"
#include "App/PlayerData/Tests/PlayerDataFakes.h"
#include "App/Sound/SoundBanks.h"
#include "App/Sound/SoundManager.h"
#include "App/Music/MusicManager.h"
#include "App/Sound/Tests/AudioGlobals.h"
#include "App/Tracks/AudioPreview.h"
#include "Core/CrossPlat/Memory/Policy.h"
#include "Core/CrossPlat/Sound/SourcePlayer.h"
#include "Core/CrossPlat/Thread/Tests/ManualQueue.h"
#include "tools/soundbank/SoundBank.h"

using QZCore::Sound::SourcePlayer;

namespace {

class SoundManagerTest : public TestSupport::AudioFixture {
protected:
    void SetUp() override {
        AudioFixture::SetUp();
        const std::vector<u8> click = TestSupport::Tone(1, 0.2, 1000);
        const std::vector<u8> loop = TestSupport::Tone(1, 1.0, 500);
        Files().files["sounds/ui.dat"] = SoundBankTool::BuildBank({{"Click.ogg", click}, {"Loop.ogg", loop}});
        Files().files["Loose.ogg"] = click;
        SoundBankTool::BankList list;
        list.bank = "ui";
        for (const char* n : {"Click.ogg", "Loop.ogg", "Loose.ogg", "Missing.ogg"}) list.samples.push_back({n, false});
        Files().Add("sounds/ui.xml", SoundBankTool::BuildDescription(list, {}));
        sound_ = Globals::SoundManager();
    }
    void TearDown() override {
        delete PlayerData::gPlayerData;
        PlayerData::gPlayerData = nullptr;
        AudioFixture::TearDown();
    }
    // Registers "ui" and waits until its samples are ready.
    void Ready() {
        sound_->AddSoundManager("ui", "ui");
        ASSERT_TRUE(FramesUntil([&] { return sound_->IsLoaded("ui"); }));
    }
    SourcePlayer* Voice(const std::string& name, int slot) {
        const Sound::SoundManager::PlayerData* d = sound_->GetSoundManager("ui")->VoicesOf(name);
        return d ? d->player[slot] : nullptr;
    }
    int Count(const std::string& name) {
        const Sound::SoundManager::PlayerData* d = sound_->GetSoundManager("ui")->VoicesOf(name);
        return d ? d->sourcePlayingCn : 0;
    }
    // One game frame: the fader and the freeing of finished voices, then the mixer.
    void GameFrames(u32 n) {
        for (u32 i = 0; i < n; ++i) {
            sound_->UpdateFader(1.0f / 60);
            Frames(1);
        }
    }
    // Stops the voices of the name one by one (a stopped voice plays on until its ring of silence is queued).
    void StopAll(const std::string& name) {
        while (Count(name) != 0) {
            const int before = Count(name);
            ASSERT_TRUE(sound_->StopSfx(name));
            ASSERT_TRUE(FramesUntil([&] {
                sound_->UpdateFader(0);
                return Count(name) < before;
            }));
        }
    }

    Sound::Manager* sound_ = nullptr;
};

// The first play while the bank loads is refused, so is the one that finds everything read (it fills the
// cache); once the samples are ready the sound plays. Names outside the bank are refused.
TEST_F(SoundManagerTest, TheFirstCallsAreRefusedUntilTheSamplesAreReady) {
    EXPECT_FALSE(sound_->DoSfx("Click.ogg", 0.5f, 0, false, 2)) << "no sound manager yet";
    EXPECT_FALSE(sound_->IsLoaded("ui"));
    sound_->AddSoundManager("ui", "ui");
    sound_->AddSoundManager("ui", "other");
    EXPECT_EQ(1, sound_->GetManagerUsed());
    EXPECT_FALSE(sound_->DoSfx("Click.ogg", 0.5f, 0, false, 2));
    ASSERT_TRUE(FramesUntil([&] { return Sound::gSoundPack->IsLoaded() && Sound::SoundBanks::IsLoaded("ui"); }));
    EXPECT_FALSE(sound_->DoSfx("Click.ogg", 0.5f, 0, false, 2)) << "this call fills the cache";
    ASSERT_TRUE(FramesUntil([&] { return sound_->IsLoaded("ui"); }));
    EXPECT_TRUE(sound_->DoSfx("Click.ogg", 0.5f, 0, false, 2));
    EXPECT_TRUE(sound_->DoSfx("Loose.ogg", 0.5f, 0, false, 2)) << "listed, read from its own file";
    EXPECT_FALSE(sound_->DoSfx("Other.ogg", 0.5f, 0, false, 2));
    EXPECT_FALSE(sound_->DoSfx("Missing.ogg", 0.5f, 0, false, 2)) << "listed, but neither in the bank nor a file";
    EXPECT_FALSE(sound_->IsLoaded("nobank"));
}

// Six voices of a name at once; the seventh is refused until one has finished and been freed. With
// oneOnly a second voice is refused.
TEST_F(SoundManagerTest, SixVoicesOfANameAtMost) {
    Ready();
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(sound_->DoSfx("Click.ogg", 0.5f, 0, false, 2)) << i;
    EXPECT_FALSE(sound_->DoSfx("Click.ogg", 0.5f, 0, false, 2));
    EXPECT_EQ(6, sound_->VoicesInUse());
    EXPECT_EQ(6, sound_->PeakVoices());
    EXPECT_FALSE(sound_->DoSfx("Loop.ogg", 0.5f, 1, false, 2) && sound_->DoSfx("Loop.ogg", 0.5f, 1, false, 2))
        << "oneOnly refuses a second voice";
    EXPECT_EQ(1, Count("Loop.ogg"));
    EXPECT_TRUE(sound_->DoSfx("Loop.ogg", 0.5f, 0, false, 2));
    ASSERT_TRUE(FramesUntil([&] {
        sound_->UpdateFader(1.0f / 60);
        return Count("Click.ogg") == 0;
    }));
    EXPECT_TRUE(sound_->DoSfx("Click.ogg", 0.5f, 0, false, 2));
}

// The pan is clamped to 0 .. 1 and split as intensities; the level is -3 dB without player data, the
// player's effect volume once the player data is ready (0: -96 dB).
TEST_F(SoundManagerTest, PansAndLevelsReachTheVoices) {
    Ready();
    const struct {
        float pan;
        float left, right;
    } rows[] = {{-1.0f, 1.0f, 0.0f}, {0.5f, 0.5f, 0.5f}, {2.0f, 0.0f, 1.0f}, {0.25f, 0.75f, 0.25f}};
    // Plays the looping sound in slot 0 and answers its voice's gains.
    auto play = [&](float pan) {
        EXPECT_TRUE(sound_->DoSfx("Loop.ogg", pan, 0, true, 2));
        SourcePlayer* v = Voice("Loop.ogg", 0);
        Frames(3);
        const Gains g = VoiceGains(v);
        sound_->StopSfx("Loop.ogg");
        EXPECT_TRUE(FramesUntil([&] {
            sound_->UpdateFader(0);
            return Count("Loop.ogg") == 0;
        }));
        return g;
    };
    for (const auto& r : rows) {
        const Gains g = play(r.pan);
        EXPECT_EQ(IntensityGain(r.left), g.left) << r.pan;
        EXPECT_EQ(IntensityGain(r.right), g.right) << r.pan;
        EXPECT_EQ(Gain(-3.0f), g.level) << r.pan;
    }
    TestSupport::ManualQueue saveQueue;
    TestSupport::FakeSaveGame save;
    TestSupport::FakeTimer timer;
    PlayerData::Services services;
    services.saveGameQueue = &saveQueue;
    services.exceptionQueue = Globals::ExceptionQueue();
    services.timer = &timer;
    save.stored = TestSupport::MakeRecord(TestSupport::FakeToday(timer), "Ana", 0);
    PlayerData::gPlayerData = new PlayerData::PlayerData(save, services);
    saveQueue.RunAll();
    // Read but not yet taken up by its owner: the effects must not take the load over.
    EXPECT_EQ(Gain(-3.0f), play(0.5f).level);
    EXPECT_FALSE(PlayerData::gPlayerData->IsReady()) << "the effects do not drive the player data's load";
    ASSERT_TRUE(PlayerData::gPlayerData->IsLoaded());
    for (u32 volume : {0u, 5u, 10u}) {
        PlayerData::gPlayerData->GetSavedPlayer()->GetPrefs().sfxVolume = volume;
        EXPECT_EQ(Gain(PlayerData::VolumeIdToAttenuation(volume)), play(0.5f).level) << volume;
    }
    EXPECT_EQ(0, PlayerData::VolumeIdToAttenuation(10));
    EXPECT_EQ(-96, PlayerData::VolumeIdToAttenuation(0));
}

// A fade works on the voice in the lowest playing slot, from its level to -30 dB; a second fade of the same
// voice starts again from where it is, without a second hold on the voice; at the end the voice stops and
// is freed. A fade of 0 s ends at the first tick, at its end level.
TEST_F(SoundManagerTest, FadesTakeTheLowerSlot) {
    Ready();
    Sound::Fader* fader = sound_->GetFader();
    EXPECT_FALSE(sound_->FadeOutSfx("Loop.ogg", 1.0f)) << "nothing played yet";
    ASSERT_TRUE(sound_->DoSfx("Loop.ogg", 0.5f, 0, true, 2));
    ASSERT_TRUE(sound_->DoSfx("Loop.ogg", 0.5f, 0, true, 2));
    SourcePlayer* low = Voice("Loop.ogg", 0);
    SourcePlayer* high = Voice("Loop.ogg", 1);
    const u32 heldBefore = low->GetRefCount();
    ASSERT_TRUE(sound_->FadeOutSfx("Loop.ogg", 1.0f));
    EXPECT_TRUE(fader->Holds(low));
    EXPECT_FALSE(fader->Holds(high));
    EXPECT_EQ(heldBefore + 1, low->GetRefCount());
    sound_->UpdateFader(0.5f);
    EXPECT_FLOAT_EQ(-3.0f + 0.5f * (-30.0f + 3.0f), low->GetMasterLevel());
    ASSERT_TRUE(sound_->FadeOutSfx("Loop.ogg", 2.0f));
    EXPECT_EQ(heldBefore + 1, low->GetRefCount()) << "one hold per voice";
    sound_->UpdateFader(1.0f);
    EXPECT_FLOAT_EQ(-16.5f + 0.5f * (-30.0f + 16.5f), low->GetMasterLevel());
    sound_->UpdateFader(1.0f);
    EXPECT_FLOAT_EQ(-30.0f, low->GetMasterLevel());
    EXPECT_EQ(0u, fader->Count());
    EXPECT_EQ(heldBefore, low->GetRefCount());
    ASSERT_TRUE(FramesUntil([&] {
        sound_->UpdateFader(1.0f / 60);
        return Voice("Loop.ogg", 0) == nullptr;
    }));
    EXPECT_EQ(high, Voice("Loop.ogg", 1));
    EXPECT_TRUE(high->IsPlaying());
    EXPECT_FLOAT_EQ(-3.0f, high->GetMasterLevel());

    ASSERT_TRUE(sound_->FadeOutSfx("Loop.ogg", 0.0f));
    sound_->UpdateFader(0.0f);
    EXPECT_FLOAT_EQ(-30.0f, high->GetMasterLevel());
    EXPECT_EQ(0u, fader->Count());
    ASSERT_TRUE(FramesUntil([&] {
        sound_->UpdateFader(1.0f / 60);
        return Count("Loop.ogg") == 0;
    }));
}

// StopSfx stops the voice in the lowest playing slot only; the name is still playing while another voice
// plays, whichever slot it is in.
TEST_F(SoundManagerTest, StopTakesTheLowerSlotAndAnyVoiceCountsAsPlaying) {
    Ready();
    EXPECT_FALSE(sound_->StopSfx("Loop.ogg"));
    EXPECT_FALSE(sound_->IsSoundPlaying("Loop.ogg"));
    ASSERT_TRUE(sound_->DoSfx("Loop.ogg", 0.5f, 0, true, 2));
    ASSERT_TRUE(sound_->DoSfx("Loop.ogg", 0.5f, 0, true, 2));
    Frames(2);
    SourcePlayer* low = Voice("Loop.ogg", 0);
    ASSERT_TRUE(sound_->StopSfx("Loop.ogg"));
    // Without a frame's freeing, the stopped voice stays in its slot once it has gone quiet.
    ASSERT_TRUE(FramesUntil([&] { return !low->IsPlaying(); }));
    EXPECT_EQ(low, Voice("Loop.ogg", 0));
    EXPECT_TRUE(Voice("Loop.ogg", 1)->IsPlaying());
    EXPECT_TRUE(sound_->IsSoundPlaying("Loop.ogg")) << "the voice in slot 1 plays";
    GameFrames(1);
    EXPECT_EQ(nullptr, Voice("Loop.ogg", 0));
    EXPECT_EQ(1, Count("Loop.ogg"));
    ASSERT_TRUE(sound_->StopSfx("Loop.ogg"));
    ASSERT_TRUE(FramesUntil([&] {
        sound_->UpdateFader(0);
        return Count("Loop.ogg") == 0;
    }));
    EXPECT_FALSE(sound_->IsSoundPlaying("Loop.ogg"));
    EXPECT_FALSE(sound_->StopSfx("Loop.ogg"));
}

// Pause and Unpause act on every voice of the name, also when all six are in use.
TEST_F(SoundManagerTest, PauseHoldsEveryVoiceOfTheName) {
    Ready();
    for (int voices : {2, 6}) {
        for (int i = 0; i < voices; ++i) ASSERT_TRUE(sound_->DoSfx("Loop.ogg", 0.5f, 0, true, 2));
        Frames(2);
        EXPECT_FALSE(SilentOver(10)) << voices;
        sound_->Pause("Loop.ogg");
        Frames(20);
        EXPECT_TRUE(SilentOver(10)) << voices << " voices paused";
        sound_->Unpause("Loop.ogg");
        Frames(20);
        EXPECT_FALSE(SilentOver(10)) << voices << " voices resumed";
        StopAll("Loop.ogg");
    }
}

// What the memory report counts as used: every allocator of the game's arenas (one inside another counts in
// its host).
u64 ReportedUse() {
    QZCore::Memory::AllocatorUsage usage[16];
    const u32 n = QZCore::Memory::GetAllocatorUsage(usage, 16);
    u64 used = 0;
    for (u32 i = 0; i < n && i < 16; ++i)
        if (!usage[i].carvedOut) used += usage[i].used;
    return used;
}

// The memory report at leaving shows the game's audio data: the sound bank's file, the title piece read
// whole and the track preview's preallocated buffer all come from the game's arenas, none from the host.
TEST_F(SoundManagerTest, TheBankTheTitlePieceAndThePreviewBufferAreInTheMemoryReport) {
    const u64 bankBytes = Files().files["sounds/ui.dat"].size();
    Files().files["Music/Title.ogg"] = TestSupport::Tone(2, 4.0, 550, 825);
    const u64 titleBytes = Files().files["Music/Title.ogg"].size();
    ASSERT_LT(0u, ReportedUse()) << "the game's arenas are not up";

    u64 before = ReportedUse();
    Ready();
    EXPECT_LE(before + bankBytes, ReportedUse()) << "the bank";

    before = ReportedUse();
    Globals::MusicManager()->PreloadFile("Music/Title.ogg");
    ASSERT_TRUE(FramesUntil([&] { return Globals::MusicManager()->IsReady(); }));
    EXPECT_LE(before + titleBytes, ReportedUse()) << "the title piece";

    before = ReportedUse();
    std::unique_ptr<Tracks::AudioPreview> preview(new Tracks::AudioPreview());
    EXPECT_LE(before + 0x4B000u, ReportedUse()) << "the preview's buffer";
    preview.reset();
    EXPECT_GT(before + 0x4B000u, ReportedUse()) << "the preview's buffer goes with it";
}

}  // namespace
