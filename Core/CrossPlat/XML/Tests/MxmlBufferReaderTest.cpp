#include <gtest/gtest.h>
#include <mxml.h>

#include <string>
#include <thread>
#include <vector>

#include "Core/CrossPlat/Util/Tests/StackDepth.h"
#include "Core/CrossPlat/XML/MxmlBufferReader.h"

using namespace QZCore::XML;

namespace {

std::vector<std::string> gErrors;
void CollectError(const char* message) { gErrors.push_back(message); }

class ReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        gErrors.clear();
        mxmlSetErrorCallback(CollectError);
    }
    void TearDown() override { mxmlSetErrorCallback(nullptr); }
};

struct ReadResult {
    std::vector<int> chars;
    buf_info end;  // where the reader stood when it ended the input
};

// Reads until end of input from a heap copy of exactly the given bytes, so any read past the end is
// caught by the address sanitizer.
ReadResult ReadAll(const std::string& bytes, int encoding = kEncodingUtf8) {
    std::vector<char> exact(bytes.begin(), bytes.end());
    buf_info info = {exact.data(), static_cast<s32>(exact.size())};
    ReadResult result;
    for (int c; (c = mxml_buffer_getc(&info, &encoding)) != kEndOfInput;) {
        result.chars.push_back(c);
    }
    result.end = info;
    result.end.ptr = reinterpret_cast<const char*>(info.ptr - exact.data());  // as an offset
    return result;
}

struct Case {
    const char* name;
    std::string bytes;
    std::vector<int> chars;
    const char* error;  // the one message expected, or null for none
};

const char kBadNul[] = "Bad control character 0x00 not allowed by XML standard!";

