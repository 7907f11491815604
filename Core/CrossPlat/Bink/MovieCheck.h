#pragma once
#include <string>

#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Bink {

// Reads a video from memory the way the engine does (its header and frame index, then every frame through
// the video kit) without the fatal stops: for data that is not trusted (a fuzzer's, a tool's input). Never
// reads outside `data`.
struct MovieCheckResult {
    bool ok = false;
    std::string message;  // why the file was refused
    u32 frames = 0;       // in the file
    u32 decoded = 0;      // frames decoded
    u32 width = 0, height = 0;
    u32 audioBytes = 0;  // soundtrack bytes of the decoded frames
};

// Decodes at most `maxFrames` frames in order (0: all), then jumps back to the middle once.
MovieCheckResult CheckMovieFile(const void* data, u32 size, u32 maxFrames = 0);

}  // namespace Bink
}  // namespace QZCore
