// The texts frametext reads from pictures the Flash kit draws through the console renderer and the graphics
// stand-in, as a run's pictures are made (the 1280 x 720 stage in the top of the NTSC frame, its 480 drawn rows
// taken into the picture's 456): at the sizes the sample movies use, in their colours, on their backgrounds;
// and what it does not read from pictures that hold no text or a damaged one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "ConsoleSdk/GXHost.h"
#include "Core/Plat/Scaleform/Wii/Tests/DrawMovie.h"
#include "tools/frametext/FrameText.h"
#include "tools/swfmake/SwfWriter.h"

namespace {

using TextRun = FrameText::Run;
using PngProbe::Picture;

// A movie of the given lines (swfmake's description after its header) drawn as the game draws a screen (or
// stretched over the whole frame), and the frame's picture as the run writes it.
Picture Draw(const std::string& body, bool stretched = false) {
    const std::string description = "version 8\nstage 1280 720\nbackground #202040\n" + body + "stop\nframe\n";
    std::vector<uint8_t> bytes;
    std::string path, error;
    EXPECT_TRUE(SwfMake::Build(description, &bytes, &path, &error)) << error;
    // As the game shows a 16:9 screen on the 4:3 television: the whole width, its height kept in proportion on
    // the television's pixels (0.95 as high as wide), in the middle of the frame's 456 rows.
    if (stretched) FlashTest::DrawMovieFrame(bytes, 0, 0, 640, 456, 0);
    else FlashTest::DrawMovieFrame(bytes, 0, 57, 640, 342, 0);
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
    for (const TextRun& r : runs) out += FrameText::RunLine(r, true) + "\n";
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
        // The letters whose cells lie above an accented capital's in the kit's glyph cache.
        "field 19 700 200 560 40 size 24 color #ffffff font 9 text \"JN_J\"\n"
        // Characters the font has none for: its placeholder, never another character.
        "field 20 700 260 560 40 size 24 color #ffffff font 9 text \"Herz \xE2\x99\xA5 \xF0\x9F\x98\x80!\"\n"
        "place 1 1\nplace 2 2\nplace 3 3\nplace 4 18\n"
        "place 10 10\nplace 11 11\nplace 12 12\nplace 13 13\nplace 14 14\nplace 15 15\nplace 16 16\nplace 17 17\n"
        "place 19 19\nplace 20 20\n");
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
        {"JN_J", 700, 200, 24},
        {"Herz \xEF\xBF\xBD \xEF\xBF\xBD!", 700, 260, 24},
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
        // (A cell's height to a tenth of a pixel, or to 0.3 % for the largest text, of two glyphs.)
        EXPECT_NEAR(e.size / 12 * 8 / 2, found->cellWidth, 0.05) << e.text;
        EXPECT_NEAR(e.size * 0.475, found->cellHeight, std::max(0.1, e.size * 0.475 * 0.003)) << e.text;
        EXPECT_EQ(0, found->unreadable) << e.text;
        EXPECT_EQ(std::string(e.text).find("\xEF\xBF\xBD") != std::string::npos ? 2 : 0, found->placeholders) << e.text;
    }
    EXPECT_EQ(sizeof expected / sizeof expected[0], runs.size()) << Lines(runs);
}

// Each run's colours: its ink and the background around it within its cells, as 0xRRGGBB within the few levels
// the frame buffer's colour pairs and rounding leave, and their contrast ratio (WCAG 2), on flat panels at a
// small and a larger size, dark on light, on a 16:9 display, half on one panel and half on a lighter one (the
// lower contrast is the run's), and on a gradient like the dance's stage (a contrast between those of the ink
// against the gradient's two ends). What frametext prints with the colours asked for ends with them.
TEST(FrameTextTest, ReportsEachRunsInkBackgroundAndContrast) {
    const std::string body =
        "shape 1 rect 0 0 640 360 fill #202040\n"
        "shape 2 rect 640 0 640 360 fill #3060a0\n"
        "shape 3 rect 0 360 1280 180 fill #e0e0e0\n"
        "shape 4 rect 0 540 640 180 fill #3060a0\n"
        "shape 5 rect 640 540 640 180 fill #a0b0c0\n"
        "shape 6 rect 0 0 1280 100 linear #e06010 #ffa040\n"
        "font 9 _sans\n"
        "field 10 40 160 560 40 size 22 color #ffffff font 9 text \"Player 1\"\n"
        "field 11 680 160 560 40 size 30 color #ffcc00 font 9 text \"Tanz geschafft!\"\n"
        "field 12 40 420 560 40 size 20 color #101010 font 9 text \"Dark on light\"\n"
        "field 13 560 600 560 40 size 26 color #ffffff font 9 text \"Half and half\"\n"
        "field 14 400 260 700 60 size 22 color #ffcc00 font 9 text \"Move score 120\"\n"
        "place 1 1\nplace 2 2\nplace 3 3\nplace 4 4\nplace 5 5\nplace 6 6 at 0 240\n"
        "place 10 10\nplace 11 11\nplace 12 12\nplace 13 13\nplace 14 14\n";
    const Picture screen = Draw(body), wide = Draw(body, true);
    struct Expected {
        const Picture* picture;
        const char* text;
        uint32_t ink, background;
        double contrast;  // 0: between those of the ink against the gradient's ends
    } expected[] = {
        {&screen, "Player 1", 0xffffff, 0x202040, 15.648},
        {&screen, "Tanz geschafft!", 0xffcc00, 0x3060a0, 4.201},
        {&screen, "Dark on light", 0x101010, 0xe0e0e0, 14.414},
        {&screen, "Half and half", 0xffffff, 0xa0b0c0, 2.218},
        {&wide, "Tanz geschafft!", 0xffcc00, 0x3060a0, 4.201},
        {&wide, "Half and half", 0xffffff, 0xa0b0c0, 2.218},
        {&screen, "Move score 120", 0xffcc00, 0, 0},
    };
    const std::vector<TextRun> onScreen = FrameText::ReadTexts(screen), onWide = FrameText::ReadTexts(wide);
    auto near = [](uint32_t a, uint32_t b, int levels) {
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > levels) return false;
        return true;
    };
    for (const Expected& e : expected) {
        const std::vector<TextRun>& runs = e.picture == &screen ? onScreen : onWide;
        const TextRun* found = nullptr;
        for (const TextRun& r : runs)
            if (r.text == e.text) found = &r;
        if (!found) {
            ADD_FAILURE() << e.text << " not read; read:\n" << Lines(runs);
            continue;
        }
        const std::string line = FrameText::RunLine(*found, true);
        EXPECT_TRUE(near(e.ink, found->ink, 4)) << line;
        if (e.contrast > 0) {
            EXPECT_TRUE(near(e.background, found->background, 3)) << line;
            EXPECT_NEAR(e.contrast, found->contrast, 0.03 * e.contrast) << line;
        } else {
            EXPECT_GT(found->contrast, 1.341) << line;
            EXPECT_LT(found->contrast, 2.374) << line;
        }
        char tail[64];
        std::snprintf(tail, sizeof tail, " (ink #%06x on #%06x, contrast ", unsigned(found->ink), unsigned(found->background));
        EXPECT_NE(std::string::npos, line.find(tail)) << line;
        EXPECT_EQ(line.substr(0, FrameText::RunLine(*found).size()), FrameText::RunLine(*found)) << line;
    }
}

