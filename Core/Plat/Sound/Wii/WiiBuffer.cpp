/*
 * Plays 16-bit PCM through DSP voices, with one voice and one ring of samples for each channel.
 * Calls from the program mostly record what is wanted, such as the next state or the target gains,
 * with interrupts off. The frame callback then carries it out, ramping gains over a frame so that
 * starts, stops and pauses do not click. Start acquires the voice at once, but it first runs from
 * the callback, which also frees it when the sound ends or has faded out. Streams add a second
 * flow: samples are copied into the ring, then committed, and the callback returns the space as
 * they are played.
 */
#include "Core/Plat/Sound/Wii/WiiBuffer.h"

#include <cstring>

#include "ConsoleSdk/AX.h"
#include "ConsoleSdk/GX.h"
#include "ConsoleSdk/OS.h"
#include "ConsoleSdk/OSArena.h"
#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/Memory/Policy.h"
#include "Core/CrossPlat/Thread/Event.h"
#include "Core/Plat/Sound/Wii/InterruptsOff.h"

namespace QZCore {
namespace Sound {

namespace {

const u32 kVoicePriority = 31;

// A straight ramp from `from` to `to` over one frame (integer division, towards zero).
inline s16 RampStep(u16 from, u16 to) {
    // Both ends are widened to signed 32 bits so that a falling ramp gets a negative step. The
    // largest change, 65535 / 96 = 682, fits the result. A change of less than 96 gives a step of
    // 0 and takes effect as a jump on the next frame.
    return static_cast<s16>((static_cast<s32>(to) - static_cast<s32>(from)) /
                            static_cast<s32>(WiiBuffer::kFrameSamples));
}

// One frame's ramps of four outputs from `last` to `next`: the gains to start at and their steps, and the
// mixer flags (an output takes part while either end of its ramp is heard).
u32 RampOutputs(const u16 last[4], const u16 next[4], u16 gain[4], s16 step[4]) {
    u32 flags = 0;
    for (int o = 0; o < 4; ++o) {
        // Starts from the previous target, not from where its ramp ended, so the rounding does not
        // add up: 0 to 32768 takes steps of 341 and ends at 32736, and the next frame starts at
        // 32768.
        gain[o] = last[o];
        step[o] = RampStep(last[o], next[o]);
        if (last[o] != 0 || next[o] != 0) flags |= AX_MIX_ON(o);
        if (step[o] != 0) flags |= AX_MIX_RAMP(o);
    }
    return flags;
}

// Whether a voice's outputs are not yet at `next`, or still move.
bool OutputsChange(const u16 next[4], const u16 gain[4], const s16 step[4]) {
    for (int o = 0; o < 4; ++o) {
        // A step left over from a finished ramp counts as a change, because another write is
        // needed to set it to 0 and hold the gain at its target.
        if (next[o] != gain[o] || step[o] != 0) return true;
    }
    return false;
}

}  // namespace

// ---- Channel --------------------------------------------------------------------------------------------

WiiBuffer::Channel::Channel(u32 speakerMask, MixMode mixMode, bool isStream, u32 size)
    : speakerMask_(speakerMask),
      mixMode_(mixMode),
      isStream_(isStream),
      isLooping_(isStream),
      sampleRate_(DSP_SAMPLE_RATE),
      lastVe_(0),
      lastMix_(),
      nextMix_(),
      pcmBuffer_(nullptr),
      pcmBufferSize_(size > 0 ? size : 1),
      bufferAvailSpace_(pcmBufferSize_),
      bufferWritePtr_(0),
      lastPlayPosition_(0),
      axVoice_(nullptr),
      currentState_(STOPPED),
      nextState_(STOPPED),
      needRestart_(false),
      volumesUpdated_(false) {
    // The ring starts on a 32-byte boundary, the size of a cache line here, since cache flushes
    // work on whole lines.
    pcmBuffer_ = static_cast<s16*>(
        Memory::Policies::Sound().Alloc(pcmBufferSize_ * sizeof(s16), Memory::IAllocator::NORMAL, 32));
    std::memset(pcmBuffer_, 0, pcmBufferSize_ * sizeof(s16));
}

WiiBuffer::Channel::~Channel() {
    // The DSP reads the ring directly and the voice's callback holds a pointer to this channel, so
    // both must outlive the voice.
    QZ_ASSERT_MSG(axVoice_ == nullptr, "Sound: a buffer was deleted while its voice played");
    Memory::Policy::Free(pcmBuffer_);
}

// Voice addresses for PCM16 count 16-bit samples of physical memory, hence the halved byte
// address.
u32 WiiBuffer::Channel::SampleAddress() const { return OSCachedToPhysical(pcmBuffer_) / 2; }

void WiiBuffer::Channel::Start() {
    if (!axVoice_) {
        // The channel is passed as context, which is how VoiceDroppedCallback finds it again.
        axVoice_ = AXAcquireVoice(kVoicePriority, &VoiceDroppedCallback, this);
        QZ_ASSERT_MSG(axVoice_ != nullptr, "Sound: no voice left (all %u in use)", static_cast<u32>(AX_MAX_VOICES));
        InitVoice();
        nextState_ = STARTING;
    } else if (!isStream_ || nextState_ == STOPPED) {
        // A static sound restarts from its beginning after fading out; a stream stopped while it still fades
        // resumes.
        nextState_ = STARTING;
    }
}

// Only a request: the callback fades the voice and frees it once lastVe_ is 0, so HasVoice stays
// true until then.
void WiiBuffer::Channel::Stop() { nextState_ = STOPPED; }

void WiiBuffer::Channel::InitVoice() {
    AXVoiceAddr addr;
    addr.loop = isLooping_ ? 1 : 0;
    addr.format = AX_FORMAT_PCM16;
    addr.loopStart = SampleAddress();
    // The end address is that of the last sample and not one past it: 3200 samples from address S
    // end at S + 3199.
    addr.end = addr.loopStart + pcmBufferSize_ - 1;
    addr.current = addr.loopStart;
    AXSetVoiceAddr(axVoice_, &addr);
    // The voice begins silent, so its first volume update ramps up from 0. A zero lastVe_ also
    // tells the STARTING state that no old sound has to fade first.
    lastVe_ = 0;
    const AXVoiceVe ve = {0, 0};
    AXSetVoiceVe(axVoice_, &ve);
    AXVoiceMix mix;
    std::memset(&mix, 0, sizeof(mix));
    AXSetVoiceMix(axVoice_, &mix);
    AXVoiceRmtMix rmt;
    std::memset(&rmt, 0, sizeof(rmt));
    AXSetVoiceRmtMix(axVoice_, &rmt);
    AXSetVoiceRmtOn(axVoice_, 0);
}

// Works out the target gains only; UpdateVolumes moves the voice to them on a later frame. Outputs
// that a mix mode does not set stay at 0.
void WiiBuffer::Channel::SetSpeakerLevels(const SpeakerLevels& levels) {
    if (!(levels != speakerLevels_)) return;
    speakerLevels_ = levels;
    SpkrMix mix = {};
    switch (mixMode_) {
        case MONO: {
            SpeakerLevels::DownmixMono m;
            levels.ToMono(speakerMask_, m);
            // The mono level is split evenly: an intensity of 1.0 gives 0.5 to each side.
            mix.fl = mix.fr = dbToLinear_.FromIntensity(0.5f * m.m);
            break;
        }
        case STEREO: {
            SpeakerLevels::DownmixStereo s;
            levels.ToStereo(speakerMask_, s);
            mix.fl = dbToLinear_.FromIntensity(s.l);
            mix.fr = dbToLinear_.FromIntensity(s.r);
            break;
        }
        case SURROUND: {
            SpeakerLevels::DownmixSurround s;
            levels.ToDolbySurround(speakerMask_, s);
            mix.fl = dbToLinear_.FromIntensity(s.fl);
            mix.fr = dbToLinear_.FromIntensity(s.fr);
            // The single surround signal goes out through bl alone, and br stays silent in this
            // mode.
            mix.bl = dbToLinear_.FromIntensity(s.s);
            break;
        }
        case PROLOGIC2: {
            SpeakerLevels::DownmixProLogic2 p;
            levels.ToDolbyProLogic2(speakerMask_, p);
            mix.fl = dbToLinear_.FromIntensity(p.fl);
            mix.fr = dbToLinear_.FromIntensity(p.fr);
            mix.bl = dbToLinear_.FromIntensity(p.bl);
            mix.br = dbToLinear_.FromIntensity(p.br);
            break;
        }
    }
    for (u32 k = 0; k < 4; ++k)
        mix.rmt[k] = dbToLinear_.FromIntensity(levels.GetLevel(SpeakerLevels::CONTROLLER_0 + k));
    nextMix_ = mix;
}

void WiiBuffer::Channel::SetSampleRate(u32 rate) {
    if (rate == sampleRate_) return;
    sampleRate_ = rate;
    // Without a voice the rate is just stored, and FrameCallback applies it when the sound starts.
    if (axVoice_) ApplySampleRate();
}

void WiiBuffer::Channel::ApplySampleRate() {
    if (sampleRate_ == DSP_SAMPLE_RATE) {
        AXSetVoiceSrcType(axVoice_, AX_SRC_TYPE_NONE);
    } else {
        AXSetVoiceSrcType(axVoice_, AX_SRC_TYPE_1);
        // The ratio is the number of source samples used per output sample: 16000 gives 0.5 and
        // 48000 gives 1.5. At 32000 no conversion is needed.
        AXSetVoiceSrcRatio(axVoice_, static_cast<float>(sampleRate_) / static_cast<float>(DSP_SAMPLE_RATE));
    }
}

// Needs a voice. Ramps the volume and both mixes from the last targets to the new ones, and writes
// to the voice only where something changes or still moves.
void WiiBuffer::Channel::UpdateVolumes(float levelDb) {
    // One ramp a frame: a second call in the same frame would restart the ramp at its target.
    if (volumesUpdated_) return;
    volumesUpdated_ = true;
    AXVoice* v = axVoice_;
    const u16 target = dbToLinear_(levelDb);
    if (target != v->ve.gain || v->ve.step != 0) {
        // For a steady target of 32768 from silence, the first frame writes gain 0 with step 341
        // and the second writes gain 32768 with step 0.
        const AXVoiceVe ve = {lastVe_, RampStep(lastVe_, target)};
        AXSetVoiceVe(v, &ve);
        lastVe_ = target;
    }

    const u16 lastTv[4] = {lastMix_.fl, lastMix_.fr, lastMix_.bl, lastMix_.br};
    const u16 nextTv[4] = {nextMix_.fl, nextMix_.fr, nextMix_.bl, nextMix_.br};
    if (OutputsChange(nextTv, v->mix.gain, v->mix.step)) {
        AXVoiceMix mix;
        std::memset(&mix, 0, sizeof(mix));
        mix.flags = RampOutputs(lastTv, nextTv, mix.gain, mix.step);
        // The flags are built anew for each write, so the mode bit has to be added each time.
        if (mixMode_ == PROLOGIC2) mix.flags |= AX_MIX_DPL2;
        AXSetVoiceMix(v, &mix);
    }
    if (OutputsChange(nextMix_.rmt, v->rmt.gain, v->rmt.step)) {
        AXVoiceRmtMix rmt;
        std::memset(&rmt, 0, sizeof(rmt));
        rmt.flags = RampOutputs(lastMix_.rmt, nextMix_.rmt, rmt.gain, rmt.step);
        AXSetVoiceRmtMix(v, &rmt);
        // The voice feeds the remotes while any remote output takes part.
        const u32 anyOn = AX_MIX_ON(0) | AX_MIX_ON(1) | AX_MIX_ON(2) | AX_MIX_ON(3);
        // A remote output that falls to 0 still takes part during its last ramp, so the voice is
        // cut off from the remotes one frame later, without a click.
        AXSetVoiceRmtOn(v, rmt.flags & anyOn ? 1 : 0);
    }
    lastMix_ = nextMix_;
}

// The count must not exceed the free space. The write position moves only in a local copy, so the
// callback does not count these samples as queued until CommitSamples.
void WiiBuffer::Channel::CopySamples(const s16* samples, u32 count, u32 stride, u32 offset) {
    u32 write = bufferWritePtr_;
    u32 left = count;
    const s16* in = samples + offset;
    while (left > 0) {
        // Splits the copy at the end of the ring: with 4000 samples, writing 300 at 3900 copies
        // 100 there and 200 at the start.
        const u32 run = left < pcmBufferSize_ - write ? left : pcmBufferSize_ - write;
        s16* out = pcmBuffer_ + write;
        if (stride == 1) {
            std::memcpy(out, in, run * sizeof(s16));
        } else {
            // Picks one channel out of interleaved frames: stride 2 and offset 1 take samples 1,
            // 3, 5 and so on.
            for (u32 i = 0; i < run; ++i) out[i] = in[i * stride];
        }
        // The DSP reads main memory and not the processor's cache, so the samples must be written
        // back before they are played.
        DCFlushRange(out, run * sizeof(s16));
        in += run * stride;
        left -= run;
        write = (write + run) % pcmBufferSize_;
    }
}

void WiiBuffer::Channel::CommitSamples(u32 count) {
    // A count above the free space would wrap this unsigned value. Interrupts must be off because
    // the callback adds to the same field.
    bufferAvailSpace_ -= count;
    bufferWritePtr_ = (bufferWritePtr_ + count) % pcmBufferSize_;
}

void WiiBuffer::Channel::FrameCallback(bool running, float levelDb) {
    if (!axVoice_) return;
    // Opens the frame's single volume update; whichever call to UpdateVolumes comes first below
    // decides the ramp.
    volumesUpdated_ = false;
    AXVoice* v = axVoice_;
    if (!running) {
        if (v->state == AX_VOICE_RUN) {
            // A pause takes two steps: one callback fades the voice, and a later one that finds it
            // silent stops it. The voice is kept, so playback can go on from the same place.
            if (lastVe_ == 0) {
                AXSetVoiceState(v, AX_VOICE_STOP);
                needRestart_ = true;
            } else {
                UpdateVolumes(-96.0f);
            }
        }
        // The switch below is not reached while the device is paused, so a channel stopped
        // meanwhile gives its voice back here.
        if (nextState_ == STOPPED && v->state == AX_VOICE_STOP) {
            AXFreeVoice(v);
            axVoice_ = nullptr;
            needRestart_ = false;
            currentState_ = STOPPED;
        }
        return;
    }
    if (needRestart_) {
        // The gain is set before the voice runs, so that its first samples are already part of the
        // ramp. Later updates in this frame do nothing.
        UpdateVolumes(levelDb);
        AXSetVoiceState(v, AX_VOICE_RUN);
        needRestart_ = false;
    }
    switch (nextState_) {
        case STARTING:
            // The voice still sounds from before, so it fades first; the restart waits for a
            // callback that finds it silent.
            if (lastVe_ != 0) {
                UpdateVolumes(-96.0f);
                break;
            }
            // A stream waits until 1536 samples are queued, which is 16 frames or 48 ms at 32000 a
            // second.
            if (isStream_ && Queued() < kStartSamples) break;
            UpdateVolumes(levelDb);
            // A stream goes on from the last position counted as played, which keeps Queued in
            // line with the samples ahead of the voice. A static sound starts at its first sample.
            AXSetVoiceCurrentAddr(v, v->addr.loopStart + (isStream_ ? lastPlayPosition_ : 0));
            // Set again because SetLooping may have changed the flag since InitVoice.
            AXSetVoiceLoop(v, isLooping_ ? 1 : 0);
            ApplySampleRate();
            AXSetVoiceState(v, AX_VOICE_RUN);
            currentState_ = nextState_ = PLAYING;
            break;
        case PLAYING:
            if (isStream_) {
                if (v->state == AX_VOICE_STOP) {
                    // Starved: resumes where it stopped once enough is queued again.
                    if (Queued() >= kStartSamples) {
                        UpdateVolumes(levelDb);
                        AXSetVoiceState(v, AX_VOICE_RUN);
                    }
                    break;
                }
                const u32 position = v->addr.current - v->addr.loopStart;
                s32 consumed = static_cast<s32>(position) - static_cast<s32>(lastPlayPosition_);
                // A negative difference means that the voice wrapped: from 3900 to 100 in a ring
                // of 4000 is -3800 + 4000 = 200 samples. This relies on less than a full ring
                // being played between two callbacks.
                if (consumed < 0) consumed += static_cast<s32>(pcmBufferSize_);
                lastPlayPosition_ = position;
                bufferAvailSpace_ += static_cast<u32>(consumed);
                // If the voice ran past the queued samples, the space would exceed the ring and
                // Queued would wrap to a huge number.
                if (bufferAvailSpace_ > pcmBufferSize_) bufferAvailSpace_ = pcmBufferSize_;
                // The fade begins while samples remain. At 128000 a second a frame uses 384, so if
                // the last callback saw 768 queued, 384 are left here, just enough for a one-frame
                // fade.
                if (Queued() < kStarveSamples) {
                    if (lastVe_ == 0) {
                        AXSetVoiceState(v, AX_VOICE_STOP);
                    } else {
                        UpdateVolumes(-96.0f);
                    }
                } else {
                    UpdateVolumes(levelDb);
                }
            } else {
                UpdateVolumes(levelDb);
                // SetLooping only stores the flag; this passes a switch-off to the running voice,
                // which then ends at the end of the ring.
                if (!isLooping_ && v->addr.loop) AXSetVoiceLoop(v, 0);
                // A voice that does not loop stops by itself at its last sample. Freeing it here
                // is what makes IsPlaying turn false.
                if (v->state == AX_VOICE_STOP) {
                    AXFreeVoice(v);
                    axVoice_ = nullptr;
                    currentState_ = nextState_ = STOPPED;
                }
            }
            break;
        case STOPPED:
            // Also true for a voice stopped before it ever sounded, which is freed without a fade.
            if (lastVe_ == 0) {
                AXSetVoiceState(v, AX_VOICE_STOP);
                AXFreeVoice(v);
                axVoice_ = nullptr;
                currentState_ = STOPPED;
            } else {
                UpdateVolumes(-96.0f);
            }
            break;
    }
}

void WiiBuffer::Channel::VoiceDroppedCallback(AXVoice* voice) {
    Channel* channel = static_cast<Channel*>(voice->context);
    // The voice no longer belongs to the channel, so the pointer is cleared without freeing it.
    channel->axVoice_ = nullptr;
    QZ_FATAL("Sound: the DSP dropped a voice");
}

// ---- WiiBuffer ------------------------------------------------------------------------------------------

WiiBuffer::WiiBuffer(u32 numChannels, u32 speakerMask, MixMode mixMode, u32 sizeInSamples, bool isStream)
    : prev_(nullptr),
      next_(nullptr),
      numChannels_(numChannels),
      channels_(nullptr),
      masterLevel_(0.0f),
      usedControllers_((speakerMask >> 9) & 0xF),
      playingControllers_(0) {
    // IsPlaying, GetSampleRate and GetSizeInSamples read channel 0, so it has to exist. Bits 9 to
    // 12 of the speaker mask have become the used remotes: 0x200 gives 1, which is remote 0.
    QZ_ASSERT_MSG(numChannels > 0, "Sound: a buffer needs a channel");
    channels_ = new Channel*[numChannels];
    for (u32 c = 0; c < numChannels; ++c) channels_[c] = new Channel(speakerMask, mixMode, isStream, sizeInSamples);
}

WiiBuffer::~WiiBuffer() {
    for (u32 c = 0; c < numChannels_; ++c) delete channels_[c];
    delete[] channels_;
}

void WiiBuffer::Start() {
    // One section covers all channels, so no callback falls between them and they start on the
    // same frame.
    InterruptsOff off;
    for (u32 c = 0; c < numChannels_; ++c) channels_[c]->Start();
}

void WiiBuffer::Stop() {
    InterruptsOff off;
    for (u32 c = 0; c < numChannels_; ++c) channels_[c]->Stop();
}

bool WiiBuffer::IsPlaying() const {
    InterruptsOff off;
    // Stays true while a stopped sound fades and while a stream waits for samples, since the voice
    // is held then.
    return channels_[0]->HasVoice();
}

void WiiBuffer::SetSpeakerLevels(const SpeakerLevels* levels, u32 count) {
    InterruptsOff off;
    // Channels beyond the count keep their levels, and surplus levels are ignored.
    for (u32 c = 0; c < numChannels_ && c < count; ++c) channels_[c]->SetSpeakerLevels(levels[c]);
}

const SpeakerLevels& WiiBuffer::GetSpeakerLevels(u32 channel) const {
    InterruptsOff off;
    return channels_[channel]->GetSpeakerLevels();
}

void WiiBuffer::SetSampleRate(u32 rate) {
    InterruptsOff off;
    for (u32 c = 0; c < numChannels_; ++c) channels_[c]->SetSampleRate(rate);
}

u32 WiiBuffer::GetSampleRate() const {
    InterruptsOff off;
    return channels_[0]->GetSampleRate();
}

void WiiBuffer::FrameCallback(bool running, float deviceLevelDb) {
    // Decibels add where gains would multiply: -6 and -3 give -9.
    const float level = GetMasterLevel() + deviceLevelDb;
    u32 playing = 0;
    for (u32 c = 0; c < numChannels_; ++c) {
        channels_[c]->FrameCallback(running, level);
        for (u32 k = 0; k < 4; ++k) {
            // Asked after the channel's callback, so a voice freed in this frame no longer counts.
            // Remotes 0 and 2 give 1 | 4 = 5.
            if (channels_[c]->SendsToRemote(k)) playing |= 1u << k;
        }
    }
    playingControllers_ = playing;
}

// ---- static and stream buffers --------------------------------------------------------------------------

WiiBufferStatic::WiiBufferStatic(u32 numChannels, u32 speakerMask, MixMode mixMode, const s16* samples,
                                 u32 sizeInSamples)
    : WiiBuffer(numChannels, speakerMask, mixMode, sizeInSamples, false) {
    for (u32 c = 0; c < numChannels; ++c) {
        // Channel c takes every numChannels-th sample, starting at c. An empty sound keeps its one
        // silent sample and reads nothing from the source. Static rings are not committed, as only
        // streams track free space.
        if (sizeInSamples > 0) channels_[c]->CopySamples(samples, sizeInSamples, numChannels, c);
    }
}

void WiiBufferStatic::SetLooping(bool loop) {
    InterruptsOff off;
    for (u32 c = 0; c < numChannels_; ++c) channels_[c]->SetLooping(loop);
}

// The ring is enlarged if needed to the threshold plus 1536. While a stream still lacks the
// samples to start, its free space is then above the threshold, so a writer waiting for that much
// space cannot block it: a threshold of 3000 gives at least 4536, and 1535 queued leave 3001.
WiiBufferStream::WiiBufferStream(u32 numChannels, u32 speakerMask, MixMode mixMode, u32 sizeInSamples,
                                 u32 eventThreshold)
    : WiiBuffer(numChannels, speakerMask, mixMode,
                sizeInSamples > eventThreshold + kStartSamples ? sizeInSamples : eventThreshold + kStartSamples, true),
      event_(nullptr),
      eventThreshold_(eventThreshold) {}

u32 WiiBufferStream::AvailableSpaceLocked() const {
    // The fullest channel sets the limit, because the same count is added to all of them. Call
    // with interrupts disabled.
    u32 space = channels_[0]->GetAvailSpace();
    for (u32 c = 1; c < numChannels_; ++c) {
        if (channels_[c]->GetAvailSpace() < space) space = channels_[c]->GetAvailSpace();
    }
    return space;
}

u32 WiiBufferStream::GetAvailableSpace() const {
    InterruptsOff off;
    return AvailableSpaceLocked();
}

void WiiBufferStream::AddSamples(const s16* samples, u32 count, u32 stride) {
    // The space only grows meanwhile (the frame callback frees what was played): what is free now stays
    // free while the samples are copied.
    const u32 space = GetAvailableSpace();
    if (count > space) count = space;
    if (count == 0) return;
    // A channel that the source lacks takes the source's first one: with stride 1, both channels
    // of a stereo buffer get the same samples.
    for (u32 c = 0; c < numChannels_; ++c) channels_[c]->CopySamples(samples, count, stride, c < stride ? c : 0);
    // The long copy ran with interrupts on; only the commit needs them off, and it makes the
    // samples count in all channels on the same frame.
    InterruptsOff off;
    for (u32 c = 0; c < numChannels_; ++c) channels_[c]->CommitSamples(count);
}

void WiiBufferStream::SetBufferEvent(Thread::Event* event) {
    InterruptsOff off;
    event_ = event;
}

void WiiBufferStream::FrameCallback(bool running, float deviceLevelDb) {
    const u32 before = AvailableSpaceLocked();
    WiiBuffer::FrameCallback(running, deviceLevelDb);
    const u32 after = AvailableSpaceLocked();
    // Signals only on the frame where the space crosses the threshold: with 3000, going from 2950
    // to 3046 signals and 3046 to 3142 does not. New samples must bring it below again before the
    // next signal.
    if (event_ && before < eventThreshold_ && after >= eventThreshold_) event_->Signal();
}

}  // namespace Sound
}  // namespace QZCore
