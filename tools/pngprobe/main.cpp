// pngprobe: pixels of a PNG picture, such as the frame TAVIMO_FRAME_PNG writes.
//   pngprobe <file.png> <probe>...   one line per probe: "x,y #rrggbb", with " ok" or " expected ..." for a
//                                    probe that names its colour ("x,y=rrggbb~tolerance"); the exit status is 1
//                                    when a named colour is missed
//   pngprobe <file.png> --row <y>    the colours of one row, one "x #rrggbb" line per pixel
//   pngprobe <file.png> --rows <from y> <to y>
//                                    the colours of those rows (both included), one "y x #rrggbb" line per pixel
#include <cstdio>
#include <string>

#include "tools/pngprobe/PngProbe.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: pngprobe <file.png> <x,y[=rrggbb~tolerance]>... | pngprobe <file.png> --row <y>"
                 " | pngprobe <file.png> --rows <from y> <to y>\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    PngProbe::Picture picture;
    if (!PngProbe::ReadPng(argv[1], &picture)) {
        std::fprintf(stderr, "pngprobe: cannot read %s as a PNG picture\n", argv[1]);
        return 1;
    }
    if (std::string(argv[2]) == "--row") {
        int y = 0;
        if (argc != 4 || !PngProbe::ParseRow(argv[3], picture, &y)) return Usage();
        for (int x = 0; x < picture.width; ++x) std::printf("%d #%06x\n", x, picture.At(x, y));
        return 0;
    }
    if (std::string(argv[2]) == "--rows") {
        int from = 0, to = 0;
        if (argc != 5 || !PngProbe::ParseRow(argv[3], picture, &from) || !PngProbe::ParseRow(argv[4], picture, &to) ||
            to < from)
            return Usage();
        for (int y = from; y <= to; ++y)
            for (int x = 0; x < picture.width; ++x) std::printf("%d %d #%06x\n", y, x, picture.At(x, y));
        return 0;
    }
    bool allOk = true;
    for (int i = 2; i < argc; ++i) {
        PngProbe::Probe probe;
        std::string error, line;
        if (!PngProbe::ParseProbe(argv[i], &probe, &error)) {
            std::fprintf(stderr, "pngprobe: %s\n", error.c_str());
            return 2;
        }
        allOk = PngProbe::RunProbe(picture, probe, &line) && allOk;
        std::printf("%s\n", line.c_str());
    }
    return allOk ? 0 : 1;
}
