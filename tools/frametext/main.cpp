// frametext: the texts drawn on a frame picture, read from its pixels.
//   frametext <picture.png> [--drawn-rows N] [--colours]
//       one line per text run, top to bottom: `<x> <y> <cell width>x<cell height> "<text>"` (the top left corner
//       of its first cell and the size of a cell, in the picture's pixels; the text as UTF-8, U+FFFD for a cell
//       that shows no character), followed by ` (N unreadable)` or ` (N not in the font)` when it has such
//       cells. --drawn-rows: the rows the picture was drawn in before they were scaled to its own (found by
//       default). --colours: each line ends with the run's ink, the background behind it and their contrast
//       ratio, ` (ink #rrggbb on #rrggbb, contrast R:1)`. Exit status 1 when the picture cannot be read, 2 for a
//       command line it does not take.
#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tools/frametext/FrameText.h"
#include "TextFormats/TextNumber.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: frametext <picture.png> [--drawn-rows N] [--colours]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // The reading makes and drops buffers of the picture's size many times over (a megabyte each at 640 x 480):
    // kept in the heap once freed instead of handed back to the system, each is taken again from pages already
    // there. Handed back, every one came again as new pages, faulted in and cleared: a third of a picture's time.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    if (argc < 2) return Usage();
    FrameText::Options options;
    bool colours = false, rowsGiven = false;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--colours") == 0 && !colours) {
            colours = true;
            continue;
        }
        int64_t rows = 0;
        if (std::strcmp(argv[i], "--drawn-rows") != 0 || rowsGiven || i + 1 >= argc ||
            TextFormats::ReadInteger(argv[i + 1], TextFormats::kDigits, 1, 100000, &rows) != TextFormats::NumberFault::kNone)
            return Usage();
        rowsGiven = true;
        options.drawnRows = int(rows);
        ++i;
    }
    PngProbe::Picture picture;
    if (!PngProbe::ReadPng(argv[1], &picture)) {
        std::fprintf(stderr, "frametext: cannot read %s as a PNG picture\n", argv[1]);
        return 1;
    }
    for (const FrameText::Run& run : FrameText::ReadTexts(picture, options))
        std::printf("%s\n", FrameText::RunLine(run, colours).c_str());
    return 0;
}
