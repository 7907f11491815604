#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "ConsoleSdk/HostScript.h"
#include "ConsoleSdk/OS.h"
#include "ConsoleSdk/OSReset.h"
#include "ConsoleSdk/Tests/TempFolder.h"

using namespace Host;

TEST(HostScript, FramesAreFieldsOfTheTimeBase) {
    EXPECT_EQ(0, FrameStartTicks(0));
    // 60 fields of 59.94 Hz last 1.001 s.
    EXPECT_EQ(static_cast<int64_t>(OS_TIMER_CLOCK) * 1001 / 1000, FrameStartTicks(60));
    for (int64_t f : {1, 59, 60, 1000, 215784}) {
        EXPECT_EQ(f, FrameAtTicks(FrameStartTicks(f)));
        EXPECT_EQ(f - 1, FrameAtTicks(FrameStartTicks(f) - 1));
    }
    // The last frame a script may name, and frames beyond it, stay in order: none wraps round to the past.
    EXPECT_EQ(kMaxFrame, FrameAtTicks(FrameStartTicks(kMaxFrame)));
    EXPECT_GT(FrameStartTicks(kMaxFrame + 1), FrameStartTicks(kMaxFrame));
    EXPECT_EQ(INT64_MAX, FrameStartTicks(INT64_MAX));
    EXPECT_GT(FrameAtTicks(INT64_MAX), kMaxFrame);
}

TEST(HostScript, ReadsCommandsInFrameOrder) {
    const char* text =
        "# a session\n"
        "\n"
        "@120 remote 0 buttons A HOME   # held from here\n"
        "@0 remote 0 connect mpls nunchuk\n"
        "@1000 movie menumain.swf call NavEvent \"play \\\"now\\\"\" 3 true\n"
        "@1000 movie menumain.swf returns GetCount 3\n"
        "@1000 movie menumain.swf load photo \"img://cache_covers_1\"\n"
        "@1000 movie menumain.swf load cover coverAddress\n"
        "@1000 movie exceptionhandler.swf call-if-shown ExceptionSignal \"A\"\n"
        "@120 console power\n";
    HostScript script;
    std::string error;
    ASSERT_TRUE(script.Parse(text, "", &error)) << error;
    const auto& c = script.Commands();
    ASSERT_EQ(8u, c.size());
    EXPECT_EQ("call-if-shown", c[7].Word(1));
    EXPECT_FALSE(c[6].words[3].quoted);
    EXPECT_EQ(0, c[0].frame);
    EXPECT_EQ("connect", c[0].Word(1));
    EXPECT_EQ(3, c[1].line);  // same frame keeps the written order
    EXPECT_EQ("HOME", c[1].Word(3));
    EXPECT_EQ("console", c[2].subject);
    EXPECT_EQ("movie", c[3].subject);
    ASSERT_EQ(6u, c[3].words.size());
    EXPECT_EQ("play \"now\"", c[3].words[3].text);
    EXPECT_TRUE(c[3].words[3].quoted);
    EXPECT_FALSE(c[3].words[4].quoted);
}

