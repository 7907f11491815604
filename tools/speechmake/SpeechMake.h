#pragma once
// Writes the sample disc's voice lines: each line's text spoken by Debian's espeak-ng in the line's language
// (a gliding tone where espeak-ng or its voice is missing), resampled to 16 kHz and encoded as Ogg Speex with
// the subtitle comment "SUBTITLE=<text>".
#include <cstdint>
#include <string>
#include <vector>

namespace SpeechMake {

// One line of the lines file: "<folder>|<name>|<en>|<fr>|<it>|<de>|<es>|<nl>" ("#" starts a comment). A text
// that begins with "*" is a timed subtitle ("*2Hello#3World"): the markers are not spoken.
struct Line {
    std::string folder;             // e.g. "Speech" or "UI_Speech/Speech"
    std::string name;               // the file name without ".spx"
    std::vector<std::string> texts;  // one per text column
};

// A language key of the game and the espeak-ng voice and text column it takes.
struct Language {
    const char* key;
    const char* voice;
    int column;
};
const std::vector<Language>& Languages();

// The lines of a lines file; false with a message for a line that cannot be read.
bool ParseLines(const std::string& text, std::vector<Line>& lines, std::string& error);
// A lines file larger than this is refused unread (the sample disc's is a few kilobytes).
const uint64_t kMaxLinesBytes = uint64_t(1) << 20;
// Reads and parses a lines file; false with its path and why it was not read, or the line it cannot read.
bool ReadLinesFile(const std::string& path, std::vector<Line>& lines, std::string& error);
// The words a timed subtitle speaks: the text without its "*N" and "#N" markers.
std::string SpokenText(const std::string& subtitle);
// 16-bit mono PCM of a WAV file (the first channel when there are more); false when it is not one.
bool ReadWav(const std::vector<uint8_t>& file, std::vector<int16_t>& samples, uint32_t& rate);
// The largest WAV file there is (its sizes are 32-bit); a larger one is refused unread.
const uint64_t kMaxWavBytes = uint64_t(1) << 32;
// ReadWav of the file at `path`.
bool ReadWavFile(const std::string& path, std::vector<int16_t>& samples, uint32_t& rate);
// Linear resampling.
std::vector<int16_t> Resample(const std::vector<int16_t>& in, uint32_t from, uint32_t to);
// Runs espeak-ng (no shell) to speak `text` with `voice` into a WAV file; false when it could not.
bool Speak(const std::string& voice, const std::string& text, const std::string& wavPath);

}  // namespace SpeechMake
