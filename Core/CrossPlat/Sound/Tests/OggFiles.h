#pragma once
// Sound files the sound tests decode, made by our own encoder tool's library, and helpers to damage them.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tools/oggmake/OggMake.h"

namespace OggFiles {

// The music loop: 1 s of stereo at 32 kHz.
inline const std::vector<uint8_t>& Music() {
    static const std::vector<uint8_t> file = [] {
        OggMake::VorbisOptions o;
        o.rate = 32000;
        o.channels = 2;
        return OggMake::EncodeVorbis(OggMake::MusicLoop(32000, 2, 1.0), o);
    }();
    return file;
}

// A mono 32 kHz Vorbis tone of `seconds`.
inline std::vector<uint8_t> MonoVorbis(double seconds, uint32_t rate = 32000) {
    OggMake::VorbisOptions o;
    o.rate = rate;
    o.channels = 1;
    return OggMake::EncodeVorbis(OggMake::Sine(rate, 1, seconds, 500.0, 10000.0), o);
}

// A voice line: 0.75 s of wide band Speex with its subtitle.
inline std::vector<uint8_t> Voice(const std::string& vendor = "Tavimo oggmake",
                                  const std::vector<std::string>& comments = {"SUBTITLE=Strike a pose!"},
                                  uint32_t rate = 16000, int framesPerPacket = 1) {
    OggMake::SpeexOptions o;
    o.rate = rate;
    o.vendor = vendor;
    o.comments = comments;
    o.framesPerPacket = framesPerPacket;
    return OggMake::EncodeSpeex(OggMake::VoiceLine(rate, 0.75), o);
}

// The offset of page `n` (0 the first) of an Ogg file, or the size when there is none.
inline size_t PageOffset(const std::vector<uint8_t>& f, int n) {
    size_t at = 0;
    for (int i = 0; i < n && at + 27 <= f.size(); ++i) {
        const uint32_t segments = f[at + 26];
        size_t body = 0;
        for (uint32_t s = 0; s < segments; ++s) body += f[at + 27 + s];
        at += 27 + segments + body;
    }
    return at;
}

// Recomputes the checksum of the page at `at` after a test changed it (so the damage reaches the decoder).
inline void FixPageCrc(std::vector<uint8_t>& f, size_t at) {
    const uint32_t segments = f[at + 26];
    size_t length = 27 + segments;
    for (uint32_t s = 0; s < segments; ++s) length += f[at + 27 + s];
    std::memset(&f[at + 22], 0, 4);
    uint32_t crc = 0;
    for (size_t i = 0; i < length; ++i) {
        crc ^= static_cast<uint32_t>(f[at + i]) << 24;
        for (int b = 0; b < 8; ++b) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    for (int i = 0; i < 4; ++i) f[at + 22 + i] = static_cast<uint8_t>(crc >> (8 * i));
}

// The first body byte of page `n`.
inline size_t BodyOffset(const std::vector<uint8_t>& f, int n) {
    const size_t at = PageOffset(f, n);
    return at + 27 + f[at + 26];
}

inline void Put32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace OggFiles
