#pragma once
// oggplay: plays an Ogg Vorbis or Ogg Speex file through the engine's source player on the console stand-in,
// headless on the virtual clock (or in real time), and can write what the TV played as a WAV file.
#include <cstdio>
#include <string>

namespace OggPlay {

struct Options {
    std::string file;
    std::string wav;     // empty: no WAV
    double seconds = 0;  // stop after this much console time (0: when the sound ends, or 60 s looping)
    bool loop = false;
    double seek = 0;        // start this many seconds into the file
    double pauseFrom = -1;  // pause the player at this time ...
    double pauseTo = -1;    // ... and unpause at this one
    float level = 0;        // the player's master level in decibels
    bool realtime = false;
};

// Parses the command line; false with a message on a bad one.
bool ParseArguments(int argc, char** argv, Options* options, std::string* error);
// Plays; what happened goes to `out`. 0 on success.
int Run(const Options& options, std::FILE* out);

}  // namespace OggPlay
