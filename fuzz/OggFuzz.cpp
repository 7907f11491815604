// Ogg Vorbis and Ogg Speex files decoded from memory through the engine's own decoders (the check the
// sound module offers for untrusted files): headers, comments, every page and packet, to the end.
#include <string>
#include <vector>

#include "Core/CrossPlat/Sound/OggCheck.h"
#include "fuzz/FuzzSupport.h"
#include "tools/oggmake/OggMake.h"

namespace {

// A bound on the frames decoded from one input: long files decode the same way all along.
const u32 kMaxFrames = 200000;

void Run(const uint8_t* data, size_t size) {
    // The decoders read the bytes in place: a copy of exactly the input's size, so a read past it is seen.
    std::vector<uint8_t> bytes(data, data + size);
    const QZCore::Sound::OggCheckResult result =
        QZCore::Sound::CheckOggFile(bytes.empty() ? nullptr : bytes.data(), static_cast<u32>(bytes.size()), kMaxFrames);
    (void)result;
}

// Short files of each kind the encoder makes: Vorbis mono and stereo, Speex in its three bands, several frames
// a packet, with and without a subtitle, an empty vendor string.
void WriteSeeds(const std::string& folder) {
    auto vorbis = [&](const char* name, uint32_t rate, uint32_t channels) {
        OggMake::VorbisOptions o;
        o.rate = rate;
        o.channels = channels;
        const std::vector<uint8_t> f = OggMake::EncodeVorbis(OggMake::Sine(rate, channels, 0.2, 440.0, 9000.0), o);
        Fuzz::WriteFile(folder + "/" + name + ".ogg", f.data(), f.size());
    };
    vorbis("vorbis-mono", 32000, 1);
    vorbis("vorbis-stereo", 22050, 2);
    auto speex = [&](const char* name, uint32_t rate, int fpp, const std::string& vendor,
                     const std::vector<std::string>& comments) {
        OggMake::SpeexOptions o;
        o.rate = rate;
        o.framesPerPacket = fpp;
        o.vendor = vendor;
        o.comments = comments;
        const std::vector<uint8_t> f = OggMake::EncodeSpeex(OggMake::VoiceLine(rate, 0.2), o);
        Fuzz::WriteFile(folder + "/" + name + ".ogg", f.data(), f.size());
    };
    speex("speex-narrow", 8000, 1, "v", {"SUBTITLE=Hello"});
    speex("speex-wide", 16000, 3, "", {"SUBTITLE=Go!", "TITLE=x"});
    speex("speex-ultra", 32000, 2, "Tavimo", {});
}

}  // namespace

TAVIMO_FUZZ_TARGET(Run, WriteSeeds, "")
