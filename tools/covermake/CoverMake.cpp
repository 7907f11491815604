#include "CoverMake.h"

#include <jpeglib.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "TextFormats/BoundedFile.h"
#include "TextFormats/ListLines.h"

namespace CoverMake {

namespace {

bool ParseColour(const std::string& text, Rgb& out) {
    if (text.size() != 6) return false;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    const unsigned long v = std::strtoul(text.c_str(), nullptr, 16);
    out = Rgb{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
    return true;
}

bool ParsePattern(const std::string& text, Pattern& out) {
    if (text == "stripes")
        out = Pattern::STRIPES;
    else if (text == "rings")
        out = Pattern::RINGS;
    else if (text == "checks")
        out = Pattern::CHECKS;
    else if (text == "diamond")
        out = Pattern::DIAMOND;
    else
        return false;
    return true;
}

bool SafePath(const std::string& path) {
    if (path.empty() || path[0] == '/') return false;
    std::stringstream parts(path);
    std::string part;
    while (std::getline(parts, part, '/')) {
        if (part == "..") return false;
    }
    return true;
}

}  // namespace

bool ParseList(const std::string& text, std::vector<Cover>& covers, std::string& error) {
    return TextFormats::ForEachListLine(text, [&](int number, const std::string&, std::istringstream& words) {
        std::string path, width, height, from, to, pattern, extra;
        words >> path;
        Cover cover;
        cover.path = path;
        const bool complete = static_cast<bool>(words >> width >> height >> from >> to >> pattern) && !(words >> extra);
        const long w = complete ? std::strtol(width.c_str(), nullptr, 10) : 0;
        const long h = complete ? std::strtol(height.c_str(), nullptr, 10) : 0;
        const char* problem = nullptr;
        if (!complete)
            problem = "expected: path width height RRGGBB RRGGBB pattern";
        else if (!SafePath(path))
            problem = "the path must stay inside the disc folder";
        else if (w < 1 || w > 1024 || h < 1 || h > 1024)
            problem = "sizes go from 1 to 1024";
        else if (!ParseColour(from, cover.from) || !ParseColour(to, cover.to))
            problem = "colours are RRGGBB";
        else if (!ParsePattern(pattern, cover.pattern))
            problem = "patterns: stripes, rings, checks, diamond";
        if (problem != nullptr) {
            error = "line " + std::to_string(number) + ": " + problem;
            return false;
        }
        cover.width = static_cast<uint32_t>(w);
        cover.height = static_cast<uint32_t>(h);
        covers.push_back(cover);
        return true;
    });
}

std::vector<uint8_t> Draw(const Cover& cover) {
    std::vector<uint8_t> rgb(static_cast<size_t>(cover.width) * cover.height * 3);
    const int w = static_cast<int>(cover.width), h = static_cast<int>(cover.height);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int t = (x + y) * 255 / (w + h - 1 > 0 ? w + h - 1 : 1);
            bool mark = false;
            const int cx = x - w / 2, cy = y - h / 2;
            switch (cover.pattern) {
                case Pattern::STRIPES:
                    mark = ((x + 2 * y) / 16) % 2 == 0;
                    break;
                case Pattern::RINGS:
                    mark = (static_cast<int>(std::sqrt(static_cast<double>(cx * cx + cy * cy))) / 12) % 2 == 0;
                    break;
                case Pattern::CHECKS:
                    mark = ((x / 32) + (y / 32)) % 2 == 0;
                    break;
                case Pattern::DIAMOND:
                    mark = std::abs(cx) + std::abs(cy) < (w + h) / 4;
                    break;
            }
            uint8_t* p = &rgb[(static_cast<size_t>(y) * cover.width + x) * 3];
            const uint8_t from[3] = {cover.from.r, cover.from.g, cover.from.b};
            const uint8_t to[3] = {cover.to.r, cover.to.g, cover.to.b};
            for (int c = 0; c < 3; ++c) {
                int v = (from[c] * (255 - t) + to[c] * t) / 255;
                if (mark) v = v * 3 / 4;
                p[c] = static_cast<uint8_t>(v);
            }
        }
    }
    return rgb;
}

std::vector<uint8_t> EncodeJpeg(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb, int quality) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(&rgb[static_cast<size_t>(cinfo.next_scanline) * width * 3]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> bytes(out, out + outSize);
    std::free(out);
    return bytes;
}

bool ReadListFile(const std::string& path, std::vector<Cover>& covers, std::string& error) {
    return TextFormats::ParseTextFile(
        path, kMaxListBytes, "a cover list", &error,
        [&covers](const std::string& text, std::string* why) { return ParseList(text, covers, *why); });
}

}  // namespace CoverMake