// Texts as the sample screens place them beside shapes: a head-up display's panel (outlined, over a bar, a
// marker line crossing it beside its texts) with a name, a score and a multiplier inside; a dialog's two short
// button labels; a small line ending before the pointer's disc; a line of the smallest text; and a wrapped
// message stretched over the whole screen (as the wrist-strap reminder is) whose last line has no capital. Each
// is read whole, none is taken as part of a shape beside it.
TEST(FrameTextTest, ReadsTextsBesideShapesAndAlone) {
    const Picture screen = Draw(
        "shape 1 rect 0 0 300 110 fill #10203080 line 2 #ffffff\n"
        "shape 2 rect 0 0 280 14 linear #ff4020 #40ff40\n"
        "shape 3 rect 0 0 8 60 fill #ffffff\n"
        "shape 4 circle 0 0 15 fill #e0e0e0\n"
        "shape 5 rect -110 -30 220 60 fill #3060a0 line 2 #ffffff\n"
        "font 9 _sans\n"
        "field 10 950 588 280 30 size 22 color #ffffff font 9 text \"Player\"\n"
        "field 11 950 620 180 40 size 30 color #ffcc00 font 9 text \"0\"\n"
        "field 12 1140 620 90 36 size 24 color #ffffff font 9 text \"x5\"\n"
        "field 14 -110 -20 220 40 size 26 color #ffffff font 9 text \"Yes\" align center\n"
        "field 15 -110 -20 220 40 size 26 color #ffffff font 9 text \"No\" align center\n"
        "field 16 200 520 400 28 size 16 color #ffffff font 9 text \"Morceaux A (courts)\"\n"
        "field 17 40 605 470 28 size 16 color #ffffff font 9 text \"Award: It Takes Two\"\n"
        "sprite 18\n  place 1 5\n  place 2 14\n  frame\nend\n"
        "sprite 19\n  place 1 5\n  place 2 15\n  frame\nend\n"
        "place 1 1 at 940 580\nplace 2 2 at 950 664\nplace 3 3 at 1056 600\nplace 4 10\nplace 5 11\nplace 6 12\n"
        "place 8 18 at 400 420\nplace 9 19 at 880 420\nplace 10 16\nplace 11 4 at 520 536\nplace 12 17\n");
    const Picture stretched = Draw(
        "shape 1 rect 160 120 960 480 fill #e0e0e0 line 4 #303030\n"
        "font 9 _sans\n"
        "field 13 200 180 880 320 size 40 color #000000 font 9 text \"Utilisez la dragonne. Passez la dragonne "
        "\xC3\xA0 votre poignet et tenez bien la t\xC3\xA9l\xC3\xA9" "commande pendant que vous dansez.\" align center "
        "multiline wordwrap\n"
        "place 1 1\nplace 2 13\n",
        true);
    struct Expected {
        const Picture* picture;
        const char* text;
    } expected[] = {
        {&screen, "Player"}, {&screen, "0"}, {&screen, "x5"}, {&screen, "Yes"}, {&screen, "No"},
        {&screen, "Morceaux A (courts)"}, {&screen, "Award: It Takes Two"},
        {&stretched, "Utilisez la dragonne. Passez la"}, {&stretched, "dragonne \xC3\xA0 votre poignet et"},
        {&stretched, "tenez bien la t\xC3\xA9l\xC3\xA9" "commande"}, {&stretched, "pendant que vous dansez."},
    };
    const std::vector<TextRun> onScreen = FrameText::ReadTexts(screen), onStretched = FrameText::ReadTexts(stretched);
    for (const Expected& e : expected) {
        const std::vector<TextRun>& runs = e.picture == &screen ? onScreen : onStretched;
        bool found = false;
        for (const TextRun& r : runs) found = found || (r.text == e.text && r.unreadable == 0);
        EXPECT_TRUE(found) << e.text << " not read; read:\n" << Lines(runs);
    }
}

