// Audio stand-in: the DSP library's voices, its frames and the audio interface's output.
#include "ConsoleSdk/AX.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "ConsoleSdk/AXHost.h"
#include "ConsoleSdk/Host.h"
#include "ConsoleSdk/HostMemory.h"
#include "ConsoleSdk/OS.h"
#include "ConsoleSdk/OSArena.h"
#include "ConsoleSdk/OSInternal.h"
#include "ConsoleSdk/OSReset.h"

namespace {

using OSStandIn::InterruptsOff;

const int64_t kFrameTicks = static_cast<int64_t>(OS_TIMER_CLOCK) * 3 / 1000;
const uint32_t kRmtRing = 1024;  // samples kept per remote output

// The `n` samples (at most kRmtRing) of a remote output's ring from the running sample number `at` on, in at
// most two pieces where the ring wraps: piece(ring position, position in the flat run, samples).
template <class Piece>
void RingPieces(uint64_t at, uint32_t n, Piece piece) {
    const uint32_t start = static_cast<uint32_t>(at % kRmtRing);
    const uint32_t first = std::min(n, kRmtRing - start);
    piece(start, 0u, first);
    if (first < n) piece(0u, first, n - first);
}

[[noreturn]] void Fatal(const char* message) {
    std::fflush(stdout);
    std::fprintf(stderr, "AX: %s\n", message);
    std::fflush(stderr);
    std::_Exit(1);
}

// The TV output as a WAV file (TAVIMO_AUDIO_WAV): 16-bit stereo at 32 kHz, written as the frames are mixed.
class WavWriter {
public:
    bool Open(const std::string& path) {
        file_ = std::fopen(path.c_str(), "wb");
        if (!file_) {
            std::fprintf(stderr, "AX: cannot write %s\n", path.c_str());
            return false;
        }
        // Written at interrupt time, a frame at a time: a large buffer keeps the host's writes few.
        std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
        frames_ = 0;
        WriteHeader();
        return true;
    }
    bool IsOpen() const { return file_ != nullptr; }
    void Write(const int16_t* samples, size_t count) {
        if (!file_) return;
        // Little-endian 16-bit samples, as the format has them.
        uint8_t bytes[AX_SAMPLES_PER_FRAME * 2 * 2];
        while (count > 0) {
            const size_t n = std::min(count, sizeof(bytes) / 2);
            for (size_t i = 0; i < n; ++i) {
                const uint16_t v = static_cast<uint16_t>(samples[i]);
                bytes[2 * i] = static_cast<uint8_t>(v & 0xFF);
                bytes[2 * i + 1] = static_cast<uint8_t>(v >> 8);
            }
            std::fwrite(bytes, 1, n * 2, file_);
            frames_ += n / 2;
            samples += n;
            count -= n;
        }
    }
    void Close() {
        if (!file_) return;
        std::fflush(file_);
        std::fseek(file_, 0, SEEK_SET);
        WriteHeader();
        std::fclose(file_);
        file_ = nullptr;
    }

private:
    void Put32(uint8_t* p, uint32_t v) {
        for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
    void WriteHeader() {
        const uint32_t dataBytes = static_cast<uint32_t>(frames_ * 4);
        uint8_t h[44];
        std::memcpy(h, "RIFF", 4);
        Put32(h + 4, 36 + dataBytes);
        std::memcpy(h + 8, "WAVEfmt ", 8);
        Put32(h + 16, 16);
        Put32(h + 20, 1 | (2u << 16));      // PCM, two channels
        Put32(h + 24, AX_SAMPLE_RATE);      // frames per second
        Put32(h + 28, AX_SAMPLE_RATE * 4);  // bytes per second
        Put32(h + 32, 4 | (16u << 16));     // bytes per frame, bits per sample
        std::memcpy(h + 36, "data", 4);
        Put32(h + 40, dataBytes);
        std::fwrite(h, 1, sizeof(h), file_);
    }

    std::FILE* file_ = nullptr;
    uint64_t frames_ = 0;
};

static_assert(AX_MAX_VOICES <= 64, "the started voices are one bit each of a 64-bit word");

struct Ax {
    AXVoice voices[AX_MAX_VOICES];
    uint64_t started = 0;  // voices set running since the mixer last found them stopped (bit = index)
    AXFrameCallback callback = nullptr;
    AXExceedCallback exceed = nullptr;
    uint32_t mode = AX_MODE_STEREO;
    bool compressor = false;
    bool aiInitialised = false;

