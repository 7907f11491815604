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

// Texts in the kit's font drawn texel for texel (`scale` pixels a texel) 4 pixels from the picture's edges, light on
// dark or dark on light, and a solid square over the start of the second cell when asked: an input of this target.
const int kCellW = RomFont::kCellWidth, kCellH = RomFont::kCellHeight;

std::string Picture(const std::string& text, int scale, bool dark, bool covered = false) {
    const int width = kCellW * int(text.size()) * scale + 8, height = kCellH * scale + 8;
    std::string bytes(2 + size_t(width) * size_t(height) * 3, char(dark ? 0xE0 : 0x20));
    bytes[0] = char(width - 1);
    bytes[1] = char(height - 1);
    auto set = [&](int x, int y, char value) {
        for (int k = 0; k < 3; ++k) bytes[2 + (size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(k)] = value;
    };
    for (size_t c = 0; c < text.size(); ++c)
        for (int y = 0; y < kCellH * scale; ++y)
            for (int x = 0; x < kCellW * scale; ++x)
                if (OSFontHost::GlyphTexel(uint8_t(text[c]), x / scale, y / scale))
                    set(4 + int(c) * kCellW * scale + x, 4 + y, char(dark ? 0x10 : 0xF0));
    if (covered)
        for (int y = 2; y < height - 2; ++y)
            for (int x = 0; x < (kCellW - 2) * scale; ++x) set(4 + kCellW * scale + x, y, char(dark ? 0x60 : 0x90));
    return bytes;
}

// Small pictures, so that each input costs little: a line, a few cells, a shape over them.
void WriteSeeds(const std::string& folder) {
    struct Seed {
        const char* name;
        const char* text;
        int scale;
        bool dark, covered;
    } seeds[] = {{"light", "Main Menu", 1, false, false}, {"large", "x5", 2, false, false},
                 {"dark", "Tanz!", 1, true, false},       {"two", "Ok", 1, false, false},
                 {"covered", "Wii", 1, false, true},      {"digits", "42", 1, true, false}};
    for (const Seed& s : seeds) {
        const std::string bytes = Picture(s.text, s.scale, s.dark, s.covered);
        Fuzz::WriteFile(folder + "/" + s.name + ".pic", bytes.data(), bytes.size());
    }
}

}  // namespace

// The reader's tables made on first use (the font's glyphs, the buffers of a cell's pixels) are made before the
// first input, by reading a text.
TAVIMO_FUZZ_TARGET(Run, WriteSeeds, Picture("Ok", 1, false))
