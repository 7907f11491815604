// Sample movies drawn by the Flash kit stand-in through the console renderer, presented by the display and
// written as the PNG the host writes for TAVIMO_FRAME_PNG: the main menu's shapes, masked panel, text and bitmap
// show at probe pixels, and the pause screen's dimmed button, lit, its face under its label.

#include <cstdio>
#include <cstdlib>

#include "Core/Plat/Scaleform/Wii/Tests/DrawMovie.h"
#include "Core/Plat/Scaleform/Wii/Tests/RendererFixture.h"
#include "tools/pngprobe/PngProbe.h"
#include "tools/swfmake/SwfWriter.h"

namespace {

using PngProbe::Picture;
using PngProbe::ReadPng;

int Channel(uint32_t c, int i) { return int((c >> (16 - 8 * i)) & 0xFF); }

bool Near(uint32_t c, int r, int g, int b, int tolerance) {
    return std::abs(Channel(c, 0) - r) <= tolerance && std::abs(Channel(c, 1) - g) <= tolerance &&
           std::abs(Channel(c, 2) - b) <= tolerance;
}

int Brightness(uint32_t c) { return Channel(c, 0) + Channel(c, 1) + Channel(c, 2); }

// A sample movie's description (SampleDisc/movies/<name>.txt) with its includes read in, as the build reads it.
std::string SampleDescription(const std::string& name) {
    const char* source = std::getenv("TAVIMO_SOURCE_DIR");
    EXPECT_NE(nullptr, source);
    std::string description, error;
    EXPECT_TRUE(SwfMake::ExpandIncludes(std::string(source ? source : ".") + "/SampleDisc/movies/" + name + ".txt",
                                        &description, &error))
        << error;
    return description;
}

// The movie the description makes, drawn 10 frames in with the 1280 x 720 stage at half size in the top of the
// 640 x 456 frame, as the picture the host writes.
void DrawSample(const std::string& description, const std::string& name, Picture* pic) {
    std::vector<uint8_t> bytes;
    std::string path, error;
    ASSERT_TRUE(SwfMake::Build(description, &bytes, &path, &error)) << error;
    FlashTest::DrawMovieFrame(bytes, 0, 0, 640, 360, 10);
    const std::string png = ::testing::TempDir() + name + "-frame.png";
    ASSERT_TRUE(GXHost::WriteShownFramePng(png.c_str()));
    GXHost::SetRasterize(false);
    ASSERT_TRUE(ReadPng(png, pic));
    std::remove(png.c_str());
    ASSERT_EQ(640, pic->width);
    ASSERT_GE(pic->height, 360);
}

TEST(SampleMovieTest, TheMainMenuShowsItsShapesTextAndBitmap) {
    Picture pic;
    DrawSample(SampleDescription("mainmenu"), "mainmenu", &pic);
    if (HasFatalFailure()) return;

    // The background gradient: lighter on the left than on the right.
    EXPECT_GT(Brightness(pic.At(5, 300)), Brightness(pic.At(630, 300)) + 30);
    // The checkered logo: 8-pixel squares of white and #3080c0, here 4-pixel squares; the kit places it 80
    // stage pixels in and 40 down.
    int white = 0, blue = 0;
    for (int y = 21; y < 51; ++y)
        for (int x = 41; x < 71; ++x) {
            white += Near(pic.At(x, y), 255, 255, 255, 12);
            blue += Near(pic.At(x, y), 0x30, 0x80, 0xC0, 16);
        }
    EXPECT_GT(white, 150);
    EXPECT_GT(blue, 150);
    // The play button's face (#3060a0), left of its label.
    EXPECT_TRUE(Near(pic.At(249, 180), 0x30, 0x60, 0xA0, 16)) << std::hex << pic.At(249, 180);
    // The title's white glyphs in its field, on a dark background.
    int glyph = 0;
    for (int y = 20; y < 50; ++y)
        for (int x = 170; x < 470; ++x) glyph += Near(pic.At(x, y), 255, 255, 255, 40);
    EXPECT_GT(glyph, 60);
    // The half-black panel shows only inside its circular mask: darker at the circle's centre than the
    // gradient beside the panel at the same height; unchanged in the panel's corner outside the circle.
    EXPECT_LT(Brightness(pic.At(500, 175)), Brightness(pic.At(390, 175)) * 3 / 4);
    EXPECT_NEAR(Brightness(pic.At(404, 104)), Brightness(pic.At(396, 104)), 24);
}

// The pause screen's calibrate button dimmed (no MotionPlus to calibrate) and lit by the D-pad: its label stands on
// the dimmed face, which hides the lit frame behind it (a face drawn at 35 % let the frame's yellow through under
// the white label, at 2.5:1).
TEST(SampleMovieTest, ThePauseScreensDimmedButtonLitKeepsItsFaceUnderItsLabel) {
    std::string description = SampleDescription("pause");
    const size_t end = description.rfind("\nstop\nframe");
    ASSERT_NE(std::string::npos, end);
    description.insert(end, "\naction setCalibrateButtonEnabled(false)\naction set calibrateButton.lit._visible = true");
    Picture pic;
    DrawSample(description, "pause", &pic);
    if (HasFatalFailure()) return;
    // The lit frame's yellow around the face (stage 640, 345: the frame's top edge), the dimmed face left of the
    // label (stage 470, 380).
    EXPECT_TRUE(Near(pic.At(320, 173), 0xFF, 0xCC, 0x00, 24)) << std::hex << pic.At(320, 173);
    EXPECT_TRUE(Near(pic.At(235, 190), 0x28, 0x34, 0x48, 16)) << std::hex << pic.At(235, 190);
}

}  // namespace
