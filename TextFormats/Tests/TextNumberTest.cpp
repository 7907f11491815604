// The number reader of our text formats: words of each form, read or refused as their forms say, and the
// values the readings give.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

#include "TextFormats/TextNumber.h"

namespace {

using namespace TextFormats;

const char* FaultName(NumberFault fault) {
    switch (fault) {
        case NumberFault::kNone:
            return "read";
        case NumberFault::kEmpty:
            return "empty";
        case NumberFault::kMalformed:
            return "malformed";
        case NumberFault::kBeyond:
            return "beyond";
    }
    return "?";
}

// Integers of each form, within the 32-bit range: what the formats' docs allow and what they do not.
TEST(TextNumberTest, IntegersOfEachForm) {
    struct Case {
        const char* form;
        const NumberForm* numberForm;
        std::string word;
        NumberFault fault;
        int64_t value;
    } cases[] = {
        {"digits", &kDigits, "17", NumberFault::kNone, 17},
        {"digits", &kDigits, "0640", NumberFault::kNone, 640},
        {"digits", &kDigits, "2147483647", NumberFault::kNone, INT32_MAX},
        {"digits", &kDigits, "2147483648", NumberFault::kBeyond, 0},
        {"digits", &kDigits, "99999999999999999999999999", NumberFault::kBeyond, 0},
        {"digits", &kDigits, "+6", NumberFault::kMalformed, 0},
        {"digits", &kDigits, "-1", NumberFault::kMalformed, 0},
        {"digits", &kDigits, "", NumberFault::kEmpty, 0},
        {"digits", &kDigits, "0x10", NumberFault::kMalformed, 0},
        {"digits", &kDigits, " 5", NumberFault::kMalformed, 0},
        {"digits", &kDigits, "5 ", NumberFault::kMalformed, 0},
        {"digits", &kDigits, std::string("5\0" "7", 3), NumberFault::kMalformed, 0},
        {"digits", &kDigits, "1.0", NumberFault::kMalformed, 0},
        {"digits", &kDigits, "1e3", NumberFault::kMalformed, 0},
        {"digits", &kDigits, "1,000", NumberFault::kMalformed, 0},
        {"signed digits", &kSignedDigits, "-2147483648", NumberFault::kNone, INT32_MIN},
        {"signed digits", &kSignedDigits, "-2147483649", NumberFault::kBeyond, 0},
        {"signed digits", &kSignedDigits, "+6", NumberFault::kMalformed, 0},
        {"signed digits", &kSignedDigits, "-", NumberFault::kMalformed, 0},
        {"runtime integer", &kRuntimeInteger, "+7", NumberFault::kNone, 7},
        {"runtime integer", &kRuntimeInteger, "-0", NumberFault::kNone, 0},
        {"runtime integer", &kRuntimeInteger, "+-7", NumberFault::kMalformed, 0},
        {"runtime integer", &kRuntimeInteger, "--7", NumberFault::kMalformed, 0},
        {"runtime integer", &kRuntimeInteger, "7-", NumberFault::kMalformed, 0},
    };
    for (const Case& c : cases) {
        int64_t value = -12345;
        const NumberFault fault = ReadInteger(c.word, *c.numberForm, INT32_MIN, INT32_MAX, &value);
        EXPECT_STREQ(FaultName(c.fault), FaultName(fault)) << c.form << " \"" << c.word << "\"";
        EXPECT_EQ(c.fault == NumberFault::kNone ? c.value : -12345, value) << c.form << " \"" << c.word << "\"";
    }
    // The 64-bit ends, for the callers that read wider ranges.
    int64_t value = 0;
    EXPECT_EQ(NumberFault::kNone, ReadInteger("-9223372036854775808", kSignedDigits, INT64_MIN, INT64_MAX, &value));
    EXPECT_EQ(INT64_MIN, value);
    EXPECT_EQ(NumberFault::kBeyond, ReadInteger("9223372036854775808", kDigits, 0, INT64_MAX, &value));
    EXPECT_EQ(NumberFault::kBeyond, ReadInteger("4", kDigits, 0, 3, &value));
}

// Decimals of each form, read as doubles and as floats.
TEST(TextNumberTest, DecimalsOfEachForm) {
    struct Case {
        const NumberForm* form;
        const char* word;
        NumberFault asDouble;
        NumberFault asFloat;
        double value;
    } cases[] = {
        {&kDecimal, "-0.25", NumberFault::kNone, NumberFault::kNone, -0.25},
        {&kDecimal, ".5", NumberFault::kNone, NumberFault::kNone, 0.5},
        {&kDecimal, "5.", NumberFault::kNone, NumberFault::kNone, 5.0},
        {&kDecimal, "3", NumberFault::kNone, NumberFault::kNone, 3.0},
        {&kDecimal, "1e-05", NumberFault::kNone, NumberFault::kNone, 1e-05},
        {&kDecimal, "2.5E+10", NumberFault::kNone, NumberFault::kNone, 2.5e10},
        {&kDecimal, "1e30", NumberFault::kNone, NumberFault::kNone, 1e30},
        {&kDecimal, "1e39", NumberFault::kNone, NumberFault::kBeyond, 1e39},
        {&kDecimal, "-1e309", NumberFault::kBeyond, NumberFault::kBeyond, 0},
        {&kDecimal, "1e-400", NumberFault::kNone, NumberFault::kNone, 0.0},  // below every double: zero
        {&kDecimal, "+6", NumberFault::kMalformed, NumberFault::kMalformed, 0},
        {&kDecimal, "0x1p3", NumberFault::kMalformed, NumberFault::kMalformed, 0},
        {&kDecimal, "0x10", NumberFault::kMalformed, NumberFault::kMalformed, 0},
        {&kDecimal, "inf", NumberFault::kMalformed, NumberFault::kMalformed, 0},
        {&kDecimal, "-infinity", NumberFault::kMalformed, NumberFault::kMalformed, 0},
        {&kDecimal, "nan", NumberFault::kMalformed, NumberFault::kMalformed, 0},
        {&kDecimal, ".", NumberFault::kMalformed, NumberFault::kMalformed, 0},
        {&kDecimal, "-", NumberFault::kMalformed, NumberFault::kMalformed, 0},
        {&kDecimal, "1e", NumberFault::kMalformed, NumberFault::kMalformed, 0},
        {&kDecimal, "1e+", NumberFault::kMalformed, NumberFault::kMalformed, 0},
        {&kDecimal, "e5", NumberFault::kMalformed, NumberFault::kMalformed, 0},
        {&kDecimal, "1.5.2", NumberFault::kMalformed, NumberFault::kMalformed, 0},
        {&kDecimal, "1,5", NumberFault::kMalformed, NumberFault::kMalformed, 0},
        {&kDecimal, " 1", NumberFault::kMalformed, NumberFault::kMalformed, 0},
        {&kDecimal, "1\t", NumberFault::kMalformed, NumberFault::kMalformed, 0},
        {&kDecimal, "", NumberFault::kEmpty, NumberFault::kEmpty, 0},
        {&kRuntimeDecimal, "+1e2", NumberFault::kNone, NumberFault::kNone, 100.0},
        {&kRuntimeDecimal, "+0x1p3", NumberFault::kMalformed, NumberFault::kMalformed, 0},
        {&kEditorDecimal, "2.5e2", NumberFault::kMalformed, NumberFault::kMalformed, 0},  // asked as kEditor below
    };
    for (const Case& c : cases) {
        if (c.form == &kEditorDecimal) continue;
        double d = -7.0;
        float f = -7.0f;
        EXPECT_STREQ(FaultName(c.asDouble), FaultName(ReadDecimal(c.word, *c.form, &d))) << c.word;
        EXPECT_STREQ(FaultName(c.asFloat), FaultName(ReadDecimal(c.word, *c.form, &f))) << c.word;
        EXPECT_EQ(c.asDouble == NumberFault::kNone ? c.value : -7.0, d) << c.word;
        EXPECT_EQ(c.asFloat == NumberFault::kNone ? static_cast<float>(c.value) : -7.0f, f) << c.word;
    }
}

// A float is the float nearest the decimal, not the float nearest the double nearest it: just below halfway
// between two floats, a double lands on the halfway point and would round to the other one.
TEST(TextNumberTest, FloatsAreRoundedOnce) {
    float f = 0.0f;
    ASSERT_EQ(NumberFault::kNone, ReadDecimal("1.0000001788139343261718749", kDecimal, &f));
    EXPECT_EQ(1.0f + FLT_EPSILON, f);
    // Every float written with nine digits reads back as itself.
    for (float v : {0.1f, -0.99f, 6.28318548f, FLT_MAX, -FLT_MIN, 1e-39f, 123456.789f}) {
        char text[32];
        std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(v));
        float back = 0.0f;
        ASSERT_EQ(NumberFault::kNone, ReadDecimal(text, kDecimal, &back)) << text;
        EXPECT_EQ(v, back) << text;
    }
}

