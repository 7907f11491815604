#pragma once
#include <cstdarg>
#include <cstddef>
#include <string>

#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Util {
namespace Func {

// vsnprintf into `dest` with room for `size` characters, always NUL-terminated in its last element. A size
// of 0 writes nothing.
void CStrVPrintf(char* dest, u32 size, const char* format, va_list args) __attribute__((format(printf, 3, 0)));
void CStrPrintf(char* dest, u32 size, const char* format, ...) __attribute__((format(printf, 3, 4)));

template <size_t N>
void CStrPrintf(char (&dest)[N], const char* format, ...) __attribute__((format(printf, 2, 3)));

template <size_t N>
void CStrPrintf(char (&dest)[N], const char* format, ...) {
    va_list args;
    va_start(args, format);
    CStrVPrintf(dest, static_cast<u32>(N), format, args);
    va_end(args);
}

// Decimal text to a signed 64-bit value: leading white space, one optional sign, then digits up to the
// first non-digit. No overflow check (wraps modulo 2^64); text without digits gives 0.
s64 CStrToS64(const char* text);

// The same reading, saturated at the ends of the signed 32-bit range: the console's text-to-int conversion
// ("99999999999" gives 2147483647, "-99999999999" gives -2147483648).
s32 CStrToS32Saturated(const char* text);

// Puts `value` in place of the first printf-style conversion of `text` whose letter is one of
// `conversions` (flags, width, precision and length may stand between the '%' and the letter, as in
// "%u", "%5d" or "%lu"); every "%%" becomes "%"; any other '%' sequence stays as it is. The text is never
// handed to printf, so a text with stray or extra conversions shows them as written.
std::string ReplaceFirstConversion(const std::string& text, const std::string& value, const char* conversions);

}  // namespace Func

// True when `a` and `b` are equal in their first `length` characters, or up to and including a NUL within
// them, folding only the letters A to Z to lower case. A `length` of 0 or less gives true. Reads no further
// than the first NUL of either string.
bool CStrCompareCi(const char* a, const char* b, s32 length);

}  // namespace Util
}  // namespace QZCore