// Texts as a 16:9 display shows the sample screens: the stage over the whole frame, its texels a quarter higher
// than wide in the picture. The awards screen's longest line is the first the reader takes (before any other has
// told it the texels' shape), then the shorter ones and the page's "1 / 4", whose glyphs stand two cells apart;
// a dialog's "OK", the track selection's "* 1" and the top ten's title and row (its place, name and score two
// spaces apart: three runs); a German options page with the
// pointer's ring resting on the lit button's right end, a few cells from its short state "An" beside it (the
// ring's thin pieces were taken as marks of that line, and gave it a size its glyphs do not have). Each is read
// whole where its field put it, its cells as large as its size makes them.
TEST(FrameTextTest, ReadsTheTextsOfAWidescreenDisplay) {
    const Picture awards = Draw(
        "shape 1 rect 0 0 1280 720 fill #302040\n"
        "font 9 _sans\n"
        "field 2 240 40 800 60 size 40 color #ffffff font 9 text \"Awards\" align center\n"
        "field 10 80 120 860 34 size 22 color #ffffff font 9 text \"Award: Survival Honour\"\n"
        "field 11 80 168 860 34 size 22 color #ffffff font 9 text \"Award: Survival Instinct\"\n"
        "field 12 80 216 860 34 size 22 color #ffffff font 9 text \"Award: Survivor\"\n"
        "field 13 440 630 400 34 size 22 color #c0c0ff font 9 text \"1 / 4\" align center\n"
        "place 1 1\nplace 2 2\nplace 10 10\nplace 11 11\nplace 12 12\nplace 13 13\n",
        true);
    const Picture menus = Draw(
        "shape 1 rect 0 0 1280 720 fill #301020\n"
        "shape 2 rect 390 470 220 60 fill #3060a0 line 2 #ffffff\n"
        "font 9 _sans\n"
        "field 10 240 40 800 60 size 40 color #ffffff font 9 text \"Top Ten\" align center\n"
        "field 11 200 140 880 520 size 24 color #ffffff font 9 text \"1.  Guest  2755\"\n"
        "field 12 880 450 390 34 size 22 color #ffe080 font 9 text \"* 1\" align center\n"
        "field 13 390 480 220 40 size 26 color #ffffff font 9 text \"OK\" align center\n"
        "place 1 1\nplace 2 2\nplace 10 10\nplace 11 11\nplace 12 12\nplace 13 13\n",
        true);
    const Picture options = Draw(
        "shape 1 rect 0 0 1280 720 fill #203040\n"
        "shape 2 rect 354 244 412 72 fill #ffcc00\n"
        "shape 3 rect 0 0 400 60 fill #3060a0 line 2 #ffffff\n"
        "shape 4 circle 0 0 16 fill #ffffffc0 line 2 #000000\n"
        "font 9 _sans\n"
        "field 10 240 40 800 60 size 40 color #ffffff font 9 text \"Spiel\" align center\n"
        "field 11 360 260 400 40 size 26 color #ffffff font 9 text \"Tanzleiste\" align center\n"
        "field 12 780 260 200 40 size 26 color #ffe080 font 9 text \"An\"\n"
        "field 13 360 360 400 40 size 26 color #ffffff font 9 text \"Untertitel\" align center\n"
        "field 14 780 360 200 40 size 26 color #ffe080 font 9 text \"Aus\"\n"
        "field 15 440 580 400 40 size 26 color #ffffff font 9 text \"Zur\xC3\xBC" "ck\" align center\n"
        "place 1 1\nplace 2 2\nplace 3 3 at 360 250\nplace 4 3 at 360 350\nplace 5 3 at 440 570\n"
        "place 10 10\nplace 11 11\nplace 12 12\nplace 13 13\nplace 14 14\nplace 15 15\nplace 20 4 at 704 278\n",
        true);
    struct Expected {
        const Picture* picture;
        const char* text;
        double x, y, size;  // the text's first cell's left and its field's top (stage pixels), and its font size
    } expected[] = {
        {&awards, "Award: Survival Honour", 82, 120, 22},
        {&awards, "Award: Survival Instinct", 82, 168, 22},
        {&awards, "Award: Survivor", 82, 216, 22},
        {&awards, "1 / 4", 640 - 5 * 22 / 3.0, 630, 22},
        {&menus, "Top Ten", 640 - 7 * 40 / 3.0, 40, 40},
        {&menus, "1.", 202, 140, 24},
        {&menus, "Guest", 202 + 4 * 16, 140, 24},
        {&menus, "2755", 202 + 11 * 16, 140, 24},
        {&menus, "* 1", 1075 - 3 * 22 / 3.0, 450, 22},
        {&menus, "OK", 500 - 2 * 26 / 3.0, 480, 26},
        {&options, "Tanzleiste", 560 - 10 * 26 / 3.0, 260, 26},
        {&options, "An", 782, 260, 26},
        {&options, "Aus", 782, 360, 26},
    };
    const std::vector<TextRun> onAwards = FrameText::ReadTexts(awards), onMenus = FrameText::ReadTexts(menus),
                               onOptions = FrameText::ReadTexts(options);
    for (const Expected& e : expected) {
        const std::vector<TextRun>& runs = e.picture == &awards ? onAwards : e.picture == &menus ? onMenus : onOptions;
        const TextRun* found = nullptr;
        for (const TextRun& r : runs)
            if (r.text == e.text && r.unreadable == 0) found = &r;
        if (found == nullptr) {
            ADD_FAILURE() << e.text << " not read whole; read:\n" << Lines(runs);
            continue;
        }
        // The stage at half its width and 456 / 720 of its height; the cell's top a fifth of the font's height
        // below the text's, 2 stage pixels into its field.
        EXPECT_NEAR(e.x / 2, found->x, 0.5) << e.text;
        EXPECT_NEAR((e.y + 2 + e.size / 5) * 456 / 720, found->y, 0.5) << e.text;
        EXPECT_NEAR(e.size / 12 * 8 / 2, found->cellWidth, 0.1) << e.text;
        EXPECT_NEAR(e.size * 456 / 720, found->cellHeight, 0.2) << e.text;
    }
}

