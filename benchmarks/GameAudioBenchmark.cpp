// Game audio: the busiest mix of the menus (the looping title music and six voices of one looping effect)
// played through the music manager, the effect manager and the sound device stepped on the virtual clock,
// against the same files decoded with libvorbisfile's ov_read and summed into one buffer in a plain loop;
// and one effect started through the effect manager (DoSfx) against a voice started by hand on the same
// sample (SetSource, levels, Start).
//
// Per audio frame (96 samples at 32 kHz, 3 ms): the managed side's time includes the players' decoding
// threads, the device's callback and the stand-in DSP's mix, and the clock's hand-over between threads; the
// plain loop has none of these, only the decoding and a sum. Left out of both: making and reading the files,
// and the start of the sounds. The start pair leaves out freeing the voice (timing paused), and both sides
// make a new voice with its player thread.
#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "App/Main/Globals.h"
#include "App/Music/MusicManager.h"
#include "App/Sound/SoundManager.h"
#include "App/Sound/Tests/AudioApp.h"
#include "ConsoleSdk/AXHost.h"
#include "ConsoleSdk/Host.h"
#include "ConsoleSdk/SC.h"
#include "Core/CrossPlat/ByteStream/MemoryReader.h"
#include "Core/CrossPlat/Config/PlatConfig.h"
#include "Core/CrossPlat/File/Tests/HostScheduler.h"
#include "Core/CrossPlat/Sound/SourcePlayer.h"
#include "Core/CrossPlat/Sound/SourceTemplate.h"
#include "Core/CrossPlat/Sound/SpeakerLevels.h"
#include "tools/soundbank/SoundBank.h"

