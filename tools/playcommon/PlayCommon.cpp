/*
 * Turns a player's command line into Options and gives the players their file reading, timing and
 * WAV helpers. ParseArguments walks the arguments once, offering each to the player's own handler
 * before trying the shared options, and both draw values through the same take function. Failures
 * come back as false with a message in the caller's error string. The WAV path travels through an
 * environment variable instead of a call.
 */
#include "tools/playcommon/PlayCommon.h"

#include <cstdlib>

#include "ConsoleSdk/Host.h"
#include "ConsoleSdk/HostDisc.h"
#include "ConsoleSdk/OS.h"
#include "TextFormats/BoundedFile.h"

namespace PlayCommon {

bool ParseNumber(const std::string& text, double* value) {
    char* end = nullptr;
    *value = std::strtod(text.c_str(), &end);
    // The first test refuses text with no number at its start, such as an empty one; the second
    // refuses leftovers, so "1.5x" fails at the x.
    return end != text.c_str() && *end == 0;
}

bool ParsePair(const std::string& text, double* a, double* b) {
    const size_t colon = text.find(':');
    // The split is at the first colon, so "1:2:3" fails because "2:3" is not a number, and "5:"
    // fails on its empty half. The outputs may have been written even when the result is false.
    return colon != std::string::npos && ParseNumber(text.substr(0, colon), a) &&
           ParseNumber(text.substr(colon + 1), b) && *a >= 0;
}

bool ParseArguments(int argc, char** argv, Options* o, const ExtraOption& extra, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Captures i by reference: taking a value moves the loop past it, so it is not read again
        // as an option or file.
        const TakeValue take = [&](std::string* v) {
            if (i + 1 >= argc) {
                *error = a + " needs a value";
                return false;
            }
            *v = argv[++i];
            return true;
        };
        // The player's handler goes first and so wins over a shared option of the same name. An
        // empty handler counts as "not mine".
        const int own = extra ? extra(a, take, error) : 0;
        if (own < 0) return false;
        if (own > 0) continue;
        std::string v;
        if (a == "--loop") {
            o->loop = true;
        } else if (a == "--wav") {
            if (!take(&o->wav)) return false;
        } else if (a == "--seconds" || a == "--level") {
            if (!take(&v)) return false;
            double d = 0;
            if (!ParseNumber(v, &d)) {
                *error = a + ": not a number: " + v;
                return false;
            }
            if (a == "--seconds") o->seconds = d;
            if (a == "--level") o->level = static_cast<float>(d);
        } else if (a == "--pause") {
            if (!take(&v)) return false;
            if (!ParsePair(v, &o->pauseFrom, &o->pauseTo) || o->pauseTo < o->pauseFrom) {
                *error = "--pause takes FROM:TO in seconds";
                return false;
            }
        } else if (!a.empty() && a[0] == '-') {
            *error = "unknown option " + a;
            return false;
        } else if (o->file.empty()) {
            o->file = a;
        } else {
            *error = "one file only";
            return false;
        }
    }
    // Success is judged by the error string alone, so the caller must pass it in empty. With no
    // file and negative seconds, the second message replaces the first.
    if (o->file.empty()) *error = "no file";
    if (o->seconds < 0) *error = "times are not negative";
    return error->empty();
}

bool ReadFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
    const std::string unread = TextFormats::ReadWholeFile(path, Host::kLargestDiscFile, "a file of the disc", bytes);
    if (unread.empty()) return true;
    *error = path + ": " + unread;
    return false;
}

double SecondsSince(int64_t startTicks) {
    // The ticks are subtracted as integers and converted before the division, which keeps the
    // fraction of a second.
    return static_cast<double>(Host::ClockTicks() - startTicks) / OS_TIMER_CLOCK;
}

void WriteTvOutputTo(const std::string& wav) {
    if (!wav.empty()) setenv("TAVIMO_AUDIO_WAV", wav.c_str(), 1);
}

void ReportWav(std::FILE* out, const char* tool, const std::string& wav, const char* note) {
    if (!wav.empty())
        std::fprintf(out, "%s: wrote %s: the TV output, 2 channels at 32000 Hz%s\n", tool, wav.c_str(), note);
}

}  // namespace PlayCommon