// Texts as the track selection, the options and the head-up display place them beside shapes larger than their
// glyphs: a row's label beside the solid bar that marks the chosen row, a title under a cover of rings inside its
// frame, a short state beside a button's lit frame, and a survival game's number of lives just right of its red
// mark (a disc a little taller than the digit, the only other blob of its line); and the track's difficulty, a
// star and its number two cells apart, on a picture whose buttons' labels are larger. Each is read whole: neither
// the bar, the disc nor the cover's blobs take the text into a line of their own, or give it their size, nor does a
// larger text read before it.
TEST(FrameTextTest, ReadsTextsBesideMarkersAndPictures) {
    std::string rings;
    for (int r = 90, i = 0; r > 0; r -= 15, ++i)
        rings += "shape " + std::to_string(30 + i) + " circle 0 0 " + std::to_string(r) + " fill " +
                 (i % 2 ? "#106040" : "#40e0a0") + "\n";
    std::string placeRings;
    for (int i = 0; i < 6; ++i)
        placeRings += "place " + std::to_string(30 + i) + " " + std::to_string(30 + i) + " at 1140 240\n";
    const Picture picture = Draw(
        "shape 1 rect 0 0 1280 720 fill #301020\n"
        "shape 2 rect 476 176 528 40 fill #805020\n"
        "shape 3 rect 480 180 12 32 fill #40e040\n"
        "shape 4 rect 1040 140 200 200 fill #000000 line 2 #ffffff\n"
        "shape 5 rect 354 474 312 72 fill #ffcc00\n"
        "shape 6 rect 360 480 300 60 fill #3060a0 line 2 #ffffff\n"
        "font 9 _sans\n"
        "field 10 500 180 500 32 size 24 color #ffffff font 9 text \"City Lights\"\n"
        "field 11 1000 350 270 34 size 22 color #80ff80 font 9 text \"City Lights\" align center\n"
        "field 12 680 490 100 40 size 26 color #ffe080 font 9 text \"On\"\n"
        "shape 7 rect 40 544 300 146 fill #10203080 line 2 #ffffff\n"
        "shape 8 circle 258 563 9 fill #ff3050\n"
        "field 13 272 548 60 30 size 22 color #ffffff font 9 text \"4\"\n"
        "field 14 880 450 390 34 size 22 color #ffe080 font 9 text \"* 4\" align center\n"
        "shape 9 rect 890 570 300 60 fill #3060a0 line 2 #ffffff\n"
        "field 15 890 580 300 40 size 26 color #ffffff font 9 text \"Start\" align center\n" +
        rings + "place 1 1\nplace 2 2\nplace 3 3\nplace 4 4\nplace 5 5\nplace 6 6\n" + placeRings +
        "place 7 7\nplace 8 8\nplace 9 9\nplace 10 10\nplace 11 11\nplace 12 12\nplace 13 13\nplace 14 14\n"
        "place 15 15\n");
    const std::vector<TextRun> runs = FrameText::ReadTexts(picture);
    struct Expected {
        const char* text;
        double x;  // the field's left in stage pixels, and its text's first cell in the picture's
    } expected[] = {{"City Lights", 502}, {"City Lights", 1000 + (270 - 11 * 22 * 2.0 / 3) / 2}, {"On", 682}, {"4", 274},
                    {"* 4", 1075 - 22}, {"Start", 1040 - 5 * 26 / 3.0}};
    for (const Expected& e : expected) {
        bool found = false;
        for (const TextRun& r : runs) found = found || (r.text == e.text && r.unreadable == 0 && std::abs(r.x - e.x / 2) < 1.5);
        EXPECT_TRUE(found) << e.text << " at " << e.x / 2 << " not read; read:\n" << Lines(runs);
    }
}

// Lines whose pieces stand apart, as the sample screens draw them: a player's name whose dash and low quote are
// too small to join the blobs of the words around them (the round results' players), and the track selection's
// artist close under the chosen track's larger title. Each line is read whole, in one run.
TEST(FrameTextTest, ReadsEachLineWholeWhereItsPiecesStandApart) {
    const std::string name = "Zo\xC3\xAB \xE2\x80\x9E\xC5\x92uf\xE2\x80\x9C \xE2\x80\x93 \xE2\x82\xAC\xE2\x80\xA6";
    const struct {
        std::string body;
        std::vector<std::string> lines;
    } screens[] = {
        {"shape 1 rect 0 0 1280 720 fill #204020\n"
         "field 10 160 146 560 40 size 24 color #ffffff font 9 text \"" + name + "\"\n"
         "field 11 160 170 560 40 size 24 color #ffffff font 9 text \"Invit\xC3\xA9 2\"\n"
         "place 1 1\nplace 10 10\nplace 11 11\n",
         {name, "Invit\xC3\xA9 2"}},
        {"shape 1 rect 0 0 1280 720 fill #301020\n"
         "field 10 1000 350 270 34 size 22 color #80ff80 font 9 text \"City Lights\" align center\n"
         "field 11 1000 390 270 30 size 18 color #ffffff font 9 text \"Neon Avenue\" align center\n"
         "field 12 1000 420 270 30 size 18 color #e0c0ff font 9 text \"Club\" align center\n"
         "place 1 1\nplace 10 10\nplace 11 11\nplace 12 12\n",
         {"City Lights", "Neon Avenue", "Club"}},
    };
    for (const auto& screen : screens) {
        const std::vector<TextRun> runs = FrameText::ReadTexts(Draw("font 9 _sans\n" + screen.body));
        for (const std::string& line : screen.lines) {
            bool found = false;
            for (const TextRun& r : runs) found = found || (r.text == line && r.unreadable == 0);
            EXPECT_TRUE(found) << line << " not read whole; read:\n" << Lines(runs);
        }
    }
}

