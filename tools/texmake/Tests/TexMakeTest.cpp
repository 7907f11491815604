// The backdrop writer's picture lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TexMake.h"
#include "TextFormats/Tests/SparseFile.h"

namespace {

TEST(TexMakeTest, ListsAreCheckedLineByLine) {
    std::vector<TexMake::Picture> pictures;
    std::string error;
    ASSERT_TRUE(TexMake::ParseList("# backdrops\n\nA/b.dds 64 32 102030 a0b0c0 bands # x\nc.dds 4 4 000000 ffffff\n",
                                   pictures, error))
        << error;
    ASSERT_EQ(2u, pictures.size());
    EXPECT_EQ("A/b.dds", pictures[0].path);
    EXPECT_EQ(64u, pictures[0].width);
    EXPECT_EQ(0xA0, pictures[0].bottom.r);
    EXPECT_TRUE(pictures[0].bands);
    EXPECT_FALSE(pictures[1].bands);
    for (const char* bad : {"a.dds 0 4 000000 ffffff", "a.dds 4 4097 000000 ffffff", "a.dds 4 4 black ffffff",
                            "a.dds 4 4 000000"}) {
        std::vector<TexMake::Picture> none;
        EXPECT_FALSE(TexMake::ParseList(std::string("\n") + bad, none, error)) << bad;
        EXPECT_EQ("line 2: expected path width height RRGGBB RRGGBB [bands]", error) << bad;
    }
}

// A list larger than any real one is refused by its size, unread.
TEST(TexMakeTest, AListBeyondItsBoundIsRefusedUnread) {
    const SparseFile list("pictures.txt", TexMake::kMaxListBytes + 1);
    std::vector<TexMake::Picture> pictures;
    std::string error;
    EXPECT_FALSE(TexMake::ReadListFile(list.path, pictures, error));
    EXPECT_EQ(list.path + ": is 1048577 bytes, beyond the 1 MiB a picture list may be", error);
}

}  // namespace
