// The built game run as a whole on the sample disc: the picture it leaves behind, its memory over a long
// stay in the menus, the same run from the same script, where a script's pointer lands on the stage, and each
// line's frame when asked for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "App/Main/Tests/GameProcess.h"
#include "tools/pngprobe/PngProbe.h"

namespace {

namespace fs = std::filesystem;

class GameRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        game_ = TAVIMO_GAME;
        disc_ = TAVIMO_SAMPLE_DISC_DIR;
        defaultScript_ = std::string(TAVIMO_SAMPLE_DISC_SOURCES) + "/default-script.txt";
        char pattern[] = "/tmp/tavimo-game-run-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        work_ = pattern;
    }
    void TearDown() override {
        if (!work_.empty()) fs::remove_all(work_);
    }

    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = work_ + "/" + name;
        std::ofstream(path) << text;
        return path;
    }
    // A first start on a storage of its own.
    GameProcess::Run Run(const std::string& name, const std::string& script, std::vector<std::string> settings) {
        settings.push_back("TAVIMO_SCRIPT=" + script);
        settings.push_back("TAVIMO_STORAGE=" + work_ + "/" + name + "-nand");
        settings.push_back("TAVIMO_DISC=" + disc_);
        return GameProcess::RunGame(game_, settings, work_ + "/" + name + ".out");
    }

    std::string game_, disc_, defaultScript_, work_;
};

// Each allocator's use in the memory report the run ends with.
std::map<std::string, long> HeapUse(const std::string& output) {
    // Lines read "  MEM1 Heap Allocator      used     129120  free ...".
    std::map<std::string, long> use;
    std::istringstream lines(output);
    for (std::string text; std::getline(lines, text);) {
        std::istringstream words(text);
        std::string mem, kind, allocator, used;
        long bytes = 0;
        if (text.rfind("  MEM", 0) == 0 && (words >> mem >> kind >> allocator >> used >> bytes) &&
            allocator == "Allocator" && used == "used") {
            use[mem + " " + kind + " " + allocator] = bytes;
        }
    }
    return use;
}

using PngProbe::Picture;
using PngProbe::ReadPng;