    // Remote outputs: rings of 16-bit samples, written and taken together.
    int16_t rmt[AX_RMT_CHANNELS][kRmtRing];
    uint64_t rmtWritten = 0;
    uint64_t rmtRead = 0;

    // Work buffers of one frame.
    int32_t tv[AX_TV_OUTPUTS][AX_SAMPLES_PER_FRAME];
    int32_t remote[AX_RMT_CHANNELS][AX_SAMPLES_PER_FRAME];
    int16_t speakers[AX_SAMPLES_PER_FRAME * 2];

    bool capturing = false;
    Host::HostVector<int16_t> capture;
    Host::HostVector<int16_t> captureOutputs;

    // The DSP's frames: an interrupt of the console clock (a periodic alarm of its own) while the library runs
    // and is not stepped by hand.
    OSAlarm frameAlarm;
    // Whether the library runs, whether it is stepped by hand and the frames mixed: written with interrupts
    // disabled and `control` held, read with either.
    std::mutex control;
    Host::ClockCondition changed;  // running turned off, or a frame was mixed
    bool running = false;
    bool manual = false;
    uint64_t framesMixed = 0;

    // The WAV file, written at interrupt time (guarded by the interrupt lock).
    WavWriter wav;
    uint32_t wavPeakVoices = 0;  // the most voices mixed in one frame while the WAV is written

    Ax() {
        std::memset(voices, 0, sizeof(voices));
        for (uint32_t i = 0; i < AX_MAX_VOICES; ++i) voices[i].index = i;
        std::memset(rmt, 0, sizeof(rmt));
    }

    // With interrupts disabled: the frames fall due every 3 ms from now on, or no more.
    void StartFrames();
    void StopFrames();
    static void FrameInterrupt(OSAlarm* alarm, OSContext* context);
    static void ManualFrames(void* count);
    void RunFrame();
    void MixVoice(AXVoice& v, bool anyRemote);
    void PushRemote(bool anyRemote);
};

Ax& A() {
    // Never destroyed: frames may fall due until the process ends. Static storage, not the heap, whose
    // blocks may belong to the game's memory.
    alignas(Ax) static unsigned char storage[sizeof(Ax)];
    static Ax* ax = new (storage) Ax();
    return *ax;
}

void CheckVoice(const AXVoice* voice) {
    if (!voice || voice < A().voices || voice >= A().voices + AX_MAX_VOICES) Fatal("not a voice of the library");
    if (voice->priority == 0) Fatal("a free voice was used");
}

// Host memory of the voice's sample at `address`; the range of the voice was checked when it was set.
inline const int16_t* SampleAt(uint32_t address) {
    return static_cast<const int16_t*>(Host::PhysicalRange(address * 2u, 2));
}

void CheckRange(const AXVoiceAddr& a) {
    if (a.format != AX_FORMAT_PCM16) Fatal("unsupported sample format");
    if (a.end < a.loopStart || a.current < a.loopStart || a.current > a.end) {
        Fatal("voice addresses out of order (the voice would play memory that is not its own)");
    }
    const uint64_t bytes = (static_cast<uint64_t>(a.end) - a.loopStart + 1) * 2;
    if (static_cast<uint64_t>(a.loopStart) * 2 > 0xFFFFFFFFull || bytes > 0xFFFFFFFFull ||
        !Host::PhysicalRange(a.loopStart * 2u, static_cast<uint32_t>(bytes))) {
        Fatal("voice samples outside console memory");
    }
}

inline uint16_t Step(uint16_t gain, int16_t step) {
    int32_t g = static_cast<int32_t>(gain) + step;
    return static_cast<uint16_t>(g < 0 ? 0 : (g > 0xFFFF ? 0xFFFF : g));
}

inline int16_t Clamp16(int32_t v) { return static_cast<int16_t>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v)); }

