// The WAV prober: levels and tones of each side.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "TextFormats/Tests/SparseFile.h"
#include "tools/wavprobe/WavProbe.h"

namespace {

void Put(std::vector<uint8_t>& b, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A 32 kHz stereo WAV: a tone on the left at `amplitude`, silence on the right.
std::vector<uint8_t> Wav(double hz, double amplitude, double seconds, uint32_t dataSizeField = 0) {
    const uint32_t frames = static_cast<uint32_t>(seconds * 32000);
    std::vector<uint8_t> b = {'R', 'I', 'F', 'F'};
    Put(b, 36 + frames * 4, 4);
    for (char c : std::string("WAVEfmt ")) b.push_back(static_cast<uint8_t>(c));
    Put(b, 16, 4), Put(b, 1, 2), Put(b, 2, 2), Put(b, 32000, 4), Put(b, 128000, 4), Put(b, 4, 2), Put(b, 16, 2);
    for (char c : std::string("data")) b.push_back(static_cast<uint8_t>(c));
    Put(b, dataSizeField ? dataSizeField : frames * 4, 4);
    for (uint32_t i = 0; i < frames; ++i) {
        Put(b, static_cast<uint16_t>(static_cast<int16_t>(std::lrint(amplitude * std::sin(2 * M_PI * hz * i / 32000)))),
            2);
        Put(b, 0, 2);
    }
    return b;
}

TEST(WavProbeTest, ASideShowsItsLevelAndTone) {
    WavProbe::Wav wav;
    std::string error;
    ASSERT_TRUE(WavProbe::ReadWav(Wav(440, 16384, 1.0), wav, &error)) << error;
    const WavProbe::Side l = WavProbe::Measure(wav, 0, 0, 32000), r = WavProbe::Measure(wav, 1, 0, 32000);
    EXPECT_NEAR(440, l.hz, 2);
    EXPECT_NEAR(-9.0, l.levelDb, 0.1) << "half scale sine: -6 dB peak, -3 dB more as RMS";
    EXPECT_EQ(-120.0, r.levelDb);
    EXPECT_EQ(0.0, r.hz);
    EXPECT_EQ("L -9.0 dBFS 440 Hz R -120.0 dBFS 0 Hz", WavProbe::Describe(wav, 0, 32000));
    // A file still being written says more data than it has: what is there is read.
    ASSERT_TRUE(WavProbe::ReadWav(Wav(1000, 8000, 0.1, 0xFFFFFFFF), wav, &error)) << error;
    EXPECT_EQ(3200u, wav.Frames());
    std::vector<uint8_t> notPcm = Wav(440, 100, 0.01);
    notPcm[20] = 3;
    EXPECT_FALSE(WavProbe::ReadWav(notPcm, wav, &error));
    EXPECT_FALSE(WavProbe::ReadWav(std::vector<uint8_t>(8, 0), wav, &error));
}

// A 32 kHz stereo WAV of two tones a side, the left and right sample of each frame given by `at(i)`.
template <typename F>
WavProbe::Wav Stereo(double seconds, F at) {
    WavProbe::Wav wav;
    wav.rate = 32000;
    wav.channels = 2;
    for (uint32_t i = 0; i < static_cast<uint32_t>(seconds * 32000); ++i) {
        const std::pair<double, double> lr = at(i / 32000.0);
        wav.samples.push_back(static_cast<int16_t>(std::lrint(lr.first)));
        wav.samples.push_back(static_cast<int16_t>(std::lrint(lr.second)));
    }
    return wav;
}

// One tone's level, whatever else plays beside it: a tone 54 Hz away (the nearest two the sample disc's
// checks tell apart) stays more than 40 dB down over a sixth of a second; on silence, -120.
TEST(WavProbeTest, AToneIsMeasuredApartFromItsNeighbours) {
    const WavProbe::Wav wav = Stereo(1.0, [](double t) {
        return std::make_pair(16384 * std::sin(2 * M_PI * 494 * t) + 8192 * std::sin(2 * M_PI * 440 * t), 0.0);
    });
    EXPECT_NEAR(-9.0, WavProbe::ToneLevel(wav, 0, 0, 32000, 494), 0.1);
    EXPECT_NEAR(-15.1, WavProbe::ToneLevel(wav, 0, 0, 32000, 440), 0.1);
    EXPECT_NEAR(-9.0, WavProbe::ToneLevel(wav, 0, 1000, 5333, 494), 0.2);
    EXPECT_GT(-60.0, WavProbe::ToneLevel(wav, 0, 1000, 5333, 550));
    EXPECT_EQ(-120.0, WavProbe::ToneLevel(wav, 1, 0, 32000, 494));
    EXPECT_EQ(-120.0, WavProbe::ToneLevel(wav, 0, 40000, 100, 494)) << "past the end";
}

// What the two sides share: a centred sound reads at its level over two unrelated tones, which alone read as
// (almost) nothing; a sound on one side or in opposite phase reads as none.
TEST(WavProbeTest, TheCentredPartIsWhatBothSidesShare) {
    auto tones = [](double t) {
        return std::make_pair(8192 * std::sin(2 * M_PI * 440 * t), 8192 * std::sin(2 * M_PI * 660 * t));
    };
    EXPECT_GT(-50.0, WavProbe::CentredLevel(Stereo(0.5, tones), 0, 16000));
    const WavProbe::Wav withVoice = Stereo(0.5, [&](double t) {
        const double voice = 8192 * std::sin(2 * M_PI * 523 * t);
        return std::make_pair(tones(t).first + voice, tones(t).second + voice);
    });
    EXPECT_NEAR(-15.1, WavProbe::CentredLevel(withVoice, 0, 16000), 0.3);
    const WavProbe::Wav opposite = Stereo(0.5, [](double t) {
        return std::make_pair(8192 * std::sin(2 * M_PI * 523 * t), -8192 * std::sin(2 * M_PI * 523 * t));
    });
    EXPECT_EQ(-120.0, WavProbe::CentredLevel(opposite, 0, 16000));
    const WavProbe::Wav oneSide =
        Stereo(0.5, [](double t) { return std::make_pair(8192 * std::sin(2 * M_PI * 523 * t), 0.0); });
    EXPECT_EQ(-120.0, WavProbe::CentredLevel(oneSide, 0, 16000));
}

// A stretch is read from decimals and must lie in the recording: one that ends past its end is refused, never
// measured as the silence the file does not hold.
TEST(WavProbeTest, AStretchIsOneTheRecordingHolds) {
    const WavProbe::Wav wav = Stereo(1.0, [](double) { return std::make_pair(0.0, 0.0); });
    size_t first = 0, count = 0;
    std::string error;
    ASSERT_TRUE(WavProbe::Stretch(wav, "0.25", "1", &first, &count, &error)) << error;
    EXPECT_EQ(8000u, first);
    EXPECT_EQ(24000u, count);
    struct Case {
        const char* from;
        const char* to;
        const char* why;
    } const cases[] = {
        {"0.5", "1.5", "the stretch 0.5 s to 1.5 s ends past the recording's end at 1.000 s"},
        {"5", "6", "the stretch 5 s to 6 s ends past the recording's end at 1.000 s"},
        {"0", "1e30", "the stretch 0 s to 1e+30 s ends past the recording's end at 1.000 s"},
        {"0.5", "0.5", "the stretch 0.5 s to 0.5 s holds nothing"},
        {"0.5", "0.25", "the stretch 0.5 s to 0.25 s holds nothing"},
        {"nan", "1", "a stretch's bound is \"nan\", not seconds from 0 on"},
        {"-1", "1", "a stretch's bound is \"-1\", not seconds from 0 on"},
        {"0", "1s", "a stretch's bound is \"1s\", not seconds from 0 on"},
        {"", "1", "a stretch's bound is \"\", not seconds from 0 on"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(WavProbe::Stretch(wav, c.from, c.to, &first, &count, &error)) << c.from << " " << c.to;
        EXPECT_EQ(c.why, error);
    }
}

// A file larger than any WAV can be is refused by its size, unread.
TEST(WavProbeTest, AFileBeyondTheFormatsBoundIsRefusedUnread) {
    const SparseFile file("huge.wav", WavProbe::kMaxWavBytes + 1);
    WavProbe::Wav wav;
    std::string error;
    EXPECT_FALSE(WavProbe::ReadWavFile(file.path, wav, &error));
    EXPECT_EQ(file.path + ": is 4294967297 bytes, beyond the 4096 MiB a WAV file may be", error);
}

}  // namespace
