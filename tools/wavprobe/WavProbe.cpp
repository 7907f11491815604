/*
 * Parses RIFF WAVE bytes into interleaved 16-bit samples and measures level, pitch, single tones
 * and shared content over runs of frames. ReadWavFile loads a file and hands its bytes to ReadWav,
 * which fills the Wav that the other functions only read. Stretch turns two bounds in seconds into
 * a first frame and a count, the form the measuring functions take. Those cut a run at the
 * recording's end and give -120 dB where there is nothing to measure.
 */
#include "tools/wavprobe/WavProbe.h"

#include <cmath>
#include <cstdio>

#include "TextFormats/BoundedFile.h"
#include "TextFormats/TextNumber.h"

namespace WavProbe {

namespace {

// Little-endian, as RIFF stores its numbers. There is no bounds check: the caller must know that
// four bytes lie at `at`.
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t Get16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

// The floor of half a sample step keeps log10 away from zero. The lowest reading above it is about
// -96.3 dB, so -120 can only mean silence.
double ToDb(double rms) { return rms >= 0.5 ? 20.0 * std::log10(rms / 32768.0) : -120.0; }

}  // namespace

// `wav` is filled as chunks are met, so its contents count only after a true return. `error` may
// be null.
bool ReadWav(const std::vector<uint8_t>& b, Wav& wav, std::string* error) {
    auto fail = [error](const char* why) {
        if (error) *error = why;
        return false;
    };
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
        std::string(b.begin() + 8, b.begin() + 12) != "WAVE")
        return fail("not a RIFF WAVE file");
    bool haveFormat = false;
    for (size_t at = 12; at + 8 <= b.size();) {
        const std::string id(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 4);
        uint64_t size = Get32(b, at + 4);
        const size_t body = at + 8;
        // Must come before the general check below, which would refuse the file. A size field of
        // 0xFFFFFFFF with 12800 bytes present becomes 12800.
        if (id == "data" && (size > b.size() - body)) size = b.size() - body;  // a file still being written
        if (size > b.size() - body) return fail("a chunk runs past the end of the file");
        if (id == "fmt ") {
            if (size < 16) return fail("short format chunk");
            // The two size checks above guarantee the 16 bytes read from here on.
            if (Get16(b, body) != 1 || Get16(b, body + 14) != 16) return fail("not 16-bit PCM");
            wav.channels = Get16(b, body + 2);
            wav.rate = Get32(b, body + 4);
            if (wav.channels == 0 || wav.rate == 0) return fail("no channels or no rate");
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat) return fail("data before the format");
            // An odd last byte is dropped.
            wav.samples.resize(static_cast<size_t>(size / 2));
            for (size_t i = 0; i < wav.samples.size(); ++i)
                wav.samples[i] = static_cast<int16_t>(Get16(b, body + 2 * i));
            return true;
        }
        // Chunks are padded to an even length that the size field leaves out: a 5-byte body moves
        // on by 6.
        at = body + static_cast<size_t>(size) + (size & 1);
    }
    return fail("no data chunk");
}

bool Stretch(const Wav& wav, const std::string& from, const std::string& to, size_t* first, size_t* count,
             std::string* error) {
    double bounds[2] = {0, 0};
    const std::string words[2] = {from, to};
    for (int i = 0; i < 2; ++i) {
        if (TextFormats::ReadDecimal(words[i], TextFormats::kDecimal, &bounds[i]) != TextFormats::NumberFault::kNone ||
            bounds[i] < 0) {
            *error = "a stretch's bound is " + TextFormats::QuoteWord(words[i]) + ", not seconds from 0 on";
            return false;
        }
    }
    char text[160];
    const double seconds = static_cast<double>(wav.Frames()) / wav.rate;
    // Both checks are made in doubles before anything is cast, since a bound such as 1e30 would
    // not fit a size_t. At 32000 Hz, 0.25 to 1 passes and gives first 8000, count 24000.
    if (bounds[1] <= bounds[0]) {
        std::snprintf(text, sizeof text, "the stretch %g s to %g s holds nothing", bounds[0], bounds[1]);
    } else if (bounds[1] * wav.rate > static_cast<double>(wav.Frames())) {
        std::snprintf(text, sizeof text, "the stretch %g s to %g s ends past the recording's end at %.3f s",
                      bounds[0], bounds[1], seconds);
    } else {
        *first = static_cast<size_t>(bounds[0] * wav.rate);
        *count = static_cast<size_t>((bounds[1] - bounds[0]) * wav.rate);
        return true;
    }
    *error = text;
    return false;
}