TEST_F(ReaderTest, DecodesAndEndsInputAsTheTableSays) {
    const Case cases[] = {
        {"ascii with allowed controls", "a\tb\r\n~\x7f", {'a', 9, 'b', 13, 10, '~', 0x7F}, nullptr},
        {"two-byte", "\xC3\xA9", {0xE9}, nullptr},
        {"three-byte", "\xE2\x82\xAC", {0x20AC}, nullptr},
        {"four-byte", "\xF0\x9F\x98\x80", {0x1F600}, nullptr},
        {"last code point", "\xF4\x8F\xBF\xBF", {0x10FFFF}, nullptr},
        {"utf-8 byte order mark skipped",
         "\xEF\xBB\xBF"
         "a\xEF\xBB\xBF\xEF\xBB\xBF"
         "b",
         {'a', 'b'},
         nullptr},
        {"little-endian mark",
         std::string("\xFF\xFE"
                     "a\0\xE9\0",
                     6),
         {'a', 0xE9},
         nullptr},
        {"big-endian mark", std::string("\xFE\xFF\0a\x20\xAC", 6), {'a', 0x20AC}, nullptr},
        {"mark switches mid-document",
         std::string("a\xFF\xFE"
                     "b\0",
                     5),
         {'a', 'b'},
         nullptr},
        {"repeated utf-16 marks skipped",
         std::string("\xFF\xFE\xFF\xFE"
                     "a\0\xFF\xFE"
                     "b\0",
                     10),
         {'a', 'b'},
         nullptr},
        {"little-endian pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), {0x1F600}, nullptr},
        {"big-endian pair", std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6), {0x1F600}, nullptr},
        // Control characters are reported and end the input.
        {"control character",
         "a\x01"
         "b",
         {'a'},
         "Bad control character 0x01 not allowed by XML standard!"},
        {"nul", std::string("a\0b", 3), {'a'}, kBadNul},
        {"utf-16 control",
         std::string("\xFF\xFE"
                     "a\0\x1F\0",
                     6),
         {'a'},
         "Bad control character 0x1f not allowed by XML standard!"},
        {"big-endian nul unit", std::string("\xFE\xFF\0a\0\0", 6), {'a'}, kBadNul},
        {"little-endian nul unit is quiet",
         std::string("\xFF\xFE"
                     "a\0\0\0",
                     6),
         {'a'},
         nullptr},
        // Without a byte order mark UTF-16 is not recognised: its high or low zero bytes are NULs.
        {"utf-16le without mark", std::string("<\0a\0", 4), {'<'}, kBadNul},
        {"utf-16be without mark", std::string("\0<\0a", 4), {}, kBadNul},
        // Malformed and truncated sequences end the input quietly.
        {"overlong nul", "a\xC0\x80", {'a'}, nullptr},
        {"overlong two-byte", "\xC1\xBF", {}, nullptr},
        {"overlong three-byte", "\xE0\x9F\xBF", {}, nullptr},
        {"overlong four-byte", "\xF0\x8F\xBF\xBF", {}, nullptr},
        {"beyond unicode", "a\xF4\x90\x80\x80", {'a'}, nullptr},
        {"utf-8 surrogate", "a\xED\xA0\x80", {'a'}, nullptr},
        {"utf-8 low surrogate", "\xED\xBF\xBF", {}, nullptr},
        {"lone continuation", "a\x80", {'a'}, nullptr},
        {"five-byte lead", "\xF8\x88\x80\x80\x80", {}, nullptr},
        {"lead without continuation",
         "\xE2\x82"
         "a",
         {},
         nullptr},
        {"truncated two-byte", "a\xC3", {'a'}, nullptr},
        {"truncated three-byte", "a\xE2\x82", {'a'}, nullptr},
        {"truncated four-byte", "a\xF0\x9F\x98", {'a'}, nullptr},
        {"fe without ff",
         "a\xFE"
         "b",
         {'a'},
         nullptr},
        {"ff at the end", "a\xFF", {'a'}, nullptr},
        {"odd trailing byte",
         std::string("\xFF\xFE"
                     "a\0b",
                     5),
         {'a'},
         nullptr},
        {"high surrogate then other unit",
         std::string("\xFF\xFE\x3D\xD8"
                     "a\0",
                     6),
         {},
         nullptr},
        {"high surrogate at the end", std::string("\xFE\xFF\xD8\x3D", 4), {}, nullptr},
        {"lone low surrogate",
         std::string("\xFF\xFE"
                     "a\0\x00\xDE",
                     6),
         {'a'},
         nullptr},
        {"lone low surrogate big-endian", std::string("\xFE\xFF\xDC\x00", 4), {}, nullptr},
        {"empty", "", {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gErrors.clear();
        EXPECT_EQ(c.chars, ReadAll(c.bytes).chars);
        if (c.error != nullptr) {
            EXPECT_EQ(std::vector<std::string>{c.error}, gErrors);
        } else {
            EXPECT_TRUE(gErrors.empty()) << gErrors.front();
        }
    }
}

TEST_F(ReaderTest, LeavesTheRightBytesUnread) {
    // A lead byte whose follower is not a continuation leaves the follower unread.
    ReadResult r = ReadAll(
        "\xC3"
        "a");
    EXPECT_EQ(1, reinterpret_cast<intptr_t>(r.end.ptr));
    EXPECT_EQ(1, r.end.len);
    // A little-endian NUL unit is left with its second byte unread.
    r =
        ReadAll(std::string("\xFF\xFE"
                            "a\0\0\0",
                            6));
    EXPECT_EQ(5, reinterpret_cast<intptr_t>(r.end.ptr));
    EXPECT_EQ(1, r.end.len);
}

TEST_F(ReaderTest, ReadsNothingFromAnEmptyOrNegativeSizeOrUnknownEncoding) {
    const char bytes[] = "abc";
    for (s32 size : {0, -1, -100}) {
        buf_info info = {bytes, size};
        int encoding = kEncodingUtf8;
        EXPECT_EQ(kEndOfInput, mxml_buffer_getc(&info, &encoding));
        EXPECT_EQ(bytes, info.ptr);
    }
    EXPECT_TRUE(ReadAll("abc", 3).chars.empty());
}

// Byte order marks are skipped in a loop: a run of them, however long, takes no more stack than one. The
// depth is measured (a thread with a small stack would only catch a recursion the optimiser left as one).
TEST_F(ReaderTest, LongRunsOfByteOrderMarksUseNoStack) {
    const int kMarks = 20000;
    std::string utf8;
    for (int i = 0; i < kMarks; ++i) utf8 += "\xEF\xBB\xBF";
    utf8 += "x";
    std::string utf16le = "\xFF\xFE";
    for (int i = 0; i < kMarks; ++i) utf16le += "\xFF\xFE";
    utf16le += std::string("x\0", 2);
    std::string utf16be = "\xFE\xFF";
    for (int i = 0; i < kMarks; ++i) utf16be += "\xFE\xFF";
    utf16be += std::string("\0x", 2);

    for (const std::string* bytes : {&utf8, &utf16le, &utf16be}) {
        buf_info info = {bytes->data(), static_cast<s32>(bytes->size())};
        int encoding = kEncodingUtf8;
        int first = 0, second = 0;
        size_t depth = 0;
        std::thread reader([&] {
            depth = TestSupport::StackDepthOf([&] {
                first = mxml_buffer_getc(&info, &encoding);
                second = mxml_buffer_getc(&info, &encoding);
            });
        });
        reader.join();
        EXPECT_EQ('x', first);
        EXPECT_EQ(kEndOfInput, second);
        EXPECT_LT(depth, 16u * 1024) << kMarks << " marks take " << depth << " bytes of stack";
    }
}

}  // namespace