TEST(HostScript, RefusesUnreadableLinesWithTheirNumber) {
    struct Case {
        std::string line;
        const char* reason;
    } cases[] = {
        {"remote 0 connect", "starts with @"},
        {"@x remote 0 connect", "starts with @"},
        {"@-3 remote 0 connect", "starts with @"},
        {"@5", "missing"},
        {"@5 remote 4 connect", "0..3"},
        {"@5 remote 0 buttons A Q", "unknown button: Q"},
        {"@5 remote 0 accel 1 2", "3 numbers"},
        {"@5 remote 0 accel 1 2 x", "not a number"},
        {"@5 remote 0 pointer 0.5", "2 numbers"},
        {"@5 remote 0 battery 9", "0..4"},
        {"@5 remote 0 connect classic", "unknown extension"},
        {"@5 remote 0 fly", "unknown remote command"},
        {"@5 board weight 1 2 3", "4 numbers"},
        {"@5 console explode", "reset or power"},
        {"@5 hbm choose later", "hbm takes"},
        {"@5 disc spin", "eject or insert"},
        {"@5 movie a.swf NavEvent", "movie needs"},
        {"@5 movie a.swf call \"unterminated", "unterminated"},
        {"@5 movie a.swf call NavEvent next", "argument 1 (next) is not a number"},
        {"@5 movie a.swf call NavEvent 1 2x", "argument 2 (2x) is not a number"},
        {"@5 movie a.swf call NavEvent nan", "argument 1 (nan)"},
        {"@5 movie a.swf call-if-shown NavEvent next", "argument 1 (next) is not a number"},
        {"@5 movie a.swf returns GetCount", "movie needs"},
        {"@5 movie a.swf returns GetCount many", "the value is not"},
        {"@5 movie a.swf load clip img://x", "movie needs"},
        {"@5 movie a.swf load clip 2cover", "movie needs"},
        {"@5 teleport 3", "unknown command: teleport"},
        {"@5 remote 0 motion missing.csv", "cannot read motion file"},
        {"@151673381 console power", "past the last frame"},
        {"@99999999999999999999 console power", "past the last frame"},
        {"@5 remote 0 battery 99999999999999999999", "0..4"},
        // Numbers as the format writes them: frames, ports and levels digits alone; the others decimals as
        // "%g" writes them, within a float where they set one.
        {"@+5 console power", "starts with @"},
        {"@0x10 console power", "starts with @"},
        {"@5 remote +1 connect", "0..3"},
        {"@5 remote 0 battery 1.0", "0..4"},
        {"@5 remote 0 accel 0x1p3 0 0", "accel value 1 is \"0x1p3\", not a number"},
        {"@5 remote 0 accel 0 +1 0", "accel value 2 is \"+1\", not a number"},
        {"@5 remote 0 gyro 0 0 1e39", "gyro value 3 is \"1e39\", beyond the range of a float"},
        {"@5 remote 0 pointer inf 0", "pointer value 1 is \"inf\", not a number"},
        {"@5 board weight 1 2 3 1e300", "weight value 4 is \"1e300\", beyond the range of a float"},
        {"@5 board error 2147483648", "error needs a whole number within 32 bits"},
        {"@5 board error +1", "error needs a whole number within 32 bits"},
        {"@5 movie a.swf call NavEvent 0x10", "argument 1 (0x10) is not a number"},
        {"@5 movie a.swf call NavEvent 1e400", "argument 1 (1e400) is not a number"},
        // Words with a NUL inside them are not the numbers in front of it.
        {std::string("@5\0x console power", 18), "starts with @"},
        {std::string("@5 remote 0 accel 1 2 3\0x", 25), "not a number"},
        {std::string("@5 remote 0 battery 2\0", 22), "0..4"},
        // A byte-order mark is taken only as the file's first bytes.
        {"\xEF\xBB\xBF@5 console power", "a byte-order mark (EF BB BF) starts the line"},
        // Lines end with a line feed: a carriage return alone (as some editors end lines) is no line's end.
        {"@5 remote 0 connect mpls\r@60 console power\r", "a carriage return inside the line"},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        HostScript script;
        std::string error;
        std::string text = std::string("# header\n@0 remote 0 connect\n") + c.line + "\n";
        EXPECT_FALSE(script.Parse(text, folder.Path(), &error)) << c.line;
        EXPECT_EQ(0u, error.find("line 3: ")) << error;
        EXPECT_NE(std::string::npos, error.find(c.reason)) << c.line << " -> " << error;
        EXPECT_TRUE(script.Commands().empty());
    }
}

// A script saved with a UTF-8 byte-order mark reads as the same script without it; one in UTF-16 is refused as
// such, not as a line that does not start with its frame.
TEST(HostScript, AByteOrderMarkIsTheStartOfTheFile) {
    HostScript script;
    std::string error;
    ASSERT_TRUE(script.Parse("\xEF\xBB\xBF@7 console power\n", "", &error)) << error;
    ASSERT_EQ(1u, script.Commands().size());
    EXPECT_EQ(7, script.Commands()[0].frame);
    ASSERT_TRUE(script.Parse("\xEF\xBB\xBF# a comment first\n@8 console power\n", "", &error)) << error;
    EXPECT_EQ(8, script.Commands()[0].frame);
    ASSERT_TRUE(script.Parse("\xEF\xBB\xBF@0 remote 0 connect mpls\r\n@9 console power\r\n", "", &error)) << error;
    ASSERT_EQ(2u, script.Commands().size());
    EXPECT_EQ(9, script.Commands()[1].frame);
    const struct {
        std::string text;
        const char* error;
    } utf16[] = {
        {std::string("\xFF\xFE@\0" "0\0 \0", 8), "line 1: a UTF-16 byte-order mark (FF FE): a host script is UTF-8 text"},
        {std::string("\xFE\xFF\0@\0" "0", 6), "line 1: a UTF-16 byte-order mark (FE FF): a host script is UTF-8 text"},
    };
    for (const auto& c : utf16) {
        EXPECT_FALSE(script.Parse(c.text, "", &error));
        EXPECT_EQ(c.error, error);
    }
}

