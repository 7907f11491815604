#pragma once
// Reads the texts drawn on a frame picture (such as the game's TAVIMO_SCREEN_PNG and TAVIMO_FRAME_PNG pictures)
// from its pixels alone. The Flash kit draws every character of a text field in one cell of the console's ROM
// font, shaped as the font describes itself (ConsoleSdk/RomFontShape.h): the glyph's 8 x 12 texels (the left 6
// columns drawn), cells one after the other 8 texels apart, each
// texel drawn as a rectangle of the same size (the stage's pixels drawn as the television's, 0.95 as high as
// wide on the console's 4:3 NTSC frame), the texture weighed by the linear filter of the graphics stand-in
// (the four texels around each pixel's centre). The picture holds the drawing's rows, row for row as the game
// draws them, or scaled to its own by taking the nearest row when the frame buffer was taller (Options).
// Knowing that, the reader finds the blobs of ink
// that stand out of their background, groups them into lines, works out each line's cell size and place, and
// matches each cell against every glyph of the font as the filter draws it there (any text colour over any
// background of the cell's own brightness): the glyph that explains the cell's pixels best, by a clear margin,
// is read, when each texel of its ink shows. A cell that matches none, or several alike, or that the reader cannot
// see whole (cut by the picture's edge, partly under a shape drawn over the text where a glyph could draw, a texel
// of its glyph's ink missing), is reported unreadable, never guessed.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/pngprobe/PngProbe.h"

namespace FrameText {

// One text run: the cells of one line of text, with at most one blank cell (a space) between two that hold a
// character, and of one ink; a run holds at least one cell read (or naming what it may show).
struct Run {
    double x = 0, y = 0;                   // the top left corner of its first cell, in picture pixels
    double cellWidth = 0, cellHeight = 0;  // a cell: from one character to the next, and the font's height
    std::string text;                      // UTF-8; U+FFFD for a cell that shows no character (see below)
    int unreadable = 0;                    // cells whose ink matches no glyph of the font, or several alike, or
                                           // that are not seen whole
    // For each unreadable cell in order, the characters it may show (UTF-8, U+FFFD for the placeholder): the
    // glyphs that match its pixels well, none clearly better than the others (too few pixels to tell them
    // apart); empty when none matches well, or when the cell is not seen whole.
    std::vector<std::string> alternatives;
    int read = 0;   // cells read as a character (or the placeholder)
    int named = 0;  // unreadable cells that name what they may show
    int placeholders = 0;                  // cells showing the font's placeholder (a character it has no glyph for)
    // Its colours, as 0xRRGGBB, measured in the cells that show a glyph (read, or naming what they may show): the
    // ink, the colour a texel of the glyph's ink gives a pixel it covers whole, found from every pixel it covers
    // in part; the background, the colour of the pixels around the ink within a cell that no texel of the glyph
    // reaches; and the contrast ratio of the two as the WCAG 2 definition gives it ((L1 + 0.05) / (L2 + 0.05),
    // the relative luminances from sRGB). Where the background is not one colour (a gradient, a picture), the
    // cell of the lowest contrast gives the background and the ratio. 0 when no cell could be measured.
    uint32_t ink = 0, background = 0;
    double contrast = 0;
};

// What the reader knows of the picture beforehand; 0 for what it finds out itself.
struct Options {
    // The rows the picture was drawn in before they were scaled to the picture's (480 for a console drawing 480
    // rows for its NTSC pictures of 456): by default the picture's own.
    int drawnRows = 0;
};

// The runs drawn on the picture, top to bottom, left to right.
std::vector<Run> ReadTexts(const PngProbe::Picture& picture, const Options& options = Options());

// One run as frametext prints it: `<x> <y> <cell width>x<cell height> "<text>"`, numbers with one decimal,
// then ` (N unreadable: [<alternatives>] ...)` (one bracket a cell, "]" and "\" in it written "\]" and "\\")
// and ` (N not in the font)` when there are such cells; with `colours`, last, ` (ink #rrggbb on #rrggbb,
// contrast R:1)`, the ratio with two decimals (` (ink unmeasured)` for a run with none).
std::string RunLine(const Run& run, bool colours = false);

// The contrast ratio of two colours (0xRRGGBB) as the WCAG 2 definition gives it: from 1 to 21.
double ContrastRatio(uint32_t a, uint32_t b);

}  // namespace FrameText