// The power button ends the run through a fade to black and a black screen: the picture written is the
// last frame that still showed something, here the HOME Button Menu opened over the main menu.
TEST_F(GameRunTest, LeavingWritesTheLastFrameThatShowedSomething) {
    std::string script = GameProcess::MenuScript(defaultScript_);
    script += "@800 hbm open\n@900 console power\n";
    const std::string png = work_ + "/frame.png";
    // Drawn in software from frame 910 on, in the fade the power button starts: the frames before cost time (a
    // tenth of a second each drawn in software) and show nothing this test reads.
    const GameProcess::Run run =
        Run("picture", Write("picture.txt", script), {"TAVIMO_FRAME_PNG=" + png, "TAVIMO_FRAME_PNG_FROM=910"});
    ASSERT_TRUE(run.exitedCleanly) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Tavimo left the program: power off (frame ")) << run.output;
    Picture picture;
    ASSERT_TRUE(ReadPng(png, &picture)) << "no picture at " << png;
    EXPECT_EQ(640, picture.width);
    EXPECT_EQ(456, picture.height);
    // The menu's bars at the top and the bottom, darkened by the fade but not black; the game's frame between
    // them (the menu background's blue at the side).
    const unsigned top = picture.At(320, 20), bottom = picture.At(320, 440);
    EXPECT_NE(0u, top);
    EXPECT_EQ(top, bottom);
    const unsigned side = picture.At(20, 228);
    EXPECT_NE(top, side);
    EXPECT_GT(side & 0xff, side >> 16);
}

// The main menu's frame, drawn in layer order: the menu background at the sides, the screen's panel over it,
// the overlay's strip over the background at the top right (the low battery of remote 0) and the cursor's ring on
// top where the pointer points, over the panel beside the last button.
// The sample console is 4:3: the 1280 x 720 movies cover x 0..639, y 57..399. The power-off fade has darkened
// the picture: colours are compared, not matched.
TEST_F(GameRunTest, TheMenuFrameShowsBackgroundScreenOverlayAndCursorInLayerOrder) {
    std::string script = GameProcess::MenuScript(defaultScript_);
    script += "@600 remote 0 battery 1\n@880 remote 0 pointer 0.375 0.5\n@900 console power\n";
    const std::string png = work_ + "/menu.png";
    // Drawn in software from frame 910 on, as above.
    const GameProcess::Run run =
        Run("menu", Write("menu.txt", script), {"TAVIMO_FRAME_PNG=" + png, "TAVIMO_FRAME_PNG_FROM=910"});
    ASSERT_TRUE(run.exitedCleanly) << run.output;
    Picture picture;
    ASSERT_TRUE(ReadPng(png, &picture)) << "no picture at " << png;
    const auto red = [](unsigned c) { return int(c >> 16); };
    const auto blue = [](unsigned c) { return int(c & 0xff); };
    const auto sum = [](unsigned c) { return int(c >> 16) + int((c >> 8) & 0xff) + int(c & 0xff); };
    const unsigned background = picture.At(50, 228), panel = picture.At(200, 150), cursor = picture.At(440, 342);
    const unsigned backgroundTop = picture.At(50, 64), stripOnBackground = picture.At(600, 64);
    EXPECT_EQ(0u, picture.At(320, 20));                  // above the letterboxed movies
    EXPECT_GT(blue(background), red(background));        // the menu background (layer 2)
    EXPECT_GT(red(panel), blue(panel));                  // the screen (layer 11) over it
    EXPECT_LT(sum(stripOnBackground), sum(backgroundTop));  // the overlay (layer 13) over it
    EXPECT_GT(blue(stripOnBackground), red(stripOnBackground));
    EXPECT_GT(sum(cursor), 2 * sum(panel));  // the cursor (layer 16) on top
}

// Twenty round trips from the main menu to the options and back leave the heaps (the Flash kit takes its pages
// from them) as three leave them. Each change of screen loads the new screen's movie while the old one still
// holds its heap, and their 8 KiB pages together fill the MEM1 pool: the pages that find no room there go to
// MEM2 (8,320 bytes each there, its block header rounded up to its 128-byte granule). Which screen's pages
// those are settles by the third return to the main menu: from then on the main menu's pages all lie in the
// pool, and three of the options' go to MEM2 and back each trip. After two trips one main menu page still lies
// in MEM2, so two trips against twenty would compare where the same bytes lie, not what the trips keep.
TEST_F(GameRunTest, RoundTripsToTheOptionsLeaveTheHeapsWhereTheyWere) {
    const auto trips = [&](int count) {
        std::string script = GameProcess::MenuScript(defaultScript_);
        for (int i = 0; i < count; ++i) {
            const int f = 1000 + i * 60;
            script += "@" + std::to_string(f) + " movie menumain.swf call NavEvent \"options\"\n";
            script += "@" + std::to_string(f + 5) + " movie menumain.swf call NavEvent \"go\"\n";
            script += "@" + std::to_string(f + 30) + " movie options.swf call NavEvent \"back\"\n";
            script += "@" + std::to_string(f + 35) + " movie options.swf call NavEvent \"go\"\n";
        }
        // Ten seconds after the last return to the main menu: the presenter's idle video plays again in both runs.
        script += "@" + std::to_string(1000 + (count - 1) * 60 + 35 + 600) + " console power\n";
        return Write("trips" + std::to_string(count) + ".txt", script);
    };
    const GameProcess::Run three = Run("three", trips(3), {});
    const GameProcess::Run twenty = Run("twenty", trips(20), {});
    ASSERT_TRUE(three.exitedCleanly) << three.output;
    ASSERT_TRUE(twenty.exitedCleanly) << twenty.output;
    const auto count = [](const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(20u, count(twenty.output, "flow: Options/Root"));
    EXPECT_EQ(3u, count(three.output, "flow: Options/Root"));
    const std::map<std::string, long> before = HeapUse(three.output), after = HeapUse(twenty.output);
    ASSERT_EQ(3u, before.size()) << three.output;
    EXPECT_EQ(before, after);
}

// Three minutes and more in the menus: after the start-up the heaps hold the same. Between frames 1,000 and
// 1,100 the menus give back 384 bytes of the pool for good; nothing grows afterwards.
TEST_F(GameRunTest, HeapUseInTheMenusStaysFlatFromFrame1000To20000) {
    const std::string script = Write("menu.txt", GameProcess::MenuScript(defaultScript_));
    const GameProcess::Run early = Run("early", script, {"TAVIMO_FRAME_LIMIT=1000"});
    const GameProcess::Run late = Run("late", script, {"TAVIMO_FRAME_LIMIT=20000"});
    ASSERT_TRUE(early.exitedCleanly) << early.output;
    ASSERT_TRUE(late.exitedCleanly) << late.output;
    // The save the start-up asks for, held back by the once-a-minute rule at frame 1,000, is written first.
    EXPECT_EQ(1033, early.leftAtFrame);
    EXPECT_NE(std::string::npos, early.output.find("save: profile saved before leaving\n")) << early.output;
    EXPECT_EQ(20032, late.leftAtFrame);
    const std::map<std::string, long> before = HeapUse(early.output), after = HeapUse(late.output);
    ASSERT_EQ(3u, before.size()) << early.output;
    EXPECT_EQ(before.at("MEM1 Heap Allocator"), after.at("MEM1 Heap Allocator"));
    EXPECT_EQ(before.at("MEM2 Heap Allocator"), after.at("MEM2 Heap Allocator"));
    EXPECT_LE(after.at("MEM1 Pool Allocator"), before.at("MEM1 Pool Allocator"));
    EXPECT_GE(after.at("MEM1 Pool Allocator"), before.at("MEM1 Pool Allocator") - 384);
}

// The virtual clock and the one processor the console threads share make a run depend on its script alone.
TEST_F(GameRunTest, TheSameScriptGivesTheSameRun) {
    const GameProcess::Run first = Run("first", defaultScript_, {});
    const GameProcess::Run second = Run("second", defaultScript_, {});
    ASSERT_TRUE(first.exitedCleanly) << first.output;
    EXPECT_EQ(first.output, second.output);
}

// A host script's pointer, in screen units (x -1 to 1 across the display, y -1 to 1 down it), lands on the menus'
// 1280 x 720 stage at x = 640 + 640 x, and at y = 360 + 480 y on a 4:3 display (the stage, letterboxed, fills the
// display's width: y -0.75 to 0.75 spans it) or y = 360 + 360 y on a 16:9 one (the stage fills the display). On
// the photo screen (from frame 412 of the default script) the pointer goes by those to stage points on and off its
// done button (x 440 to 840, y 570 to 630), and the movie trace says where each move that rolls over or out of the
// button came in; last, the display's top edge: above the stage on 4:3, its top on 16:9.
TEST_F(GameRunTest, ThePointerLandsOnTheStageAsTheDisplaysAspectPlacesIt) {
    const double stage[][2] = {{640, 585}, {160, 135}, {480, 585}, {1280, 720}, {800, 585}, {0, 0}, {640, 585}};
    std::string before;
    std::istringstream lines(GameProcess::MenuScript(defaultScript_));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("@", 0) != 0 || std::stol(line.substr(1)) < 430) before += line + "\n";
    }
    for (const bool wide : {false, true}) {
        const double ySpan = wide ? 360.0 : 480.0;
        std::ostringstream script, expected;
        script << before;
        int frame = 430;
        for (const auto& p : stage) {
            script << "@" << frame << " remote 0 pointer " << (p[0] - 640.0) / 640.0 << " " << (p[1] - 360.0) / ySpan
                   << "\n";
            expected << p[0] << ", " << p[1] << "\n";
            frame += 10;
        }
        script << "@" << frame << " remote 0 pointer 0 -1\n@" << frame + 10 << " console power\n";
        expected << "640, " << 360.0 - ySpan << "\n";
        const std::string name = wide ? "wide" : "narrow";
        const GameProcess::Run run =
            Run(name, Write(name + ".txt", script.str()),
                {"TAVIMO_TRACE_MOVIES=1", std::string("TAVIMO_ASPECT=") + (wide ? "16:9" : "4:3")});
        ASSERT_TRUE(run.exitedCleanly) << run.output;
        std::string reached;
        const std::string move = "Flash trace: movie playerphoto.swf takes mouse 0 move at ";
        std::istringstream out(run.output);
        for (std::string line; std::getline(out, line);) {
            if (line.rfind(move, 0) == 0) reached += line.substr(move.size()) + "\n";
        }
        EXPECT_EQ(expected.str(), reached) << (wide ? "16:9" : "4:3");
    }
}

