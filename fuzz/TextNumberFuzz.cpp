// The number reader of the text formats: every line of the input a word, read in every form. What a form takes
// is a number the runtime library reads whole to the same value (the forms are its own, narrowed), a float
// read back from its nine digits is itself, an integer from its digits is itself, the editor's decimals read
// as its reading does, and whatever is refused is told with a reason.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "TextFormats/TextNumber.h"
#include "fuzz/FuzzSupport.h"

namespace {

using namespace TextFormats;

[[noreturn]] void Fail(const char* what, const std::string& word) {
    std::fprintf(stderr, "%s: \"%s\"\n", what, word.c_str());
    std::abort();
}

void Word(const std::string& word) {
    static const NumberForm* const kForms[] = {&kDigits, &kSignedDigits, &kRuntimeInteger,
                                               &kDecimal, &kRuntimeDecimal, &kEditorDecimal};
    for (const NumberForm* form : kForms) {
        const bool written = IsNumberOf(word, *form);
        double d = 0.0;
        float f = 0.0f;
        const NumberFault asDouble = ReadDecimal(word, *form, &d);
        const NumberFault asFloat = ReadDecimal(word, *form, &f);
        for (NumberFault fault : {asDouble, asFloat}) {
            if ((fault == NumberFault::kEmpty) != word.empty()) Fail("empty told wrongly", word);
            if ((fault == NumberFault::kMalformed) == written && !word.empty()) Fail("form told wrongly", word);
            if (fault != NumberFault::kNone && NumberRefusal("x", word, fault, *form, "r").empty()) {
                Fail("a refusal without a reason", word);
            }
        }
        if (asDouble == NumberFault::kNone) {
            char* end = nullptr;
            const double runtime = std::strtod(word.c_str(), &end);
            if (end != word.c_str() + word.size() || runtime != d) Fail("not the runtime library's reading", word);
        }
        if (asFloat == NumberFault::kNone) {
            char text[32];
            std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(f));
            float back = 0.0f;
            if (ReadDecimal(text, kDecimal, &back) != NumberFault::kNone || back != f) Fail("no round trip", word);
        }
        if (!form->point) {
            int64_t v = 0;
            const NumberFault fault = ReadInteger(word, *form, INT64_MIN, INT64_MAX, &v);
            if ((fault == NumberFault::kMalformed) == written && !word.empty()) Fail("integer form told wrongly", word);
            int64_t back = 0;
            if (fault == NumberFault::kNone &&
                (ReadInteger(std::to_string(v), kSignedDigits, INT64_MIN, INT64_MAX, &back) != NumberFault::kNone ||
                 back != v)) {
                Fail("integer without a round trip", word);
            }
        }
    }
    float editor = 0.0f;
    const char* range = nullptr;
    const float reading = EditorDecimalValue(word.c_str());
    if (ReadEditorDecimal(word, &editor, &range) == NumberFault::kNone && editor != reading) {
        Fail("not the editor's reading", word);
    }
}

void Run(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start <= input.size()) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos) end = input.size();
        Word(input.substr(start, end - start));
        start = end + 1;
    }
}

void WriteSeeds(const std::string& folder) {
    const std::string words =
        "17\n0640\n-0\n+7\n-2147483649\n99999999999999999999999\n-0.25\n.5\n5.\n1e-05\n2.5E+10\n1e39\n-1e309\n"
        "1e-400\n0x1p3\ninf\nnan\n1.0000001788139343261718749\n2.5e2\n1.5e+2\n-3000000000.5\n1.5e99999999999999\n";
    Fuzz::WriteFile(folder + "/words.txt", words.data(), words.size());
}

}  // namespace

TAVIMO_FUZZ_TARGET(Run, WriteSeeds, "0\n-1.25\n2.5e2\n+6\n0x1p3\n")
