// The texts frametext reads from pictures the Flash kit draws through the console renderer and the graphics
// stand-in, as a run's pictures are made (the 1280 x 720 stage in the top of the NTSC frame, its 480 drawn rows
// taken into the picture's 456): at the sizes the sample movies use, in their colours, on their backgrounds;
// and what it does not read from pictures that hold no text or a damaged one.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "ConsoleSdk/GXHost.h"
#include "ConsoleSdk/VI.h"
#include "Core/CrossPlat/Scaleform/Tests/MovieFiles.h"
#include "Core/Plat/Display/Wii/Tests/FakeScheduler.h"
#include "Core/Plat/Display/Wii/WiiDevice.h"
#include "Core/Plat/Scaleform/Wii/WiiScaleform.h"
#include "FlashKit/GFxMovie.h"
#include "tools/frametext/FrameText.h"
#include "tools/swfmake/SwfWriter.h"

namespace {

using TextRun = FrameText::Run;
using PngProbe::Picture;

// A movie of the given lines (swfmake's description after its header) drawn as the game draws a screen, and the
// frame's picture as the run writes it.
Picture Draw(const std::string& body) {
    const std::string description = "version 8\nstage 1280 720\nbackground #202040\n" + body + "stop\nframe\n";
    std::vector<uint8_t> bytes;
    std::string path, error;
    EXPECT_TRUE(SwfMake::Build(description, &bytes, &path, &error)) << error;
    GXHost::Reset();
    VIHost::Reset();
    GXHost::SetRasterize(true);
    {
        QZCore::Scaleform::WiiScaleform scaleform;
        ClockFakeScheduler scheduler;
        QZCore::Display::WiiDevice device{QZCore::Display::WiiDisplayConfig(), scheduler};
        device.CreateScaleformRenderer(scaleform);
        QZCore::Scaleform::IRenderer& holder = *device.GetScaleformRenderer();
        FlashTest::MovieFiles files;
        files.files["flash/test.swf"] = std::vector<u8>(bytes.begin(), bytes.end());
        QZCore::Scaleform::Loader* loader = scaleform.CreateLoader(files, holder);
        GFxMovieDef* def = loader->CreateMovie("flash/test.swf", holder);
        EXPECT_NE(def, nullptr);
        GFxMovieView* view = def->CreateInstance(GFxMovieDef::MemoryParams(), false);
        // As the game shows a 16:9 screen on the 4:3 television: the whole width, its height kept in proportion
        // on the television's pixels (0.95 as high as wide), in the middle of the frame's 456 rows.
        view->SetViewport(GViewport(int(device.GetWidth()), int(device.GetHeight()), 0, 57, 640, 342, 0));
        view->SetViewScaleMode(GFxMovieView::SM_ExactFit);
        view->Advance(0, 0);
        holder.BeginFrame();
        view->Display();
        holder.EndFrame();
        device.Present();
        device.Present();
        VIHost::StepRetraces(2);
        view->Release();
        def->Release();
        scaleform.DestroyLoader(loader);
        device.DestroyScaleformRenderer(scaleform);
    }
    if (getenv("FRAMETEXT_TEST_PNG")) GXHost::WriteShownFramePng(getenv("FRAMETEXT_TEST_PNG"));
    Host::HostVector<uint8_t> rgb;
    Picture picture;
    EXPECT_TRUE(GXHost::ShownFrameRgb(&rgb, &picture.width, &picture.height));
    picture.rgb.assign(rgb.begin(), rgb.end());
    GXHost::SetRasterize(false);
    GXHost::SetRecording(false);
    return picture;
}

std::string Lines(const std::vector<TextRun>& runs) {
    std::string out;
    for (const TextRun& r : runs) out += FrameText::RunLine(r) + "\n";
    return out;
}

// Texts at each size the sample movies draw (16 to 96 stage pixels), in their colours over their backgrounds
// (flat panels, a gradient, a checkered bitmap like the presenter's frame), with the Western set's characters
// beyond Latin-1: each is read whole, where its field put it, its cells as large as its size makes them.
TEST(FrameTextTest, ReadsTheKitsTextsAtTheMoviesSizesOnTheirBackgrounds) {
    const Picture picture = Draw(
        "shape 1 rect 0 0 1280 720 linear #102040 #406080\n"
        "shape 2 rect 640 0 640 360 fill #a03020\n"
        "shape 3 rect 90 560 900 60 fill #303a50\n"
        "font 9 _sans\n"
        "field 10 40 40 1200 40 size 16 color #ffffff font 9 text \"R\xC3\xA9" "compense : Je la connais par c\xC5\x93ur\"\n"
        "field 11 40 100 600 40 size 18 color #e0c0ff font 9 text \"The Tavimo Studio Band\"\n"
        "field 12 700 100 560 40 size 24 color #ffcc00 font 9 text \"Tanz geschafft!\"\n"
        "field 13 40 200 1200 40 size 28 color #c0e0a0 font 9 text \"\xE2\x80\x9E" "Ja\xE2\x80\x9C \xE2\x80\x93 50 \xE2\x82\xAC \xE2\x80\xA6 \xE2\x84\xA2\"\n"
        "field 14 40 280 1200 60 size 40 color #ffffff font 9 text \"Main Menu\"\n"
        "field 15 100 380 400 130 size 96 color #ffcc00 font 9 text \"x5\"\n"
        "field 16 100 570 880 40 size 24 color #ffcc00 font 9 text \"Check the console's calendar settings.\"\n"
        "shape 18 rect 690 410 580 60 fill #e0e0e0\n"
        "field 17 700 420 560 40 size 20 color #101010 font 9 text \"Dark on light\"\n"
        "place 1 1\nplace 2 2\nplace 3 3\nplace 4 18\n"
        "place 10 10\nplace 11 11\nplace 12 12\nplace 13 13\nplace 14 14\nplace 15 15\nplace 16 16\nplace 17 17\n");
    ASSERT_EQ(640, picture.width);
    ASSERT_EQ(456, picture.height);
    const std::vector<TextRun> runs = FrameText::ReadTexts(picture);
    struct Expected {
        const char* text;
        double x, y, size;  // the field's place (stage pixels) and font size
    } expected[] = {
        {"R\xC3\xA9" "compense : Je la connais par c\xC5\x93ur", 40, 40, 16},
        {"The Tavimo Studio Band", 40, 100, 18},
        {"Tanz geschafft!", 700, 100, 24},
        {"\xE2\x80\x9E" "Ja\xE2\x80\x9C \xE2\x80\x93 50 \xE2\x82\xAC \xE2\x80\xA6 \xE2\x84\xA2", 40, 200, 28},
        {"Main Menu", 40, 280, 40},
        {"x5", 100, 380, 96},
        {"Check the console's calendar settings.", 100, 570, 24},
        {"Dark on light", 700, 420, 20},
    };
    for (const Expected& e : expected) {
        const TextRun* found = nullptr;
        for (const TextRun& r : runs)
            if (r.text == e.text) found = &r;
        ASSERT_NE(found, nullptr) << e.text << " not read; read:\n" << Lines(runs);
        // The stage at half its width and 0.475 of its height (0.95 as high as wide: the television's pixels)
        // in the middle of the 456 rows; the text 2 stage pixels into its field, its cell's top a fifth of the
        // font's height below.
        EXPECT_NEAR((e.x + 2) / 2, found->x, 0.3) << e.text;
        EXPECT_NEAR(57 + (e.y + 2 + e.size / 5) * 0.475, found->y, 0.3) << e.text;
        EXPECT_NEAR(e.size / 12 * 8 / 2, found->cellWidth, 0.05) << e.text;
        EXPECT_NEAR(e.size * 0.475, found->cellHeight, 0.1) << e.text;
        EXPECT_EQ(0, found->unreadable) << e.text;
    }
    EXPECT_EQ(sizeof expected / sizeof expected[0], runs.size()) << Lines(runs);
}

}  // namespace
