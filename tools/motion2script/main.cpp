// motion2script: turns a CSV recording of remote motion into a host script.
//   motion2script [--port N] [--start FRAME] [--gyro-unit turn|deg|rad] [--inline] [--no-connect]
//                 [--power-off] <recording.csv> <script.txt>
// Without --inline the normalised recording is written beside the script as <script>.motion.csv.
#include <cstdio>
#include <fstream>
#include <string>

#include "ConsoleSdk/HostScript.h"
#include "TextFormats/BoundedFile.h"
#include "TextFormats/TextNumber.h"
#include "motion2script/MotionToScript.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: motion2script [--port N] [--start FRAME] [--gyro-unit turn|deg|rad] [--inline]\n"
                 "                     [--no-connect] [--power-off] <recording.csv> <script.txt>\n");
    return 2;
}

// Digits alone, within the range Convert checks further.
bool ParseLong(const char* text, long long* out) {
    int64_t value = 0;
    if (TextFormats::ReadInteger(text, TextFormats::kDigits, 0, INT64_MAX, &value) != TextFormats::NumberFault::kNone) {
        return false;
    }
    *out = value;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Motion2Script::Options options;
    std::string input, output;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        long long v;
        if (a == "--port" && i + 1 < argc && ParseLong(argv[i + 1], &v)) {
            options.port = static_cast<int>(v);
            ++i;
        } else if (a == "--start" && i + 1 < argc && ParseLong(argv[i + 1], &v)) {
            options.startFrame = v;
            ++i;
        } else if (a == "--gyro-unit" && i + 1 < argc) {
            options.gyroUnit = argv[++i];
        } else if (a == "--inline") {
            options.inlineSamples = true;
        } else if (a == "--no-connect") {
            options.connect = false;
        } else if (a == "--power-off") {
            options.powerOff = true;
        } else if (!a.empty() && a[0] != '-' && input.empty()) {
            input = a;
        } else if (!a.empty() && a[0] != '-' && output.empty()) {
            output = a;
        } else {
            return Usage();
        }
    }
    if (input.empty() || output.empty()) return Usage();
    // A recording that cannot be read, is beyond a recording's bound (refused unread) or holds no motion to
    // convert is refused with its name: status 2.
    std::string csv;
    const std::string unread = TextFormats::ReadTextFile(input, Host::MotionRecording::kMaxBytes, "a motion recording", &csv);
    if (!unread.empty()) {
        std::fprintf(stderr, "motion2script: %s: %s\n", input.c_str(), unread.c_str());
        return 2;
    }
    std::string motionPath = output + ".motion.csv";
    size_t slash = motionPath.find_last_of('/');
    std::string motionName = slash == std::string::npos ? motionPath : motionPath.substr(slash + 1);
    std::string script, motion, error;
    if (!Motion2Script::Convert(csv, options, motionName, &script, &motion, &error)) {
        std::fprintf(stderr, "motion2script: %s: %s\n", input.c_str(), error.c_str());
        return 2;
    }
    if (!options.inlineSamples) {
        std::ofstream m(motionPath, std::ios::binary);
        m << motion;
        if (!m) {
            std::fprintf(stderr, "motion2script: cannot write %s\n", motionPath.c_str());
            return 1;
        }
    }
    std::ofstream out(output, std::ios::binary);
    out << script;
    if (!out) {
        std::fprintf(stderr, "motion2script: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
