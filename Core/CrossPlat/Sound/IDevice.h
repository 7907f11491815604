#pragma once
#include "Core/CrossPlat/Sound/IBuffer.h"
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Sound {

// A sound output device. Levels are attenuations in decibels, 0 (full) down to -96 (silent).
class IDevice {
public:
    virtual u32 GetDefaultSampleRate() const = 0;
    // A buffer holding a whole sound: `samples` are interleaved 16-bit samples (channel c of frame i at
    // index i * numChannels + c), `sizeInSamples` frames of them. `speakerMask` is a set of speaker bits.
    virtual IBufferStatic* CreateBufferStatic(u32 numChannels, u32 speakerMask, const s16* samples, u32 sizeInSamples,
                                              bool background) = 0;
    // A ring a producer keeps filled; its event is signalled when `eventThreshold` samples are free.
    virtual IBufferStream* CreateBufferStream(u32 numChannels, u32 speakerMask, u32 sizeInSamples, u32 eventThreshold,
                                              bool background, int index) = 0;
    virtual void DestroyBufferStatic(IBufferStatic* buffer) = 0;
    virtual void DestroyBufferStream(IBufferStream* buffer) = 0;
    virtual void SetMasterLevel(float dB) = 0;
    virtual float GetMasterLevel() const = 0;
    // Pauses nest: every Pause needs its Unpause before sound plays again.
    virtual void Pause() = 0;
    virtual void Unpause() = 0;
    virtual ~IDevice() {}
};

}  // namespace Sound
}  // namespace QZCore
