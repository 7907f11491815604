// The sound lists of the encoder tool.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
