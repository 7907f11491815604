#pragma once
// What the headless players share: one file and the options every player takes on the command line, the file
// read whole, the console time since a start and the WAV file of what the TV played.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace PlayCommon {

struct Options {
    std::string file;
    std::string wav;     // empty: no WAV
    double seconds = 0;  // stop after this much console time (0: when the sound or video ends)
    bool loop = false;
    double pauseFrom = -1;  // pause at this time ...
    double pauseTo = -1;    // ... and go on at this one
    float level = 0;        // the level in decibels
};

// Takes the next argument as the value of the option being read; false with a message when there is none.
using TakeValue = std::function<bool(std::string* value)>;
// A player's own options: 1 when `arg` was one (its value taken through `take`), 0 when it is not, -1 on an
// error (with the message set).
using ExtraOption = std::function<int(const std::string& arg, const TakeValue& take, std::string* error)>;

// Parses the file, --wav FILE, --seconds S, --loop, --pause FROM:TO, --level dB and what `extra` takes; false
// with a message on a bad command line.
bool ParseArguments(int argc, char** argv, Options* options, const ExtraOption& extra, std::string* error);
// The whole text as a number, or false.
bool ParseNumber(const std::string& text, double* value);
// "A:B" with A not negative, or false.
bool ParsePair(const std::string& text, double* a, double* b);

// The file the player plays, whole; false with its path and why not, for one that cannot be read or is larger
// than the console reads from its disc.
bool ReadFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error);
// Seconds of console time since `startTicks`.
double SecondsSince(int64_t startTicks);
// The sound device writes what the TV plays to `wav` (nothing when empty); set before the console is made.
void WriteTvOutputTo(const std::string& wav);
// Once the console is gone: names the WAV written, if any.
void ReportWav(std::FILE* out, const char* tool, const std::string& wav, const char* note);

}  // namespace PlayCommon