// A picture that holds no text, or text damaged, drawn over other text or mostly covered, never reads as another
// text: nothing is read from noise, flat colour or shapes (frames, the pointer's ring, bars, a checkered picture),
// and cells under damage, under another label or under a dialog read as no character (or not at all), never as a
// character they are not.
TEST(FrameTextTest, NoTextIsInventedFromShapesNoiseOrDamage) {
    std::mt19937 random(57);
    auto noise = [&random](Picture* p, int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                for (int c = 0; c < 3; ++c) p->rgb[(size_t(y) * size_t(p->width) + size_t(x)) * 3 + size_t(c)] = uint8_t(random());
    };
    Picture empty;
    EXPECT_TRUE(FrameText::ReadTexts(empty).empty());
    Picture shortRows;
    shortRows.width = 64, shortRows.height = 64;
    shortRows.rgb.assign(64 * 63 * 3, 0);
    EXPECT_TRUE(FrameText::ReadTexts(shortRows).empty()) << "rows missing";
    Picture flat;
    flat.width = 320, flat.height = 240;
    flat.rgb.assign(size_t(320) * 240 * 3, 0x80);
    EXPECT_TRUE(FrameText::ReadTexts(flat).empty());
    Picture noisy = flat;
    noise(&noisy, 0, 0, 320, 240);
    EXPECT_EQ("", Lines(FrameText::ReadTexts(noisy))) << "noise";

    // The sample movies' shapes: a button, the pointer's ring over the end of a number, a performance bar, the
    // progress bar along the top drawn a tenth of its length, a checkered picture, a thin upright bar.
    const Picture shapes = Draw(
        "bitmap 1 64 64 #ffffff #3080c0\n"
        "shape 2 rect 100 100 300 200 fill #3060a0 line 2 #ffffff\n"
        "shape 3 circle 0 0 16 fill #ffffffc0 line 2 #000000\n"
        "shape 4 rect 100 400 560 28 linear #ff4020 #40ff40\n"
        "shape 5 rect 700 100 256 256 bitmap 1\n"
        "shape 6 rect 700 500 4 120 fill #ffffff\n"
        "shape 7 rect 0 0 1000 8 fill #202020\n"
        "shape 8 rect 0 0 1000 8 fill #ffcc00\n"
        "font 9 _sans\n"
        "field 10 520 600 400 60 size 48 color #ffffff font 9 text \"4064\"\n"
        "place 1 2\nplace 2 4\nplace 3 5\nplace 4 6\nplace 5 7 at 140 24\nplace 6 8 at 140 24 scale 0.1 1\n"
        "place 7 10\nplace 8 3 at 650 590\n");
    const std::vector<TextRun> onShapes = FrameText::ReadTexts(shapes);
    ASSERT_EQ(1u, onShapes.size()) << Lines(onShapes);
    EXPECT_EQ("4064", onShapes[0].text) << "the number beside the ring";

    // "Main Menu" with noise over "Menu"; two labels over each other, a third of a cell apart.
    Picture damaged = Draw(
        "font 9 _sans\n"
        "field 10 40 100 1200 60 size 40 color #ffffff font 9 text \"Main Menu\"\n"
        "field 11 40 400 600 40 size 28 color #ffffff font 9 text \"Options\"\n"
        "field 12 44 404 600 40 size 28 color #ffffff font 9 text \"Awards\"\n"
        "place 1 10\nplace 2 11\nplace 3 12\n");
    // "Menu": cells 5 to 8 of 13.3 pixels from x 21.
    noise(&damaged, 21 + 5 * 13 + 4, 100, 21 + 9 * 13, 120);
    const std::vector<TextRun> runs = FrameText::ReadTexts(damaged);
    const std::string main = "Main Menu";
    for (const TextRun& r : runs) {
        EXPECT_NE(main, r.text);
        EXPECT_NE("Options", r.text);
        EXPECT_NE("Awards", r.text);
        // What is read of "Main Menu" is its own characters where they are, the rest unreadable.
        if (r.y > 80 && r.y < 120) {
            const int from = int(std::lround((r.x - 21) / r.cellWidth));
            size_t i = 0;
            for (int cell = from; i < r.text.size(); ++cell) {
                const size_t len = (static_cast<unsigned char>(r.text[i]) >> 5) == 0x7 ? 3 : 1;
                const std::string c = r.text.substr(i, len);
                i += len;
                if (c != "\xEF\xBF\xBD") {
                    EXPECT_EQ(main.substr(size_t(cell), 1), c) << FrameText::RunLine(r);
                }
            }
        } else if (r.unreadable == 0) {
            // Where the labels do not cross, a piece of one of them, never a whole label nor another text.
            EXPECT_TRUE(std::string("Options").find(r.text) != std::string::npos ||
                        std::string("Awards").find(r.text) != std::string::npos)
                << FrameText::RunLine(r);
        }
    }

    // "Morning Groove" under a dialog (outlined, as the sample screens' are) that leaves only the top 3.5 to 5
    // pixels of its ink in sight: what little shows reads as nothing or as no character, never as a glyph that
    // a sliver of ink looks like at a smaller size (a "„" from the gap between an "M"'s strokes).
    const std::string groove = "Morning Groove";
    struct Covered {
        int size;
        double shown;  // stage pixels of the label's ink above the dialog
    } covers[] = {{24, 7.5}, {24, 8.5}, {26, 9}, {26, 10}};
    for (const Covered& c : covers) {
        char body[512];
        std::snprintf(body, sizeof body,
                      "shape 1 rect 0 0 900 300 fill #3060a0 line 2 #ffffff\n"
                      "font 9 _sans\n"
                      "field 10 300 100 800 60 size %d color #ffffff font 9 text \"%s\"\n"
                      "place 1 10\nplace 2 1 at 200 %.2f\n",
                      c.size, groove.c_str(), 100 + 2 + c.size / 5.0 + 3 * c.size / 12.0 + c.shown);
        for (const TextRun& r : FrameText::ReadTexts(Draw(body))) {
            // A character read is the label's own, in its own cell at its own size.
            const double pitch = c.size / 3.0;
            const bool sized = std::abs(r.cellWidth - pitch) < 0.05 * pitch;
            int cell = int(std::lround((r.x - 151) / pitch));
            for (size_t i = 0; i < r.text.size(); ++cell) {
                const unsigned char lead = static_cast<unsigned char>(r.text[i]);
                const size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
                const std::string ch = r.text.substr(i, len);
                i += len;
                if (ch == "\xEF\xBF\xBD" || ch == " ") continue;
                EXPECT_TRUE(sized && cell >= 0 && cell < int(groove.size()) && groove.substr(size_t(cell), 1) == ch)
                    << "size " << c.size << ", " << c.shown << " shown: " << FrameText::RunLine(r);
            }
        }
    }
}

