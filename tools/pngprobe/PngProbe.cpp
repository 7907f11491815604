#include "tools/pngprobe/PngProbe.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>

namespace PngProbe {

bool ReadPng(const std::string& path, Picture* picture) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    picture->width = static_cast<int>(image.width);
    picture->height = static_cast<int>(image.height);
    picture->rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, picture->rgb.data(), 0, nullptr) != 0;
}

bool Near(uint32_t colour, uint32_t expected, int tolerance) {
    for (int shift = 0; shift <= 16; shift += 8) {
        const int a = static_cast<int>((colour >> shift) & 0xFF), b = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance) return false;
    }
    return true;
}

bool ParseProbe(const std::string& text, Probe* probe, std::string* error) {
    *probe = Probe();
    unsigned x = 0, y = 0, colour = 0;
    int tolerance = 0, used = 0;
    const int n = std::sscanf(text.c_str(), "%u,%u%n=%6x%n~%d%n", &x, &y, &used, &colour, &used, &tolerance, &used);
    const bool whole = used == static_cast<int>(text.size());
    if (n < 2 || !whole || x > 100000 || y > 100000 || tolerance < 0 || (n >= 3 && text.find('=') + 7 > text.size())) {
        *error = "a probe is x,y or x,y=rrggbb~tolerance: " + text;
        return false;
    }
    probe->x = static_cast<int>(x);
    probe->y = static_cast<int>(y);
    probe->checked = n >= 3;
    probe->expected = colour;
    probe->tolerance = tolerance;
    return true;
}

bool RunProbe(const Picture& picture, const Probe& probe, std::string* line) {
    char text[96];
    if (probe.x >= picture.width || probe.y >= picture.height) {
        std::snprintf(text, sizeof(text), "%d,%d outside the %d x %d picture", probe.x, probe.y, picture.width,
                      picture.height);
        *line = text;
        return false;
    }
    const uint32_t colour = picture.At(probe.x, probe.y);
    std::snprintf(text, sizeof(text), "%d,%d #%06x", probe.x, probe.y, colour);
    *line = text;
    if (!probe.checked) return true;
    const bool ok = Near(colour, probe.expected, probe.tolerance);
    if (ok) {
        *line += " ok";
    } else {
        std::snprintf(text, sizeof(text), " expected #%06x~%d", probe.expected, probe.tolerance);
        *line += text;
    }
    return ok;
}

}  // namespace PngProbe
