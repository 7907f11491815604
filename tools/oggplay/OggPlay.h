#pragma once
// oggplay: plays an Ogg Vorbis or Ogg Speex file through the engine's source player on the console stand-in,
// headless on the virtual clock (or in real time), and can write what the TV played as a WAV file.
#include <cstdio>
#include <string>

#include "tools/playcommon/PlayCommon.h"

namespace OggPlay {

// --seconds 0 plays until the sound ends, or 60 s looping; --level is the player's master level.
struct Options : PlayCommon::Options {
    double seek = 0;  // start this many seconds into the file
    bool realtime = false;
};

// Parses the command line; false with a message on a bad one.
bool ParseArguments(int argc, char** argv, Options* options, std::string* error);
// Plays; what happened goes to `out`. 0 on success.
int Run(const Options& options, std::FILE* out);

}  // namespace OggPlay
