// dancereplay PROJECT.vorn MOTION.txt [--short] [--players 1|2] [--survival TRACK] [--ranks A+,A,B,C]
//             [--max-score N] [--tick-dt S] [--dance N] [--json]
//
// Replays a player's recorded motion through the game's motion trackers and score manager and prints what
// the score manager awarded: each part's and move's grade and points, the bonuses, the dance score and rank
// (a table per player, or one JSON object). A file that cannot be read, a project the game cannot dance, a malformed
// motion line, motion with no frame or with frames that go backwards, or motion the game recorded for another track or
// version: one line on stderr naming the file, the line and the reason, nothing on stdout, status 2.
// --dance N replays the N-th dance of a recording of several (each begins with a "#! dance" line).
#include <algorithm>
#include <cstdio>
#include <string>

#include "TextFormats/TextNumber.h"
#include "tools/dancereplay/DanceReplay.h"
#include "tools/dancereplay/ReplayScoring.h"

namespace {

int Usage(const char* reason) {
    std::fprintf(stderr, "dancereplay: %s\n", reason);
    std::fprintf(stderr,
                 "usage: dancereplay PROJECT.vorn MOTION.txt [--short] [--players 1|2] [--survival TRACK]\n"
                 "                   [--ranks A+,A,B,C] [--max-score N] [--tick-dt S] [--dance N] [--json]\n");
    return 2;
}

// Digits alone, from `min` to `max`.
bool ReadNumber(const std::string& text, int64_t min, int64_t max, int64_t* out) {
    return TextFormats::ReadInteger(text, TextFormats::kDigits, min, max, out) == TextFormats::NumberFault::kNone;
}

// One line naming the file, the line when there is one, and the reason; status 2.
int Refused(const std::string& file, int line, const std::string& reason) {
    if (line > 0) {
        std::fprintf(stderr, "dancereplay: %s:%d: %s\n", file.c_str(), line, reason.c_str());
    } else {
        std::fprintf(stderr, "dancereplay: %s: %s\n", file.c_str(), reason.c_str());
    }
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    DanceReplay::Options options;
    DanceReplay::ScoringOptions scoring;
    bool json = false;
    int dance = 1;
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
            // A decimal as a motion file's "#! tick_dt" is written, within its range.
            double dt = 0.0;
            if (i + 1 >= argc ||
                TextFormats::ReadDecimal(argv[++i], TextFormats::kDecimal, &dt) != TextFormats::NumberFault::kNone ||
                !(dt > 0.0 && dt <= DanceReplay::MotionFile::kMaxTickDt)) {
                return Usage("--tick-dt needs the seconds of a tick, above 0 and at most 1");
            }
            options.tickDt = dt;
        } else if (arg == "--dance") {
            int64_t n = 0;
            if (i + 1 >= argc || !ReadNumber(argv[++i], 1, 1000000, &n)) return Usage("--dance needs a dance from 1");
            dance = static_cast<int>(n);
        } else if (arg == "--json") {
            json = true;
        } else if (arg == "--survival") {
            int64_t track = 0;
            if (i + 1 >= argc || !ReadNumber(argv[++i], 0, 3, &track)) return Usage("--survival needs a track 0 to 3");
            scoring.survivalTrack = static_cast<int>(track);
        } else if (arg == "--max-score") {
            int64_t score = 0;
            if (i + 1 >= argc || !ReadNumber(argv[++i], 0, 0xFFFFFFFFL, &score))
                return Usage("--max-score needs points");
            scoring.maxScoreGiven = true;
            scoring.maxScore = static_cast<u32>(score);
        } else if (arg == "--ranks") {
            if (i + 1 >= argc) return Usage("--ranks needs four percentages");
            // Four items exactly, each digits alone: nothing before, between or after them is left unread.
            const std::string list = argv[++i];
            if (std::count(list.begin(), list.end(), ',') != 3) return Usage("--ranks needs four percentages");
            size_t start = 0;
            for (int n = 0; n < 4; ++n) {
                const size_t comma = list.find(',', start);
                const std::string item =
                    list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                int64_t percent = 0;
                if (!ReadNumber(item, 0, 255, &percent)) return Usage("--ranks needs four percentages");
                scoring.ranks[n] = static_cast<unsigned char>(percent);
                start = comma + 1;
            }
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
    int line = 0;
    if (!replay.LoadProject(files[0], &error, &line)) return Refused(replay.ErrorFile(), line, error);
    for (const std::string& warning : replay.ProjectWarnings()) {
        std::fprintf(stderr, "dancereplay: %s: warning: %s\n", files[0].c_str(), warning.c_str());
    }
    if (!replay.LoadMotion(files[1], &line, &error, dance)) return Refused(files[1], line, error);
    if (!replay.CheckMotionDance(options.shortVersion, &line, &error)) return Refused(files[1], line, error);
    DanceReplay::Scoring scores(scoring);
    replay.Run(options, &scores);
    const std::string report = json ? scores.Json(replay) : replay.Report() + scores.Report(replay);
    std::fwrite(report.data(), 1, report.size(), stdout);
    return 0;
}