namespace {

const u32 kAudioFrame = 96;
const u32 kFramesPerRound = 333;  // about a second

const std::vector<u8>& MusicFile() {
    static const std::vector<u8> f = TestSupport::Tone(2, 10.0, 440, 660);
    return f;
}
const std::vector<u8>& EffectFile() {
    static const std::vector<u8> f = TestSupport::Tone(1, 1.0, 1000);
    return f;
}

// The game's services over the console, the title music and the "ui" bank ready.
class Game {
public:
    Game() {
        Host::SetClockVirtual(true);
        SCHost::SetSoundMode(SC_SOUND_MODE_STEREO);
        MakeMemoryThreadSafe();
        app_ = new TestSupport::AudioApp();
        app_->files.files["Music/Title.ogg"] = MusicFile();
        app_->files.files["sounds/ui.dat"] = SoundBankTool::BuildBank({{"Effect.ogg", EffectFile()}});
        SoundBankTool::BankList list;
        list.bank = "ui";
        list.samples = {{"Effect.ogg", false}};
        app_->files.Add("sounds/ui.xml", SoundBankTool::BuildDescription(list, {}));
        Globals::InitiliseGlobals(app_, config_);
        Globals::SoundManager()->AddSoundManager("ui", "ui");
        Globals::MusicManager()->PreloadFile("Music/Title.ogg");
        while (!Globals::SoundManager()->IsLoaded("ui") || !Globals::MusicManager()->IsReady()) AXHost::StepFrames(6);
    }
    ~Game() { Globals::DestroyGlobals(); }

private:
    QZCore::Config::PlatConfig config_;
    TestSupport::AudioApp* app_;
};

Game& TheGame() {
    static Game* game = new Game();
    return *game;
}

void BM_BusiestMixThroughManagers(benchmark::State& state) {
    TheGame();
    Music::MusicManager* music = Globals::MusicManager();
    Sound::Manager* sound = Globals::SoundManager();
    music->SetLooping(true);
    music->Start();
    for (int i = 0; i < 6; ++i) sound->DoSfx("Effect.ogg", i / 5.0f, 0, true, 2);
    AXHost::StepFrames(10);
    for (auto _ : state) AXHost::StepFrames(kFramesPerRound);
    state.counters["us/audio frame"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kFramesPerRound),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
    state.counters["voices"] = sound->VoicesInUse() + (music->IsStopped() ? 0 : 1);
    while (sound->IsSoundPlaying("Effect.ogg")) {
        sound->StopSfx("Effect.ogg");
        for (int i = 0; i < 20; ++i) {
            sound->UpdateFader(0);
            AXHost::StepFrames(6);
        }
    }
    music->Stop();
    AXHost::StepFrames(100);
}

struct Memory {
    const u8* data;
    size_t size, at;
};
size_t MemRead(void* out, size_t size, size_t count, void* source) {
    Memory& m = *static_cast<Memory*>(source);
    size_t n = size * count;
    if (n > m.size - m.at) n = m.size - m.at;
    std::memcpy(out, m.data + m.at, n);
    m.at += n;
    return n;
}

// One looping file decoded with ov_read in place, reopened at its end.
class PlainDecoder {
public:
    explicit PlainDecoder(const std::vector<u8>& file) : file_(file) { Open(); }
    ~PlainDecoder() { ov_clear(&vf_); }
    // `frames` frames of interleaved samples.
    void Read(s16* out, u32 frames) {
        const long want = static_cast<long>(frames) * channels_ * 2;
        long done = 0;
        while (done < want) {
            int section = 0;
            const long got =
                ov_read(&vf_, reinterpret_cast<char*>(out) + done, static_cast<int>(want - done), 0, 2, 1, &section);
            if (got <= 0) {
                ov_clear(&vf_);
                Open();
                continue;
            }
            done += got;
        }
    }
    int Channels() const { return channels_; }

private:
    void Open() {
        memory_ = Memory{file_.data(), file_.size(), 0};
        ov_open_callbacks(&memory_, &vf_, nullptr, 0, ov_callbacks{MemRead, nullptr, nullptr, nullptr});
        channels_ = ov_info(&vf_, -1)->channels;
    }
    const std::vector<u8>& file_;
    Memory memory_;
    OggVorbis_File vf_;
    int channels_ = 0;
};

void BM_SameFilesDecodedAndSummed(benchmark::State& state) {
    PlainDecoder music(MusicFile());
    std::vector<std::unique_ptr<PlainDecoder>> effects;
    for (int i = 0; i < 6; ++i) effects.emplace_back(new PlainDecoder(EffectFile()));
    std::vector<s16> musicBlock(kAudioFrame * 2), effectBlock(kAudioFrame);
    std::vector<s32> mix(kAudioFrame * 2);
    for (auto _ : state) {
        for (u32 f = 0; f < kFramesPerRound; ++f) {
            music.Read(musicBlock.data(), kAudioFrame);
            for (u32 i = 0; i < kAudioFrame * 2; ++i) mix[i] = musicBlock[i] / 2;
            for (auto& e : effects) {
                e->Read(effectBlock.data(), kAudioFrame);
                for (u32 i = 0; i < kAudioFrame; ++i) {
                    mix[2 * i] += effectBlock[i] / 2;
                    mix[2 * i + 1] += effectBlock[i] / 2;
                }
            }
            benchmark::DoNotOptimize(mix.data());
        }
    }
    state.counters["us/audio frame"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kFramesPerRound),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}

// Frees every voice of the effect (not timed).
void FreeEffects(Sound::Manager* sound) {
    while (sound->IsSoundPlaying("Effect.ogg")) {
        sound->StopSfx("Effect.ogg");
        AXHost::StepFrames(12);
    }
    sound->UpdateFader(0);
}

void BM_DoSfx(benchmark::State& state) {
    TheGame();
    Sound::Manager* sound = Globals::SoundManager();
    for (auto _ : state) {
        if (!sound->DoSfx("Effect.ogg", 0.5f, 0, false, 2)) state.SkipWithError("DoSfx refused");
        state.PauseTiming();
        FreeEffects(sound);
        state.ResumeTiming();
    }
}

void BM_SetSourceAndStart(benchmark::State& state) {
    TheGame();
    QZCore::Core::IPlatApp* app = Globals::App();
    QZCore::ByteStream::MemoryReader reader(EffectFile().data(), static_cast<u32>(EffectFile().size()));
    QZCore::Sound::SourceOggVorbis source(&reader, false);
    for (auto _ : state) {
        auto* voice =
            new QZCore::Sound::SourcePlayer(*app->GetSoundDevices()->GetPrimaryDevice(), *app->GetThreadScheduler(),
                                            QZCore::Thread::PRIORITY_BELOW_NORMAL, 0);
        voice->SetSource(source, QZCore::Sound::SpeakerLevels::MASK_STEREO, false, 2);
        QZCore::Sound::SpeakerLevels levels;
        levels.SetLevel(QZCore::Sound::SpeakerLevels::FRONT_LEFT, 0.5f);
        levels.SetLevel(QZCore::Sound::SpeakerLevels::FRONT_RIGHT, 0.5f);
        voice->SetSpeakerLevels(&levels, 1);
        voice->SetMasterLevel(-3.0f);
        voice->SetLooping(false);
        voice->Start();
        state.PauseTiming();
        voice->Stop();
        while (voice->IsPlaying()) AXHost::StepFrames(12);
        delete voice;
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_BusiestMixThroughManagers)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SameFilesDecodedAndSummed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DoSfx)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SetSourceAndStart)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
