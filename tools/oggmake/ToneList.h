#pragma once
// Sounds described in a list, one file a line, written as Ogg Vorbis: steady tones (a tone per side for
// stereo) and bursts (a tone that dies away, like a click). The sample disc's effects and music are made
// from such lists.
//
//   # comment
//   <path> <mono|stereo> <seconds> tone <hz> [<hz right>]
//   <path> <mono|stereo> <seconds> burst <hz> [<hz right>]
//
// Paths are relative to the output folder; a missing right frequency repeats the left one.
#include <cstdint>
#include <string>
#include <vector>

namespace OggMake {

struct ToneSound {
    std::string path;
    uint32_t channels = 1;
    double seconds = 0;
    bool burst = false;
    double leftHz = 0;
    double rightHz = 0;
};

// The list's sounds; false with the line number and the reason in `error` on a line it cannot read.
bool ReadToneList(const std::string& text, std::vector<ToneSound>& sounds, std::string* error);
// Interleaved samples of one sound at `rate`.
std::vector<int16_t> MakeToneSound(const ToneSound& sound, uint32_t rate);
// A list file larger than this is refused unread (the sample disc's are under a kilobyte).
const uint64_t kMaxToneListBytes = uint64_t(1) << 20;
// Writes every sound of the list file under `outDir` (folders made as needed); false with a message (the list's
// path and why it was not read, or the line it cannot read).
bool WriteToneList(const std::string& listPath, const std::string& outDir, uint32_t rate, std::string* error);

}  // namespace OggMake
