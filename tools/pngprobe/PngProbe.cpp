/*
 * Reads a PNG into packed RGB bytes and checks single pixels of it against text probes. ParseProbe
 * turns the text into a Probe, and RunProbe looks the pixel up, compares it through Near and
 * writes the result line. Parsing knows nothing of the picture's size, so RunProbe does the bounds
 * check, while ParseRow takes the picture and checks at once.
 */
#include "tools/pngprobe/PngProbe.h"

#include <png.h>

#include "TextFormats/TextNumber.h"

#include <cstdio>
#include <cstdlib>

namespace PngProbe {

bool ReadPng(const std::string& path, Picture* picture) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // The format is set after the header is read, since that call fills in the file's own, and
    // before PNG_IMAGE_SIZE, which depends on it. libpng then converts whatever the file holds to
    // 3 bytes per pixel.
    image.format = PNG_FORMAT_RGB;
    picture->width = static_cast<int>(image.width);
    picture->height = static_cast<int>(image.height);
    picture->rgb.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows without padding, which is the layout Picture::At computes its
    // index for.
    return png_image_finish_read(&image, nullptr, picture->rgb.data(), 0, nullptr) != 0;
}

bool Near(uint32_t colour, uint32_t expected, int tolerance) {
    for (int shift = 0; shift <= 16; shift += 8) {
        // Channels are compared as signed ints, so the difference may be negative: green 0xfa
        // against 0xf0 gives 10, which passes at tolerance 10 and fails at 9.
        const int a = static_cast<int>((colour >> shift) & 0xFF), b = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance) return false;
    }
    return true;
}

bool ParseProbe(const std::string& text, Probe* probe, std::string* error) {
    *probe = Probe();
    // "x,y", then "=rrggbb" and "~tolerance" if given: whole numbers of digits alone, six hexadecimal digits.
    const size_t comma = text.find(','), equals = text.find('='), tilde = text.find('~');
    // Without '=' the length is npos and place is the whole text.
    const std::string place = text.substr(0, equals);
    int64_t x = 0, y = 0, tolerance = 0;
    // This also refuses a missing comma (npos) and one that comes after the '='. The limit of
    // 100000 keeps the later casts to int in range.
    bool ok = comma < place.size() &&
              TextFormats::ReadInteger(place.substr(0, comma), TextFormats::kDigits, 0, 100000, &x) ==
                  TextFormats::NumberFault::kNone &&
              TextFormats::ReadInteger(place.substr(comma + 1), TextFormats::kDigits, 0, 100000, &y) ==
                  TextFormats::NumberFault::kNone;
    if (ok && equals != std::string::npos) {
        // A '~' before the '=' would be part of place and has failed the digit check already, so
        // the length cannot underflow here.
        const std::string colour = text.substr(equals + 1, tilde == std::string::npos ? std::string::npos
                                                                                        : tilde - equals - 1);
        // Checking for six hexadecimal digits first matters because strtoul would also accept
        // signs, blanks and a "0x" prefix.
        ok = colour.size() == 6 && colour.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos &&
             (tilde == std::string::npos ||
              TextFormats::ReadInteger(text.substr(tilde + 1), TextFormats::kDigits, 0, 255, &tolerance) ==
                  TextFormats::NumberFault::kNone);
        if (ok) probe->expected = static_cast<uint32_t>(std::strtoul(colour.c_str(), nullptr, 16));
        probe->checked = true;
    } else if (tilde != std::string::npos) {
        // A tolerance without a colour has nothing to apply to, so "3,4~5" is refused.
        ok = false;
    }
    if (!ok) {
        *probe = Probe();
        *error = "a probe is x,y or x,y=rrggbb~tolerance: " + text;
        return false;
    }
    probe->x = static_cast<int>(x);
    probe->y = static_cast<int>(y);
    probe->tolerance = static_cast<int>(tolerance);
    return true;
}

bool ParseRow(const std::string& word, const Picture& picture, int* y) {
    int64_t value = 0;
    // The upper bound is the last row, and *y is left as it was when the word is refused.
    if (TextFormats::ReadInteger(word, TextFormats::kDigits, 0, picture.height - 1, &value) !=
        TextFormats::NumberFault::kNone)
        return false;
    *y = static_cast<int>(value);
    return true;
}

bool RunProbe(const Picture& picture, const Probe& probe, std::string* line) {
    char text[96];
    // Only the upper bounds are tested: ParseProbe yields no negative place, and a Probe filled in
    // by hand must keep to that.
    if (probe.x >= picture.width || probe.y >= picture.height) {
        std::snprintf(text, sizeof(text), "%d,%d outside the %d x %d picture", probe.x, probe.y, picture.width,
                      picture.height);
        *line = text;
        return false;
    }
    const uint32_t colour = picture.At(probe.x, probe.y);
    std::snprintf(text, sizeof(text), "%d,%d #%06x", probe.x, probe.y, colour);
    *line = text;
    // A probe without a colour succeeds once its pixel is inside the picture.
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
