#pragma once
// Writes the Ogg Vorbis and Ogg Speex files the sample disc and the tests need, with Debian's libvorbisenc,
// libspeex and libogg, from sounds made here (nothing recorded is committed).
#include <cstdint>
#include <string>
#include <vector>

namespace OggMake {

struct VorbisOptions {
    uint32_t rate = 32000;
    uint32_t channels = 2;
    float quality = 0.4f;               // -0.1 .. 1.0
    std::vector<std::string> comments;  // "NAME=value"
};

struct SpeexOptions {
    uint32_t rate = 16000;  // 8000 narrow band, 16000 wide band, 32000 ultra-wide band
    int quality = 8;
    int framesPerPacket = 1;
    std::string vendor = "Tavimo oggmake";
    std::vector<std::string> comments;  // the first carries the subtitle: "SUBTITLE=..."
};

// Interleaved 16-bit samples to a complete Ogg Vorbis file.
std::vector<uint8_t> EncodeVorbis(const std::vector<int16_t>& samples, const VorbisOptions& options);
// Mono 16-bit samples to a complete Ogg Speex file whose granule positions give exactly their length.
std::vector<uint8_t> EncodeSpeex(const std::vector<int16_t>& samples, const SpeexOptions& options);

// Sounds: a music loop (a bass line and chords, bars of 0.5 s, phase-continuous over its length), a voice-
// like line (a gliding buzz through two vowel formants), a plain sine.
std::vector<int16_t> MusicLoop(uint32_t rate, uint32_t channels, double seconds);
std::vector<int16_t> VoiceLine(uint32_t rate, double seconds);
std::vector<int16_t> Sine(uint32_t rate, uint32_t channels, double seconds, double frequency, double amplitude);

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace OggMake
