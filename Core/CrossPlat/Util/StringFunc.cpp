/*
 * Provides bounded formatting, decimal parsing, placeholder replacement and case-folding
 * comparison for plain char text. Both number parsers share one scanner for space and sign and
 * differ once the digits leave the range: one wraps, the other clamps. Characters are classified
 * by ASCII ranges, so the locale does not affect parsing or comparison.
 */
#include "Core/CrossPlat/Util/StringFunc.h"

#include <cstdio>
#include <cstring>

namespace QZCore {
namespace Util {
namespace Func {

void CStrVPrintf(char* dest, u32 size, const char* format, va_list args) {
    if (size == 0) return;
    // Text that does not fit is cut to size - 1 characters, and the caller is not told.
    std::vsnprintf(dest, size, format, args);
    dest[size - 1] = '\0';
}

void CStrPrintf(char* dest, u32 size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    CStrVPrintf(dest, size, format, args);
    va_end(args);
}

namespace {
// The "C" locale's white space; bytes from 0x80 up are never white space.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Moves past leading white space and one optional sign; true when the sign was a minus.
bool SkipSpaceAndSign(const char*& text) {
    while (IsSpace(*text)) ++text;
    bool negative = false;
    // Only one sign is taken: "+-5" stops at the '-', finds no digit there and reads as 0.
    if (*text == '-' || *text == '+') {
        negative = (*text == '-');
        ++text;
    }
    return negative;
}
}  // namespace

s64 CStrToS64(const char* text) {
    const bool negative = SkipSpaceAndSign(text);
    u64 value = 0;
    while (IsDigit(*text)) {
        value = value * 10u + static_cast<u64>(*text - '0');
        ++text;
    }
    // Negating while unsigned is well defined for every value, including 2^63, which has no
    // positive s64 counterpart.
    if (negative) value = 0u - value;
    return static_cast<s64>(value);
}

s32 CStrToS32Saturated(const char* text) {
    const bool negative = SkipSpaceAndSign(text);
    // Accumulate as a magnitude, stopping once it is past the range, so long digit runs cannot overflow.
    const s64 limit = negative ? 2147483648LL : 2147483647LL;
    s64 magnitude = 0;
    for (; IsDigit(*text); ++text) {
        // A magnitude at the limit can still take one digit, reaching at most 21474836489, which
        // fits easily in 64 bits; further digits are skipped.
        if (magnitude <= limit) magnitude = magnitude * 10 + (*text - '0');
    }
    if (magnitude > limit) magnitude = limit;
    return static_cast<s32>(negative ? -magnitude : magnitude);
}

std::string ReplaceFirstConversion(const std::string& text, const std::string& value, const char* conversions) {
    std::string out;
    bool done = false;
    for (size_t i = 0; i < text.size(); ++i) {
        // A '%' as the last character introduces nothing and is copied as it is.
        if (text[i] != '%' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        if (text[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < text.size() && std::strchr("-+ #0123456789.lhzjt", text[j])) ++j;
        if (!done && j < text.size() && text[j] != '\0' && std::strchr(conversions, text[j])) {
            out += value;
            done = true;
            // Lands on the conversion letter, and the loop's own step moves past it: "Level %2d"
            // with the value "7" gives "Level 7".
            i = j;
            continue;
        }
        // Only the '%' is copied here; the characters after it follow in later rounds, so a second
        // "%5d" comes out unchanged.
        out += text[i];
    }
    return out;
}

}  // namespace Func

namespace {
unsigned char FoldAsciiUpper(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}
}  // namespace

bool CStrCompareCi(const char* a, const char* b, s32 length) {
    for (s32 i = 0; i < length; ++i) {
        const unsigned char ca = FoldAsciiUpper(a[i]);
        if (ca != FoldAsciiUpper(b[i])) return false;
        // Both characters are equal at this point, so a NUL ends both strings together.
        if (ca == '\0') return true;
    }
    return true;
}

}  // namespace Util
}  // namespace QZCore
