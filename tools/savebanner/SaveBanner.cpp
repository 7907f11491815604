/*
 * Turns a short key=value text into the bytes of a save banner. ReadDescriptionFile loads the text
 * within a size limit and hands it to ParseDescription, which fills a Description; MakeBanner then
 * lays that out in a zero-filled buffer. The zero fill does real work: the flags, the high bytes
 * of the text and its terminators are not written separately.
 */
#include "SaveBanner.h"

#include <sstream>

#include "TextFormats/BoundedFile.h"

namespace SaveBannerTool {

namespace {

// The images follow a 0x20-byte header and two text fields of 0x40 bytes each.
const uint32_t kImageStart = 0xA0;
const uint32_t kImageSize = 0x6000;
const uint32_t kIconSize = 0x1200;
// A field of 0x40 bytes holds 32 UTF-16 units, and the last one stays zero as the terminator.
const size_t kMaxTextUnits = 31;

bool CheckText(const std::string& text, std::string& error) {
    if (text.size() > kMaxTextUnits) {
        error = "text longer than 31 characters: " + text;
        return false;
    }
    for (unsigned char c : text) {
        if (c < 0x20 || c > 0x7E) {
            error = "text outside printable ASCII: " + text;
            return false;
        }
    }
    return true;
}

void PutText(std::vector<uint8_t>& out, uint32_t offset, const std::string& text) {
    // Writes just the low byte of each big-endian unit, so 'D' at 0x20 becomes 00 44. This holds
    // for ASCII text alone.
    for (size_t i = 0; i < text.size(); ++i) out[offset + 2 * i + 1] = static_cast<uint8_t>(text[i]);
}

}  // namespace

// Fields are stored as their lines are read, so after a failure the description may hold the
// values of earlier lines.
bool ParseDescription(const std::string& text, Description& description, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // getline leaves the '\r' of a CRLF line in place, and it would otherwise end up in the
        // value.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            error = "line " + std::to_string(number) + ": expected key=value";
            return false;
        }
        std::string key = line.substr(start, eq - start);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
        // The value is all that follows the first '=', blanks and further '=' included: "title =
        // Dance" stores " Dance".
        std::string value = line.substr(eq + 1);
        if (key == "title" || key == "subtitle") {
            if (!CheckText(value, error)) return false;
            (key == "title" ? description.title : description.subtitle) = value;
        } else if (key == "icons") {
            if (value.size() != 1 || value[0] < '1' || value[0] > '8') {
                error = "line " + std::to_string(number) + ": icons must be 1 to 8";
                return false;
            }
            description.icons = static_cast<uint32_t>(value[0] - '0');
        } else {
            error = "line " + std::to_string(number) + ": unknown key " + key;
            return false;
        }
    }
    return true;
}

std::vector<uint8_t> MakeBanner(const Description& description) {
    // A Description can be filled without the parser, so the count is clamped again: the speeds
    // have room for eight icons of 2 bits each.
    const uint32_t icons = description.icons < 1 ? 1 : (description.icons > 8 ? 8 : description.icons);
    std::vector<uint8_t> out(kImageStart + kImageSize + icons * kIconSize, 0);
    out[0] = 'W', out[1] = 'I', out[2] = 'B', out[3] = 'N';
    // Flags (offset 4) stay 0. Every icon animates at speed 1; the slot after the last one stays 0.
    uint16_t speeds = 0;
    // Sets the low bit of each icon's 2-bit slot: three icons give 1 + 4 + 16 = 0x15.
    for (uint32_t i = 0; i < icons; ++i) speeds = static_cast<uint16_t>(speeds | (1u << (2 * i)));
    out[8] = static_cast<uint8_t>(speeds >> 8);
    out[9] = static_cast<uint8_t>(speeds);
    // Cutting the text here keeps a long title from running into the subtitle at 0x60.
    PutText(out, 0x20, description.title.substr(0, kMaxTextUnits));
    PutText(out, 0x60, description.subtitle.substr(0, kMaxTextUnits));
    for (uint32_t i = kImageStart; i < out.size(); ++i) out[i] = static_cast<uint8_t>((i >> 4) ^ (i >> 9));
    return out;
}

bool ReadDescriptionFile(const std::string& path, Description& description, std::string& error) {
    return TextFormats::ParseTextFile(path, kMaxDescriptionBytes, "a banner description", &error,
                                      [&description](const std::string& text, std::string* why) {
                                          return ParseDescription(text, description, *why);
                                      });
}

}  // namespace SaveBannerTool