// A cell the reader cannot see whole is marked, never read as the glyph its visible part looks like: the last or
// the first cell of a line cut by a picture's edge (the picture cropped through it), and a "g" whose tail a
// dialog drawn over the line hides (its edge on the line's baseline), the dialog of another colour than the
// background, outlined, or of the background's own (where what shows of the "g" is a "q" but for the "q"'s tail).
// Each reads as no character and names none it may show; the cells around it read as they are.
TEST(FrameTextTest, MarksCellsCutByThePicturesEdgeOrCoveredByAShape) {
    // "Morning" at 24 (cells of 8 pixels from x 151), white over the screen's background.
    const std::string text = "Morning", mark = "\xEF\xBF\xBD";
    auto crop = [](const Picture& from, int x0, int x1) {
        Picture out;
        out.width = x1 - x0;
        out.height = from.height;
        for (int y = 0; y < from.height; ++y)
            out.rgb.insert(out.rgb.end(), from.rgb.begin() + (long(y) * from.width + x0) * 3,
                           from.rgb.begin() + (long(y) * from.width + x1) * 3);
        return out;
    };
    const Picture whole = Draw("font 9 _sans\nfield 10 300 100 800 60 size 24 color #ffffff font 9 text \"" + text +
                               "\"\nplace 1 10\n");
    // The baseline, 10 of a cell's 12 rows below its top (2 stage pixels into the field and a fifth of the size).
    const double baseline = 100 + 2 + 24 / 5.0 + 10 * 24 / 12.0;
    char covered[512], outlined[512], hidden[512];
    std::snprintf(covered, sizeof covered,
                  "shape 1 rect 0 0 900 300 fill #3060a0\nfont 9 _sans\n"
                  "field 10 300 100 800 60 size 24 color #ffffff font 9 text \"%s\"\nplace 1 10\nplace 2 1 at 200 %.2f\n",
                  text.c_str(), baseline);
    std::snprintf(outlined, sizeof outlined,
                  "shape 1 rect 0 0 900 300 fill #3060a0 line 2 #000000\nfont 9 _sans\n"
                  "field 10 300 100 800 60 size 24 color #ffffff font 9 text \"%s\"\nplace 1 10\nplace 2 1 at 200 %.2f\n",
                  text.c_str(), baseline + 1);
    std::snprintf(hidden, sizeof hidden,
                  "shape 1 rect 0 0 900 300 fill #202040\nfont 9 _sans\n"
                  "field 10 300 100 800 60 size 22 color #ffffff font 9 text \"%s\"\nplace 1 10\nplace 2 1 at 200 %.2f\n",
                  text.c_str(), 100 + 2 + 22 / 5.0 + 10 * 22 / 12.0);
    // The main menu's button with the pointer's ring (the cursor movie's disc) where the pointer rests on it, over
    // its label's "ti": the cells it hides are marked where they are, inside the label's one run.
    const std::string label = "shape 1 rect 0 0 1280 720 fill #a03020\nshape 2 rect 490 570 300 60 fill #3060a0 line 2 #ffffff\n"
                              "shape 3 circle 0 0 16 fill #ffffffc0 line 2 #000000\nfont 9 _sans\n"
                              "field 10 490 580 300 40 size 28 color #ffffff font 9 text \"Wii MotionPlus\" align center\n"
                              "place 1 1\nplace 2 2\nplace 3 10\nplace 4 3 at 640 600\n";
    const struct {
        const char* what;
        Picture picture;
        std::string read;
        int hidden;
    } cases[] = {
        {"cropped through its fourth cell", crop(whole, 0, 151 + 3 * 8 + 3), "Mor" + mark, 1},
        {"cropped through its first cell", crop(whole, 151 + 3, 640), mark + "orning", 1},
        {"a dialog over its baseline", Draw(covered), "Mornin" + mark, 1},
        {"a dialog of the background's colour over its baseline", Draw(hidden), "Mornin" + mark, 1},
        {"an outlined dialog over its baseline", Draw(outlined), "Mornin" + mark, 1},
        {"the pointer's ring over a button's label", Draw(label), "Wii Mo" + mark + mark + "onPlus", 2},
    };
    for (const auto& c : cases) {
        const std::vector<TextRun> runs = FrameText::ReadTexts(c.picture);
        if (runs.size() != 1) {
            ADD_FAILURE() << c.what << ": " << runs.size() << " runs:\n" << Lines(runs);
            continue;
        }
        EXPECT_EQ(c.read, runs[0].text) << c.what << ": " << Lines(runs);
        EXPECT_EQ(c.hidden, runs[0].unreadable) << c.what;
        EXPECT_EQ(std::vector<std::string>(size_t(c.hidden), ""), runs[0].alternatives) << c.what;
    }
}

// The characters of a UTF-8 text, one string each.
std::vector<std::string> Characters(const std::string& text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        out.push_back(text.substr(i, len));
        i += len;
    }
    return out;
}