// Adds one output's share of a voice's samples `x` to `out`: its gain held, or moved by its step after
// every sample.
inline void MixOutput(int32_t* out, const int32_t* x, int n, uint16_t& gain, int16_t step, bool ramp) {
    if (!ramp) {
        const int32_t g = gain;
        for (int i = 0; i < n; ++i) out[i] += (x[i] * g) >> 15;
        return;
    }
    uint16_t g = gain;
    for (int i = 0; i < n; ++i) {
        out[i] += (x[i] * static_cast<int32_t>(g)) >> 15;
        g = Step(g, step);
    }
    gain = g;
}

void Ax::MixVoice(AXVoice& v, bool anyRemote) {
    const int16_t* base = SampleAt(v.addr.loopStart);
    const uint32_t length = v.addr.end - v.addr.loopStart + 1;
    const bool loop = v.addr.loop != 0;
    uint32_t pos = v.addr.current - v.addr.loopStart;
    // The frame's input samples first: n of them, fewer when the voice stops at its last sample.
    int32_t x[AX_SAMPLES_PER_FRAME];
    int n = 0;
    bool stopped = false;
    if (v.srcType == AX_SRC_TYPE_NONE) {
        // One input sample per output sample: runs up to the end of the samples.
        while (n < AX_SAMPLES_PER_FRAME) {
            const uint32_t take = std::min<uint32_t>(AX_SAMPLES_PER_FRAME - n, length - pos);
            // Through pointers, not 32-bit indices (which may wrap), so that the copy is done a vector at a time.
            const int16_t* const from = base + pos;
            int32_t* const to = x + n;
            for (uint32_t k = 0; k < take; ++k) to[k] = from[k];
            n += static_cast<int>(take);
            pos += take;
            if (pos < length) continue;
            if (loop) {
                pos = 0;
            } else {
                stopped = true;
                break;
            }
        }
    } else {
        const uint32_t ratio = static_cast<uint32_t>(v.srcRatio * 65536.0f + 0.5f);
        uint32_t fraction = v.fraction;
        // Where the frame stays before the last sample, every sample has the next one to lean towards (with
        // no fraction, it adds nothing).
        const uint64_t advance = (uint64_t(fraction) + uint64_t(ratio) * AX_SAMPLES_PER_FRAME) >> 16;
        if (pos + advance + 1 < length) {
            for (; n < AX_SAMPLES_PER_FRAME; ++n) {
                const int32_t s = base[pos];
                x[n] = s + static_cast<int32_t>((static_cast<int64_t>(base[pos + 1] - s) * fraction) >> 16);
                const uint32_t f = fraction + ratio;
                pos += f >> 16;
                fraction = f & 0xFFFF;
            }
        }
        while (n < AX_SAMPLES_PER_FRAME) {
            int32_t s = base[pos];
            if (fraction != 0) {
                const uint32_t next = pos + 1;
                const int32_t following = next < length ? base[next] : (loop ? base[0] : s);
                s += static_cast<int32_t>((static_cast<int64_t>(following - s) * fraction) >> 16);
            }
            x[n++] = s;
            const uint32_t f = fraction + ratio;
            pos += f >> 16;
            fraction = f & 0xFFFF;
            if (pos < length) continue;
            if (loop) {
                pos %= length;
            } else {
                stopped = true;
                break;
            }
        }
        v.fraction = fraction;
    }
    // Past the end the voice loops or stops at its last sample.
    if (stopped) {
        pos = length - 1;
        v.fraction = 0;
        v.state = AX_VOICE_STOP;
    }
    v.addr.current = v.addr.loopStart + pos;
    // The voice's own gain, then each output's.
    if (v.ve.step == 0) {
        const int32_t gain = v.ve.gain;
        for (int i = 0; i < n; ++i) x[i] = (x[i] * gain) >> 15;
    } else {
        uint16_t gain = v.ve.gain;
        for (int i = 0; i < n; ++i) {
            x[i] = (x[i] * static_cast<int32_t>(gain)) >> 15;
            gain = Step(gain, v.ve.step);
        }
        v.ve.gain = gain;
    }
    for (int o = 0; o < AX_TV_OUTPUTS; ++o) {
        if (v.mix.flags & AX_MIX_ON(o))
            MixOutput(tv[o], x, n, v.mix.gain[o], v.mix.step[o], (v.mix.flags & AX_MIX_RAMP(o)) != 0);
    }
    if (anyRemote && v.rmtOn) {
        for (int k = 0; k < AX_RMT_CHANNELS; ++k) {
            if (v.rmt.flags & AX_MIX_ON(k))
                MixOutput(remote[k], x, n, v.rmt.gain[k], v.rmt.step[k], (v.rmt.flags & AX_MIX_RAMP(k)) != 0);
        }
    }
}

