#include <gtest/gtest.h>

#include "ConsoleSdk/HostScript.h"
#include "ConsoleSdk/Tests/TempFolder.h"
#include "motion2script/MotionToScript.h"

namespace {
const char* kRecording =
    "time_s,ax,ay,az,gx,gy,gz\n"
    "0.000,0,1,0,360,0,0\n"
    "0.005,0,1,0,360,0,0\n"
    "0.010,0.5,1,0,0,180,0\n"
    "0.030,1,1,0,0,0,720\n";
}

TEST(MotionToScript, ReferencedRecordingReadsBackThroughTheScriptReader) {
    Motion2Script::Options options;
    options.port = 2;
    options.startFrame = 600;
    options.powerOff = true;
    std::string script, motion, error;
    ASSERT_TRUE(Motion2Script::Convert(kRecording, options, "take.csv", &script, &motion, &error)) << error;
    Host::MotionRecording recording;
    ASSERT_TRUE(recording.Parse(motion, &error)) << error;
    EXPECT_FLOAT_EQ(1.0f, recording.Samples()[0].gyro[0]);  // degrees per second become turns per second
    EXPECT_FLOAT_EQ(2.0f, recording.Samples()[3].gyro[2]);
    TempFolder folder;
    const std::string& dir = folder.Path();
    FILE* f = std::fopen((dir + "/take.csv").c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::fwrite(motion.data(), 1, motion.size(), f);
    std::fclose(f);
    Host::HostScript parsed;
    ASSERT_TRUE(parsed.Parse(script, dir, &error)) << error << "\n" << script;
    const auto& c = parsed.Commands();
    ASSERT_EQ(3u, c.size());
    EXPECT_EQ("connect", c[0].Word(1));
    EXPECT_EQ("mpls", c[0].Word(2));
    EXPECT_EQ("2", c[1].Word(0));
    EXPECT_EQ(600, c[1].frame);
    EXPECT_EQ("power", c[2].Word(0));
    EXPECT_EQ(600 + 61, c[2].frame);  // 1.03 s after the start
}

TEST(MotionToScript, InlineLinesAverageEachDisplayFrame) {
    Motion2Script::Options options;
    options.inlineSamples = true;
    options.gyroUnit = "turn";
    options.connect = false;
    std::string script, motion, error;
    ASSERT_TRUE(Motion2Script::Convert(kRecording, options, "", &script, &motion, &error)) << error;
    Host::HostScript parsed;
    ASSERT_TRUE(parsed.Parse(script, "", &error)) << error << "\n" << script;
    const auto& c = parsed.Commands();
    // Frame 0 (0..16.7 ms) holds three samples, frame 1 the last one.
    ASSERT_EQ(4u, c.size());
    EXPECT_EQ("accel", c[0].Word(1));
    EXPECT_NEAR(0.5 / 3, std::stod(c[0].Word(2)), 1e-5);
    EXPECT_EQ("gyro", c[1].Word(1));
    EXPECT_NEAR(240.0, std::stod(c[1].Word(2)), 1e-3);
    EXPECT_EQ(1, c[2].frame);
    EXPECT_EQ("1", c[2].Word(2));
}

TEST(MotionToScript, RefusesBadInput) {
    Motion2Script::Options options;
    std::string script, motion, error;
    EXPECT_FALSE(Motion2Script::Convert("0,1,2\n", options, "m.csv", &script, &motion, &error));
    EXPECT_FALSE(Motion2Script::Convert("0,0,1,0\n0.1,0,1,0,1,1,1\n", options, "m.csv", &script, &motion, &error));
    EXPECT_EQ("line 2: 7 columns after rows of 4: every row has the columns of the first", error);
    options.gyroUnit = "rpm";
    EXPECT_FALSE(Motion2Script::Convert(kRecording, options, "m.csv", &script, &motion, &error));
    options.gyroUnit = "deg";
    options.port = 4;
    EXPECT_FALSE(Motion2Script::Convert(kRecording, options, "m.csv", &script, &motion, &error));
}

TEST(MotionToScript, RecordingsTooLongForAScriptAreRefused) {
    Motion2Script::Options options;
    options.powerOff = true;
    std::string script, motion, error;
    // A month: beyond a recording's times (about 29 days, the frames a script can name).
    EXPECT_FALSE(Motion2Script::Convert("0,0,1,0\n2600000,0,1,0\n", options, "m.csv", &script, &motion, &error));
    EXPECT_NE(std::string::npos, error.find("beyond a recording's times")) << error;
    // Ten seconds from ten seconds before the last frame: its last line would lie past it.
    options.startFrame = Host::kMaxFrame - 600;
    EXPECT_FALSE(Motion2Script::Convert("0,0,1,0\n10,0,1,0\n", options, "m.csv", &script, &motion, &error));
    EXPECT_NE(std::string::npos, error.find("too long")) << error;
    options.startFrame = Host::kMaxFrame;
    EXPECT_FALSE(Motion2Script::Convert("0,0,1,0\n", options, "m.csv", &script, &motion, &error));
    options.startFrame = Host::kMaxFrame + 1;
    EXPECT_FALSE(Motion2Script::Convert("0,0,1,0\n", options, "m.csv", &script, &motion, &error));
    // A day's recording is fine, and its lines are read back.
    options.startFrame = 0;
    ASSERT_TRUE(Motion2Script::Convert("0,0,1,0\n86400,0,1,0\n", options, "m.csv", &script, &motion, &error))
        << error;
    Host::HostScript parsed;
    options.inlineSamples = true;
    ASSERT_TRUE(Motion2Script::Convert("0,0,1,0\n86400,0,1,0\n", options, "", &script, &motion, &error)) << error;
    ASSERT_TRUE(parsed.Parse(script, "", &error)) << error;
    EXPECT_EQ(86401LL * 60000 / 1001, parsed.Commands().back().frame);
}
