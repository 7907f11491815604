#pragma once
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Sound {

// A decoding stream over one sound file: interleaved 16-bit native-endian frames (one sample per channel).
class IStream {
public:
    // 0 with the length in frames when it is known, 1 when it is not.
    virtual int GetLength(u32& frames) = 0;
    virtual u32 GetNumChannels() const = 0;
    virtual u32 GetSampleRate() const = 0;
    // Frames delivered: fewer than asked only at the end of the data, 0 once the end is reached.
    virtual u32 Read(s16* out, u32 frames) = 0;
    // The subtitle comment, or null.
    virtual const char* GetSubtitle() const = 0;
    virtual ~IStream() {}
};

}  // namespace Sound
}  // namespace QZCore