// The choreography editor's decimals: their own form, and their own reading in single precision steps.
TEST(TextNumberTest, TheEditorsDecimals) {
    struct Case {
        const char* word;
        NumberFault fault;
        float value;
        const char* range;
    } cases[] = {
        {"-1.25", NumberFault::kNone, -1.25f, ""},
        {"3", NumberFault::kNone, 3.0f, ""},
        {"2.5e2", NumberFault::kNone, 250.0f, ""},
        {"2.5E-1", NumberFault::kNone, 0.25f, ""},
        {".5", NumberFault::kNone, 0.5f, ""},
        {"1.", NumberFault::kNone, 1.0f, ""},
        // Its reading, not the nearest float (0.119999997): a tenth and two hundredths in single precision.
        {"0.12", NumberFault::kNone, 0.120000005f, ""},
        {"1.0e-50", NumberFault::kNone, 0.0f, ""},
        {"1e5", NumberFault::kMalformed, 0, ""},
        {"+0.5", NumberFault::kMalformed, 0, ""},
        {"1.5e+2", NumberFault::kMalformed, 0, ""},
        {"1.5e", NumberFault::kMalformed, 0, ""},
        {"0x1p3", NumberFault::kMalformed, 0, ""},
        {"", NumberFault::kEmpty, 0, ""},
        {"-3000000000.5", NumberFault::kBeyond, 0, "the 32-bit range"},
        {"1.0e39", NumberFault::kBeyond, 0, "the range of a float"},
    };
    for (const Case& c : cases) {
        float value = -7.0f;
        const char* range = "";
        EXPECT_STREQ(FaultName(c.fault), FaultName(ReadEditorDecimal(c.word, &value, &range))) << c.word;
        EXPECT_EQ(c.fault == NumberFault::kNone ? c.value : -7.0f, value) << c.word;
        EXPECT_STREQ(c.range, range) << c.word;
    }
    EXPECT_NE(0.12f, EditorDecimalValue("0.12"));
    // Any text, as the editor's reading takes it: every character before the '.' a digit, long runs held.
    EXPECT_EQ(-47.0f, EditorDecimalValue("+3"));
    EXPECT_EQ(2147483647.0f, EditorDecimalValue("99999999999999999999"));
    EXPECT_EQ(HUGE_VALF, EditorDecimalValue("1.5e99999999999999"));
    EXPECT_EQ(0.0f, EditorDecimalValue("1.5e-2147483647"));
}

TEST(TextNumberTest, RefusalsNameTheWordAndWhatIsWrong) {
    EXPECT_EQ("\"start\" is empty", NumberRefusal("\"start\"", "", NumberFault::kEmpty, kRuntimeInteger, ""));
    EXPECT_EQ("frame is \"+6\", not digits alone", NumberRefusal("frame", "+6", NumberFault::kMalformed, kDigits, ""));
    EXPECT_EQ("\"weight\" is \"nan\", not a number",
              NumberRefusal("\"weight\"", "nan", NumberFault::kMalformed, kEditorDecimal, ""));
    EXPECT_EQ("tick_dt is \"1e30\", beyond 0 to 1 s",
              NumberRefusal("tick_dt", "1e30", NumberFault::kBeyond, kDecimal, "0 to 1 s"));
    EXPECT_EQ("\"" + std::string(57, 'x') + "...\"", QuoteWord(std::string(100, 'x')));
    // Control bytes are shown by their values, a NUL among them: printed, it would end the message.
    EXPECT_EQ("\"1\\x00\\x1F\\x7F\xC3\xA9\"", QuoteWord(std::string("1\0\x1F\x7F\xC3\xA9", 6)));
}

}  // namespace