// A label's run under the pointer's ring (its centre `ring` and its radius, picture pixels): each character its
// own, or a cell that shows none only under the ring (or naming the label's character among those it may show).
void ExpectLabelUnderRing(const TextRun& r, const std::vector<std::string>& label, double ring, double radius,
                          const std::string& where, const std::string& read) {
    const std::vector<std::string> shown = Characters(r.text);
    if (shown.size() != label.size()) {
        ADD_FAILURE() << where << ": " << read;
        return;
    }
    size_t unread = 0;
    for (size_t k = 0; k < shown.size(); ++k) {
        if (shown[k] != "\xEF\xBF\xBD") {
            EXPECT_EQ(label[k], shown[k]) << where << ": " << read;
            continue;
        }
        const std::string& may = r.alternatives[unread++];
        const double left = r.x + k * r.cellWidth;
        const bool underRing = left < ring + radius && ring - radius < left + r.cellWidth;
        EXPECT_TRUE(underRing || may.find(label[k]) != std::string::npos)
            << where << ": cell " << k << " unread away from the ring: " << read;
    }
}

// The pointer's ring (the cursor movie's translucent disc) over the middle of a button's label, at three places over
// each of three labels, white on the main menu's blue and dark on a light button, on a 4:3 and a 16:9 display: each
// label reads as one run from its first cell, every character its own, and a cell that shows none only where the
// ring lies over it (or naming the label's character among those it may show). The ring used to part a label into
// two runs ("City" and "ghts"), or to leave it unread.
TEST(FrameTextTest, ReadsALabelUnderThePointersRingAsOneRunWithItsHiddenCellsMarked) {
    struct Case {
        const char* label;
        int ring;  // the ring's centre from the label's middle (stage pixels)
        bool dark;
    };
    std::vector<Case> cases;
    for (const bool dark : {false, true}) {
        for (int ring : {-45, -8, 30}) cases.push_back({"Tanzleiste", ring, dark});
        for (int ring : {-50, 3, 45}) cases.push_back({"City Lights", ring, dark});
        for (int ring : {-25, 0, 25}) cases.push_back({"Options", ring, dark});
    }
    // Two columns of buttons, 560 stage pixels wide, 78 apart down; labels at 26.
    const int size = 26;
    auto button = [](size_t i, int* x, int* y) {
        *x = 40 + int(i % 2) * 620;
        *y = 12 + int(i / 2) * 78;
    };
    std::string body = "shape 1 rect 0 0 1280 720 fill #203040\n"
                       "shape 2 rect 0 0 560 60 fill #3060a0 line 2 #ffffff\n"
                       "shape 3 rect 0 0 560 60 fill #e0e0e0\n"
                       "shape 4 circle 0 0 16 fill #ffffffc0 line 2 #000000\n"
                       "font 9 _sans\n";
    std::string places = "place 1 1\n", rings;
    for (size_t i = 0; i < cases.size(); ++i) {
        int x, y;
        button(i, &x, &y);
        char line[256];
        std::snprintf(line, sizeof line, "field %zu %d %d 560 %d size %d color %s font 9 text \"%s\" align center\n",
                      10 + i, x, y + 4, size + 20, size, cases[i].dark ? "#101010" : "#ffffff", cases[i].label);
        body += line;
        std::snprintf(line, sizeof line, "place %zu %d at %d %d\nplace %zu %zu\n", 2 + 2 * i, cases[i].dark ? 3 : 2, x,
                      y, 3 + 2 * i, 10 + i);
        places += line;
        std::snprintf(line, sizeof line, "place %zu 4 at %d %d\n", 100 + i, x + 280 + cases[i].ring, y + 6 + size * 3 / 5);
        rings += line;
    }
    for (const bool wide : {false, true}) {
        const std::vector<TextRun> runs = FrameText::ReadTexts(Draw(body + places + rings, wide));
        const double down = wide ? 456.0 / 720 : 0.475, top = wide ? 0 : 57;
        for (size_t i = 0; i < cases.size(); ++i) {
            const Case& c = cases[i];
            int x, y;
            button(i, &x, &y);
            const std::vector<std::string> label = Characters(c.label);
            const double pitch = size * 2.0 / 3 / 2, first = (x + 280) / 2.0 - label.size() * pitch / 2;
            const double ring = (x + 280 + c.ring) / 2.0, radius = 9;
            const std::string where = std::string(wide ? "16:9, " : "4:3, ") + (c.dark ? "dark " : "") + c.label +
                                      ", the ring at " + std::to_string(c.ring);
            std::vector<const TextRun*> on;
            std::string read;
            for (const TextRun& r : runs)
                if (r.y > top + y * down && r.y < top + (y + 60) * down && r.x < (x + 560) / 2.0 && r.x > x / 2.0 - 10) {
                    on.push_back(&r);
                    read += FrameText::RunLine(r) + "\n";
                }
            if (on.size() != 1) {
                ADD_FAILURE() << where << ": " << on.size() << " runs:\n" << read;
                continue;
            }
            const TextRun& r = *on[0];
            EXPECT_NEAR(first, r.x, 0.3 * pitch) << where << ": " << read;
            ExpectLabelUnderRing(r, label, ring, radius, where, read);
        }
    }
}

