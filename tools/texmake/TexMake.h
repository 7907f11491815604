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

// One picture of a list: where it goes (relative to the disc folder), its size (1 to 4096 a side) and colours.
struct Picture {
    std::string path;
    uint32_t width = 0, height = 0;
    Rgb top{}, bottom{};
    bool bands = false;
};
// The pictures of a list, one a line: "path width height RRGGBB RRGGBB [bands]" ('#' starts a comment, blank
// lines are skipped); false with the line's number and what it expected in `error`.
bool ParseList(const std::string& text, std::vector<Picture>& pictures, std::string& error);
// A list file larger than this is refused unread (the sample disc's is under a kilobyte).
const uint64_t kMaxListBytes = uint64_t(1) << 20;
// Reads and parses a list file; false with its path and why it was not read, or the line it cannot read.
bool ReadListFile(const std::string& path, std::vector<Picture>& pictures, std::string& error);

}  // namespace TexMake
