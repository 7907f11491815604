#pragma once
// Writes movie files (the public SWF format, version up to 10) from a small text description: shapes,
// lossless bitmaps, fonts, text fields, buttons, sprites, placements, labels and timeline actions. Used by
// swfmake to make the sample disc's movies at build time and by tests that need a movie of their own.
#include <cstdint>
#include <string>
#include <vector>

namespace SwfMake {

// The whole description in; the file's bytes out (FWS, or CWS when the description says "compressed yes").
// False with "line N: reason" when a line cannot be read. `path` receives the description's "file" line.
bool Build(const std::string& description, std::vector<uint8_t>* out, std::string* path, std::string* error);

// Compresses a plain movie (FWS) into its CWS form.
std::vector<uint8_t> Compress(const std::vector<uint8_t>& plain);

}  // namespace SwfMake
