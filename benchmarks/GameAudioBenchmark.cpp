// Game audio: the busiest mix (the looping title music, a track's preview on its own music player with the
// preview's buffer, six voices of one looping effect and a voice line of the dance commentary) played through
// the music managers, the effect manager, a trigger speech player and the sound device stepped on the virtual
// clock, against the same files decoded with libvorbisfile's ov_read and with libogg + libspeex and summed into
// one buffer in a plain loop; and one effect started through the effect manager (DoSfx) against a voice
// started by hand on the same sample (SetSource, levels, Start).
//
// Per audio frame (96 samples at 32 kHz, 3 ms): the managed side's time includes the players' decoding
// threads, the device's callback and the stand-in DSP's mix (with its rate conversion of the 16 kHz voice
// line), and the clock's hand-over between threads; the plain loop has none of these, only the decoding and
// a sum (the voice line's samples each added twice, no filter). Left out of both: making and reading the
// files, and the start of the sounds; on the managed side the speech player's tick and the restart of its
// line when it ends are in the timing (a few calls a round). In the game the menu music pauses while a
// preview plays and the commentary comes only in a dance: the mix is a bound, heavier than any one screen's.
// The start pair leaves out freeing the voice (timing paused), and both sides make a new voice with its
// player thread.
#include <benchmark/benchmark.h>
#include <ogg/ogg.h>
#include <speex/speex.h>
#include <speex/speex_header.h>
#include <vorbis/vorbisfile.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "App/Main/Globals.h"
#include "App/Music/MusicManager.h"
#include "App/Sound/SoundManager.h"
#include "App/Sound/Tests/AudioApp.h"
#include "App/Speech/TriggerSpeechPlayer.h"
#include "ConsoleSdk/AXHost.h"
#include "ConsoleSdk/Host.h"
#include "ConsoleSdk/SC.h"
#include "Core/CrossPlat/ByteStream/MemoryReader.h"
#include "Core/CrossPlat/Config/PlatConfig.h"
#include "Core/CrossPlat/File/Tests/HostScheduler.h"
#include "Core/CrossPlat/Sound/SourcePlayer.h"
#include "Core/CrossPlat/Sound/SourceTemplate.h"
#include "Core/CrossPlat/Sound/SpeakerLevels.h"
#include "tools/oggmake/OggMake.h"
#include "tools/soundbank/SoundBank.h"

namespace {

const u32 kAudioFrame = 96;
const u32 kFramesPerRound = 333;  // about a second

const std::vector<u8>& MusicFile() {
    static const std::vector<u8> f = TestSupport::Tone(2, 10.0, 440, 660);
    return f;
}
const std::vector<u8>& PreviewFile() {
    static const std::vector<u8> f = TestSupport::Tone(2, 6.0, 494, 741);
    return f;
}
// The dance commentary's mirroring reminder: a 10 s line at 16 kHz, as the sample disc's are made.
const std::vector<u8>& VoiceFile() {
    static const std::vector<u8> f = [] {
        OggMake::SpeexOptions o;
        o.comments = {"SUBTITLE=benchmark"};
        return OggMake::EncodeSpeex(OggMake::VoiceLine(16000, 10.0), o);
    }();
    return f;
}
const char* const kVoiceName = "Speech/en-us/MIR001.spx";
const u32 kPreviewBufferSize = 0x4B000;  // the track preview's player
const u32 kVoiceRate = 16000;
const u32 kVoiceFrame = kAudioFrame * kVoiceRate / 32000;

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
        app_->files.files["tracks/T/preview.ogg"] = PreviewFile();
        app_->files.files[kVoiceName] = VoiceFile();
        app_->files.files["sounds/ui.dat"] = SoundBankTool::BuildBank({{"Effect.ogg", EffectFile()}});
        SoundBankTool::BankList list;
        list.bank = "ui";
        list.samples = {{"Effect.ogg", false}};
        app_->files.Add("sounds/ui.xml", SoundBankTool::BuildDescription(list, {}));
        Globals::InitiliseGlobals(app_, config_);
        Globals::SoundManager()->AddSoundManager("ui", "ui");
        Globals::MusicManager()->PreloadFile("Music/Title.ogg");
        preview_ = new Music::MusicManager(kPreviewBufferSize);
        preview_->PreloadFile("tracks/T/preview.ogg");
        speech_ = new Speech::TriggerSpeechPlayer("en-us");
        speech_->LoadSpeech();
        while (!Globals::SoundManager()->IsLoaded("ui") || !Globals::MusicManager()->IsReady() ||
               !preview_->IsReady() || !speech_->IsLoaded())
            AXHost::StepFrames(6);
    }
    ~Game() {
        delete speech_;
        delete preview_;
        Globals::DestroyGlobals();
    }
    Music::MusicManager* Preview() { return preview_; }
    Speech::TriggerSpeechPlayer* Speech() { return speech_; }

