/*
 * Supplies the steps that turn a line of text into speech samples, for a caller to chain.
 * ReadLinesFile yields the lines, SpokenText strips a subtitle's markers, Speak has espeak-ng
 * write a WAV file, ReadWavFile loads it and Resample brings it to the wanted rate. Nothing but
 * the constant language table is kept between calls. Failures come back as return values, which
 * leaves any fallback to the caller.
 */
#include "tools/speechmake/SpeechMake.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cstring>
#include <sstream>

#include "TextFormats/BoundedFile.h"

extern char** environ;

namespace SpeechMake {

// The column indexes Line::texts, so it must stay within 0 to 5. Both English keys take column 0:
// the same text in two voices.
const std::vector<Language>& Languages() {
    static const std::vector<Language> languages = {{"en-gb", "en-gb", 0}, {"en-us", "en-us", 0},
                                                    {"fr-fr", "fr-fr", 1}, {"it-it", "it", 2},
                                                    {"de-de", "de", 3},    {"es-es", "es", 4},
                                                    {"nl-nl", "nl", 5}};
    return languages;
}

// Appends to `lines` without clearing it, and on failure the rows before the bad one stay there.
bool ParseLines(const std::string& text, std::vector<Line>& lines, std::string& error) {
    std::istringstream in(text);
    std::string row;
    int number = 0;
    while (std::getline(in, row)) {
        ++number;
        if (!row.empty() && row.back() == '\r') row.pop_back();
        if (row.empty() || row[0] == '#') continue;
        std::vector<std::string> fields;
        size_t start = 0;
        for (;;) {
            const size_t bar = row.find('|', start);
            // Without a further bar the field is the rest of the row. A bar at the end of the row
            // therefore still yields an empty last field, and empty texts count towards the eight.
            fields.push_back(row.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
            if (bar == std::string::npos) break;
            start = bar + 1;
        }
        // Folder and name become parts of an output path. The folder may have slashes, as in
        // "UI_Speech/Speech", but no "..", while the name may have neither slash nor dot.
        if (fields.size() != 8 || fields[0].empty() || fields[1].empty() ||
            fields[1].find_first_of("/\\.") != std::string::npos || fields[0].find("..") != std::string::npos) {
            error = "line " + std::to_string(number) + ": expected <folder>|<name>|<six texts>";
            return false;
        }
        Line line;
        line.folder = fields[0];
        line.name = fields[1];
        line.texts.assign(fields.begin() + 2, fields.end());
        lines.push_back(line);
    }
    return true;
}

std::string SpokenText(const std::string& subtitle) {
    // Only a leading "*" marks a timed subtitle; in other text "#" and digits are ordinary
    // characters and are kept.
    if (subtitle.empty() || subtitle[0] != '*') return subtitle;
    std::string out;
    for (size_t i = 0; i < subtitle.size(); ++i) {
        if (subtitle[i] == '*' || subtitle[i] == '#') {
            // A marker between words becomes a space, but one at the start adds nothing:
            // "*2Welcome!#3Let's dance" gives "Welcome! Let's dance".
            if (!out.empty()) out += ' ';
            while (i + 1 < subtitle.size() && std::isdigit(static_cast<unsigned char>(subtitle[i + 1]))) ++i;
            continue;
        }
        out += subtitle[i];
    }
    return out;
}

namespace {
// The top byte is widened to unsigned first, because shifting a value of 128 or more by 24 would
// overflow an int.
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
}  // namespace

// Walks the chunks until the first "data" chunk, which decides the result. When it returns false,
// `samples` is empty.
bool ReadWav(const std::vector<uint8_t>& file, std::vector<int16_t>& samples, uint32_t& rate) {
    samples.clear();
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "WAVE", 4) != 0)
        return false;
    uint32_t channels = 0, bits = 0;
    rate = 0;
    size_t at = 12;
    while (at + 8 <= file.size()) {
        const uint8_t* chunk = file.data() + at;
        // espeak-ng may leave the length open when it writes to a pipe: the data then runs to the end.
        uint64_t size = Le32(chunk + 4);
        const size_t body = at + 8;
        // The loop condition keeps body within the file, so the subtraction cannot wrap. An open
        // length such as 0x7fffffff shrinks to the bytes that are left.
        if (size > file.size() - body) size = file.size() - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
            if (Le16(chunk + 8) != 1) return false;  // PCM only
            channels = Le16(chunk + 10);
            rate = Le32(chunk + 12);
            bits = Le16(chunk + 22);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // Zero channels or rate also means that no "fmt " chunk came before the data; without
            // this check the division below could be by zero.
            if (channels == 0 || bits != 16 || rate == 0) return false;
            // A frame is one 16-bit value per channel, so 8 bytes of stereo make 2 frames. Bytes
            // short of a whole frame at the end are dropped.
            const size_t frames = static_cast<size_t>(size) / (2 * channels);
            samples.resize(frames);
            for (size_t i = 0; i < frames; ++i)
                samples[i] = static_cast<int16_t>(Le16(file.data() + body + i * 2 * channels));
            return true;
        }
        // RIFF pads a chunk of odd length with one byte that its size does not count: a size of 3
        // moves on by 4.
        at = body + static_cast<size_t>(size) + (size & 1);
    }
    return false;
}

