// Sound: decoding through the engine's streams against the libraries called directly on the same bytes (the
// same request sizes, the same output), the cost of one audio frame with 16 voices playing, and that of the
// stand-in's mixer alone with 0 to 64 voices playing (the same voice each time).
//
// Left out on both sides of a pair: making the file (once) and the memory reader; the engine's side includes
// its source, stream and reader objects, which the direct side has none of. The mixer figure is one frame's
// work at interrupt time: the sound device's callback (every channel's state machine and levels) and the
// stand-in DSP's mix of 16 voices into the TV outputs; the clock's delivery of the frame is not in it.
#include <benchmark/benchmark.h>
#include <ogg/ogg.h>
#include <speex/speex.h>
#include <speex/speex_header.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "ConsoleSdk/AX.h"
#include "ConsoleSdk/AXHost.h"
#include "ConsoleSdk/Host.h"
#include "ConsoleSdk/OSArena.h"
#include "Core/CrossPlat/ByteStream/MemoryReader.h"
#include "Core/CrossPlat/Sound/IStream.h"
#include "Core/CrossPlat/Sound/SourceTemplate.h"
#include "Core/CrossPlat/Sound/StreamOggSpeex.h"
#include "Core/CrossPlat/Sound/StreamOggVorbis.h"
#include "Core/Plat/Sound/Wii/Tests/SoundConsole.h"
#include "tools/oggmake/OggMake.h"

