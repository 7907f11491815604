#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace SaveBannerTool {

// The description of a save banner: the texts the console's data management shows and the icon count.
struct Description {
    std::string title = "Tavimo";
    std::string subtitle;
    uint32_t icons = 1;  // 1 to 8
};

// Reads "key=value" lines (title, subtitle, icons); '#' starts a comment. False with `error` set on a bad
// line, an unknown key, a text longer than 31 characters or outside ASCII, or an icon count outside 1..8.
bool ParseDescription(const std::string& text, Description& description, std::string& error);
// A description file larger than this is refused unread (the sample disc's is a few lines).
const uint64_t kMaxDescriptionBytes = uint64_t(1) << 20;
// Reads and parses a description file; false with its path and why it was not read, or the line it cannot read.
bool ReadDescriptionFile(const std::string& path, Description& description, std::string& error);

// The banner file in the console's save-banner layout (big-endian): magic "WIBN", flags 0, icon speeds,
// reserved zeros, title and subtitle as UTF-16, a 0x6000-byte banner image and 0x1200 bytes per icon, the
// images filled with a plain pattern.
std::vector<uint8_t> MakeBanner(const Description& description);

}  // namespace SaveBannerTool
