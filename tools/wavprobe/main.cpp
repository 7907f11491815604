// wavprobe: levels and tones of a 16-bit PCM WAV file, such as the TV output TAVIMO_AUDIO_WAV writes.
//   wavprobe <file.wav>                           one line per display frame (59.94 Hz):
//                                                 "<frame> <seconds> L <dB> dBFS <Hz> Hz R <dB> dBFS <Hz> Hz"
//   wavprobe <file.wav> --from <s> --to <s>       one line for that stretch
//   ... --from <s> --to <s> --tone <Hz> [<Hz>]    that stretch's level of one frequency, each side (or of
//                                                 the first on the left and the second on the right):
//                                                 "L <dB> dBFS R <dB> dBFS"
//   ... --from <s> --to <s> --centre              that stretch's level of what both sides hold in common
//                                                 (a sound panned to the centre): "C <dB> dBFS"
#include <cstdio>
#include <string>

#include "TextFormats/TextNumber.h"
#include "tools/wavprobe/WavProbe.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: wavprobe <file.wav> [--from <seconds> --to <seconds> [--tone <Hz> [<Hz>] | --centre]]\n");
    return 2;
}

// A tone's frequency: a decimal above 0 Hz.
bool Frequency(const char* word, double* hz) {
    return TextFormats::ReadDecimal(word, TextFormats::kDecimal, hz) == TextFormats::NumberFault::kNone && *hz > 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool stretch = argc >= 6 && std::string(argv[2]) == "--from" && std::string(argv[4]) == "--to";
    const bool tone = stretch && (argc == 8 || argc == 9) && std::string(argv[6]) == "--tone";
    const bool centre = stretch && argc == 7 && std::string(argv[6]) == "--centre";
    if (argc != 2 && !(stretch && (argc == 6 || tone || centre))) return Usage();
    // Read in one piece: a recording of a whole run is tens of megabytes.
    WavProbe::Wav wav;
    std::string error;
    if (!WavProbe::ReadWavFile(argv[1], wav, &error)) {
        std::fprintf(stderr, "wavprobe: %s\n", error.c_str());
        return 1;
    }
    if (stretch) {
        double hz = 0.0, rightHz = 0.0;
        if (tone) {
            if (!Frequency(argv[7], &hz) || (argc == 9 && !Frequency(argv[8], &rightHz))) return Usage();
            if (argc == 8) rightHz = hz;
        }
        size_t first = 0, count = 0;
        if (!WavProbe::Stretch(wav, argv[3], argv[5], &first, &count, &error)) {
            std::fprintf(stderr, "wavprobe: %s: %s\n", argv[1], error.c_str());
            return 1;
        }
        if (tone) {
            std::printf("L %.1f dBFS R %.1f dBFS\n", WavProbe::ToneLevel(wav, 0, first, count, hz),
                        WavProbe::ToneLevel(wav, wav.channels > 1 ? 1 : 0, first, count, rightHz));
        } else if (centre) {
            std::printf("C %.1f dBFS\n", WavProbe::CentredLevel(wav, first, count));
        } else {
            std::printf("%s\n", WavProbe::Describe(wav, first, count).c_str());
        }
        return 0;
    }
    const double frameSeconds = 1001.0 / 60000.0;
    for (size_t frame = 0;; ++frame) {
        const size_t first = static_cast<size_t>(frame * frameSeconds * wav.rate);
        const size_t end = static_cast<size_t>((frame + 1) * frameSeconds * wav.rate);
        if (first >= wav.Frames()) break;
        std::printf("%zu %.3f %s\n", frame, frame * frameSeconds, WavProbe::Describe(wav, first, end - first).c_str());
    }
    return 0;
}
