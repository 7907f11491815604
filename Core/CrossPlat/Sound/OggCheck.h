#pragma once
#include <string>

#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Sound {

// Decodes an Ogg Vorbis or Ogg Speex file from memory through the same decoders the engine's streams use,
// without their fatal stops: for data that is not trusted (a fuzzer's, a tool's input). Never reads outside
// `data`, never loops without consuming input.
struct OggCheckResult {
    enum Outcome {
        DECODED = 0,     // the whole file decoded
        INCOMPLETE = 1,  // decoded, but not as the file says: fewer or more frames than its last page says,
                         // damaged pages skipped, or no sound at all after the headers
        REFUSED = 2,     // not Ogg Vorbis or Speex, or damaged: `message` says why
    };
    Outcome outcome = REFUSED;
    std::string kind;  // "vorbis" or "speex" once recognised
    u32 channels = 0;
    u32 sampleRate = 0;
    u32 frames = 0;          // decoded
    u32 declaredFrames = 0;  // from the file (0: unknown)
    std::string subtitle;    // the Speex comment, whole
    std::string message;
};

// Stops after `maxFrames` decoded frames (a bound for fuzzing); 0 for no bound.
OggCheckResult CheckOggFile(const void* data, u32 size, u32 maxFrames = 0);

}  // namespace Sound
}  // namespace QZCore
