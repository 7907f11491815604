// Flash kit stand-in, the built-in Number: the Number function and constructor, its constants and a number's
// methods; toString in any radix from 2 to 36.
#include <cfloat>
#include <cmath>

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
    char buffer[1200];
    char* end = buffer + sizeof(buffer);
    char* p = end;
    // A digit's remainder takes a step for each bit of the number: its work grows with the number's size, and a
    // base no power of two has no short way.
    const UInt32 bitsPerWork = (base & (base - 1)) == 0 ? kBitsPerWork : kBitsPerWorkOtherBase;
    do {
        if (!in.m_.Spend(1 + UInt32(std::max(0, std::ilogb(whole))) / bitsPerWork)) return GFxValue();
        *--p = kDigits[int(std::fmod(whole, base))];
        whole = std::floor(whole / base);
    } while (whole >= 1 && p > buffer + 2);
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
