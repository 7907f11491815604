// Flash kit stand-in, the global functions and names of _global: the built-in classes and Math, NaN, Infinity,
// newline, and the functions isNaN, isFinite, int, parseInt, parseFloat, escape, unescape, getTimer, random and
// ASSetPropFlags. (trace is an action: ActionOps.cpp.)
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "FlashKit/ActionLibrary.h"

namespace GFxKitInternal {

namespace {

GFxValue GlobalIsNaN(Interpreter& in, const NativeArgs& a) { return GFxValue(std::isnan(in.ToNumber(a[0]))); }

GFxValue GlobalIsFinite(Interpreter& in, const NativeArgs& a) { return GFxValue(bool(std::isfinite(in.ToNumber(a[0])))); }

GFxValue GlobalInt(Interpreter& in, const NativeArgs& a) {
    return GFxValue(Double(Interpreter::ToInt32(in.ToNumber(a[0]))));
}

GFxValue GlobalParseInt(Interpreter& in, const NativeArgs& a) {
    return in.ParseInt(in.ToString(a[0]), a.n > 1 ? &a.args[1] : nullptr);
}

// The decimal number a text starts with (after blanks): digits, a point, more digits, an exponent; NaN for
// none. "Infinity" is no number here, nor "0x1A" more than 0.
GFxValue GlobalParseFloat(Interpreter& in, const NativeArgs& a) {
    GString text = in.ToString(a[0]);
    // Its digits read here, then converted by the runtime (about twice as fast as one by one).
    if (!in.m_.SpendChars(text.size() + text.size() / 2)) return GFxValue();
    const char* s = text.c_str();
    while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r') ++s;
    const char* p = s;
    if (*p == '+' || *p == '-') ++p;
    const char* digits = p;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p == '.') ++p;
    while (*p >= '0' && *p <= '9') ++p;
    if (p == digits || (p == digits + 1 && *digits == '.')) return GFxValue(Double(NAN));
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        if (*e == '+' || *e == '-') ++e;
        if (*e >= '0' && *e <= '9') {
            p = e;
            while (*p >= '0' && *p <= '9') ++p;
        }
    }
    return GFxValue(Double(std::strtod(GString(s, UPInt(p - s)).c_str(), nullptr)));
}

// Every byte of the text but letters and digits as %XX.
GFxValue GlobalEscape(Interpreter& in, const NativeArgs& a) {
    GString text = in.ToString(a[0]);
    if (!in.m_.SpendChars(3 * text.size()) || !RoomFor(in, text.size() * 3)) return GFxValue();
    static const char kHex[] = "0123456789ABCDEF";
    GString out;
    out.reserve(text.size() * 3);
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return in.Str(out);
}

// Each %XX back to its byte; a % without two hexadecimal digits stays. A text ends at its first zero: "a%00b" is "a".
GFxValue GlobalUnescape(Interpreter& in, const NativeArgs& a) {
    GString text = in.ToString(a[0]);
    if (!in.m_.SpendChars(text.size())) return GFxValue();
    auto hex = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
    GString out;
    out.reserve(text.size());
    for (UPInt i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            const char c = char(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
            if (!c) break;
            out += c;
        } else {
            out += text[i];
        }
    }
    return in.Str(out);
}

// Milliseconds the view has played.
GFxValue GlobalGetTimer(Interpreter& in, const NativeArgs&) { return GFxValue(Double(std::floor(in.v_.playedTime * 1000))); }

// random(n): a whole number from 0 below n.
GFxValue GlobalRandom(Interpreter& in, const NativeArgs& a) {
    return GFxValue(Double(RandomBelow(in.m_.state, in.ToNumber(a[0]))));
}

// ASSetPropFlags(object, names or null, flags to set, flags to clear): 1 not listed by for-in, 2 not deleted, 4 not
// written; 128 seen from SWF 6, 256 not seen by SWF 6, 1024 seen from SWF 7, 4096 from SWF 8, 8192 from SWF 9.
GFxValue GlobalSetPropFlags(Interpreter& in, const NativeArgs& a) {
    const UInt32 set = UInt32(Interpreter::ToInt32(in.ToNumber(a[2]))), clear = UInt32(Interpreter::ToInt32(in.ToNumber(a[3])));
    in.SetMemberFlags(a[0], a[1], UInt16(set & kMemberFlags), UInt16(clear & kMemberFlags));
    return GFxValue();
}

GFxValue GlobalNewline(Interpreter& in, const NativeArgs&) { return in.Str("\n", 1); }

const NativeMember kGlobalMembers[] = {
    {"ASSetPropFlags", NativeMember::Method, GlobalSetPropFlags, 0},
    {"Array", NativeMember::Class, nullptr, kArrayClass},
    {"Boolean", NativeMember::Class, nullptr, kBooleanClass},
    {"Error", NativeMember::Class, nullptr, kErrorClass},
    {"Function", NativeMember::Class, nullptr, kFunctionClass},
    {"Infinity", NativeMember::Constant, nullptr, HUGE_VAL},
    {"Key", NativeMember::Class, nullptr, kKeyObject},
    {"Math", NativeMember::Class, nullptr, kMathObject},
    {"Mouse", NativeMember::Class, nullptr, kMouseObject},
    {"MovieClip", NativeMember::Class, nullptr, kMovieClipClass},
    {"MovieClipLoader", NativeMember::Class, nullptr, kMovieClipLoaderClass},
    {"NaN", NativeMember::Constant, nullptr, NAN},
    {"Number", NativeMember::Class, nullptr, kNumberClass},
    {"Object", NativeMember::Class, nullptr, kObjectClass},
    {"Selection", NativeMember::Class, nullptr, kSelectionObject},
    {"String", NativeMember::Class, nullptr, kStringClass},
    {"TextField", NativeMember::Class, nullptr, kTextFieldClass},
    {"TextFormat", NativeMember::Class, nullptr, kTextFormatClass},
    {"escape", NativeMember::Method, GlobalEscape, 0},
    {"flash", NativeMember::Class, nullptr, kFlashPackage},
    {"getTimer", NativeMember::Method, GlobalGetTimer, 0},
    {"int", NativeMember::Method, GlobalInt, 0},
    {"isFinite", NativeMember::Method, GlobalIsFinite, 0},
    {"isNaN", NativeMember::Method, GlobalIsNaN, 0},
    {"newline", NativeMember::Getter, GlobalNewline, 0},
    {"parseFloat", NativeMember::Method, GlobalParseFloat, 0},
    {"parseInt", NativeMember::Method, GlobalParseInt, 0},
    {"random", NativeMember::Method, GlobalRandom, 0},
    {"unescape", NativeMember::Method, GlobalUnescape, 0},
};

}  // namespace

const NativeTable kGlobalTable = Table(kGlobalMembers);

}  // namespace GFxKitInternal
