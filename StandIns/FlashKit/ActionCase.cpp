// Flash kit stand-in, the interpreter's case mapping: a character's upper and lower case by Unicode's simple
// case mapping (one character to one), from the runs of ActionCaseTable.h, whatever the process's locale.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "FlashKit/ActionCaseTable.h"
#include "FlashKit/ActionMachine.h"

namespace GFxKitInternal {

namespace {

template <UPInt N>
UInt32 MapCase(const CaseRun (&runs)[N], UInt32 c) {
    // The last run starting at or before c.
    const CaseRun* run = std::upper_bound(std::begin(runs), std::end(runs), c,
                                          [](UInt32 v, const CaseRun& r) { return v < r.first; });
    if (run == std::begin(runs)) return c;
    --run;
    // Strides are 1 or 2: every character of the run, or every other one.
    if (c > run->last || (run->stride != 1 && ((c - run->first) & 1) != 0)) return c;
    return UInt32(SInt32(c) + run->delta);
}

}  // namespace

UInt32 UpperCase(UInt32 c) { return c < 0x80 ? (c >= 'a' && c <= 'z' ? c - 32 : c) : MapCase(kUpperRuns, c); }
UInt32 LowerCase(UInt32 c) { return c < 0x80 ? (c >= 'A' && c <= 'Z' ? c + 32 : c) : MapCase(kLowerRuns, c); }

GString CaseOf(const char* s, UPInt bytes, bool upper, bool utf8) {
    // Written in place: a character of two bytes may take three in its other case; bytes that make no character
    // (a byte that continues none, a first byte without the bytes it needs) are kept as they are, as the text's
    // length and positions count them.
    GString out;
    out.resize(2 * bytes + 4);
    char* o = &out[0];
    for (UPInt at = 0; at < bytes;) {
        const unsigned char b = static_cast<unsigned char>(s[at]);
        if (b < 0x80) {
            // ASCII, the most of most texts: its case by its letter.
            *o++ = char(upper ? (b >= 'a' && b <= 'z' ? b - 32 : b) : (b >= 'A' && b <= 'Z' ? b + 32 : b));
            ++at;
            continue;
        }
        if (!utf8) {
            *o++ = char(b);  // a byte of a text before SWF 6: its case only when it is ASCII
            ++at;
            continue;
        }
        UPInt taken = 1;
        const UInt32 c = DecodeChar(s, bytes, at, &taken);
        const UPInt needs = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
        if (taken != needs) {
            std::memcpy(o, s + at, taken);
            o += taken;
        } else {
            o += EncodeChar(upper ? UpperCase(c) : LowerCase(c), o);
        }
        at += taken;
    }
    out.resize(UPInt(o - out.data()));
    return out;
}

}  // namespace GFxKitInternal
