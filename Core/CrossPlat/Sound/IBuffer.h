#pragma once
#include "Core/CrossPlat/Sound/SpeakerLevels.h"
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Thread {
class Event;
}
namespace Sound {

// A voice buffer of the sound device: one voice per channel. Levels are decibels, 0 down to -96.
class IBuffer {
public:
    virtual void Start() = 0;
    virtual void Stop() = 0;
    // From Start until the voices are freed after a stop.
    virtual bool IsPlaying() const = 0;
    virtual u32 GetNumChannels() const = 0;
    virtual u32 GetSizeInSamples() const = 0;
    // levels[c] goes to channel c, for the first `count` channels.
    virtual void SetSpeakerLevels(const SpeakerLevels* levels, u32 count) = 0;
    virtual const SpeakerLevels& GetSpeakerLevels(u32 channel) const = 0;
    virtual void SetMasterLevel(float dB) = 0;
    virtual float GetMasterLevel() const = 0;
    virtual void SetSampleRate(u32 rate) = 0;
    virtual u32 GetSampleRate() const = 0;
    virtual u32 GetMinSampleRate() const = 0;
    virtual u32 GetMaxSampleRate() const = 0;
    virtual ~IBuffer() {}
};

// A whole sound held in the buffer.
class IBufferStatic : public virtual IBuffer {
public:
    virtual void SetLooping(bool loop) = 0;
    virtual ~IBufferStatic() {}
};

// A ring a producer keeps filled.
class IBufferStream : public virtual IBuffer {
public:
    // Frames that can be added now.
    virtual u32 GetAvailableSpace() const = 0;
    // Adds `count` frames of `stride` interleaved channels.
    virtual void AddSamples(const s16* samples, u32 count, u32 stride) = 0;
    // Signalled when the free space rises past the buffer's threshold; null for none.
    virtual void SetBufferEvent(Thread::Event* event) = 0;
    virtual ~IBufferStream() {}
};

}  // namespace Sound
}  // namespace QZCore
