#pragma once
// Pixels of a PNG picture, such as the frame TAVIMO_FRAME_PNG writes: read whole as RGB, and probes of one
// pixel against an expected colour within a tolerance per channel.
#include <cstdint>
#include <string>
#include <vector>

namespace PngProbe {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    // 0xRRGGBB of a pixel inside the picture.
    uint32_t At(int x, int y) const {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
};

bool ReadPng(const std::string& path, Picture* picture);

// Each channel of `colour` lies within `tolerance` of the expected one's.
bool Near(uint32_t colour, uint32_t expected, int tolerance);

// One probe: "x,y" (only shown) or "x,y=rrggbb~tolerance" (checked; the tolerance defaults to 0).
struct Probe {
    int x = 0, y = 0;
    bool checked = false;
    uint32_t expected = 0;
    int tolerance = 0;
};
bool ParseProbe(const std::string& text, Probe* probe, std::string* error);
// A row of the picture: digits alone, from 0 to its last row.
bool ParseRow(const std::string& word, const Picture& picture, int* y);

// "x,y #rrggbb" and, for a checked probe, " ok" or " expected #rrggbb~t"; false when a checked probe
// missed or the pixel lies outside the picture.
bool RunProbe(const Picture& picture, const Probe& probe, std::string* line);

}  // namespace PngProbe