// The pointer's ring over a short label of the game's buttons (a results screen's "Next", its German "Weiter", the
// title's "Beenden"), the face blue, its label white, on a 4:3 and a 16:9 display: at the label's first character,
// its middle and its last, as the menus show it where the pointer rests on a button. Each label reads as one run
// from its first cell, every character its own or a cell that shows none under the ring, and the run's contrast is
// the label's on the button's face, not on the disc. A ring at a label's start or end cut the run there ("xt",
// "Been"), one in a short label parted it ("We", "ter"), and the contrast was taken on the disc (1.4:1). On the
// 16:9 display the ring's rim joined the label's line and gave it a wrong size (no cell read), or a label ending
// under it lost its last cell ("Beend").
TEST(FrameTextTest, ReadsAShortLabelUnderThePointersRingAtItsStartMiddleOrEndAsOneRun) {
    struct Case {
        const char* label;
        int at;  // the ring's centre: -1 over the label's first character, 0 its middle, 1 its last
    };
    std::vector<Case> cases;
    for (const char* label : {"Next", "Weiter", "Beenden"})
        for (int at : {-1, 0, 1}) cases.push_back({label, at});
    // The results screen's buttons, 300 stage pixels wide, in two columns 80 apart down; labels at 26.
    const int size = 26;
    const double pitch = size * 2.0 / 3;  // a cell, in stage pixels
    auto button = [](size_t i, int* x, int* y) {
        *x = 100 + int(i % 2) * 620;
        *y = 40 + int(i / 2) * 80;
    };
    std::string body = "shape 1 rect 0 0 1280 720 fill #102040\n"
                       "shape 2 rect 0 0 300 60 fill #3060a0 line 2 #ffffff\n"
                       "shape 3 circle 0 0 16 fill #ffffffc0 line 2 #000000\n"
                       "font 9 _sans\n";
    std::string places = "place 1 1\n", rings;
    for (size_t i = 0; i < cases.size(); ++i) {
        int x, y;
        button(i, &x, &y);
        const double half = (Characters(cases[i].label).size() - 1) / 2.0 * pitch;
        char line[256];
        std::snprintf(line, sizeof line, "field %zu %d %d 300 40 size %d color #ffffff font 9 text \"%s\" align center\n",
                      10 + i, x, y + 10, size, cases[i].label);
        body += line;
        std::snprintf(line, sizeof line, "place %zu 2 at %d %d\nplace %zu %zu\nplace %zu 3 at %d %d\n", 2 + 3 * i, x, y,
                      3 + 3 * i, 10 + i, 4 + 3 * i, int(std::lround(x + 150 + cases[i].at * half - pitch / 8)),
                      y + 12 + size * 3 / 5);
        places += line;
    }
    for (const bool wide : {false, true}) {
        const std::vector<TextRun> runs = FrameText::ReadTexts(Draw(body + places, wide));
        const double down = wide ? 456.0 / 720 : 0.475, top = wide ? 0 : 57;
        for (size_t i = 0; i < cases.size(); ++i) {
            const Case& c = cases[i];
            int x, y;
            button(i, &x, &y);
            const std::vector<std::string> label = Characters(c.label);
            const double first = (x + 150) / 2.0 - label.size() * pitch / 4;
            const double ring = (x + 150 + c.at * (double(label.size()) - 1) / 2.0 * pitch - pitch / 8) / 2.0, radius = 9;
            const std::string where = std::string(wide ? "16:9, " : "4:3, ") + c.label + ", the ring at " +
                                      (c.at < 0 ? "its start" : c.at > 0 ? "its end" : "its middle");
            std::vector<const TextRun*> on;
            std::string read;
            for (const TextRun& r : runs)
                if (r.y > top + y * down && r.y < top + (y + 60) * down && r.x < (x + 300) / 2.0 && r.x + 10 > x / 2.0) {
                    on.push_back(&r);
                    read += FrameText::RunLine(r, true) + "\n";
                }
            if (on.size() != 1) {
                ADD_FAILURE() << where << ": " << on.size() << " runs:\n" << read;
                continue;
            }
            const TextRun& r = *on[0];
            EXPECT_NEAR(first, r.x, 0.15 * pitch) << where << ": " << read;
            ExpectLabelUnderRing(r, label, ring, radius, where, read);
            // White on the face's #3060a0: 6.35:1.
            EXPECT_NEAR(6.35, r.contrast, 0.5) << where << ": " << read;
        }
    }
}

// Texts of two fields side by side are two runs, each read at its own grid: the results' score "0" and the bonus's
// label beside it, two colours two cells apart (on a 16:9 display they were read as one run, "0  P�rfect bo�us"),
// the same two in one colour, and a name and its number one cell apart in two colours.
TEST(FrameTextTest, ReadsTextsOfAnotherInkOrMoreThanASpaceApartAsRunsOfTheirOwn) {
    const std::string results =
        "shape 1 rect 0 0 1280 720 fill #102040\nfont 2 _sans\n"
        "field 5 -380 -25 380 50 size 32 color #c0d0ff font 2 text \"0\" align right\n"
        "field 6 660 220 460 50 size 32 color #ffe080 font 2 text \"Perfect bonus\"\n"
        "field 7 0 -25 460 50 size 32 color #ffe080 font 2 text \"0\"\n"
        "field 8 -380 -25 380 50 size 32 color #ffe080 font 2 text \"0\" align right\n"
        "field 9 100 500 400 50 size 24 color #ffffff font 2 text \"Player\"\n"
        "field 10 212 500 100 50 size 24 color #ffe080 font 2 text \"2\"\n"
        "place 1 1\nplace 4 5 at 620 245\nplace 5 6\nplace 6 7 at 660 305\nplace 7 8 at 620 445\nplace 8 6 at 0 200\n"
        "place 9 9\nplace 10 10\n";
    for (const bool wide : {false, true}) {
        const std::vector<TextRun> runs = FrameText::ReadTexts(Draw(results, wide));
        const double down = wide ? 456.0 / 720 : 0.475, top = wide ? 0 : 57;
        const struct {
            const char* text;
            double x, y;  // the text's first cell's left and its field's top (stage pixels)
        } expected[] = {{"0", 620 - 64 / 3.0, 220}, {"Perfect bonus", 662, 220}, {"0", 662, 280},
                        {"0", 620 - 64 / 3.0, 420}, {"Perfect bonus", 662, 420}, {"Player", 102, 500}, {"2", 214, 500}};
        for (const auto& e : expected) {
            bool found = false;
            for (const TextRun& r : runs)
                found = found || (r.text == e.text && r.unreadable == 0 && std::abs(r.x - (e.x - 2) / 2) < 2 &&
                                  std::abs(r.y - (top + (e.y + 2 + 32 / 5.0) * down)) < 4);
            EXPECT_TRUE(found) << (wide ? "16:9: " : "4:3: ") << e.text << " at " << e.x << ", " << e.y << " not read; read:\n"
                               << Lines(runs);
        }
        EXPECT_EQ(sizeof expected / sizeof expected[0], runs.size()) << Lines(runs);
    }
}

}  // namespace
