/*
 * Checks how assertion texts are joined and cut in the shared buffer, then that failed assertions
 * and fatal Speex errors end the program with the expected text. The buffer tests read it
 * directly; the death tests match a child process's exit code and error output.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/Debug/PlatAssert.h"
#include "Core/CrossPlat/Debug/SpeexErrorHooks.h"

using namespace QZCore::Debug;

TEST(AssertMessage, AppendsWithOneLineFeedBetweenTexts) {
    // The buffer is static and outlives a test, so it is emptied before appending.
    Assert::assertMessage[0] = '\0';
    Assert::CatVarArgMessage("first %d", 1);
    EXPECT_STREQ("first 1", Assert::assertMessage);
    Assert::CatVarArgMessage("second %s", "two");
    EXPECT_STREQ("first 1\nsecond two", Assert::assertMessage);
}

TEST(AssertMessage, CutsAtTheBufferAndIgnoresAppendsToAFullBuffer) {
    Assert::assertMessage[0] = '\0';
    std::string longText(Assert::kMessageSize * 2, 'x');
    Assert::CatVarArgMessage("%s", longText.c_str());
    EXPECT_EQ(Assert::kMessageSize - 1, std::strlen(Assert::assertMessage));
    // Even the separating line feed is dropped here: the length stays 16383 and the last character
    // is still 'x'.
    Assert::CatVarArgMessage("more");
    EXPECT_EQ(Assert::kMessageSize - 1, std::strlen(Assert::assertMessage));
    EXPECT_EQ('x', Assert::assertMessage[Assert::kMessageSize - 2]);
}

TEST(AssertMessage, MakeAssertMessageUsesThePlayerFacingTextVerbatim) {
    Assert::MakeAssertMessage();
    EXPECT_STREQ(PlatAssert::GetUserFriendlyMessage(), Assert::assertMessage);
}

TEST(AssertDeathTest, FailedAssertionShowsItsMessageAndEndsTheProgram) {
    EXPECT_EXIT(QZ_ASSERT_MSG(1 + 1 == 3, "Cannot open file %s", "a/b.xml"), ::testing::ExitedWithCode(1),
                "Cannot open file a/b.xml");
    EXPECT_EXIT(QZ_ASSERT(false), ::testing::ExitedWithCode(1), "An error has occurred");
}

TEST(SpeexHooksDeathTest, FatalDecoderErrorEndsOnTheFatalScreenAndWarningsAreDropped) {
    speex_warning("ignored");
    speex_warning_int("ignored %d", 3);
    speex_notify("ignored");
    // The expected text is a regular expression, hence the escaped parentheses.
    EXPECT_EXIT(_speex_fatal("bad mode", "nb_celp.c", 42), ::testing::ExitedWithCode(1),
                "Fatal \\(internal\\) error in nb_celp.c, line 42: bad mode");
}
