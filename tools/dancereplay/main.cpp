// dancereplay PROJECT.vorn MOTION.txt [--short] [--players 1|2] [--tick-dt S]
//
// Replays a player's recorded motion through the game's motion trackers and prints each part's and move's
// completion and performance. A file that cannot be read, a project the game cannot dance or a malformed
// motion line: one line on stderr naming the file, the line and the reason, nothing on stdout, status 2.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/dancereplay/DanceReplay.h"

namespace {

int Usage(const char* reason) {
    std::fprintf(stderr, "dancereplay: %s\n", reason);
    std::fprintf(stderr, "usage: dancereplay PROJECT.vorn MOTION.txt [--short] [--players 1|2] [--tick-dt S]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    DanceReplay::Options options;
    std::string files[2];
    int numFiles = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--short") {
            options.shortVersion = true;
        } else if (arg == "--players") {
            if (i + 1 >= argc) return Usage("--players needs 1 or 2");
            const std::string n = argv[++i];
            if (n != "1" && n != "2") return Usage("--players needs 1 or 2");
            options.players = n[0] - '0';
        } else if (arg == "--tick-dt") {
            if (i + 1 >= argc) return Usage("--tick-dt needs seconds");
            errno = 0;
            char* end = nullptr;
            const double dt = std::strtod(argv[++i], &end);
            if (*argv[i] == '\0' || *end != '\0' || errno != 0 || !std::isfinite(dt) || !(dt > 0.0)) {
                return Usage("--tick-dt needs seconds above 0");
            }
            options.tickDt = dt;
        } else if (arg.size() > 1 && arg[0] == '-' && arg[1] == '-') {
            return Usage(("unknown option " + arg).c_str());
        } else if (numFiles < 2) {
            files[numFiles++] = arg;
        } else {
            return Usage("too many files");
        }
    }
    if (numFiles != 2) return Usage("a project and a motion file are needed");

    DanceReplay::Replay replay;
    std::string error;
    if (!replay.LoadProject(files[0], &error)) {
        std::fprintf(stderr, "dancereplay: %s: %s\n", files[0].c_str(), error.c_str());
        return 2;
    }
    int line = 0;
    if (!replay.LoadMotion(files[1], &line, &error)) {
        if (line > 0) {
            std::fprintf(stderr, "dancereplay: %s:%d: %s\n", files[1].c_str(), line, error.c_str());
        } else {
            std::fprintf(stderr, "dancereplay: %s: %s\n", files[1].c_str(), error.c_str());
        }
        return 2;
    }
    replay.Run(options, nullptr);
    const std::string report = replay.Report();
    std::fwrite(report.data(), 1, report.size(), stdout);
    return 0;
}
