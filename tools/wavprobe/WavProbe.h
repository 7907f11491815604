#pragma once
// Reads a 16-bit PCM WAV file (as TAVIMO_AUDIO_WAV writes the TV output) and measures stretches of it: the
// level of each side (RMS in dB below full scale) and its tone (the rate of rising zero crossings, which is
// the frequency of a plain tone).
#include <cstdint>
#include <string>
#include <vector>

namespace WavProbe {

struct Wav {
    uint32_t rate = 0;
    uint32_t channels = 0;
    std::vector<int16_t> samples;  // interleaved
    size_t Frames() const { return channels ? samples.size() / channels : 0; }
};

struct Side {
    double levelDb = -120.0;  // -120 for silence
    double hz = 0.0;
};

// False with a reason on a file that is not 16-bit PCM.
bool ReadWav(const std::vector<uint8_t>& bytes, Wav& wav, std::string* error);
// The largest WAV file there is (its sizes are 32-bit): a larger one is refused unread.
const uint64_t kMaxWavBytes = uint64_t(1) << 32;
// ReadWav of the file at `path`; false with its path and why it was not read, or the reason it is no WAV.
bool ReadWavFile(const std::string& path, Wav& wav, std::string* error);
// The frames [first, first + count) of the stretch from `from` to `to` seconds (decimals as printf's "%g" writes
// them). False with why when a bound is not such a decimal, the stretch is empty or runs backwards, or it ends
// past the recording's end: what the file does not hold is never measured (as silence or as anything else).
bool Stretch(const Wav& wav, const std::string& from, const std::string& to, size_t* first, size_t* count,
             std::string* error);
// Channel `channel` over frames [first, first + count) (cut at the end).
Side Measure(const Wav& wav, uint32_t channel, size_t first, size_t count);
// One line: "L <dB> dBFS <Hz> Hz R <dB> dBFS <Hz> Hz" (a mono file repeats its one side).
std::string Describe(const Wav& wav, size_t first, size_t count);
// The level of one frequency on channel `channel` over frames [first, first + count) (cut at the end), in dB
// below full scale as an RMS level: a lone sine of that frequency reads as its `Measure` level, other tones
// and noise little (a Hann-windowed single-bin transform; tones closer than about 2 rates / count leak in).
double ToneLevel(const Wav& wav, uint32_t channel, size_t first, size_t count, double hz);
// The level of what the first two channels hold in common (the RMS of the part of the right side that
// follows the left): a sound panned to the centre reads at its level, unrelated tones on the two sides read
// near silence. -120 for none, or for a mono file.
double CentredLevel(const Wav& wav, size_t first, size_t count);

}  // namespace WavProbe
