// The lines of our tools' lists: numbered from 1, comments cut, lines of nothing else skipped, the first refusal
// the last line read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TextFormats/ListLines.h"

namespace {

TEST(ListLinesTest, ItemLinesAreNumberedWithTheirCommentsCut) {
    std::vector<std::string> seen;
    EXPECT_TRUE(TextFormats::ForEachListLine("# a list\n\n  a b # c\n \t\r\nd#e\n",
                                             [&seen](int number, const std::string& line, std::istringstream& words) {
                                                 std::string first;
                                                 words >> first;
                                                 seen.push_back(std::to_string(number) + ":" + first + ":" + line);
                                                 return true;
                                             }));
    EXPECT_EQ((std::vector<std::string>{"3:a:  a b ", "5:d:d"}), seen);
    int calls = 0;
    EXPECT_FALSE(
        TextFormats::ForEachListLine("x\ny\nz\n", [&calls](int number, const std::string&, std::istringstream&) {
            ++calls;
            return number < 2;
        }));
    EXPECT_EQ(2, calls);
}

}  // namespace
