#pragma once
// Lists a movie file one item a line: its header, every tag in stream order (those inside a sprite with the
// sprite's id), frame labels and placements, with the frame (from 1) of the timeline they belong to.
#include <cstdint>
#include <string>
#include <vector>

namespace SwfDump {

// False with the reason when the file cannot be read to its end or the Flash kit does not load it: the kit
// reads the file as the game does, and its reason is the one given (the lines read so far are in `out`).
bool Dump(const std::vector<uint8_t>& file, std::string* out, std::string* error);
// The largest movie file the Flash kit loads: a larger one is refused unread.
const uint64_t kMaxMovieBytes = uint64_t(64) << 20;
// Dump of the file at `path`; false with its path and why it was not read, or the reason it was refused.
bool DumpFile(const std::string& path, std::string* out, std::string* error);

}  // namespace SwfDump
