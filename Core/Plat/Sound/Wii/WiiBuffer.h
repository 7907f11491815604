#pragma once
#include <atomic>

#include "Core/CrossPlat/Sound/IBuffer.h"
#include "Core/CrossPlat/Sound/SpeakerLevels.h"

struct AXVoice;

namespace QZCore {
namespace Thread {
class Event;
}
namespace Sound {

// A voice buffer of the console's sound device: one DSP voice per channel, each playing 16-bit PCM from the
// channel's own ring in sound memory. The device calls FrameCallback once per audio frame at interrupt
// time; there every channel starts, fades, pauses, restarts and frees its voice, ramping volume and mix
// linearly across the frame's 96 samples. State shared with the callback changes with interrupts disabled.
class WiiBuffer : public virtual IBuffer {
public:
    static const u32 DSP_SAMPLE_RATE = 32000;
    static const u32 kFrameSamples = 96;
    // A stream's voice starts (and resumes after starving) once this much is queued; it fades out when less
    // than kStarveSamples remain.
    static const u32 kStartSamples = 1536;
    static const u32 kStarveSamples = 768;

    enum MixMode { MONO = 0, STEREO = 1, SURROUND = 2, PROLOGIC2 = 3 };

    // The gains of one voice: four TV outputs and the four remotes.
    struct SpkrMix {
        u16 fl, fr, bl, br;
        u16 rmt[4];
    };

    class Channel {
    public:
        enum State { STOPPED = 0, STARTING = 1, PLAYING = 2 };

        // A ring of `size` samples (at least one, silent, so an empty sound plays nothing) from sound memory.
        Channel(u32 speakerMask, MixMode mixMode, bool isStream, u32 size);
        ~Channel();
        Channel(const Channel&) = delete;
        Channel& operator=(const Channel&) = delete;

        // With interrupts disabled.
        void Start();
        void Stop();
        bool HasVoice() const { return axVoice_ != nullptr; }
        void SetSpeakerLevels(const SpeakerLevels& levels);
        const SpeakerLevels& GetSpeakerLevels() const { return speakerLevels_; }
        void SetSampleRate(u32 rate);
        u32 GetSampleRate() const { return sampleRate_; }
        void SetLooping(bool loop) { isLooping_ = loop; }
        u32 GetSize() const { return pcmBufferSize_; }
        u32 GetAvailSpace() const { return bufferAvailSpace_; }
        // Whether the voice sends remote k a non-zero level this frame.
        bool SendsToRemote(u32 k) const { return axVoice_ && nextMix_.rmt[k] != 0; }

        // Copies `count` frames of channel `offset` of `stride` interleaved channels into the ring's free
        // part at the write position (interrupts enabled: the DSP does not read there).
        void CopySamples(const s16* samples, u32 count, u32 stride, u32 offset);
        // Then, with interrupts disabled: the samples are queued.
        void CommitSamples(u32 count);

        void FrameCallback(bool running, float levelDb);

        // For tests: the voice (or null) and the state machine.
        AXVoice* GetVoice() const { return axVoice_; }
        State GetCurrentState() const { return currentState_; }
        State GetNextState() const { return nextState_; }
        u16 GetLastVe() const { return lastVe_; }
        const SpkrMix& GetNextMix() const { return nextMix_; }

        static void VoiceDroppedCallback(AXVoice* voice);

    private:
        void InitVoice();
        void UpdateVolumes(float levelDb);
        void ApplySampleRate();
        u32 SampleAddress() const;
        u32 Queued() const { return pcmBufferSize_ - bufferAvailSpace_; }

        u32 speakerMask_;
        MixMode mixMode_;
        bool isStream_;
        bool isLooping_;
        u32 sampleRate_;
        DBToLinear dbToLinear_;
        u16 lastVe_;
        SpkrMix lastMix_;
        SpkrMix nextMix_;
        s16* pcmBuffer_;
        u32 pcmBufferSize_;
        u32 bufferAvailSpace_;
        u32 bufferWritePtr_;
        u32 lastPlayPosition_;
        SpeakerLevels speakerLevels_;
        AXVoice* axVoice_;
        State currentState_;
        State nextState_;
        bool needRestart_;
        bool volumesUpdated_;  // UpdateVolumes ran in this frame's callback
    };

    WiiBuffer(u32 numChannels, u32 speakerMask, MixMode mixMode, u32 sizeInSamples, bool isStream);
    ~WiiBuffer() override;
    WiiBuffer(const WiiBuffer&) = delete;
    WiiBuffer& operator=(const WiiBuffer&) = delete;

    void Start() override;
    void Stop() override;
    bool IsPlaying() const override;
    u32 GetNumChannels() const override { return numChannels_; }
    u32 GetSizeInSamples() const override { return channels_[0]->GetSize(); }
    void SetSpeakerLevels(const SpeakerLevels* levels, u32 count) override;
    const SpeakerLevels& GetSpeakerLevels(u32 channel) const override;
    void SetMasterLevel(float dB) override { masterLevel_.store(dB, std::memory_order_relaxed); }
    float GetMasterLevel() const override { return masterLevel_.load(std::memory_order_relaxed); }
    void SetSampleRate(u32 rate) override;
    u32 GetSampleRate() const override;
    u32 GetMinSampleRate() const override { return 63; }
    u32 GetMaxSampleRate() const override { return 128000; }

    // Once per audio frame at interrupt time, with whether the device runs and its master level.
    virtual void FrameCallback(bool running, float deviceLevelDb);
    u32 GetUsedControllersMask() const { return usedControllers_; }
    u32 GetPlayingControllersMask() const { return playingControllers_; }

    Channel* GetChannel(u32 c) const { return channels_[c]; }

    // The device's list of live buffers.
    WiiBuffer* prev_;
    WiiBuffer* next_;

protected:
    u32 numChannels_;
    Channel** channels_;
    std::atomic<float> masterLevel_;
    u32 usedControllers_;
    u32 playingControllers_;
};

class WiiBufferStatic : public WiiBuffer, public IBufferStatic {
public:
    // Copies `sizeInSamples` frames of `numChannels` interleaved channels.
    WiiBufferStatic(u32 numChannels, u32 speakerMask, MixMode mixMode, const s16* samples, u32 sizeInSamples);
    void SetLooping(bool loop) override;
};

class WiiBufferStream : public WiiBuffer, public IBufferStream {
public:
    WiiBufferStream(u32 numChannels, u32 speakerMask, MixMode mixMode, u32 sizeInSamples, u32 eventThreshold);
    u32 GetAvailableSpace() const override;
    // Adds at most the available space; frames beyond it are dropped.
    void AddSamples(const s16* samples, u32 count, u32 stride) override;
    void SetBufferEvent(Thread::Event* event) override;
    void FrameCallback(bool running, float deviceLevelDb) override;

private:
    u32 AvailableSpaceLocked() const;

    Thread::Event* event_;
    u32 eventThreshold_;
};

}  // namespace Sound
}  // namespace QZCore
