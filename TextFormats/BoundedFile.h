#pragma once
// Whole-file reads for our text formats with a bound on the size: a file far beyond what a real one of its
// format can be is refused at once, by the size the system tells for it, before a byte is read; a file of
// no told size (a pipe, a device) is read up to one byte beyond the bound, never further.
#include <cstdint>
#include <string>
#include <vector>

namespace TextFormats {

enum class FileFault {
    kNone,
    kCannotRead,  // missing, a folder, or a read that failed
    kTooLarge,    // more than the bound
};

// Reads the file at `path` into `text` when it holds at most `bound` bytes. On kTooLarge `size` is the size
// the system told, or 0 for a file of no told size; `text` is changed only on success.
FileFault ReadBoundedFile(const std::string& path, uint64_t bound, std::string* text, uint64_t* size = nullptr);
FileFault ReadBoundedFile(const std::string& path, uint64_t bound, std::vector<uint8_t>* bytes,
                          uint64_t* size = nullptr);

// The refusal of a file of `size` bytes beyond `bound`, for a file of the kind named: "is 1073741824 bytes,
// beyond the 64 MiB a host script may be" ("is beyond ..." for a size of 0, not told).
std::string TooLargeRefusal(uint64_t size, uint64_t bound, const std::string& kind);

// The reason of a file that cannot be read.
extern const char* const kCannotBeRead;
// ReadBoundedFile for a file of the kind named: empty when it is read, else why not (kCannotBeRead, or the
// refusal of its size).
std::string ReadTextFile(const std::string& path, uint64_t bound, const std::string& kind, std::string* text);
// The same for a file of bytes (a sound, a movie, a picture).
std::string ReadWholeFile(const std::string& path, uint64_t bound, const std::string& kind,
                          std::vector<uint8_t>* bytes);

// Reads the file at `path` of the kind named (ReadTextFile) and hands its text to `parse(text, &why)`; false with
// "<path>: <why>" in `error` (when given) for a file that cannot be read, is larger than `bound`, or that `parse`
// refuses.
template <typename Parse>
bool ParseTextFile(const std::string& path, uint64_t bound, const std::string& kind, std::string* error, Parse parse) {
    std::string text;
    std::string why = ReadTextFile(path, bound, kind, &text);
    if (why.empty() && parse(text, &why)) return true;
    if (error != nullptr) *error = path + ": " + why;
    return false;
}

}  // namespace TextFormats