void Ax::PushRemote(bool anyRemote) {
    // 96 samples at 32 kHz become 18 at 6 kHz: each the mean of its share of the input.
    for (int k = 0; k < AX_RMT_CHANNELS; ++k) {
        int16_t out[AX_RMT_SAMPLES_PER_FRAME] = {};
        for (int j = 0; anyRemote && j < AX_RMT_SAMPLES_PER_FRAME; ++j) {
            const int from = j * AX_SAMPLES_PER_FRAME / AX_RMT_SAMPLES_PER_FRAME;
            const int to = (j + 1) * AX_SAMPLES_PER_FRAME / AX_RMT_SAMPLES_PER_FRAME;
            int32_t sum = 0;
            for (int i = from; i < to; ++i) sum += remote[k][i];
            out[j] = Clamp16(sum / (to - from));
        }
        RingPieces(rmtWritten, AX_RMT_SAMPLES_PER_FRAME, [this, k, &out](uint32_t ring, uint32_t flat, uint32_t n) {
            std::memcpy(&rmt[k][ring], out + flat, n * sizeof(int16_t));
        });
    }
    rmtWritten += AX_RMT_SAMPLES_PER_FRAME;
    // Samples nobody took are overwritten.
    if (rmtWritten - rmtRead > kRmtRing) rmtRead = rmtWritten - kRmtRing;
}

// One audio frame, interrupts disabled: the program's callback, then the voices' 96 samples.
void Ax::RunFrame() {
    Host::DueWork work("AX's audio frame");
    {
        InterruptsOff off;
        if (callback) {
            Host::DueWork inCallback("AX's audio frame callback", reinterpret_cast<const void*>(callback));
            callback();
        }
        // Only the voices that were started are looked at; those found stopped or freed leave the set.
        bool anyRemote = false;
        uint32_t running = 0;
        uint64_t playing = 0;
        for (uint64_t m = started; m != 0; m &= m - 1) {
            const int i = __builtin_ctzll(m);
            const AXVoice& v = voices[i];
            if (v.priority == 0 || v.state != AX_VOICE_RUN) continue;
            playing |= uint64_t(1) << i;
            anyRemote = anyRemote || v.rmtOn;
            ++running;
        }
        started = playing;
        const bool any = playing != 0;
        if (any) {
            std::memset(tv, 0, sizeof(tv));
            if (anyRemote) std::memset(remote, 0, sizeof(remote));
            for (uint64_t m = playing; m != 0; m &= m - 1) MixVoice(voices[__builtin_ctzll(m)], anyRemote);
        }
        PushRemote(anyRemote);
        const bool wavOpen = wav.IsOpen();
        // What the speakers play: only a capture or the WAV file reads it.
        if (capturing || wavOpen) {
            for (int i = 0; i < AX_SAMPLES_PER_FRAME; ++i) {
                int32_t l = any ? tv[AX_OUT_L][i] : 0, r = any ? tv[AX_OUT_R][i] : 0;
                if (any && mode == AX_MODE_SURROUND) {
                    // Surround is matrixed into the two TV channels.
                    const int32_t s = tv[AX_OUT_S][i] * 181 / 256;
                    l -= s;
                    r += s;
                } else if (any && mode == AX_MODE_DPL2) {
                    const int32_t ls = tv[AX_OUT_S][i], rs = tv[AX_OUT_RS][i];
                    l -= (ls * 222 + rs * 125) / 256;
                    r += (ls * 125 + rs * 222) / 256;
                }
                speakers[2 * i] = Clamp16(l);
                speakers[2 * i + 1] = Clamp16(r);
            }
        }
        if (capturing) {
            capture.insert(capture.end(), speakers, speakers + AX_SAMPLES_PER_FRAME * 2);
            for (int i = 0; i < AX_SAMPLES_PER_FRAME; ++i) {
                for (int o = 0; o < AX_TV_OUTPUTS; ++o) captureOutputs.push_back(any ? Clamp16(tv[o][i]) : 0);
            }
        }
        if (wavOpen) {
            wav.Write(speakers, AX_SAMPLES_PER_FRAME * 2);
            if (running > wavPeakVoices) wavPeakVoices = running;
        }
    }
}

