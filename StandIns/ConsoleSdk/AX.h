#pragma once
// Stand-in for the console's audio DSP library (AX) and audio interface (AI), written from what the engine
// expects of each call. A fixed set of AX_MAX_VOICES voices plays 16-bit PCM from console memory (sample
// addresses are physical byte addresses / 2, see OSCachedToPhysical) into four TV outputs and, for voices
// that feed them, four remote outputs at 6 kHz. One audio frame of 96 samples is mixed every 3 ms of the
// console clock (virtual or real), as an interrupt of the clock: at interrupt time (interrupt lock held, on
// the interrupt stack), by the thread that moves the clock. The registered frame callback runs first, and
// what it sets applies to that frame's samples.
// Voices' fields are read by the program with interrupts disabled and changed only through the calls.
#include <cstdint>

#define AX_MAX_VOICES 64
#define AX_PRIORITY_MAX 31
#define AX_SAMPLE_RATE 32000
#define AX_SAMPLES_PER_FRAME 96
#define AX_RMT_SAMPLE_RATE 6000
#define AX_RMT_SAMPLES_PER_FRAME 18
#define AX_RMT_CHANNELS 4

// Voice states.
#define AX_VOICE_STOP 0
#define AX_VOICE_RUN 1

// Sample formats.
#define AX_FORMAT_PCM16 1

// Sample-rate converters: none (one input sample per output sample) or type 1 (linear interpolation at
// the voice's ratio of input to output samples).
#define AX_SRC_TYPE_NONE 0
#define AX_SRC_TYPE_1 1

// Output modes.
#define AX_MODE_STEREO 0
#define AX_MODE_SURROUND 1
#define AX_MODE_DPL2 2

// The four TV outputs of a voice's mix: front left, front right, surround (left surround in Pro Logic II)
// and right surround (Pro Logic II).
#define AX_TV_OUTPUTS 4
#define AX_OUT_L 0
#define AX_OUT_R 1
#define AX_OUT_S 2
#define AX_OUT_RS 3

// Mixer flags of AXVoiceMix and AXVoiceRmtMix: output o is mixed (ON) and its gain moves by its step
// after every sample (RAMP). AX_MIX_DPL2 marks a voice for Pro Logic II encoding.
#define AX_MIX_ON(o) (1u << (o))
#define AX_MIX_RAMP(o) (1u << (8 + (o)))
#define AX_MIX_DPL2 (1u << 16)

// Gains are unsigned 16-bit with 32768 as unity; steps are added after every sample.
struct AXVoiceAddr {
    uint16_t loop;  // non-zero: the voice goes on at loopStart after end
    uint16_t format;
    uint32_t loopStart;  // sample addresses
    uint32_t end;        // the last sample played
    uint32_t current;
};

struct AXVoiceVe {
    uint16_t gain;
    int16_t step;
};

struct AXVoiceMix {
    uint16_t gain[AX_TV_OUTPUTS];
    int16_t step[AX_TV_OUTPUTS];
    uint32_t flags;
};

struct AXVoiceRmtMix {
    uint16_t gain[AX_RMT_CHANNELS];
    int16_t step[AX_RMT_CHANNELS];
    uint32_t flags;
};

struct AXVoice;
typedef void (*AXVoiceCallback)(AXVoice* voice);
typedef void (*AXFrameCallback)(void);
typedef void (*AXExceedCallback)(uint32_t cycles);

struct AXVoice {
    uint32_t index;
    uint32_t priority;  // 0 while the voice is free
    uint32_t state;
    AXVoiceAddr addr;
    AXVoiceVe ve;
    AXVoiceMix mix;
    AXVoiceRmtMix rmt;
    uint32_t rmtOn;  // the voice feeds the remote outputs
    uint32_t srcType;
    float srcRatio;
    AXVoiceCallback dropped;
    void* context;  // the owner's, given at AXAcquireVoice
    // The stand-in's own.
    uint32_t fraction;    // position between two samples, 16.16
    uint32_t hasSamples;  // AXSetVoiceAddr was called
};

extern "C" {

// The audio interface: the TV output's DMA. The stack argument is not used.
void AIInit(uint8_t* stack);

// Starts the library: every voice free, no callback, stereo, and audio frames from now on. AXQuit frees
// every voice and stops the frames.
void AXInit(void);
void AXQuit(void);
void AXSetMode(uint32_t mode);
uint32_t AXGetMode(void);
void AXSetCompressor(uint32_t on);
// Each returns the callback it replaces; null unregisters.
AXFrameCallback AXRegisterCallback(AXFrameCallback callback);
AXExceedCallback AXRegisterExceedCallback(AXExceedCallback callback);

// A free voice, stopped and silent, or null when every voice is taken (a voice of lower priority is never
// taken from its owner here). `dropped` is called should the library take the voice back.
AXVoice* AXAcquireVoice(uint32_t priority, AXVoiceCallback dropped, void* context);
void AXFreeVoice(AXVoice* voice);
void AXSetVoiceState(AXVoice* voice, uint32_t state);
// Addresses must lie in console memory, in one arena, with loopStart <= current <= end (fatal otherwise:
// the DSP would read memory that is not the voice's).
void AXSetVoiceAddr(AXVoice* voice, const AXVoiceAddr* addr);
void AXSetVoiceCurrentAddr(AXVoice* voice, uint32_t current);
void AXSetVoiceLoop(AXVoice* voice, uint32_t loop);
void AXSetVoiceVe(AXVoice* voice, const AXVoiceVe* ve);
void AXSetVoiceMix(AXVoice* voice, const AXVoiceMix* mix);
void AXSetVoiceRmtOn(AXVoice* voice, uint32_t on);
void AXSetVoiceRmtMix(AXVoice* voice, const AXVoiceRmtMix* mix);
void AXSetVoiceSrcType(AXVoice* voice, uint32_t type);
void AXSetVoiceSrcRatio(AXVoice* voice, float ratio);

// The remote outputs (6000 samples per second each), all four advancing together: the samples not yet
// taken, a copy of up to `count` of one remote's (returns how many) and the step past them.
uint32_t AXRmtGetSamplesLeft(void);
uint32_t AXRmtGetSamples(int32_t chan, int16_t* buffer, uint32_t count);
uint32_t AXRmtAdvancePtr(uint32_t count);

}  // extern "C"
