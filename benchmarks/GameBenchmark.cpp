// The whole game, headless with drawing off, as a person runs it: the sample disc's default script (a first
// start through the intro and photo screens to the main menu, then the power button), and three console
// minutes left in the menus. Each run is the game's own process on a fresh console storage; the figure is
// display frames per second of wall time (the frame count is the one the run leaves the program at).
// Left out: the build and the storage set-up. The instructions per menu frame of the main thread are
// measured by game-instructions.sh beside this file, those of the stand-ins per dance frame, beside the main
// thread's, by standin-instructions.sh.
//
// BM_ThreeMinuteDance: the dance's frames alone, scaled to a three-minute dance. The sample dance ("Morning
// Groove", the sample disc's dance script with its recorded motion) lasts 40 s, so the script is run without
// its power button twice, left at frame 1100 (the dance has begun) and at frame 3350 (it has not ended); the
// longer run's time less the shorter's is the time of 2,250 dance frames (drawing off: the dancer, the stage,
// the HUD and the icon strip run as in the game, only the software drawing is skipped), scaled to the 10,790
// display frames of three minutes. Left out: start-up, the menus and the loading before the dance, the results
// after it (all of them cancel out or lie outside the two runs' difference) and the remote calibration (the
// sample remote has no MotionPlus).
//
// BM_HudDance/<HUD>: the sample dance with a HUD whose code does heavy work or runs away (the sample HUD changed by
// SampleDisc/heavy-hud.awk, looping-hud.awk or runaway-hud.awk, as the hostile runs test them, or one that moves
// 300 clips by code every frame, SampleDisc/many-clips-hud.awk) against the plain
// dance: the dance script up to its first dance's results and their save, then the power button, run with each
// HUD in turn, the plain one first, each a process of its own on a fresh storage. Its time is the changed HUD's run
// in wall time; `ratio` its time over the plain run's beside it, `more_s` the seconds it took more. Left out: making
// the disc's copy and its HUD (awk and swfmake), before the runs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "App/Main/Tests/GameProcess.h"

namespace {

namespace fs = std::filesystem;

// The game's program, the sample disc and its default script, from the build.
const char* const kGame = TAVIMO_GAME;
const char* const kDisc = TAVIMO_SAMPLE_DISC;
const char* const kDefaultScript = TAVIMO_DEFAULT_SCRIPT;
const char* const kDanceScript = TAVIMO_DANCE_SCRIPT;
const char* const kSampleSources = TAVIMO_SAMPLE_SOURCES;
const char* const kSwfmake = TAVIMO_SWFMAKE;

// Runs the game once on a fresh console storage; returns the frame it left the program at (0 when it
// failed) and the wall time.
long RunGame(const std::string& script, const std::string& frameLimit, double* seconds, const std::string& disc = kDisc) {
    char pattern[] = "/tmp/tavimo-game-bench-XXXXXX";
    const std::string work = mkdtemp(pattern);
    std::vector<std::string> settings = {"TAVIMO_SCRIPT=" + script, "TAVIMO_STORAGE=" + work + "/nand",
                                         "TAVIMO_DISC=" + disc};
    if (!frameLimit.empty()) settings.push_back("TAVIMO_FRAME_LIMIT=" + frameLimit);
    const GameProcess::Run run = GameProcess::RunGame(kGame, settings, work + "/out.txt");
    fs::remove_all(work);
    *seconds = run.seconds;
    return run.exitedCleanly && run.leftAtFrame > 0 ? run.leftAtFrame : 0;
}

// The default script without its power button: the game stays in the main menu until the frame limit.
const std::string& MenuScript() {
    static std::string path;
    if (path.empty()) {
        path = (fs::temp_directory_path() / ("tavimo-menu-script-" + std::to_string(getpid()) + ".txt")).string();
        std::ofstream(path) << GameProcess::MenuScript(kDefaultScript);
    }
    return path;
}

void Run(benchmark::State& state, const std::string& script, const std::string& frameLimit) {
    long frames = 0;
    for (auto _ : state) {
        double seconds = 0.0;
        frames = RunGame(script, frameLimit, &seconds);
        if (frames == 0) {
            state.SkipWithError("the game did not run to its end");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(frames) * state.iterations(), benchmark::Counter::kIsRate);
}

// The dance script's folder, removed when the benchmark ends.
std::string gDanceFolder;

void RemoveDanceFolder() { fs::remove_all(gDanceFolder); }

// The dance script without its power button, in a folder of its own (a new one each process) beside a link to
// the sample motions it names.
const std::string& DanceScript() {
    static std::string path;
    if (path.empty()) {
        std::string pattern = (fs::temp_directory_path() / "tavimo-dance-script-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return path;
        gDanceFolder = pattern;
        std::atexit(&RemoveDanceFolder);
        const fs::path folder = gDanceFolder;
        fs::create_directory_symlink(fs::path(kDanceScript).parent_path() / "motion", folder / "motion");
        path = (folder / "dance.txt").string();
        std::ofstream(path) << GameProcess::MenuScript(kDanceScript);
    }
    return path;
}

void BM_DefaultScript(benchmark::State& state) { Run(state, kDefaultScript, ""); }

void BM_ThreeMinuteDance(benchmark::State& state) {
    const long kFrom = 1100, kTo = 3350;
    const double kThreeMinutes = 180.0 * 60000.0 / 1001.0;  // display frames
    for (auto _ : state) {
        double from = 0.0, to = 0.0;
        if (RunGame(DanceScript(), std::to_string(kFrom), &from) == 0 ||
            RunGame(DanceScript(), std::to_string(kTo), &to) == 0) {
            state.SkipWithError("the game did not run to its end");
            break;
        }
        state.SetIterationTime((to - from) * kThreeMinutes / static_cast<double>(kTo - kFrom));
    }
    state.counters["dance_frames"] = kThreeMinutes;
}

void BM_ThreeMinutesInTheMenus(benchmark::State& state) { Run(state, MenuScript(), "10800"); }

// The dance script up to its first dance's results and the save of its score, then the power button (as
// SampleDisc/hostile-run-test.sh runs its HUDs), in the dance script's folder.
const std::string& OneDanceScript() {
    static std::string path;
    if (path.empty() && !DanceScript().empty()) {
        path = (fs::path(gDanceFolder) / "one-dance.txt").string();
        std::ifstream in(kDanceScript);
        std::ofstream out(path);
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] != '@' || line.find("console power") != std::string::npos) continue;
            if (std::strtol(line.c_str() + 1, nullptr, 10) < 4305) out << line << "\n";
        }
        out << "@4305 console power\n";
    }
    return path;
}