// The frames are the DSP's, and come with its interrupt: every 3 ms of the console clock (virtual or real) while
// the library runs, as an alarm of the clock. They are delivered where the clock moves, as every alarm is: with
// the virtual clock by the thread that moves it, at their times, in order with the other alarms and before
// the threads due with them run; with the real clock by the host thread that delivers alarms. Like every
// alarm they run at interrupt time, on the interrupt stack: the mixing is the DSP's work, never on a console
// thread's stack.
void Ax::StartFrames() {
    OSCancelAlarm(&frameAlarm);
    OSSetPeriodicAlarm(&frameAlarm, OSGetTime() + kFrameTicks, kFrameTicks, &Ax::FrameInterrupt);
}

void Ax::StopFrames() { OSCancelAlarm(&frameAlarm); }

// An alarm's handler: the clock delivers it at interrupt time already.
void Ax::FrameInterrupt(OSAlarm*, OSContext*) {
    Ax& a = A();
    a.RunFrame();
    std::lock_guard<std::mutex> lock(a.control);
    ++a.framesMixed;
    a.changed.NotifyAll();
}

void Ax::ManualFrames(void* count) {
    for (uint32_t i = *static_cast<uint32_t*>(count); i > 0; --i) A().RunFrame();
}

void FinishWavAtLeave() { AXHost::FinishWav(); }

}  // namespace