Side Measure(const Wav& wav, uint32_t channel, size_t first, size_t count) {
    Side side;
    const size_t frames = wav.Frames();
    if (first >= frames || channel >= wav.channels) return side;
    // Compared by subtraction, as first + count could wrap.
    if (count > frames - first) count = frames - first;
    double sum = 0;
    // Whole periods between the first and the last rising zero crossing.
    size_t rising = 0, firstRise = 0, lastRise = 0;
    int16_t previous = wav.samples[first * wav.channels + channel];
    for (size_t i = 0; i < count; ++i) {
        const int16_t s = wav.samples[(first + i) * wav.channels + channel];
        sum += static_cast<double>(s) * s;
        if (i > 0 && previous < 0 && s >= 0) {
            if (rising++ == 0) firstRise = i;
            lastRise = i;
        }
        previous = s;
    }
    const double rms = count ? std::sqrt(sum / count) : 0;
    if (rms >= 0.5) {
        side.levelDb = 20.0 * std::log10(rms / 32768.0);
        // N crossings enclose N - 1 periods, so one alone gives no pitch. A 1000 Hz tone at 32000
        // Hz crossing at 32, 64 and 96 gives 2 * 32000 / 64 = 1000.
        if (rising >= 2)
            side.hz = static_cast<double>(rising - 1) * wav.rate / static_cast<double>(lastRise - firstRise);
    }
    return side;
}

double ToneLevel(const Wav& wav, uint32_t channel, size_t first, size_t count, double hz) {
    const size_t frames = wav.Frames();
    if (first >= frames || channel >= wav.channels || count < 2) return -120.0;
    if (count > frames - first) count = frames - first;
    const double pi = std::acos(-1.0);
    double re = 0, im = 0, windowSum = 0;
    for (size_t i = 0; i < count; ++i) {
        // The Hann window fades to zero at both ends, so tones that don't fit the run in whole
        // periods leak less into this frequency.
        const double w = 0.5 - 0.5 * std::cos(2 * pi * static_cast<double>(i) / static_cast<double>(count - 1));
        const double s = w * wav.samples[(first + i) * wav.channels + channel];
        const double phase = 2 * pi * hz * static_cast<double>(i) / wav.rate;
        re += s * std::cos(phase);
        im -= s * std::sin(phase);
        windowSum += w;
    }
    // A sine of amplitude A gives A / 2 times the window's sum; its RMS level is A / sqrt(2).
    const double amplitude = 2.0 * std::sqrt(re * re + im * im) / windowSum;
    // An amplitude of 16384 has an RMS of about 11585, which reads as -9.0 dB.
    return ToDb(amplitude / std::sqrt(2.0));
}

double CentredLevel(const Wav& wav, size_t first, size_t count) {
    const size_t frames = wav.Frames();
    if (first >= frames || wav.channels < 2) return -120.0;
    if (count > frames - first) count = frames - first;
    double product = 0;
    for (size_t i = 0; i < count; ++i) {
        const size_t at = (first + i) * wav.channels;
        product += static_cast<double>(wav.samples[at]) * wav.samples[at + 1];
    }
    // Unrelated tones have products that average out near zero, and opposite phase makes the sum
    // negative, which the test keeps from the square root. A sine of 8192 on both sides averages
    // 8192 * 8192 / 2, whose root of about 5793 reads as -15.1 dB.
    return count && product > 0 ? ToDb(std::sqrt(product / static_cast<double>(count))) : -120.0;
}

std::string Describe(const Wav& wav, size_t first, size_t count) {
    const Side l = Measure(wav, 0, first, count);
    const Side r = Measure(wav, wav.channels > 1 ? 1 : 0, first, count);
    char line[160];
    std::snprintf(line, sizeof line, "L %.1f dBFS %.0f Hz R %.1f dBFS %.0f Hz", l.levelDb, l.hz, r.levelDb, r.hz);
    return line;
}

bool ReadWavFile(const std::string& path, Wav& wav, std::string* error) {
    std::vector<uint8_t> bytes;
    std::string why = TextFormats::ReadWholeFile(path, kMaxWavBytes, "a WAV file", &bytes);
    // An empty `why` means the read succeeded; ReadWav then puts its own reason there if it
    // refuses the bytes.
    if (why.empty() && ReadWav(bytes, wav, &why)) return true;
    *error = path + ": " + why;
    return false;
}

}  // namespace WavProbe