std::vector<int16_t> Resample(const std::vector<int16_t>& in, uint32_t from, uint32_t to) {
    if (in.empty() || from == 0 || to == 0) return {};
    if (from == to) return in;
    // The product is formed in 64 bits and the quotient rounded down, so 22050 samples taken from
    // 22050 Hz to 16000 Hz give 16000.
    const size_t n = static_cast<size_t>(static_cast<uint64_t>(in.size()) * to / from);
    std::vector<int16_t> out(n);
    for (size_t i = 0; i < n; ++i) {
        // Each output sample lies between input samples k and k + 1. Doubling the rate of 0, 100,
        // 200, 300 puts output 3 at position 1.5, which gives 150.
        const double pos = static_cast<double>(i) * from / to;
        const size_t k = static_cast<size_t>(pos);
        const double f = pos - static_cast<double>(k);
        // Past the last input sample there is no neighbour to blend with, so its value is held.
        const double a = in[k], b = k + 1 < in.size() ? in[k + 1] : in[k];
        out[i] = static_cast<int16_t>(a + (b - a) * f);
    }
    return out;
}

bool Speak(const std::string& voice, const std::string& text, const std::string& wavPath) {
    // The "--" ends the options, so a text that begins with "-" is still spoken.
    std::vector<std::string> args = {"espeak-ng", "-v", voice, "-w", wavPath, "--", text};
    std::vector<char*> argv;
    // These pointers refer into the strings of `args`, which must stay unchanged until the process
    // has been spawned.
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // espeak-ng's complaints about missing audio devices are not ours to show.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&pid, "espeak-ng", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // A missing program may show up here or as exit status 127 of the child; either way the result
    // is false.
    if (spawned != 0) return false;
    int status = 0;
    // Waiting for the child to end means the caller reads the WAV file only after espeak-ng has
    // finished with it.
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool ReadLinesFile(const std::string& path, std::vector<Line>& lines, std::string& error) {
    return TextFormats::ParseTextFile(
        path, kMaxLinesBytes, "a lines file", &error,
        [&lines](const std::string& text, std::string* why) { return ParseLines(text, lines, *why); });
}

bool ReadWavFile(const std::string& path, std::vector<int16_t>& samples, uint32_t& rate) {
    std::vector<uint8_t> bytes;
    // An empty message means the file was read, so ReadWav runs only on a file that was read in
    // full.
    return TextFormats::ReadWholeFile(path, kMaxWavBytes, "a WAV file", &bytes).empty() &&
           ReadWav(bytes, samples, rate);
}

}  // namespace SpeechMake