private:
    QZCore::Config::PlatConfig config_;
    TestSupport::AudioApp* app_;
    Music::MusicManager* preview_ = nullptr;
    Speech::TriggerSpeechPlayer* speech_ = nullptr;
};

Game& TheGame() {
    static Game* game = new Game();
    return *game;
}

// The voice line again whenever it has ended, as the score manager asks for the reminder.
void KeepSpeaking(Speech::TriggerSpeechPlayer* speech, u32 audioFrames) {
    speech->Tick(audioFrames * 0.003f, -1);
    if (!speech->IsSourcePlaying()) speech->Play(Speech::TRIGGER_MIRRORING_REMINDER, -1, 0);
}

void BM_BusiestMixThroughManagers(benchmark::State& state) {
    Game& game = TheGame();
    Music::MusicManager* music = Globals::MusicManager();
    Music::MusicManager* preview = game.Preview();
    Speech::TriggerSpeechPlayer* speech = game.Speech();
    Sound::Manager* sound = Globals::SoundManager();
    music->SetLooping(true);
    music->Start();
    preview->SetLooping(true);
    preview->Start();
    for (int i = 0; i < 6; ++i) sound->DoSfx("Effect.ogg", i / 5.0f, 0, true, 2);
    speech->Unpause();  // held by the last run's end
    KeepSpeaking(speech, 0);
    AXHost::StepFrames(10);
    if (!speech->IsSourcePlaying()) state.SkipWithError("the voice line does not play");
    for (auto _ : state) {
        // A video frame's worth of audio frames between the speech player's ticks, as in the game.
        for (u32 f = 0; f < kFramesPerRound; f += 6) {
            AXHost::StepFrames(6);
            KeepSpeaking(speech, 6);
        }
    }
    state.counters["us/audio frame"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kFramesPerRound),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
    state.counters["voices"] = sound->VoicesInUse() + (music->IsStopped() ? 0 : 1) + (preview->IsStopped() ? 0 : 1) +
                               (speech->IsSourcePlaying() ? 1 : 0);
    while (sound->IsSoundPlaying("Effect.ogg")) {
        sound->StopSfx("Effect.ogg");
        for (int i = 0; i < 20; ++i) {
            sound->UpdateFader(0);
            AXHost::StepFrames(6);
        }
    }
    music->Stop();
    preview->Stop();
    speech->Pause();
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

// One looping Ogg Speex file decoded with libogg and libspeex as a plain decoder drives them (pages fed 4096
// bytes at a time, enhancement on), started again at its end.
class PlainSpeexDecoder {
public:
    explicit PlainSpeexDecoder(const std::vector<u8>& file) : file_(file) {
        speex_bits_init(&bits_);
        Open();
    }
    ~PlainSpeexDecoder() {
        Close();
        speex_bits_destroy(&bits_);
    }
    // `count` mono samples.
    void Read(s16* out, u32 count) {
        u32 done = 0;
        while (done < count) {
            if (at_ < ready_) {
                const u32 n = ready_ - at_ < count - done ? ready_ - at_ : count - done;
                std::memcpy(out + done, frame_.data() + at_, n * sizeof(s16));
                done += n, at_ += n;
            } else if (!NextFrame()) {
                Close();
                Open();
            }
        }
    }

private:
    void Open() {
        ogg_sync_init(&sync_);
        streamInit_ = false;
        decoder_ = nullptr;
        packets_ = 0;
        fileAt_ = 0;
        framesLeft_ = 0;
        at_ = ready_ = 0;
    }
    void Close() {
        if (decoder_) speex_decoder_destroy(decoder_);
        if (streamInit_) ogg_stream_clear(&stream_);
        ogg_sync_clear(&sync_);
    }
    // Decodes the next frame into frame_; false at the end of the file.
    bool NextFrame() {
        for (;;) {
            if (framesLeft_ > 0) {
                --framesLeft_;
                if (speex_decode_int(decoder_, &bits_, frame_.data()) != 0) {
                    framesLeft_ = 0;
                    continue;
                }
                at_ = 0;
                ready_ = static_cast<u32>(frameSize_);
                return true;
            }
            ogg_packet packet;
            if (streamInit_ && ogg_stream_packetout(&stream_, &packet) == 1) {
                if (packets_++ == 0) {
                    SpeexHeader* header =
                        speex_packet_to_header(reinterpret_cast<char*>(packet.packet), static_cast<int>(packet.bytes));
                    decoder_ = speex_decoder_init(speex_lib_get_mode(header->mode));
                    framesPerPacket_ = header->frames_per_packet;
                    spx_int32_t rate = header->rate, enhance = 1;
                    speex_decoder_ctl(decoder_, SPEEX_SET_SAMPLING_RATE, &rate);
                    speex_decoder_ctl(decoder_, SPEEX_SET_ENH, &enhance);
                    speex_decoder_ctl(decoder_, SPEEX_GET_FRAME_SIZE, &frameSize_);
                    speex_header_free(header);
                    frame_.resize(static_cast<size_t>(frameSize_));
                } else if (packets_ > 2) {  // the second is the comments
                    speex_bits_read_from(&bits_, reinterpret_cast<char*>(packet.packet),
                                         static_cast<int>(packet.bytes));
                    framesLeft_ = framesPerPacket_;
                }
                continue;
            }
            ogg_page page;
            if (ogg_sync_pageout(&sync_, &page) != 1) {
                if (fileAt_ >= file_.size()) return false;
                const size_t n = file_.size() - fileAt_ < 4096 ? file_.size() - fileAt_ : 4096;
                std::memcpy(ogg_sync_buffer(&sync_, static_cast<long>(n)), file_.data() + fileAt_, n);
                ogg_sync_wrote(&sync_, static_cast<long>(n));
                fileAt_ += n;
                continue;
            }
            if (!streamInit_) {
                ogg_stream_init(&stream_, ogg_page_serialno(&page));
                streamInit_ = true;
            }
            ogg_stream_pagein(&stream_, &page);
        }
    }

    const std::vector<u8>& file_;
    ogg_sync_state sync_;
    ogg_stream_state stream_;
    bool streamInit_ = false;
    SpeexBits bits_;
    void* decoder_ = nullptr;
    int frameSize_ = 0, framesPerPacket_ = 1, packets_ = 0, framesLeft_ = 0;
    size_t fileAt_ = 0;
    std::vector<s16> frame_;
    u32 at_ = 0, ready_ = 0;
};

void BM_SameFilesDecodedAndSummed(benchmark::State& state) {
    PlainDecoder music(MusicFile()), preview(PreviewFile());
    PlainSpeexDecoder voice(VoiceFile());
    std::vector<std::unique_ptr<PlainDecoder>> effects;
    for (int i = 0; i < 6; ++i) effects.emplace_back(new PlainDecoder(EffectFile()));
    std::vector<s16> musicBlock(kAudioFrame * 2), previewBlock(kAudioFrame * 2), effectBlock(kAudioFrame),
        voiceBlock(kVoiceFrame);
    std::vector<s32> mix(kAudioFrame * 2);
    for (auto _ : state) {
        for (u32 f = 0; f < kFramesPerRound; ++f) {
            music.Read(musicBlock.data(), kAudioFrame);
            preview.Read(previewBlock.data(), kAudioFrame);
            for (u32 i = 0; i < kAudioFrame * 2; ++i) mix[i] = musicBlock[i] / 2 + previewBlock[i] / 2;
            voice.Read(voiceBlock.data(), kVoiceFrame);
            for (u32 i = 0; i < kAudioFrame; ++i) {
                mix[2 * i] += voiceBlock[i / 2] / 2;
                mix[2 * i + 1] += voiceBlock[i / 2] / 2;
            }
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
