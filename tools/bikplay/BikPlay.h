#pragma once
// bikplay: plays a video through the engine's bitmap player (and the movie player inside it) on the console
// stand-in, headless on the virtual clock: one line per frame put on screen with the playback position, the
// frame the decoded planes carry and the loop; the soundtrack goes to the sound device (TAVIMO_AUDIO_WAV or
// --wav writes what the TV played).
#include <cstdio>
#include <string>

#include "tools/playcommon/PlayCommon.h"

namespace BikPlay {

// --seconds 0 plays until the video ends, or 10 s looping; --level is the soundtrack's.
struct Options : PlayCommon::Options {
    bool whole = false;  // load the whole file instead of streaming it
    double seekAt = -1;  // at this time ...
    int seekFrame = 0;   // ... jump to this frame
};

bool ParseArguments(int argc, char** argv, Options* options, std::string* error);
// Plays; what happened goes to `out`. 0 on success.
int Run(const Options& options, std::FILE* out);

}  // namespace BikPlay
