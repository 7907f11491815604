/*
 * Checks the parsing of lines files, the stripping of subtitle markers, WAV reading and
 * resampling. The inputs are small and built in memory, apart from one file that must be refused
 * for its size. Wav builds the files that ReadWav is tried on. No test runs espeak-ng.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TextFormats/Tests/SparseFile.h"
#include "tools/speechmake/SpeechMake.h"

namespace {

TEST(SpeechMakeTest, LinesFiles) {
    std::vector<SpeechMake::Line> lines;
    std::string error;
    // The row ends in CR LF, yet the last text must come out as "f" without the CR.
    ASSERT_TRUE(SpeechMake::ParseLines("# comment\n\nSpeech|MIR001|a|b|c|d|e|f\r\n", lines, error)) << error;
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("Speech", lines[0].folder);
    EXPECT_EQ("MIR001", lines[0].name);
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "d", "e", "f"}), lines[0].texts);
    // One row for each rule: too few fields, a path in the name, ".." in the folder, and an empty
    // folder.
    for (const char* bad : {"Speech|x|a|b\n", "Speech|../x|a|b|c|d|e|f\n", "../up|x|a|b|c|d|e|f\n", "|x|a|b|c|d|e|f\n"}) {
        // ParseLines appends, so the list is emptied before each try.
        lines.clear();
        EXPECT_FALSE(SpeechMake::ParseLines(bad, lines, error)) << bad;
        EXPECT_NE(std::string::npos, error.find("line 1"));
    }
}

// A lines file larger than any real one is refused by its size, unread.
TEST(SpeechMakeTest, ALinesFileBeyondItsBoundIsRefusedUnread) {
    const SparseFile text("lines.txt", SpeechMake::kMaxLinesBytes + 1);
    std::vector<SpeechMake::Line> lines;
    std::string error;
    EXPECT_FALSE(SpeechMake::ReadLinesFile(text.path, lines, error));
    EXPECT_EQ(text.path + ": is 1048577 bytes, beyond the 1 MiB a lines file may be", error);
}

TEST(SpeechMakeTest, TimedSubtitlesSpeakOnlyTheirWords) {
    EXPECT_EQ("Welcome! Let's dance", SpeechMake::SpokenText("*2Welcome!#3Let's dance"));
    EXPECT_EQ("Plain 3 words", SpeechMake::SpokenText("Plain 3 words"));
}

// `frames` holds the values of all channels interleaved: {5, 6, 7, 8} with two channels is two
// frames.
std::vector<uint8_t> Wav(uint32_t rate, uint16_t channels, const std::vector<int16_t>& frames, bool openLength) {
    std::vector<uint8_t> f;
    auto put = [&f](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) f.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    f.insert(f.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size stays 0, since ReadWav does not look at it.
    put(0, 4);
    // A two-byte LIST chunk comes before "fmt ", so the reader has to step over a chunk it does
    // not know.
    f.insert(f.end(), {'W', 'A', 'V', 'E', 'L', 'I', 'S', 'T'});
    put(2, 4);
    put(0, 2);
    f.insert(f.end(), {'f', 'm', 't', ' '});
    put(16, 4);
    put(1, 2);
    put(channels, 2);
    put(rate, 4);
    put(rate * 2 * channels, 4);
    put(2 * channels, 2);
    put(16, 2);
    f.insert(f.end(), {'d', 'a', 't', 'a'});
    // The open length claims far more bytes than follow, so the reader must cut it to the end of
    // the file.
    put(openLength ? 0x7fffffffu : static_cast<uint32_t>(frames.size() * 2), 4);
    for (int16_t s : frames) put(static_cast<uint16_t>(s), 2);
    return f;
}

TEST(SpeechMakeTest, WavFilesAndResampling) {
    std::vector<int16_t> samples;
    uint32_t rate = 0;
    ASSERT_TRUE(SpeechMake::ReadWav(Wav(22050, 1, {1, -2, 3}, false), samples, rate));
    EXPECT_EQ(22050u, rate);
    EXPECT_EQ((std::vector<int16_t>{1, -2, 3}), samples);
    ASSERT_TRUE(SpeechMake::ReadWav(Wav(8000, 2, {5, 6, 7, 8}, true), samples, rate)) << "open length";
    EXPECT_EQ((std::vector<int16_t>{5, 7}), samples) << "the first channel";
    std::vector<uint8_t> cut = Wav(8000, 1, {1, 2}, false);
    // The header takes 12 bytes and the LIST chunk 10, so 30 bytes end right after the "fmt "
    // chunk's own header, with neither format nor data.
    cut.resize(30);
    EXPECT_FALSE(SpeechMake::ReadWav(cut, samples, rate));
    EXPECT_FALSE(SpeechMake::ReadWav({'R', 'I', 'F', 'F'}, samples, rate));

    const std::vector<int16_t> ramp = {0, 100, 200, 300};
    // The last output sample falls at 3.5, past the end of the ramp, and repeats 300.
    EXPECT_EQ((std::vector<int16_t>{0, 50, 100, 150, 200, 250, 300, 300}), SpeechMake::Resample(ramp, 1, 2));
    // One second of sound must remain one second at the new rate.
    EXPECT_EQ(16000u, SpeechMake::Resample(std::vector<int16_t>(22050, 7), 22050, 16000).size());
}

}  // namespace