extern "C" {

void AIInit(uint8_t*) { A().aiInitialised = true; }

void AXInit(void) {
    Ax& a = A();
    {
        InterruptsOff off;
        for (AXVoice& v : a.voices) {
            const uint32_t index = v.index;
            std::memset(&v, 0, sizeof(v));
            v.index = index;
        }
        a.callback = nullptr;
        a.exceed = nullptr;
        a.mode = AX_MODE_STEREO;
        a.rmtRead = a.rmtWritten;
    }
    const std::string wavPath = Host::Setting("AUDIO_WAV");
    InterruptsOff off;
    if (!wavPath.empty() && !a.wav.IsOpen() && a.wav.Open(wavPath)) {
        static bool hooked = false;
        if (!hooked) {
            hooked = true;
            Host::AddLeaveHook(&FinishWavAtLeave);
        }
    }
    bool frames;
    {
        std::lock_guard<std::mutex> lock(a.control);
        a.running = true;
        frames = !a.manual;
    }
    if (frames) a.StartFrames();
}

void AXQuit(void) {
    Ax& a = A();
    {
        InterruptsOff off;
        a.StopFrames();
        std::lock_guard<std::mutex> lock(a.control);
        a.running = false;
        a.changed.NotifyAll();
    }
    {
        InterruptsOff off;
        a.callback = nullptr;
        a.exceed = nullptr;
        for (AXVoice& v : a.voices) v.priority = 0;
    }
    AXHost::FinishWav();
}

void AXSetMode(uint32_t mode) {
    InterruptsOff off;
    A().mode = mode;
}

uint32_t AXGetMode(void) {
    InterruptsOff off;
    return A().mode;
}

void AXSetCompressor(uint32_t on) {
    InterruptsOff off;
    A().compressor = on != 0;
}

AXFrameCallback AXRegisterCallback(AXFrameCallback callback) {
    InterruptsOff off;
    AXFrameCallback old = A().callback;
    A().callback = callback;
    return old;
}

AXExceedCallback AXRegisterExceedCallback(AXExceedCallback callback) {
    InterruptsOff off;
    AXExceedCallback old = A().exceed;
    A().exceed = callback;
    return old;
}

AXVoice* AXAcquireVoice(uint32_t priority, AXVoiceCallback dropped, void* context) {
    if (priority == 0 || priority > AX_PRIORITY_MAX) Fatal("voice priority out of range");
    InterruptsOff off;
    for (AXVoice& v : A().voices) {
        if (v.priority != 0) continue;
        const uint32_t index = v.index;
        std::memset(&v, 0, sizeof(v));
        v.index = index;
        v.priority = priority;
        v.dropped = dropped;
        v.context = context;
        v.addr.format = AX_FORMAT_PCM16;
        v.srcRatio = 1.0f;
        return &v;
    }
    return nullptr;
}

void AXFreeVoice(AXVoice* voice) {
    InterruptsOff off;
    CheckVoice(voice);
    voice->state = AX_VOICE_STOP;
    voice->priority = 0;
}

void AXSetVoiceState(AXVoice* voice, uint32_t state) {
    InterruptsOff off;
    CheckVoice(voice);
    if (state == AX_VOICE_RUN && !voice->hasSamples) Fatal("voice run without samples");
    voice->state = state;
    if (state == AX_VOICE_RUN) A().started |= uint64_t(1) << voice->index;
}

void AXSetVoiceAddr(AXVoice* voice, const AXVoiceAddr* addr) {
    InterruptsOff off;
    CheckVoice(voice);
    CheckRange(*addr);
    voice->addr = *addr;
    voice->fraction = 0;
    voice->hasSamples = 1;
}

void AXSetVoiceCurrentAddr(AXVoice* voice, uint32_t current) {
    InterruptsOff off;
    CheckVoice(voice);
    AXVoiceAddr a = voice->addr;
    a.current = current;
    CheckRange(a);
    voice->addr.current = current;
    voice->fraction = 0;
}

void AXSetVoiceLoop(AXVoice* voice, uint32_t loop) {
    InterruptsOff off;
    CheckVoice(voice);
    voice->addr.loop = loop ? 1 : 0;
}

void AXSetVoiceVe(AXVoice* voice, const AXVoiceVe* ve) {
    InterruptsOff off;
    CheckVoice(voice);
    voice->ve = *ve;
}

void AXSetVoiceMix(AXVoice* voice, const AXVoiceMix* mix) {
    InterruptsOff off;
    CheckVoice(voice);
    voice->mix = *mix;
}

void AXSetVoiceRmtOn(AXVoice* voice, uint32_t on) {
    InterruptsOff off;
    CheckVoice(voice);
    voice->rmtOn = on ? 1 : 0;
}

void AXSetVoiceRmtMix(AXVoice* voice, const AXVoiceRmtMix* mix) {
    InterruptsOff off;
    CheckVoice(voice);
    voice->rmt = *mix;
}

void AXSetVoiceSrcType(AXVoice* voice, uint32_t type) {
    InterruptsOff off;
    CheckVoice(voice);
    if (type > AX_SRC_TYPE_1) Fatal("unknown sample-rate converter");
    voice->srcType = type;
    if (type == AX_SRC_TYPE_NONE) voice->fraction = 0;
}

void AXSetVoiceSrcRatio(AXVoice* voice, float ratio) {
    InterruptsOff off;
    CheckVoice(voice);
    if (!(ratio > 0.0f) || ratio > 8.0f) Fatal("sample-rate ratio out of range");
    voice->srcRatio = ratio;
}

uint32_t AXRmtGetSamplesLeft(void) {
    InterruptsOff off;
    return static_cast<uint32_t>(A().rmtWritten - A().rmtRead);
}

uint32_t AXRmtGetSamples(int32_t chan, int16_t* buffer, uint32_t count) {
    InterruptsOff off;
    Ax& a = A();
    if (chan < 0 || chan >= AX_RMT_CHANNELS) return 0;
    const uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(a.rmtWritten - a.rmtRead));
    RingPieces(a.rmtRead, n, [&a, chan, buffer](uint32_t ring, uint32_t flat, uint32_t m) {
        std::memcpy(buffer + flat, &a.rmt[chan][ring], m * sizeof(int16_t));
    });
    return n;
}