// The HUDs: the awk script that changes the sample HUD and its settings (an empty script: the plain HUD).
struct Hud {
    const char* name;
    const char* awk;
    const char* setting;
};
const Hud kHuds[] = {
    {"plain", "", ""},
    {"list of 500 rows", "heavy-hud.awk", "work=list"},
    {"text of 20 KB parsed", "heavy-hud.awk", "work=text"},
    {"2,000 objects sorted", "heavy-hud.awk", "work=sort"},
    {"path search every tenth frame", "heavy-hud.awk", "work=path"},
    {"loop without end in a frame", "looping-hud.awk", ""},
    {"loop without end in a handler", "runaway-hud.awk", "kind=handler"},
    {"loop without end making texts in a handler", "runaway-hud.awk", "kind=strings"},
    {"loop without end in a getter", "runaway-hud.awk", "kind=getter"},
    {"loop without end in toString", "runaway-hud.awk", "kind=tostring"},
    {"loop without end in a constructor", "runaway-hud.awk", "kind=constructor"},
    {"recursion without end", "runaway-hud.awk", "kind=recursion"},
    {"gotos back and forth", "runaway-hud.awk", "kind=gotos"},
    {"300 clips moved by their own code every frame", "many-clips-hud.awk", "style=clips"},
    {"300 clips moved by one loop every frame", "many-clips-hud.awk", "style=loop"},
};

// A copy of the built disc whose HUD is the changed one, in a folder of its own (removed by the caller); empty when
// it could not be made.
std::string HudDisc(const Hud& hud) {
    std::string pattern = (fs::temp_directory_path() / "tavimo-hud-disc-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return "";
    const fs::path disc = fs::path(pattern) / "disc";
    std::error_code ec;
    fs::copy(kDisc, disc, fs::copy_options::recursive, ec);
    const std::string sources = kSampleSources;
    const std::string text = (fs::path(pattern) / "hud.txt").string();
    const std::string command = "awk " + std::string(*hud.setting ? "-v " : "") + hud.setting + " -f '" + sources + "/" +
                                hud.awk + "' '" + sources + "/movies/hud.txt' >'" + text + "' && '" + kSwfmake + "' '" +
                                text + "' '" + (disc / "flash" / "hud.swf").string() + "' >/dev/null";
    if (ec || std::system(command.c_str()) != 0) {
        fs::remove_all(pattern);
        return "";
    }
    return disc.string();
}

void BM_HudDance(benchmark::State& state) {
    const Hud& hud = kHuds[state.range(0)];
    state.SetLabel(hud.name);
    const std::string disc = *hud.awk ? HudDisc(hud) : std::string(kDisc);
    if (disc.empty() || OneDanceScript().empty()) {
        state.SkipWithError("the disc with this HUD could not be made");
        return;
    }
    double ratios = 0.0, more = 0.0;
    for (auto _ : state) {
        double plain = 0.0, changed = 0.0;
        if (RunGame(OneDanceScript(), "5000", &plain) == 0 || RunGame(OneDanceScript(), "5000", &changed, disc) == 0) {
            state.SkipWithError("the game did not run to its end");
            break;
        }
        state.SetIterationTime(changed);
        ratios += changed / plain;
        more += changed - plain;
    }
    if (*hud.awk) fs::remove_all(fs::path(disc).parent_path());
    state.counters["ratio"] = benchmark::Counter(ratios, benchmark::Counter::kAvgIterations);
    state.counters["more_s"] = benchmark::Counter(more, benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_DefaultScript)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ThreeMinutesInTheMenus)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ThreeMinuteDance)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_HudDance)->DenseRange(0, int(sizeof(kHuds) / sizeof(kHuds[0])) - 1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
