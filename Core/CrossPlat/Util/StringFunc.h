#pragma once
#include <cstdarg>
#include <cstddef>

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

}  // namespace Func

// True when `a` and `b` are equal in their first `length` characters, or up to and including a NUL within
// them, folding only the letters A to Z to lower case. A `length` of 0 or less gives true. Reads no further
// than the first NUL of either string.
bool CStrCompareCi(const char* a, const char* b, s32 length);

}  // namespace Util
}  // namespace QZCore
