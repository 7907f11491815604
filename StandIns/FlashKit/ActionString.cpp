// Flash kit stand-in, the built-in String: the String function and constructor, String.fromCharCode and the
// methods of a string. Positions and lengths count characters from SWF 6 (the text is UTF-8), bytes before; case
// follows Unicode's simple case mapping. Each method charges the bytes it scans, compares and makes.
#include <cstring>

#include "FlashKit/ActionLibrary.h"

namespace GFxKitInternal {

namespace {

// Whether `needle` lies in `hay` at byte p, the bytes compared counted (a place tried counts as two).
bool StringMatchAt(const char* hay, UPInt p, const GString& needle, UPInt* compared) {
    UPInt k = 0;
    while (k < needle.size() && hay[p + k] == needle[k]) ++k;
    *compared += k + 2;
    return k == needle.size();
}

// Charges the bytes compared so far once they make a block (all of them when `last`); false when the entry is
// stopped: a search pays as it goes, and ends with its budget.
bool StringCompared(Interpreter& in, UPInt* compared, bool last) {
    if (*compared < 4096 && !last) return true;
    const bool ok = in.m_.SpendSearch(*compared);
    *compared = 0;
    return ok;
}

// Where `needle` first lies in the text at or after byte `from` (npos when not), each byte compared charged.
UPInt StringFind(Interpreter& in, const StringText& t, const GString& needle, UPInt from) {
    UPInt compared = 0, found = GString::npos;
    for (UPInt p = from; p + needle.size() <= t.size && found == GString::npos; ++p) {
        if (StringMatchAt(t.s, p, needle, &compared)) found = p;
        if (!StringCompared(in, &compared, false)) return GString::npos;
    }
    StringCompared(in, &compared, true);
    return found;
}

// The last place of `needle` starting at or before byte `before`.
UPInt StringFindLast(Interpreter& in, const StringText& t, const GString& needle, UPInt before) {
    UPInt compared = 0, found = GString::npos;
    if (needle.size() <= t.size) {
        for (UPInt p = std::min(before, t.size - needle.size()) + 1; p-- > 0 && found == GString::npos;) {
            if (StringMatchAt(t.s, p, needle, &compared)) found = p;
            if (!StringCompared(in, &compared, false)) return GString::npos;
        }
    }
    StringCompared(in, &compared, true);
    return found;
}

GFxValue StringPart(Interpreter& in, const StringText& t, double from, double to) {
    if (to <= from) return in.Str("", 0);
    // The start, then the end walked on from it.
    UPInt a = t.At(from), b = t.After(a, UPInt(to) - UPInt(from));
    if (in.m_.Halted() || b < a) return in.Str("", 0);
    return in.Str(t.s + a, b - a);
}

// A negative position counts back from the end; both kept within the text.
double StringClamp(double i, double count) {
    if (i < 0) i += count;
    return i < 0 ? 0 : i > count ? count : i;
}

GFxValue StringCharAt(Interpreter& in, const NativeArgs& a) {
    StringText t(in, a.self);
    double i = IntegerArg(in, a, 0, 0);
    if (i < 0 || i >= double(t.count)) return in.Str("", 0);
    return StringPart(in, t, i, i + 1);
}

GFxValue StringCharCodeAt(Interpreter& in, const NativeArgs& a) {
    StringText t(in, a.self);
    double i = IntegerArg(in, a, 0, 0);
    if (i < 0 || i >= double(t.count)) return GFxValue(Double(NAN));
    UPInt at = t.At(i), taken = 1;
    if (at >= t.size) return GFxValue(Double(NAN));
    UInt32 c = t.chars ? DecodeChar(t.s, t.size, at, &taken) : static_cast<unsigned char>(t.s[at]);
    return GFxValue(Double(c));
}

GFxValue StringConcat(Interpreter& in, const NativeArgs& a) {
    GString text = in.ToString(a.self);
    for (UInt i = 0; i < a.n && !in.m_.Halted(); ++i) {
        GString more = in.ToString(a[i]);
        if (!RoomFor(in, text.size() + more.size())) return GFxValue();
        text += more;
    }
    return in.Str(text);
}

GFxValue StringIndexOf(Interpreter& in, const NativeArgs& a) {
    StringText t(in, a.self);
    GString needle = in.ToString(a[0]);
    double from = IntegerArg(in, a, 1, 0);
    if (from > double(t.count)) return GFxValue(Double(needle.empty() ? double(t.count) : -1));
    UPInt at = StringFind(in, t, needle, t.At(from));
    return GFxValue(Double(at == GString::npos ? -1 : t.Index(at)));
}

GFxValue StringLastIndexOf(Interpreter& in, const NativeArgs& a) {
    StringText t(in, a.self);
    GString needle = in.ToString(a[0]);
    double from = IntegerArg(in, a, 1, double(t.count));
    if (from < 0) return GFxValue(Double(needle.empty() ? 0 : -1));
    UPInt at = StringFindLast(in, t, needle, t.At(from));
    return GFxValue(Double(at == GString::npos ? -1 : t.Index(at)));
}

GFxValue StringSlice(Interpreter& in, const NativeArgs& a) {
    StringText t(in, a.self);
    const double count = double(t.count);
    return StringPart(in, t, StringClamp(IntegerArg(in, a, 0, 0), count), StringClamp(IntegerArg(in, a, 1, count), count));
}

GFxValue StringSubstr(Interpreter& in, const NativeArgs& a) {
    StringText t(in, a.self);
    const double count = double(t.count);
    double from = StringClamp(IntegerArg(in, a, 0, 0), count);
    double length = IntegerArg(in, a, 1, count - from);
    return StringPart(in, t, from, from + std::min(std::max(length, 0.0), count - from));
}

GFxValue StringSubstring(Interpreter& in, const NativeArgs& a) {
    StringText t(in, a.self);
    const double count = double(t.count);
    double from = std::min(std::max(IntegerArg(in, a, 0, 0), 0.0), count);
    double to = std::min(std::max(IntegerArg(in, a, 1, count), 0.0), count);
    return from > to ? StringPart(in, t, to, from) : StringPart(in, t, from, to);
}

GFxValue StringSplit(Interpreter& in, const NativeArgs& a) {
    StringText t(in, a.self);
    GFxValue parts = in.NewArray();
    if (!AsObj(parts)) return parts;
    // At most `limit` parts.
    double limit = IntegerArg(in, a, 1, 4294967295.0);
    if (limit < 0) limit = 4294967295.0;
    UInt32 made = 0;
    if (a[0].IsUndefined()) {
        if (limit >= 1) in.ArraySet(parts, 0, in.Str(t.s, t.size));
        return parts;
    }
    const GString separator = in.ToString(a[0]);
    if (separator.empty()) {
        // Each character.
        for (UPInt at = 0; at < t.size && made < limit && !in.m_.Halted(); ++made) {
            UPInt taken = 1;
            if (t.chars) DecodeChar(t.s, t.size, at, &taken);
            in.ArraySet(parts, made, in.Str(t.s + at, taken));
            at += taken;
        }
        return parts;
    }
    UPInt at = 0;
    while (made < limit && !in.m_.Halted()) {
        UPInt next = StringFind(in, t, separator, at);
        if (in.m_.Halted()) break;
        UPInt end = next == GString::npos ? t.size : next;
        in.ArraySet(parts, made++, in.Str(t.s + at, end - at));
        if (next == GString::npos) break;
        at = next + separator.size();
    }
    return parts;
}

GFxValue StringCase(Interpreter& in, const NativeArgs& a, bool upper) {
    StringText t(in, a.self);
    if (!SpendCase(in, t.size, t.count) || !RoomFor(in, t.size * 2))
        return GFxValue();
    return in.Str(CaseOf(t.s, t.size, upper, t.chars));
}

GFxValue StringToUpperCase(Interpreter& in, const NativeArgs& a) { return StringCase(in, a, true); }
GFxValue StringToLowerCase(Interpreter& in, const NativeArgs& a) { return StringCase(in, a, false); }

// toString and valueOf: the string itself (a String object's); nothing of other objects.
GFxValue StringValueOf(Interpreter& in, const NativeArgs& a) {
    GFxValue v = PlainSelf(a);
    return v.IsString() ? v : in.Str("", 0);
}

GFxValue StringLength(Interpreter& in, const NativeArgs& a) {
    StringText t(in, PlainSelf(a).IsString() ? PlainSelf(a) : GFxValue(""));
    return GFxValue(Double(t.count));
}

// String.fromCharCode(code, ...): the characters of those codes, up to the first code 0: a text ends at its first
// zero, so fromCharCode(80, 0, 82) is "P".
GFxValue StringFromCharCode(Interpreter& in, const NativeArgs& a) {
    if (!RoomFor(in, UPInt(a.n) * 4)) return GFxValue();
    GString out;
    for (UInt i = 0; i < a.n && !in.m_.Halted(); ++i) {
        UInt32 c = UInt32(Interpreter::ToInt32(in.ToNumber(a[i]))) & 0xFFFF;
        if (c == 0) break;
        char bytes[4];
        if (in.version_ >= 6) out.append(bytes, EncodeChar(c, bytes));
        else out += char(c & 0xFF);
    }
    return in.Str(out);
}

// String(value) is its text; new String(value) a String object holding it.
GFxValue StringConstruct(Interpreter& in, const NativeArgs& a) {
    GFxValue text = a.n ? in.Str(in.ToString(a[0])) : in.Str("", 0);
    return a.construct ? NewWrapper(in, kStringClass, text) : text;
}

const NativeMember kStringMethods[] = {
    {"charAt", NativeMember::Method, StringCharAt, 0},
    {"charCodeAt", NativeMember::Method, StringCharCodeAt, 0},
    {"concat", NativeMember::Method, StringConcat, 0},
    {"indexOf", NativeMember::Method, StringIndexOf, 0},
    {"lastIndexOf", NativeMember::Method, StringLastIndexOf, 0},
    {"length", NativeMember::Getter, StringLength, 0},
    {"slice", NativeMember::Method, StringSlice, 0},
    {"split", NativeMember::Method, StringSplit, 0},
    {"substr", NativeMember::Method, StringSubstr, 0},
    {"substring", NativeMember::Method, StringSubstring, 0},
    {"toLowerCase", NativeMember::Method, StringToLowerCase, 0},
    {"toString", NativeMember::Method, StringValueOf, 0},
    {"toUpperCase", NativeMember::Method, StringToUpperCase, 0},
    {"valueOf", NativeMember::Method, StringValueOf, 0},
};
const NativeMember kStringStatics[] = {
    {"fromCharCode", NativeMember::Method, StringFromCharCode, 0},
};
const NativeTable kStringMethodTable = Table(kStringMethods);
const NativeTable kStringStaticTable = Table(kStringStatics);

}  // namespace

const BuiltinClassInfo kStringInfo = {"String", StringConstruct, &kStringStaticTable, &kStringMethodTable};

}  // namespace GFxKitInternal
