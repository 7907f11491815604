// The sample disc's cover tool: its list format, and pictures the game's JPEG decoder reads back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/CrossPlat/Graphics/Image.h"
#include "CoverMake.h"
#include "TextFormats/Tests/SparseFile.h"

namespace {

TEST(CoverMakeTest, ListsAreCheckedLineByLine) {
    std::vector<CoverMake::Cover> covers;
    std::string error;
    ASSERT_TRUE(
        CoverMake::ParseList("# covers\n\ntracks/A/cover_en-us.jpg 256 128 ff0000 0000ff rings # red\n"
                             "b.jpg 1 1 000000 ffffff diamond\n",
                             covers, error))
        << error;
    ASSERT_EQ(2u, covers.size());
    EXPECT_EQ("tracks/A/cover_en-us.jpg", covers[0].path);
    EXPECT_EQ(256u, covers[0].width);
    EXPECT_EQ(128u, covers[0].height);
    EXPECT_EQ(0xFF, covers[0].from.r);
    EXPECT_EQ(0xFF, covers[0].to.b);
    EXPECT_EQ(CoverMake::Pattern::RINGS, covers[0].pattern);
    for (const char* bad :
         {"a.jpg 8 8 ff0000 0000ff", "a.jpg 0 8 ff0000 0000ff stripes", "a.jpg 8 2000 ff0000 0000ff stripes",
          "a.jpg 8 8 red blue stripes", "a.jpg 8 8 ff0000 0000ff waves", "../a.jpg 8 8 ff0000 0000ff stripes",
          "/a.jpg 8 8 ff0000 0000ff stripes", "a.jpg 8 8 ff0000 0000ff stripes extra"}) {
        std::vector<CoverMake::Cover> none;
        EXPECT_FALSE(CoverMake::ParseList(std::string("\n") + bad, none, error)) << bad;
        EXPECT_EQ(0u, error.find("line 2: ")) << error;
    }
}

// A list larger than any real one is refused by its size, unread.
TEST(CoverMakeTest, AListBeyondItsBoundIsRefusedUnread) {
    const SparseFile list("covers.txt", CoverMake::kMaxListBytes + 1);
    std::vector<CoverMake::Cover> covers;
    std::string error;
    EXPECT_FALSE(CoverMake::ReadListFile(list.path, covers, error));
    EXPECT_EQ(list.path + ": is 1048577 bytes, beyond the 1 MiB a cover list may be", error);
}

TEST(CoverMakeTest, CoversDecodeToTheirSizeAndColours) {
    for (CoverMake::Pattern pattern : {CoverMake::Pattern::STRIPES, CoverMake::Pattern::RINGS,
                                       CoverMake::Pattern::CHECKS, CoverMake::Pattern::DIAMOND}) {
        CoverMake::Cover cover;
        cover.width = 96;
        cover.height = 64;
        cover.from = {200, 40, 40};
        cover.to = {200, 40, 40};
        cover.pattern = pattern;
        const std::vector<uint8_t> rgb = CoverMake::Draw(cover);
        ASSERT_EQ(96u * 64 * 3, rgb.size());
        std::vector<uint8_t> jpeg = CoverMake::EncodeJpeg(96, 64, rgb);
        QZCore::Graphics::Image* image =
            QZCore::Graphics::Image::ReadJpeg(jpeg.data(), static_cast<u32>(jpeg.size()), nullptr);
        ASSERT_NE(nullptr, image);
        EXPECT_EQ(96u, image->GetWidth());
        EXPECT_EQ(64u, image->GetHeight());
        EXPECT_EQ(0u, image->GetWarnings());
        // The colour, or the pattern's darker shade of it.
        const u8 red = image->GetData()[0];
        EXPECT_TRUE(std::abs(red - 200) < 8 || std::abs(red - 150) < 8) << int(red);
        delete image;
    }
}

}  // namespace