TEST(HostScript, TheLastFrameIsRead) {
    HostScript script;
    std::string error;
    ASSERT_TRUE(script.Parse("@151673380 console power\n", "", &error)) << error;
    EXPECT_EQ(kMaxFrame, script.Commands()[0].frame);
}

TEST(HostScript, ReservedSubjectsPassToTheirStandIns) {
    // A reservation lasts as long as the process: each run of the test reserves a subject of its own.
    static int runs = 0;
    const std::string subject = "camera" + std::to_string(++runs);
    HostScript script;
    std::string error;
    EXPECT_FALSE(script.Parse("@1 " + subject + " snap\n", "", &error));
    HostScript::ReserveSubject(subject);
    EXPECT_TRUE(script.Parse("@1 " + subject + " snap \"x\"\n", "", &error)) << error;
}

TEST(HostScript, MotionFilesAreReadAndResampled) {
    TempFolder folder;
    const std::string& dir = folder.Path();
    {
        std::ofstream out(dir + "/swing.csv");
        out << "time_s,ax,ay,az,gx,gy,gz\n10.0,0,1,0,0,0,0\n10.1,1,1,0,0.5,0,0\n10.2,1,-1,2,0.5,0,1\n";
        std::ofstream bad(dir + "/bad.csv");
        bad << "0,0,1,0\n0.1,1,1\n";
    }
    HostScript script;
    std::string error;
    ASSERT_TRUE(script.Parse("@600 remote 1 motion swing.csv\n", dir, &error)) << error;
    auto motion = script.Motion("swing.csv");
    ASSERT_NE(nullptr, motion);
    EXPECT_NEAR(0.2, motion->Duration(), 1e-9);
    MotionSample s = motion->At(0.05);
    EXPECT_TRUE(s.hasGyro);
    EXPECT_FLOAT_EQ(0.5f, s.acc[0]);
    EXPECT_FLOAT_EQ(0.25f, s.gyro[0]);
    s = motion->At(5.0);  // held after the end
    EXPECT_FLOAT_EQ(2.0f, s.acc[2]);
    EXPECT_FALSE(script.Parse("@0 remote 0 motion bad.csv\n", dir, &error));
    EXPECT_NE(std::string::npos, error.find("line 2")) << error;
}

