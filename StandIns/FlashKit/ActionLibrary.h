#pragma once
// Flash kit stand-in, inside the interpreter: what the built-in objects' files (ActionGlobal.cpp,
// ActionObject.cpp, ActionString.cpp, ...) share to read their arguments. Only they include this header.
#include <cmath>

#include "FlashKit/ActionMachine.h"
#include "FlashKit/TextLayout.h"

namespace GFxKitInternal {

// A whole-number argument (ToInteger: towards zero, NaN as 0, the infinities kept); `absent` when not passed.
inline double IntegerArg(Interpreter& in, const NativeArgs& a, UInt i, double absent) {
    if (i >= a.n || a[i].IsUndefined()) return absent;
    double d = in.ToNumber(a[i]);
    if (std::isnan(d)) return 0;
    return std::isinf(d) ? d : std::trunc(d);
}

// A built-in object's members as a table (the array sorted by name).
template <UInt N>
constexpr NativeTable Table(const NativeMember (&members)[N]) {
    return NativeTable{members, N};
}

// Whether the script memory has room for a text or list of `bytes` the built-in is about to make (stopped when
// not): asked before the work of making it.
inline bool RoomFor(Interpreter& in, UPInt bytes) {
    if (in.m_.state.account->HasRoom(bytes)) return true;
    in.m_.OutOfMemory();
    return false;
}

// Pays for a text of `bytes` holding `chars` characters case-mapped: each kCaseBytesPerWork bytes, and each byte
// past the first of its characters wider than a byte.
inline bool SpendCase(Interpreter& in, UPInt bytes, UPInt chars) {
    const UPInt units = bytes / kCaseBytesPerWork + (bytes - chars) * kWorkPerWideCaseByte + 1;
    return in.m_.Spend(UInt32(std::min<UPInt>(units, 0xFFFFFFFFu)));
}

// A text in lower or upper case, its characters counted and its mapping paid before it is made (empty when the
// entry cannot pay).
inline GString PaidCaseOf(Interpreter& in, const GString& s, bool upper) {
    const bool utf8 = in.version_ >= 6;
    if (utf8 && !in.m_.SpendScan(s.size())) return GString();
    if (!SpendCase(in, s.size(), utf8 ? CharCount(s.data(), s.size()) : s.size())) return GString();
    return CaseOf(s, upper, utf8);
}

// A string's text where it lies (another value's text made once), with its count of characters (bytes when
// `characters` is false: before SWF 6, or SWF 4's byte actions). Each walk over its bytes is paid before it is
// made: the count, then a walk to a position (none in a text of one byte a character).
struct StringText {
    Interpreter& in;
    GFxValue held;  // holds the string while its text is read
    GString made;   // the text of a value that is no string
    const char* s;
    UPInt size;
    UPInt count;
    bool chars;
    StringText(Interpreter& interp, const GFxValue& v) : StringText(interp, v, interp.version_ >= 6) {}
    StringText(Interpreter& interp, const GFxValue& v, bool characters) : in(interp), held(v), chars(characters) {
        s = in.Text(held, made, &size);
        // Stopped: the entry runs no further, and the text is not walked (an empty text stands in).
        if (chars && !in.m_.SpendScan(size)) s = "", size = 0;
        count = chars ? CharCount(s, size) : size;
    }
    bool Wide() const { return chars && count != size; }
    // The byte where character `i` starts (the end past the last); the end when the walk cannot be paid.
    UPInt At(double i) const {
        if (i >= double(count)) return size;
        return After(0, i <= 0 ? 0 : UPInt(i));
    }
    // The byte `n` characters after byte `from` (the end past the last): a walk of at most four bytes a character.
    UPInt After(UPInt from, UPInt n) const {
        if (!Wide()) return std::min(size, from + n);
        if (n == 0) return from;
        if (from >= size || !in.m_.SpendScan(std::min(size - from, 4 * n))) return size;
        return from + CharOffset(s + from, size - from, n);
    }
    // The character index of byte `at`.
    double Index(UPInt at) const {
        if (!Wide()) return double(at);
        if (!in.m_.SpendScan(at)) return 0;
        return double(CharCount(s, at));
    }
};

// A String, Number or Boolean object holding `value`.
inline GFxValue NewWrapper(Interpreter& in, BuiltinClass c, const GFxValue& value) {
    GFxValue o = in.NewObjectOf(c);
    if (AsObject* w = AsObj(o)) w->primitive = value;
    return o;
}

// The plain value this is (a String, Number or Boolean object's value), else this.
inline GFxValue PlainSelf(const NativeArgs& a) {
    AsObject* o = AsObj(a.self);
    return o && !o->primitive.IsUndefined() ? o->primitive : a.self;
}

// A text laid out as a field lays it out, for its size (textWidth, getTextExtent, ...): its bytes read one by one
// before, and each line as it is laid out, as many visits as a line's work is worth.
const UInt32 kVisitsPerLaidLine = 2;
inline TextExtent PaidExtent(Interpreter& in, const FieldFormat& format, const char* text, UPInt bytes) {
    if (!in.m_.SpendChars(bytes)) return TextExtent();
    return MeasureText(format, text, bytes, [&in] { return in.SpendVisits(kVisitsPerLaidLine); });
}

// TextFormat (ActionTextFormat.cpp): a new TextFormat of a text's style; a style changed by the fields a TextFormat
// sets (those not null).
GFxValue NewTextFormat(Interpreter& in, const TextStyle& style);
void ApplyTextFormat(Interpreter& in, const GFxValue& format, TextStyle* style);

}  // namespace GFxKitInternal