uint32_t AXRmtAdvancePtr(uint32_t count) {
    InterruptsOff off;
    Ax& a = A();
    const uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(a.rmtWritten - a.rmtRead));
    a.rmtRead += n;
    return n;
}

}  // extern "C"

namespace AXHost {

int64_t FrameTicks() { return kFrameTicks; }

uint64_t FramesMixed() {
    std::lock_guard<std::mutex> lock(A().control);
    return A().framesMixed;
}

void StepFrames(uint32_t count) {
    Ax& a = A();
    std::unique_lock<std::mutex> lock(a.control);
    if (!a.running) Fatal("StepFrames while the library is not running");
    const uint64_t target = a.framesMixed + count;
    a.changed.Wait(lock, [&a, target] { return a.framesMixed >= target || !a.running; });
}

void SetManualFrames(bool manual) {
    Ax& a = A();
    InterruptsOff off;
    bool frames;
    {
        std::lock_guard<std::mutex> lock(a.control);
        if (a.manual == manual) return;
        a.manual = manual;
        frames = a.running;
    }
    if (!frames) return;
    if (manual) {
        a.StopFrames();
    } else {
        a.StartFrames();
    }
}

void MixFramesHere(uint32_t count) { OSStandIn::RunAtInterruptTime(&Ax::ManualFrames, &count); }

void StartCapture() {
    InterruptsOff off;
    A().capturing = true;
}

void StopCapture() {
    InterruptsOff off;
    A().capturing = false;
}

std::vector<int16_t> TakeCapture() {
    InterruptsOff off;
    std::vector<int16_t> out(A().capture.begin(), A().capture.end());
    A().capture.clear();
    return out;
}

std::vector<int16_t> TakeCaptureOutputs() {
    InterruptsOff off;
    std::vector<int16_t> out(A().captureOutputs.begin(), A().captureOutputs.end());
    A().captureOutputs.clear();
    return out;
}

AXVoice* Voice(uint32_t index) { return index < AX_MAX_VOICES ? &A().voices[index] : nullptr; }

uint32_t VoicesInUse() {
    InterruptsOff off;
    uint32_t n = 0;
    for (const AXVoice& v : A().voices) n += v.priority != 0 ? 1 : 0;
    return n;
}

void DropVoice(AXVoice* voice) {
    InterruptsOff off;
    CheckVoice(voice);
    AXVoiceCallback dropped = voice->dropped;
    voice->state = AX_VOICE_STOP;
    voice->priority = 0;
    if (dropped) dropped(voice);
}

bool IsCompressorOn() {
    InterruptsOff off;
    return A().compressor;
}

void FinishWav() {
    Ax& a = A();
    uint32_t peak;
    {
        InterruptsOff off;
        if (!a.wav.IsOpen()) return;
        a.wav.Close();
        peak = a.wavPeakVoices;
        a.wavPeakVoices = 0;
    }
    std::printf("sound: TV output written, at most %u voices playing at once\n", peak);
}

}  // namespace AXHost
