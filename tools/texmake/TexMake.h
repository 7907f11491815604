#pragma once
// Block-compressed (DXT1) pictures for the sample disc's stage backdrops, written as texture files the
// game's image cache reads: "DDS " and the header size (124, little-endian) at byte 4, a 124-byte header, then
// the DXT1 blocks, rows of 4 x 4 pixel blocks from the top, 8 bytes each.
#include <cstdint>
#include <string>
#include <vector>

namespace TexMake {

struct Rgb {
    uint8_t r, g, b;
};

// A vertical gradient from `top` to `bottom`, with the picture's lower half brighter on every other band of
// 4 blocks when `bands` is set, so that neighbouring pictures look different.
std::vector<uint8_t> MakeDxt1File(uint32_t width, uint32_t height, Rgb top, Rgb bottom, bool bands);

// Packs a colour into 5-6-5 bits.
uint16_t To565(Rgb colour);

// "RRGGBB" into a colour; false when the text is not six hexadecimal digits.
bool ParseColour(const std::string& text, Rgb* colour);

}  // namespace TexMake