// TAVIMO_TRACE_FRAMES leads each line of the run with the display frame it was printed in, as the host script
// counts frames: the same lines as a run without it, their frames never going back, the script's A of frame 20
// taken by the wrist-strap reminder in that frame, and the program's leaving at the frame it names (the start of
// the default script, up to the introduction).
TEST_F(GameRunTest, EachLineIsLedByItsFrameWhenAsked) {
    // Storage folders of names of one length: the storage's paths, which the saves' work makes as texts, take the
    // same memory in both runs (its report is among the lines compared).
    const GameProcess::Run plain = Run("plain", defaultScript_, {"TAVIMO_FRAME_LIMIT=400"});
    const GameProcess::Run stamped =
        Run("stamp", defaultScript_, {"TAVIMO_FRAME_LIMIT=400", "TAVIMO_TRACE_FRAMES=1"});
    ASSERT_TRUE(stamped.exitedCleanly) << stamped.output;
    ASSERT_GT(stamped.leftAtFrame, 0);
    std::istringstream lines(stamped.output);
    std::string unstamped, line, last;
    long previous = 0;
    while (std::getline(lines, line)) {
        char* end = nullptr;
        const long frame = line.size() > 1 && line[0] == '@' ? std::strtol(line.c_str() + 1, &end, 10) : -1;
        ASSERT_TRUE(frame >= 0 && end && *end == ' ') << "a line led by no frame: " << line;
        EXPECT_GE(frame, previous) << line;
        previous = frame;
        last = line;
        unstamped += std::string(end + 1) + "\n";
    }
    EXPECT_EQ(plain.output, unstamped);
    EXPECT_NE(std::string::npos, stamped.output.find("\n@20 start: wrist-strap reminder finished\n"));
    EXPECT_EQ("@" + std::to_string(stamped.leftAtFrame) + " Tavimo left the program: power off (frame " +
                  std::to_string(stamped.leftAtFrame) + ")",
              last);
}

}  // namespace