TEST(HostScript, MotionRowsAreReadWithTheirHeaderAndRangeChecked) {
    struct Case {
        const char* text;
        size_t samples;     // 0: refused
        const char* error;  // the reason when refused
    } cases[] = {
        {"time_s,ax,ay,az\n0,0,1,0\n", 1, ""},
        {"\n\ntime_s,ax,ay,az\n0,0,1,0\n0.5,0,1,0\n", 2, ""},  // blank lines before the header
        {"# take 3\ntime_s,ax,ay,az\n0,0,1,0\n", 1, ""},
        {"\r\n  \ntime_s,ax,ay,az\r\n0,0,1,0\r\n", 1, ""},
        {"0,0,1,0\ntime_s,ax,ay,az\n", 0, "line 2: time_s is \"time_s\", not a number"},
        {"time_s,ax,ay,az\nagain,a,b,c\n", 0, "line 2: time_s is \"again\", not a number"},
        {"0,3.4e38,1,0\n", 1, ""},
        {" 0 , .5 ,1., -0\t\n", 1, ""},  // blanks around the values
        {"0,0.944e45,1,0\n", 0, "line 1: ax is \"0.944e45\", beyond the range of a float"},
        {"0,0,1,0,0,-1e39,0\n", 0, "line 1: gy is \"-1e39\", beyond the range of a float"},
        // Values as "%g" writes them: no '+' before one, no hexadecimal, nothing empty.
        {"0,0x1p3,1,0\n", 0, "line 1: ax is \"0x1p3\", not a number"},
        {"0,+1,1,0\n", 0, "line 1: ax is \"+1\", not a number"},
        {"0,0,,0\n", 0, "line 1: ay is empty"},
        {"0,0,1,0,\n", 0, "line 1: expected time,ax,ay,az[,gx,gy,gz]"},
        // A first line with a number in it is a row, not a header.
        {"t,0,1,0\n0,0,1,0\n", 0, "line 1: time_s is \"t\", not a number"},
        // Times from 0 to about 29 days, the frames a script can name.
        {"0,0,1,0\n2500000,0,1,0\n", 2, ""},
        {"0,0,1,0\n1e9,0,1,0\n", 0, "line 2: time_s is \"1e9\", beyond a recording's times, 0 to 2,500,000 s"},
        {"1e30,0,1,0\n", 0, "line 1: time_s is \"1e30\", beyond a recording's times, 0 to 2,500,000 s"},
        {"-1,0,1,0\n", 0, "line 1: time_s is \"-1\", beyond a recording's times, 0 to 2,500,000 s"},
        // Every row has the columns of the first: with MotionPlus rates or without, not both.
        {"0,0,1,0\n0.5,0,1,0,1,1,1\n", 0, "line 2: 7 columns after rows of 4: every row has the columns of the first"},
        {"0,0,1,0,1,1,1\n0.5,0,1,0\n", 0, "line 2: 4 columns after rows of 7: every row has the columns of the first"},
        // Nothing to play: an empty file, blank lines, only a header, only comments (a dance replay's too).
        {"", 0, "no samples"},
        {"\n\n", 0, "no samples"},
        {"time_s,ax,ay,az\n", 0, "no samples"},
        {"#! dance\n# \"Morning Groove\", long version\n", 0, "no samples"},
        // Times going backwards; a time repeated holds.
        {"0,0,1,0\n1,0,1,0\n0.5,0,1,0\n", 0, "line 3: time goes backwards"},
        {"0,0,1,0\n0,0,1,0\n", 2, ""},
    };
    for (const Case& c : cases) {
        MotionRecording recording;
        std::string error;
        EXPECT_EQ(c.samples != 0, recording.Parse(c.text, &error)) << c.text;
        EXPECT_EQ(c.samples, recording.Samples().size()) << c.text;
        if (c.samples == 0) {
            EXPECT_EQ(c.error, error) << c.text;
        }
    }
}

// A script that holds no command would leave the run waiting for ever: refused. A script or a recording far
// beyond any real size is refused by the size the system tells for it, unread (a gigabyte, made sparse).
TEST(HostScript, NoCommandOrFilesBeyondTheirBoundAreRefused) {
    for (const char* text : {"", "\n\n", "# a comment\n   # another\n\t\n"}) {
        HostScript script;
        std::string error;
        EXPECT_FALSE(script.Parse(text, "", &error)) << text;
        EXPECT_EQ("holds no command", error);
    }
    TempFolder folder;
    const std::string empty = folder.File("empty.txt"), big = folder.File("big.txt"), bigCsv = folder.File("big.csv");
    std::ofstream(empty) << "# nothing to do\n";
    std::ofstream(big) << "@0 console power\n";
    std::ofstream(folder.File("motion.txt")) << "@0 remote 0 motion big.csv\n";
    std::ofstream(bigCsv) << "0,0,1,0\n";
    ASSERT_EQ(0, ::truncate(big.c_str(), 1 << 30));
    ASSERT_EQ(0, ::truncate(bigCsv.c_str(), (64 << 20) + 1));
    HostScript script;
    std::string error;
    EXPECT_FALSE(script.LoadFile(empty, &error));
    EXPECT_EQ(empty + " holds no command", error);
    EXPECT_FALSE(script.LoadFile(big, &error));
    EXPECT_EQ(big + " is 1073741824 bytes, beyond the 64 MiB a host script may be", error);
    EXPECT_FALSE(script.LoadFile(folder.File("motion.txt"), &error));
    EXPECT_EQ(folder.File("motion.txt") +
                  ", line 1: motion file big.csv is 67108865 bytes, beyond the 64 MiB a motion recording may be",
              error);
    EXPECT_FALSE(script.LoadFile(folder.File("none.txt"), &error));
    EXPECT_EQ("cannot read " + folder.File("none.txt"), error);
}

