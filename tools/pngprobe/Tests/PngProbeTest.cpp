// The probes of pngprobe: how one is written, and a picture probed against its colours.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <string>

#include "tools/pngprobe/PngProbe.h"

namespace {

using PngProbe::Probe;

// Each row holds a probe text, whether it parses, and the fields expected from it. Refused rows
// are zero in the remaining columns, which are not compared for them.
TEST(PngProbeTest, AProbeIsAPixelWithAnOptionalColourAndTolerance) {
    // The two large numbers in the table are 2^32 + 10 and 2^32 + 1. Cut to 32 bits they would
    // become the valid places 10 and 1, so they show that the range is checked before any
    // narrowing.
    struct Case {
        const char* text;
        bool ok;
        int x, y;
        bool checked;
        uint32_t expected;
        int tolerance;
    } const cases[] = {
        {"3,4", true, 3, 4, false, 0, 0},
        {"10,20=ff8000", true, 10, 20, true, 0xff8000, 0},
        {"10,20=FF8000~24", true, 10, 20, true, 0xff8000, 24},
        {"10", false, 0, 0, false, 0, 0},
        {"10,20=ff80", false, 0, 0, false, 0, 0},
        {"10,20=ff8000~", false, 0, 0, false, 0, 0},
        {"10,20=ff8000~-1", false, 0, 0, false, 0, 0},
        {"10,20 ", false, 0, 0, false, 0, 0},
        {"-1,2", false, 0, 0, false, 0, 0},
        // Numbers are digits alone within their range: none wraps round to another pixel.
        {"4294967306,10", false, 0, 0, false, 0, 0},
        {"10,4294967297", false, 0, 0, false, 0, 0},
        {"+3,4", false, 0, 0, false, 0, 0},
        {" 3,4", false, 0, 0, false, 0, 0},
        {"3,4~5", false, 0, 0, false, 0, 0},
        {"3,4=ff8000~256", false, 0, 0, false, 0, 0},
        {"3,4=ff8000~+5", false, 0, 0, false, 0, 0},
        {"3,4=+f8000", false, 0, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        Probe probe;
        std::string error;
        // The text is streamed into each message because the checks share one loop and a failure
        // would otherwise not tell which row it came from.
        ASSERT_EQ(c.ok, PngProbe::ParseProbe(c.text, &probe, &error)) << c.text;
        if (!c.ok) {
            // The message must quote the refused text, so that a user who gave several probes can
            // tell which one was wrong.
            EXPECT_NE(std::string::npos, error.find(c.text)) << c.text;
            continue;
        }
        EXPECT_EQ(c.x, probe.x) << c.text;
        EXPECT_EQ(c.y, probe.y) << c.text;
        EXPECT_EQ(c.checked, probe.checked) << c.text;
        EXPECT_EQ(c.expected, probe.expected) << c.text;
        EXPECT_EQ(c.tolerance, probe.tolerance) << c.text;
    }
}

// Writes a tiny picture to a real file and reads it back, so ReadPng, ParseProbe and RunProbe are
// tested as one chain.
TEST(PngProbeTest, APictureIsProbedWithinTheTolerancePerChannel) {
    // 2 x 2: red, green / blue, grey.
    const uint8_t rgb[] = {250, 0, 0, 0, 250, 0, 0, 0, 250, 128, 128, 128};
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = 2;
    image.height = 2;
    image.format = PNG_FORMAT_RGB;
    const std::string path = ::testing::TempDir() + "pngprobe-test.png";
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgb, 0, nullptr));
    PngProbe::Picture picture;
    ASSERT_TRUE(PngProbe::ReadPng(path, &picture));
    std::remove(path.c_str());
    // The file is gone, so the read fails before it touches the picture, and the probes below
    // still see the pixels of the first read.
    EXPECT_FALSE(PngProbe::ReadPng(path, &picture));

    // Pixel 1,0 has green 250 against an expected 0xf0, or 240: the difference of 10 passes at
    // tolerance 10 and misses at 9. Place 2,0 parses but lies one column beyond the picture, so
    // the refusal comes from RunProbe.
    struct Case {
        const char* probe;
        bool ok;
        const char* line;
    } const cases[] = {
        {"0,0", true, "0,0 #fa0000"},
        {"1,0=00f000~10", true, "1,0 #00fa00 ok"},
        {"1,0=00f000~9", false, "1,0 #00fa00 expected #00f000~9"},
        {"1,1=808080", true, "1,1 #808080 ok"},
        {"0,1=0000fa~0", true, "0,1 #0000fa ok"},
        {"2,0", false, "2,0 outside the 2 x 2 picture"},
    };
    for (const Case& c : cases) {
        Probe probe;
        std::string error, line;
        ASSERT_TRUE(PngProbe::ParseProbe(c.probe, &probe, &error)) << error;
        EXPECT_EQ(c.ok, PngProbe::RunProbe(picture, probe, &line)) << c.probe;
        EXPECT_EQ(c.line, line) << c.probe;
    }

    // A row is one of the picture's, in digits alone.
    int y = -1;
    EXPECT_TRUE(PngProbe::ParseRow("1", picture, &y));
    EXPECT_EQ(1, y);
    // The picture has rows 0 and 1, so "2" is the first one too many. 4294967297 is 2^32 + 1 and
    // would pass as row 1 if it were cut to 32 bits.
    for (const char* bad : {"2", "-1", "x", "", "1 ", "4294967297"}) EXPECT_FALSE(PngProbe::ParseRow(bad, picture, &y)) << bad;
}

}  // namespace
