// oggmake: writes an Ogg Vorbis or Ogg Speex file of a sound made here.
//   oggmake vorbis <out.ogg> [--sound music|sine|silence] [--seconds S] [--rate R] [--channels N] [--quality Q]
//   oggmake speex <out.ogg> [--sound voice|sine|silence] [--seconds S] [--rate R] [--subtitle TEXT]
//                [--vendor TEXT] [--frames-per-packet N]
//   oggmake tones <list.txt> <out folder> [--rate R]      (the sounds a list describes: ToneList.h)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/oggmake/OggMake.h"
#include "tools/oggmake/ToneList.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: oggmake vorbis <out.ogg> [--sound music|sine|silence] [--seconds S] [--rate R] "
                 "[--channels N] [--quality Q]\n"
                 "       oggmake speex <out.ogg> [--sound voice|sine|silence] [--seconds S] [--rate R] "
                 "[--subtitle TEXT] [--vendor TEXT] [--frames-per-packet N]\n"
                 "       oggmake tones <list.txt> <out folder> [--rate R]\n");
    return 2;
}

// The sounds of a list, under a folder.
int Tones(int argc, char** argv) {
    uint32_t rate = 32000;
    if (argc != 4 && !(argc == 6 && std::string(argv[4]) == "--rate")) return Usage();
    if (argc == 6) rate = static_cast<uint32_t>(std::atoi(argv[5]));
    if (rate < 8000 || rate > 48000) return Usage();
    std::string error;
    if (!OggMake::WriteToneList(argv[2], argv[3], rate, &error)) {
        std::fprintf(stderr, "oggmake: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string kind = argv[1], path = argv[2];
    if (kind == "tones") return Tones(argc, argv);
    if (kind != "vorbis" && kind != "speex") return Usage();
    std::string sound = kind == "vorbis" ? "music" : "voice";
    double seconds = 2.0;
    OggMake::VorbisOptions vorbis;
    OggMake::SpeexOptions speex;
    uint32_t rate = kind == "vorbis" ? 32000 : 16000;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return Usage();
        const std::string v = argv[++i];
        if (a == "--sound")
            sound = v;
        else if (a == "--seconds")
            seconds = std::atof(v.c_str());
        else if (a == "--rate")
            rate = static_cast<uint32_t>(std::atoi(v.c_str()));
        else if (a == "--channels")
            vorbis.channels = static_cast<uint32_t>(std::atoi(v.c_str()));
        else if (a == "--quality")
            vorbis.quality = static_cast<float>(std::atof(v.c_str()));
        else if (a == "--subtitle")
            speex.comments.push_back("SUBTITLE=" + v);
        else if (a == "--vendor")
            speex.vendor = v;
        else if (a == "--frames-per-packet")
            speex.framesPerPacket = std::atoi(v.c_str());
        else
            return Usage();
    }
    const uint32_t channels = kind == "vorbis" ? vorbis.channels : 1;
    if (rate == 0 || channels == 0 || seconds < 0 || speex.framesPerPacket < 1) return Usage();
    std::vector<int16_t> samples;
    if (sound == "music")
        samples = OggMake::MusicLoop(rate, channels, seconds);
    else if (sound == "voice")
        samples = OggMake::VoiceLine(rate, seconds);
    else if (sound == "sine")
        samples = OggMake::Sine(rate, channels, seconds, 440.0, 12000.0);
    else if (sound == "silence")
        samples.assign(static_cast<size_t>(seconds * rate) * channels, 0);
    else
        return Usage();
    std::vector<uint8_t> bytes;
    if (kind == "vorbis") {
        vorbis.rate = rate;
        bytes = OggMake::EncodeVorbis(samples, vorbis);
    } else {
        speex.rate = rate;
        bytes = OggMake::EncodeSpeex(samples, speex);
    }
    if (bytes.empty() || !OggMake::WriteFile(path, bytes)) {
        std::fprintf(stderr, "oggmake: could not write %s\n", path.c_str());
        return 1;
    }
    return 0;
}