namespace {

using namespace QZCore;

const u32 kBlock = 2048;  // the source player's block

const std::vector<uint8_t>& Music() {
    static const std::vector<uint8_t> file = [] {
        OggMake::VorbisOptions o;
        return OggMake::EncodeVorbis(OggMake::MusicLoop(32000, 2, 30.0), o);
    }();
    return file;
}

const std::vector<uint8_t>& Voice() {
    static const std::vector<uint8_t> file = [] {
        OggMake::SpeexOptions o;
        o.comments = {"SUBTITLE=benchmark"};
        return OggMake::EncodeSpeex(OggMake::VoiceLine(16000, 30.0), o);
    }();
    return file;
}

template <class TStream>
void EngineDecode(benchmark::State& state, const std::vector<uint8_t>& file) {
    std::vector<s16> block(kBlock * 2);
    u64 frames = 0;
    for (auto _ : state) {
        ByteStream::MemoryReader reader(file.data(), static_cast<u32>(file.size()));
        Sound::SourceTemplate<TStream> source(&reader, false);
        Sound::IStream* stream = nullptr;
        source.AcquireStream(stream);
        for (;;) {
            const u32 got = stream->Read(block.data(), kBlock);
            frames += got;
            if (got < kBlock) break;
        }
        source.ReleaseStream(stream);
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

void BM_VorbisThroughEngineStream(benchmark::State& state) { EngineDecode<Sound::StreamOggVorbis>(state, Music()); }
void BM_SpeexThroughEngineStream(benchmark::State& state) { EngineDecode<Sound::StreamOggSpeex>(state, Voice()); }

struct Memory {
    const uint8_t* data;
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
int MemSeek(void* source, ogg_int64_t offset, int origin) {
    Memory& m = *static_cast<Memory*>(source);
    const ogg_int64_t base =
        origin == 0 ? 0 : (origin == 1 ? static_cast<ogg_int64_t>(m.at) : static_cast<ogg_int64_t>(m.size));
    if (base + offset < 0 || base + offset > static_cast<ogg_int64_t>(m.size)) return -1;
    m.at = static_cast<size_t>(base + offset);
    return 0;
}
long MemTell(void* source) { return static_cast<long>(static_cast<Memory*>(source)->at); }

void BM_VorbisThroughLibrariesDirectly(benchmark::State& state) {
    const std::vector<uint8_t>& file = Music();
    std::vector<s16> block(kBlock * 2);
    u64 frames = 0;
    for (auto _ : state) {
        Memory m = {file.data(), file.size(), 0};
        OggVorbis_File vf;
        ov_open_callbacks(&m, &vf, nullptr, 0, ov_callbacks{MemRead, MemSeek, nullptr, MemTell});
        const int channels = ov_info(&vf, -1)->channels;
        benchmark::DoNotOptimize(ov_pcm_total(&vf, -1));
        for (;;) {
            const long want = kBlock * channels * 2;
            long done = 0;
            int section = 0;
            while (done < want) {
                const long got = ov_read(&vf, reinterpret_cast<char*>(block.data()) + done,
                                         static_cast<int>(want - done), 0, 2, 1, &section);
                if (got <= 0) break;
                done += got;
            }
            frames += static_cast<u64>(done / (channels * 2));
            if (done < want) break;
        }
        ov_clear(&vf);
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

// libogg and libspeex as a plain decoder drives them: pages fed 4096 bytes at a time, every frame of every
// packet decoded with enhancement on. The engine's stream also reads the pages once more at the start for its
// length (from memory) and trims by granule positions.
void BM_SpeexThroughLibrariesDirectly(benchmark::State& state) {
    const std::vector<uint8_t>& file = Voice();
    std::vector<s16> block(kBlock);
    u64 frames = 0;
    for (auto _ : state) {
        ogg_sync_state sync;
        ogg_stream_state os;
        ogg_sync_init(&sync);
        bool streamInit = false;
        SpeexBits bits;
        speex_bits_init(&bits);
        void* decoder = nullptr;
        int frameSize = 0, fpp = 1, packets = 0;
        size_t at = 0;
        std::vector<s16> frame(640);
        for (;;) {
            ogg_page page;
            if (ogg_sync_pageout(&sync, &page) != 1) {
                if (at >= file.size()) break;
                const size_t n = file.size() - at < 4096 ? file.size() - at : 4096;
                std::memcpy(ogg_sync_buffer(&sync, static_cast<long>(n)), file.data() + at, n);
                ogg_sync_wrote(&sync, static_cast<long>(n));
                at += n;
                continue;
            }
            if (!streamInit) {
                ogg_stream_init(&os, ogg_page_serialno(&page));
                streamInit = true;
            }
            ogg_stream_pagein(&os, &page);
            ogg_packet packet;
            while (ogg_stream_packetout(&os, &packet) == 1) {
                if (packets++ == 0) {
                    SpeexHeader* header =
                        speex_packet_to_header(reinterpret_cast<char*>(packet.packet), static_cast<int>(packet.bytes));
                    decoder = speex_decoder_init(speex_lib_get_mode(header->mode));
                    fpp = header->frames_per_packet;
                    spx_int32_t rate = header->rate, enhance = 1;
                    speex_decoder_ctl(decoder, SPEEX_SET_SAMPLING_RATE, &rate);
                    speex_decoder_ctl(decoder, SPEEX_SET_ENH, &enhance);
                    speex_decoder_ctl(decoder, SPEEX_GET_FRAME_SIZE, &frameSize);
                    speex_header_free(header);
                    continue;
                }
                if (packets == 2) continue;  // the comments
                speex_bits_read_from(&bits, reinterpret_cast<char*>(packet.packet), static_cast<int>(packet.bytes));
                for (int j = 0; j < fpp; ++j) {
                    if (speex_decode_int(decoder, &bits, frame.data()) != 0) break;
                    frames += static_cast<u64>(frameSize);
                }
            }
        }
        benchmark::DoNotOptimize(frame.data());
        speex_decoder_destroy(decoder);
        speex_bits_destroy(&bits);
        if (streamInit) ogg_stream_clear(&os);
        ogg_sync_clear(&sync);
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

// One audio frame with 16 looping voices; range(0): 0 at 32000 Hz (no conversion), 1 at 48000 Hz (converter).
void BM_AudioFrameWith16Voices(benchmark::State& state) {
    Host::SetClockVirtual(true);
    std::unique_ptr<SoundConsole> console(new SoundConsole());
    Sound::IDevice& device = console->Device();
    AXHost::SetManualFrames(true);
    const std::vector<int16_t> tone = OggMake::Sine(32000, 1, 1.0, 440.0, 3000.0);
    std::vector<Sound::IBufferStatic*> buffers;
    for (int v = 0; v < 16; ++v) {
        Sound::IBufferStatic* b = device.CreateBufferStatic(1, Sound::SpeakerLevels::MASK_STEREO, tone.data(),
                                                            static_cast<u32>(tone.size()), false);
        Sound::SpeakerLevels levels;
        levels.SetLevel(Sound::SpeakerLevels::FRONT_LEFT, 0.5f);
        levels.SetLevel(Sound::SpeakerLevels::FRONT_RIGHT, 0.25f);
        b->SetSpeakerLevels(&levels, 1);
        b->SetLooping(true);
        b->SetSampleRate(state.range(0) ? 48000 : 32000);
        b->Start();
        buffers.push_back(b);
    }
    AXHost::MixFramesHere(2);  // every voice running
    for (auto _ : state) AXHost::MixFramesHere(1);
    state.counters["voices"] = static_cast<double>(AXHost::VoicesInUse());
    for (Sound::IBufferStatic* b : buffers) b->Stop();
    AXHost::MixFramesHere(3);
    AXHost::SetManualFrames(false);
    for (Sound::IBufferStatic* b : buffers) device.DestroyBufferStatic(b);
    console.reset();
}

// The stand-in's mixer alone: one audio frame with range(0) of its 64 voices playing (looping, no conversion,
// into the two front outputs), no frame callback. Left out: everything of the engine's.
void BM_MixerFrameWithVoicesPlaying(benchmark::State& state) {
    Host::SetClockVirtual(true);
    AXHost::SetManualFrames(true);
    AXInit();
    const std::vector<int16_t> tone = OggMake::Sine(32000, 1, 1.0, 440.0, 3000.0);
    char* const lo = static_cast<char*>(OSGetMEM1ArenaLo());
    int16_t* samples = reinterpret_cast<int16_t*>(lo);
    std::copy(tone.begin(), tone.end(), samples);
    OSSetMEM1ArenaLo(lo + tone.size() * 2);
    const uint32_t start = OSCachedToPhysical(samples) / 2;
    const AXVoiceAddr addr = {1, AX_FORMAT_PCM16, start, start + static_cast<uint32_t>(tone.size()) - 1, start};
    const AXVoiceVe ve = {32768, 0};
    AXVoiceMix mix = {};
    mix.gain[AX_OUT_L] = 16384;
    mix.gain[AX_OUT_R] = 8192;
    mix.flags = AX_MIX_ON(AX_OUT_L) | AX_MIX_ON(AX_OUT_R);
    for (int64_t i = 0; i < state.range(0); ++i) {
        AXVoice* v = AXAcquireVoice(1, nullptr, nullptr);
        AXSetVoiceAddr(v, &addr);
        AXSetVoiceVe(v, &ve);
        AXSetVoiceMix(v, &mix);
        AXSetVoiceState(v, AX_VOICE_RUN);
    }
    for (auto _ : state) AXHost::MixFramesHere(1);
    state.counters["voices"] = static_cast<double>(AXHost::VoicesInUse());
    AXQuit();
    AXHost::SetManualFrames(false);
    OSSetMEM1ArenaLo(lo);
}

}  // namespace

BENCHMARK(BM_VorbisThroughEngineStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VorbisThroughLibrariesDirectly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpeexThroughEngineStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpeexThroughLibrariesDirectly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AudioFrameWith16Voices)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MixerFrameWithVoicesPlaying)->Arg(0)->Arg(1)->Arg(8)->Arg(64)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
