// speechmake: the sample disc's voice lines.
//   speechmake <lines.txt> <disc folder> [--tones]
// For every line of the lines file and every language key, writes <disc>/<folder>/<key>/<name>.spx: the
// line's text in the key's language spoken by espeak-ng (with --tones, or where espeak-ng or its voice is
// missing, a gliding tone of the text's length), as 16 kHz Ogg Speex with "SUBTITLE=<text>".
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "tools/oggmake/OggMake.h"
#include "tools/speechmake/SpeechMake.h"

namespace {

bool MakeDirs(const std::string& path) {
    for (size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
        const std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        if (at == std::string::npos) return true;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4 || (argc == 4 && std::string(argv[3]) != "--tones")) {
        std::fprintf(stderr, "usage: speechmake <lines.txt> <disc folder> [--tones]\n");
        return 2;
    }
    const bool tonesOnly = argc == 4;
    std::vector<SpeechMake::Line> lines;
    std::string error;
    if (!SpeechMake::ReadLinesFile(argv[1], lines, error)) {
        std::fprintf(stderr, "speechmake: %s\n", error.c_str());
        return 1;
    }
    const std::string disc = argv[2];
    const std::string wav = disc + "/.speechmake-" + std::to_string(getpid()) + ".wav";
    int spoken = 0, tones = 0;
    for (const SpeechMake::Line& line : lines) {
        for (const SpeechMake::Language& language : SpeechMake::Languages()) {
            const std::string& subtitle = line.texts[static_cast<size_t>(language.column)];
            const std::string folder = disc + "/" + line.folder + "/" + language.key;
            if (!MakeDirs(folder)) {
                std::fprintf(stderr, "speechmake: cannot make %s\n", folder.c_str());
                return 1;
            }
            std::vector<int16_t> samples;
            uint32_t rate = 0;
            if (!tonesOnly && SpeechMake::Speak(language.voice, SpeechMake::SpokenText(subtitle), wav) &&
                SpeechMake::ReadWavFile(wav, samples, rate) && !samples.empty()) {
                samples = SpeechMake::Resample(samples, rate, 16000);
                ++spoken;
            } else {
                // About a second and a half a sentence, whatever the language.
                const double seconds = std::min(6.0, 0.6 + 0.06 * static_cast<double>(subtitle.size()));
                samples = OggMake::VoiceLine(16000, seconds);
                ++tones;
            }
            std::remove(wav.c_str());
            OggMake::SpeexOptions options;
            options.rate = 16000;
            options.comments.push_back("SUBTITLE=" + subtitle);
            const std::string out = folder + "/" + line.name + ".spx";
            const std::vector<uint8_t> bytes = OggMake::EncodeSpeex(samples, options);
            if (bytes.empty() || !OggMake::WriteFile(out, bytes)) {
                std::fprintf(stderr, "speechmake: could not write %s\n", out.c_str());
                return 1;
            }
        }
    }
    std::printf("speechmake: %zu lines in %zu languages, %d spoken, %d tones\n", lines.size(),
                SpeechMake::Languages().size(), spoken, tones);
    return 0;
}