TEST(ScriptPlayer, DeliversEachCommandOnceToItsSubscribers) {
    HostScript script;
    std::string error;
    ASSERT_TRUE(script.Parse("@0 console reset\n@10 hbm open\n@10 console power\n@20 disc eject\n", "", &error));
    ScriptPlayer& player = ScriptPlayer::Instance();
    player.Load(script);
    std::vector<std::string> seen;
    int a = player.Subscribe("console", [&](const ScriptCommand& c) { seen.push_back(c.Word(0)); });
    int b = player.Subscribe("hbm", [&](const ScriptCommand& c) { seen.push_back("hbm " + c.Word(0)); });
    player.RunUntil(9);
    EXPECT_EQ(std::vector<std::string>({"reset"}), seen);
    EXPECT_EQ(10, player.NextFrame());
    player.RunUntil(10);
    player.RunUntil(10);
    EXPECT_EQ(std::vector<std::string>({"reset", "hbm open", "power"}), seen);
    player.RunUntil(100);  // nobody listens to the disc here
    EXPECT_EQ(INT64_MAX, player.NextFrame());
    player.Unsubscribe(a);
    player.Unsubscribe(b);
    player.Clear();
    ClearCommandsNotDone();
}

// A command nothing in the run takes at its frame was not done: said, counted, the first named at the end; a
// call-if-shown is let go.
TEST(ScriptPlayer, ACommandNothingTakesIsNotDone) {
    // A subject of its own, which no stand-in of this program takes.
    HostScript::ReserveSubject("lamp");
    HostScript script;
    std::string error;
    ASSERT_TRUE(script.Parse("@5 lamp on\n@6 movie a.swf call-if-shown Close\n@7 lamp off\n"
                             "@8 lamp say \"x \\\"y\\\"\" 2\n",
                             "", &error))
        << error;
    ScriptPlayer& player = ScriptPlayer::Instance();
    player.Load(script);
    ClearCommandsNotDone();
    int a = player.Subscribe("lamp", [](const ScriptCommand& c) { EXPECT_EQ("on", c.Word(0)); });
    player.RunUntil(5);
    player.Unsubscribe(a);
    testing::internal::CaptureStdout();
    player.RunUntil(100);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ("host script: line 3: lamp off not done: nothing in the run takes it at frame 7\n"
              "host script: line 4: lamp say \"x \\\"y\\\"\" 2 not done: nothing in the run takes it at frame 8\n",
              out);
    EXPECT_EQ(2u, CommandsNotDone());
    EXPECT_EQ("host script: 2 of the script's commands could not be done, the first: line 3: lamp off not done: "
              "nothing in the run takes it at frame 7",
              ClosingLineOfCommandsNotDone());
    ClearCommandsNotDone();
    EXPECT_EQ("", ClosingLineOfCommandsNotDone());
    player.Clear();
}

// The program leaves with status 0 when its script was done, and with kExitScriptNotDone and the closing line
// when some of it could not be.
TEST(ScriptPlayerDeathTest, ARunThatCouldNotDoItsScriptLeavesWithAFailure) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ClearCommandsNotDone();
            OSShutdownSystem();
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            ClearCommandsNotDone();
            NoteCommandNotDone("line 9: movie a.swf call Go() dropped: no view of it played");
            NoteCommandNotDone("line 12: disc eject not done");
            OSShutdownSystem();
        },
        testing::ExitedWithCode(kExitScriptNotDone),
        "host script: 2 of the script's commands could not be done, the first: line 9: movie a.swf call Go\\(\\) "
        "dropped: no view of it played");
}

TEST(ScriptPlayer, AdvanceBringsTimeKeepersToEachCommandsFrameFirst) {
    HostScript script;
    std::string error;
    ASSERT_TRUE(script.Parse("@3 console reset\n@3 console power\n@7 console reset\n", "", &error));
    ScriptPlayer& player = ScriptPlayer::Instance();
    player.Load(script);
    std::vector<std::string> seen;
    int a = player.Subscribe("console", [&](const ScriptCommand& c) { seen.push_back(c.Word(0)); });
    int k = player.AddTimeKeeper([&](int64_t ticks) { seen.push_back("t" + std::to_string(ticks)); });
    const std::string t3 = "t" + std::to_string(FrameStartTicks(3));
    player.AdvanceTo(FrameStartTicks(3) - 1);
    EXPECT_EQ(std::vector<std::string>({"t" + std::to_string(FrameStartTicks(3) - 1)}), seen);
    seen.clear();
    player.AdvanceTo(FrameStartTicks(5));
    EXPECT_EQ(std::vector<std::string>({t3, "reset", "power", "t" + std::to_string(FrameStartTicks(5))}), seen);
    player.RemoveTimeKeeper(k);
    seen.clear();
    player.AdvanceTo(FrameStartTicks(100));
    EXPECT_EQ(std::vector<std::string>({"reset"}), seen);
    player.Unsubscribe(a);
    player.Clear();
}
