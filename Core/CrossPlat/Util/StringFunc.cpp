#include "Core/CrossPlat/Util/StringFunc.h"

#include <cstdio>

namespace QZCore {
namespace Util {
namespace Func {

void CStrVPrintf(char* dest, u32 size, const char* format, va_list args) {
    if (size == 0) return;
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
}  // namespace

s64 CStrToS64(const char* text) {
    while (IsSpace(*text)) ++text;
    bool negative = false;
    if (*text == '-' || *text == '+') {
        negative = (*text == '-');
        ++text;
    }
    u64 value = 0;
    while (IsDigit(*text)) {
        value = value * 10u + static_cast<u64>(*text - '0');
        ++text;
    }
    if (negative) value = 0u - value;
    return static_cast<s64>(value);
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
        if (ca == '\0') return true;
    }
    return true;
}

}  // namespace Util
}  // namespace QZCore
