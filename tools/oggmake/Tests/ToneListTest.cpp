// The sound lists of the encoder tool.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TextFormats/Tests/SparseFile.h"
#include "tools/oggmake/ToneList.h"

namespace {

TEST(ToneListTest, EachLineIsOneSound) {
    std::vector<OggMake::ToneSound> sounds;
    std::string error;
    ASSERT_TRUE(OggMake::ReadToneList("# x\nMusic/A.ogg stereo 2 tone 440 660\n\nB.ogg mono 0.5 burst 700 # y\n",
                                      sounds, &error))
        << error;
    ASSERT_EQ(2u, sounds.size());
    EXPECT_EQ(2u, sounds[0].channels);
    EXPECT_EQ(660, sounds[0].rightHz);
    EXPECT_TRUE(sounds[1].burst);
    EXPECT_EQ(700, sounds[1].rightHz) << "one frequency for both sides";
    const std::vector<int16_t> samples = OggMake::MakeToneSound(sounds[0], 32000);
    EXPECT_EQ(2u * 64000u, samples.size());
    for (const char* bad : {"A.ogg quad 1 tone 440\n", "A.ogg mono -1 tone 440\n", "A.ogg mono 1 hum 440\n",
                            "A.ogg mono 1 tone\n", "A.ogg mono 1 tone 440 660 880\n", "/A.ogg mono 1 tone 440\n",
                            "../A.ogg mono 1 tone 440\n", "A.ogg mono 1x tone 440\n"}) {
        std::vector<OggMake::ToneSound> s;
        EXPECT_FALSE(OggMake::ReadToneList(bad, s, &error)) << bad;
        EXPECT_EQ(0u, error.find("line 1: ")) << error;
    }
}

// A list larger than any real one is refused by its size before it is read, and one that cannot be read by its
// path; nothing is written.
TEST(ToneListTest, AListBeyondItsBoundIsRefusedUnread) {
    const std::string folder =
        (std::filesystem::path(::testing::TempDir()) / "tones-").string() + std::to_string(::getpid());
    std::string error;
    {
        const SparseFile list("tones.txt", OggMake::kMaxToneListBytes + 1);
        EXPECT_FALSE(OggMake::WriteToneList(list.path, folder, 32000, &error));
        EXPECT_EQ(list.path + ": is 1048577 bytes, beyond the 1 MiB a tone list may be", error);
    }
    EXPECT_FALSE(OggMake::WriteToneList(folder + ".txt", folder, 32000, &error));
    EXPECT_EQ(folder + ".txt: cannot be read", error);
    EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
