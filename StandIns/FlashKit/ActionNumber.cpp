// Flash kit stand-in, the built-in Number: the Number function and constructor, its constants and a number's
// methods; toString in any radix from 2 to 36.
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "FlashKit/ActionLibrary.h"

namespace GFxKitInternal {

namespace {

GFxValue NumberValueOf(Interpreter&, const NativeArgs& a) {
    GFxValue v = PlainSelf(a);
    return v.IsNumber() ? v : GFxValue();
}

// The number's text in base `radix` (10 when none is given or it is not 2 to 36): its whole part's digits, then
// those of its fraction a base-2 number holds.
GFxValue NumberToString(Interpreter& in, const NativeArgs& a) {
    GFxValue v = PlainSelf(a);
    if (!v.IsNumber()) return GFxValue();
    const double n = v.GetNumber();
    double radix = IntegerArg(in, a, 0, 10);
    if (radix < 2 || radix > 36 || radix == 10 || !std::isfinite(n)) return in.Str(NumberText(n));
    const int base = int(radix);
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    double whole = std::trunc(std::fabs(n)), fraction = std::fabs(n) - whole;
    // The whole part exactly, as 32-bit words (least significant first): a double past 2^53 is its 53 bits
    // shifted, and only a division of those words gives its digits (one of doubles rounds).
    UInt32 words[34] = {};
    UInt32 used = 0;
    if (whole >= 1) {
        int exponent = 0;
        const double mantissa = std::frexp(whole, &exponent);  // whole = mantissa * 2^exponent
        std::uint64_t bits = std::uint64_t(std::ldexp(mantissa, 53));
        int shift = exponent - 53;
        if (shift < 0) bits >>= -shift, shift = 0;
        const int word = shift / 32, bit = shift % 32;
        if (bit == 0) {
            words[word] = UInt32(bits);
            words[word + 1] = UInt32(bits >> 32);
        } else {
            words[word] = UInt32(bits << bit);
            words[word + 1] = UInt32(bits >> (32 - bit));
            words[word + 2] = UInt32(bits >> (64 - bit));
        }
        used = UInt32(word + 3);
        while (used && !words[used - 1]) --used;
    }
    // Divided by the largest power of the base a word holds: each pass gives that many digits.
    UInt32 chunk = UInt32(base), perChunk = 1;
    while (std::uint64_t(chunk) * UInt32(base) <= 0xFFFFFFFFu) chunk *= UInt32(base), ++perChunk;
    char buffer[1200];
    char* end = buffer + sizeof(buffer);
    char* p = end;
    do {
        // Each word divided is work: a pass over a large number pays for its length.
        if (!in.m_.Spend(1 + used / kWordsDividedPerWork + perChunk / kDigitsPerWork)) return GFxValue();
        std::uint64_t rest = 0;
        for (UInt32 i = used; i-- > 0;) {
            const std::uint64_t current = (rest << 32) | words[i];
            words[i] = UInt32(current / chunk);
            rest = current % chunk;
        }
        while (used && !words[used - 1]) --used;
        // The pass's digits: all of them while more of the number is left, else only those that count.
        for (UInt32 k = 0; k < perChunk && (used || rest) && p > buffer + 2; ++k) {
            *--p = kDigits[rest % UInt32(base)];
            rest /= UInt32(base);
        }
    } while (used && p > buffer + 2);
    if (p == end) *--p = '0';
    if (n < 0) *--p = '-';
    GString text(p, UPInt(end - p));
    if (fraction > 0) {
        text += '.';
        for (int k = 0; k < 52 && fraction > 0; ++k) {
            fraction *= base;
            const int digit = int(fraction);
            text += kDigits[digit];
            fraction -= digit;
        }
    }
    return in.Str(text);
}

// Number(value) is its number (0 for none); new Number(value) a Number object holding it.
GFxValue NumberConstruct(Interpreter& in, const NativeArgs& a) {
    GFxValue number(Double(a.n ? in.ToNumber(a[0]) : 0.0));
    return a.construct ? NewWrapper(in, kNumberClass, number) : number;
}

const NativeMember kNumberMethods[] = {
    {"toString", NativeMember::Method, NumberToString, 0},
    {"valueOf", NativeMember::Method, NumberValueOf, 0},
};
const NativeMember kNumberStatics[] = {
    {"MAX_VALUE", NativeMember::Constant, nullptr, DBL_MAX},
    {"MIN_VALUE", NativeMember::Constant, nullptr, 4.9406564584124654e-324},
    {"NEGATIVE_INFINITY", NativeMember::Constant, nullptr, -HUGE_VAL},
    {"NaN", NativeMember::Constant, nullptr, NAN},
    {"POSITIVE_INFINITY", NativeMember::Constant, nullptr, HUGE_VAL},
};
const NativeTable kNumberMethodTable = Table(kNumberMethods);
const NativeTable kNumberStaticTable = Table(kNumberStatics);

}  // namespace

const BuiltinClassInfo kNumberInfo = {"Number", NumberConstruct, &kNumberStaticTable, &kNumberMethodTable};

}  // namespace GFxKitInternal
