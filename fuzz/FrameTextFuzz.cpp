// frametext's reading of a picture's pixels (the run checks read every screen picture with it): any picture,
// a few bytes of its own a pixel. The first two bytes give its size (up to 160 x 120), the rest its pixels,
// repeated to fill it. Every run read has a text and cells of a size, and a contrast ratio from 1 to 21 when its
// colours were measured.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ConsoleSdk/OSFont.h"
#include "ConsoleSdk/RomFontShape.h"
#include "fuzz/FuzzSupport.h"
#include "tools/frametext/FrameText.h"

namespace {

void Run(const uint8_t* data, size_t size) {
    if (size < 2) return;
    PngProbe::Picture picture;
    picture.width = 1 + data[0] % 160;
    picture.height = 1 + data[1] % 120;
    picture.rgb.resize(size_t(picture.width) * size_t(picture.height) * 3);
    for (size_t i = 0; i < picture.rgb.size(); ++i) picture.rgb[i] = size > 2 ? data[2 + i % (size - 2)] : 0;
    for (const FrameText::Run& run : FrameText::ReadTexts(picture)) {
        if (run.text.empty() || !(run.cellWidth > 0) || !(run.cellHeight > 0) || FrameText::RunLine(run).empty()) {
            std::fprintf(stderr, "a run without a text or a cell: %s\n", FrameText::RunLine(run).c_str());
            std::abort();
        }
        if (run.contrast != 0 && !(run.contrast >= 1 && run.contrast <= 21 + 1e-9)) {
            std::fprintf(stderr, "a contrast ratio out of its range: %s\n", FrameText::RunLine(run, true).c_str());
            std::abort();
        }
    }
}

// Texts in the kit's font drawn texel for texel (and twice as large), light on dark and dark on light.
const int kCellW = RomFont::kCellWidth, kCellH = RomFont::kCellHeight;

void WriteSeeds(const std::string& folder) {
    struct Seed {
        const char* name;
        const char* text;
        int scale;
        bool dark;
    } seeds[] = {{"light", "Main Menu", 1, false}, {"large", "x5", 2, false}, {"dark", "Tanz!", 1, true}};
    for (const Seed& s : seeds) {
        const int width = kCellW * int(std::string(s.text).size()) * s.scale + 8, height = kCellH * s.scale + 8;
        std::string bytes(2 + size_t(width) * size_t(height) * 3, char(s.dark ? 0xE0 : 0x20));
        bytes[0] = char(width - 1);
        bytes[1] = char(height - 1);
        for (size_t c = 0; s.text[c]; ++c)
            for (int y = 0; y < kCellH * s.scale; ++y)
                for (int x = 0; x < kCellW * s.scale; ++x)
                    if (OSFontHost::GlyphTexel(uint8_t(s.text[c]), x / s.scale, y / s.scale))
                        for (int k = 0; k < 3; ++k)
                            bytes[2 + (size_t(4 + y) * size_t(width) + size_t(4 + int(c) * kCellW * s.scale + x)) * 3 + size_t(k)] =
                                char(s.dark ? 0x10 : 0xF0);
        Fuzz::WriteFile(folder + "/" + s.name + ".pic", bytes.data(), bytes.size());
    }
}

}  // namespace

TAVIMO_FUZZ_TARGET(Run, WriteSeeds, "")
