// Flash kit stand-in, the interpreter's case mapping: a character's upper and lower case by Unicode's simple
// case mapping (one character to one), from the runs of ActionCaseTable.h, whatever the process's locale.
#include <algorithm>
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
    if (c > run->last || (c - run->first) % run->stride != 0) return c;
    return UInt32(SInt32(c) + run->delta);
}

}  // namespace

UInt32 UpperCase(UInt32 c) { return c < 0x80 ? (c >= 'a' && c <= 'z' ? c - 32 : c) : MapCase(kUpperRuns, c); }
UInt32 LowerCase(UInt32 c) { return c < 0x80 ? (c >= 'A' && c <= 'Z' ? c + 32 : c) : MapCase(kLowerRuns, c); }

GString CaseOf(const char* s, UPInt bytes, bool upper, bool utf8) {
    GString out;
    out.reserve(bytes);
    for (UPInt at = 0; at < bytes;) {
        UPInt taken = 1;
        const UInt32 c = utf8 ? DecodeChar(s, bytes, at, &taken) : static_cast<unsigned char>(s[at]);
        if (!utf8 && c >= 0x80) {
            out += s[at];  // a byte of a text before SWF 6: its case only when it is ASCII
        } else {
            char bytes[4];
            out.append(bytes, EncodeChar(upper ? UpperCase(c) : LowerCase(c), bytes));
        }
        at += taken;
    }
    return out;
}

}  // namespace GFxKitInternal
