#include "TextFormats/TextNumber.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace TextFormats {

const NumberForm kDigits = {false, false, false, false, false, false, "digits alone"};
const NumberForm kSignedDigits = {false, true, false, false, false, false, "a whole number"};
const NumberForm kRuntimeInteger = {true, true, false, false, false, false, "a whole number"};
const NumberForm kDecimal = {false, true, true, true, true, false, "a number"};
const NumberForm kRuntimeDecimal = {true, true, true, true, true, false, "a number"};
const NumberForm kEditorDecimal = {false, true, true, true, false, true, "a number"};

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Skips the digits from `i` on: whether there was one.
bool SkipDigits(const std::string& word, size_t* i) {
    const size_t start = *i;
    while (*i < word.size() && IsDigit(word[*i])) ++*i;
    return *i != start;
}

// Beyond this many steps of ten every float is infinity or zero, whatever it started from (the whole part
// is at most 2^31, the smallest float above zero 1.4e-45).
const int32_t kMaxExponentSteps = 100;

// i * 10 + digit, held within the 32-bit range.
int32_t SaturatedDigitStep(int32_t i, int digit) {
    const int64_t next = static_cast<int64_t>(i) * 10 + digit;
    return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(next, INT32_MIN), INT32_MAX));
}

}  // namespace

bool IsNumberOf(const std::string& word, const NumberForm& form) {
    size_t i = 0;
    if (i < word.size() && ((word[i] == '+' && form.plus) || (word[i] == '-' && form.minus))) ++i;
    bool digits = SkipDigits(word, &i);
    bool point = false;
    if (form.point && i < word.size() && word[i] == '.') {
        point = true;
        ++i;
        digits = SkipDigits(word, &i) || digits;
    }
    if (!digits) return false;
    if (form.exponent && i < word.size() && (word[i] == 'e' || word[i] == 'E') &&
        (point || !form.exponentOnlyAfterPoint)) {
        ++i;
        if (i < word.size() && (word[i] == '-' || (word[i] == '+' && form.exponentPlus))) ++i;
        if (!SkipDigits(word, &i)) return false;
    }
    return i == word.size();
}

NumberFault ReadInteger(const std::string& word, const NumberForm& form, int64_t min, int64_t max, int64_t* value) {
    if (word.empty()) return NumberFault::kEmpty;
    if (form.point || !IsNumberOf(word, form)) return NumberFault::kMalformed;
    size_t i = 0;
    const bool negative = word[0] == '-';
    if (word[0] == '-' || word[0] == '+') ++i;
    // Held just beyond the widest range once beyond it: the digits of any length are read in one pass.
    const uint64_t limit = static_cast<uint64_t>(INT64_MAX) + 2;
    uint64_t magnitude = 0;
    for (; i < word.size(); ++i) {
        const uint64_t digit = static_cast<uint64_t>(word[i] - '0');
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    int64_t v = 0;
    if (negative) {
        if (magnitude > static_cast<uint64_t>(INT64_MAX) + 1) return NumberFault::kBeyond;
        v = magnitude == static_cast<uint64_t>(INT64_MAX) + 1 ? INT64_MIN : -static_cast<int64_t>(magnitude);
    } else {
        if (magnitude > static_cast<uint64_t>(INT64_MAX)) return NumberFault::kBeyond;
        v = static_cast<int64_t>(magnitude);
    }
    if (v < min || v > max) return NumberFault::kBeyond;
    *value = v;
    return NumberFault::kNone;
}

namespace {

// The runtime library rounds a decimal it takes to the nearest value of the type: strtod and strtof read the
// forms here alike in every locale with a '.' as its decimal point, as the programs' "C" locale has. A float
// is read straight to the float: through a double, a value near halfway between two floats could round twice.
double Convert(const char* text, double*) { return std::strtod(text, nullptr); }
float Convert(const char* text, float*) { return std::strtof(text, nullptr); }

template <typename T>
NumberFault ReadDecimalOf(const std::string& word, const NumberForm& form, T* value) {
    if (word.empty()) return NumberFault::kEmpty;
    if (!IsNumberOf(word, form)) return NumberFault::kMalformed;
    const T v = Convert(word.c_str(), value);
    if (!std::isfinite(v)) return NumberFault::kBeyond;
    *value = v;
    return NumberFault::kNone;
}

}  // namespace

NumberFault ReadDecimal(const std::string& word, const NumberForm& form, double* value) {
    return ReadDecimalOf(word, form, value);
}

NumberFault ReadDecimal(const std::string& word, const NumberForm& form, float* value) {
    return ReadDecimalOf(word, form, value);
}

NumberFault ReadEditorDecimal(const std::string& word, float* value, const char** range) {
    if (word.empty()) return NumberFault::kEmpty;
    if (!IsNumberOf(word, kEditorDecimal)) return NumberFault::kMalformed;
    const size_t whole = word.find_first_not_of("-");
    const size_t point = word.find('.');
    int64_t wholePart = 0;
    const std::string digits = word.substr(whole, (point == std::string::npos ? word.size() : point) - whole);
    if (!digits.empty() && ReadInteger(digits, kDigits, 0, INT32_MAX, &wholePart) != NumberFault::kNone) {
        if (range != nullptr) *range = "the 32-bit range";
        return NumberFault::kBeyond;
    }
    const float v = EditorDecimalValue(word.c_str());
    if (!std::isfinite(v)) {
        if (range != nullptr) *range = "the range of a float";
        return NumberFault::kBeyond;
    }
    *value = v;
    return NumberFault::kNone;
}

float EditorDecimalValue(const char* text) {
    const char* p = text;
    float sign = 1.0f;
    if (*p == '-') {
        sign = -1.0f;
        ++p;
    }
    int32_t i = 0;
    while (*p != '\0' && *p != '.') i = SaturatedDigitStep(i, *p++ - '0');
    if (*p == '\0') return sign * static_cast<float>(i);
    ++p;  // the '.'
    float f = static_cast<float>(i);
    float scale = 1.0f;
    while (*p != '\0' && *p != 'E' && *p != 'e') {
        scale *= 0.1f;
        f += static_cast<float>(*p++ - '0') * scale;
    }
    if (*p == '\0') return sign * f;
    ++p;  // the 'E'
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    int32_t exponent = 0;
    while (*p != '\0') exponent = SaturatedDigitStep(exponent, *p++ - '0');
    const int32_t steps = std::min(exponent, kMaxExponentSteps);
    for (int32_t k = 0; k < steps; ++k) f *= negative ? 0.1f : 10.0f;
    return sign * f;
}

std::string Visible(const std::string& text) {
    std::string shown;
    for (char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // A control byte (a NUL among them, which would end the printed message) is shown by its value.
        if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\x%02X", byte);
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return shown;
}

std::string QuoteWord(const std::string& word) {
    return "\"" + Visible(word.size() > 60 ? word.substr(0, 57) + "..." : word) + "\"";
}

std::string NumberRefusal(const std::string& what, const std::string& word, NumberFault fault,
                          const NumberForm& form, const std::string& range) {
    switch (fault) {
        case NumberFault::kNone:
            return std::string();
        case NumberFault::kEmpty:
            return what + " is empty";
        case NumberFault::kMalformed:
            return what + " is " + QuoteWord(word) + ", not " + form.what;
        case NumberFault::kBeyond:
            break;
    }
    return what + " is " + QuoteWord(word) + ", beyond " + range;
}

}  // namespace TextFormats
