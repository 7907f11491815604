#pragma once
// Track covers of the sample disc: drawn from a few numbers and written as JPEG files with libjpeg.
#include <cstdint>
#include <string>
#include <vector>

namespace CoverMake {

struct Rgb {
    uint8_t r, g, b;
};

enum class Pattern { STRIPES, RINGS, CHECKS, DIAMOND };

// One cover: where it goes (relative to the disc folder), its size, two colours and a pattern.
struct Cover {
    std::string path;
    uint32_t width = 0;
    uint32_t height = 0;
    Rgb from = {0, 0, 0};
    Rgb to = {0, 0, 0};
    Pattern pattern = Pattern::STRIPES;
};

// Reads a cover list: one cover a line, "path width height RRGGBB RRGGBB pattern" (pattern one of
// stripes, rings, checks, diamond); '#' starts a comment, blank lines are skipped. Paths stay inside the
// disc folder (no "..", not absolute). False with the line's number and the reason in `error`.
bool ParseList(const std::string& text, std::vector<Cover>& covers, std::string& error);
// A list file larger than this is refused unread (the sample disc's is under a kilobyte).
const uint64_t kMaxListBytes = uint64_t(1) << 20;
// Reads and parses a cover list file; false with its path and why it was not read, or the line it cannot read.
bool ReadListFile(const std::string& path, std::vector<Cover>& covers, std::string& error);

// Packed RGB pixels of the cover: a diagonal blend of the two colours under the pattern.
std::vector<uint8_t> Draw(const Cover& cover);

// Baseline JPEG of width x height packed RGB pixels.
std::vector<uint8_t> EncodeJpeg(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb, int quality = 90);

}  // namespace CoverMake
