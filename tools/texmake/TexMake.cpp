#include "TexMake.h"

#include <cstdlib>
#include <sstream>
#include <utility>

#include "TextFormats/BoundedFile.h"
#include "TextFormats/ListLines.h"

namespace TexMake {

namespace {

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

Rgb Mix(Rgb a, Rgb b, uint32_t num, uint32_t den) {
    if (den == 0) return a;
    auto mix = [&](uint8_t x, uint8_t y) {
        return static_cast<uint8_t>((static_cast<uint32_t>(x) * (den - num) + static_cast<uint32_t>(y) * num) / den);
    };
    return Rgb{mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)};
}

}  // namespace

uint16_t To565(Rgb c) {
    return static_cast<uint16_t>(((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
}

bool ParseColour(const std::string& text, Rgb* colour) {
    if (text.size() != 6) return false;
    for (char ch : text) {
        const bool hex = (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
        if (!hex) return false;
    }
    const unsigned long v = std::strtoul(text.c_str(), nullptr, 16);
    *colour = Rgb{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
    return true;
}

std::vector<uint8_t> MakeDxt1File(uint32_t width, uint32_t height, Rgb top, Rgb bottom, bool bands) {
    const uint32_t blocksX = (width + 3) / 4;
    const uint32_t blocksY = (height + 3) / 4;
    const size_t header = 4 + 124;
    std::vector<uint8_t> out(header + static_cast<size_t>(blocksX) * blocksY * 8, 0);
    out[0] = 'D', out[1] = 'D', out[2] = 'S', out[3] = ' ';
    Put32(out, 4, 124);
    Put32(out, 8, 0x1007);  // caps, height, width, pixel format
    Put32(out, 12, height);
    Put32(out, 16, width);
    Put32(out, 20, blocksX * blocksY * 8);
    Put32(out, 76, 32);          // pixel format size
    Put32(out, 80, 0x4);         // a four-character code follows
    out[84] = 'D', out[85] = 'X', out[86] = 'T', out[87] = '1';
    Put32(out, 108, 0x1000);     // a texture
    size_t at = header;
    for (uint32_t by = 0; by < blocksY; ++by) {
        // Each block row spans the gradient from its first to its last pixel row.
        Rgb c0 = Mix(top, bottom, by * 4, height > 1 ? height - 1 : 1);
        Rgb c1 = Mix(top, bottom, by * 4 + 3 < height ? by * 4 + 3 : height - 1, height > 1 ? height - 1 : 1);
        for (uint32_t bx = 0; bx < blocksX; ++bx) {
            Rgb a = c0, b = c1;
            if (bands && by * 2 >= blocksY && (bx / 4) % 2 == 1) {
                a = Mix(a, Rgb{255, 255, 255}, 1, 3);
                b = Mix(b, Rgb{255, 255, 255}, 1, 3);
            }
            uint16_t p0 = To565(a), p1 = To565(b);
            // Rows 0..3 of the block: colour 0, two thirds of 0, two thirds of 1, colour 1 (four-colour mode
            // needs colour 0 above colour 1; swapped, the rows run the other way).
            uint32_t rows[4] = {0, 2, 3, 1};
            if (p0 < p1) {
                std::swap(p0, p1);
                rows[0] = 1, rows[1] = 3, rows[2] = 2, rows[3] = 0;
            } else if (p0 == p1) {
                rows[0] = rows[1] = rows[2] = rows[3] = 0;
            }
            out[at + 0] = static_cast<uint8_t>(p0), out[at + 1] = static_cast<uint8_t>(p0 >> 8);
            out[at + 2] = static_cast<uint8_t>(p1), out[at + 3] = static_cast<uint8_t>(p1 >> 8);
            for (int r = 0; r < 4; ++r) {
                const uint32_t index = rows[r];
                out[at + 4 + r] = static_cast<uint8_t>(index | (index << 2) | (index << 4) | (index << 6));
            }
            at += 8;
        }
    }
    return out;
}

bool ParseList(const std::string& text, std::vector<Picture>& pictures, std::string& error) {
    return TextFormats::ForEachListLine(text, [&](int number, const std::string&, std::istringstream& words) {
        Picture p;
        std::string top, bottom, extra;
        words >> p.path;
        if (!(words >> p.width >> p.height >> top >> bottom) || p.width == 0 || p.height == 0 || p.width > 4096 ||
            p.height > 4096 || !ParseColour(top, &p.top) || !ParseColour(bottom, &p.bottom)) {
            error = "line " + std::to_string(number) + ": expected path width height RRGGBB RRGGBB [bands]";
            return false;
        }
        p.bands = (words >> extra) && extra == "bands";
        pictures.push_back(p);
        return true;
    });
}

bool ReadListFile(const std::string& path, std::vector<Picture>& pictures, std::string& error) {
    return TextFormats::ParseTextFile(
        path, kMaxListBytes, "a picture list", &error,
        [&pictures](const std::string& text, std::string* why) { return ParseList(text, pictures, *why); });
}

}  // namespace TexMake
