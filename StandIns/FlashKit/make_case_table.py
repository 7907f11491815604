#!/usr/bin/env python3
# Writes ActionCaseTable.h: Unicode's simple case mapping (a character to one character) as runs of
# characters that map by the same difference, every one (stride 1) or every other one (stride 2), from
# Python's own Unicode data. Run it again after a newer Python when the table should follow Unicode.
#   python3 StandIns/FlashKit/make_case_table.py > StandIns/FlashKit/ActionCaseTable.h
import sys
import unicodedata


def mapped(c, upper):
    t = chr(c).upper() if upper else chr(c).lower()
    return ord(t) if len(t) == 1 else c  # a mapping to more than one character is not a simple one


def runs(upper):
    pairs = [(c, mapped(c, upper)) for c in range(0x110000)
             if not 0xD800 <= c < 0xE000 and mapped(c, upper) != c]
    out, i = [], 0
    while i < len(pairs):
        first, to = pairs[i]
        delta = to - first
        ends = {}
        for stride in (1, 2):
            j = i
            while (j + 1 < len(pairs) and pairs[j + 1][0] == pairs[j][0] + stride
                   and pairs[j + 1][1] - pairs[j + 1][0] == delta):
                j += 1
            ends[stride] = j
        stride = 2 if ends[2] > ends[1] else 1
        j = ends[stride]
        out.append((first, pairs[j][0], delta, stride))
        i = j + 1
    return out


def table(name, rows):
    lines = ["const CaseRun %s[] = {" % name]
    for first, last, delta, stride in rows:
        lines.append("    {0x%04X, 0x%04X, %d, %d}," % (first, last, delta, stride))
    lines.append("};")
    return "\n".join(lines)


print("#pragma once")
print("// Unicode %s's simple case mapping, written by make_case_table.py: runs of characters" % unicodedata.unidata_version)
print("// [first, last] that map by adding `delta`, every one (stride 1) or every other one (stride 2).")
print("namespace GFxKitInternal {")
print("namespace {")
print("struct CaseRun {")
print("    unsigned first, last;")
print("    int delta;")
print("    unsigned stride;")
print("};")
print(table("kUpperRuns", runs(True)))
print(table("kLowerRuns", runs(False)))
print("}  // namespace")
print("}  // namespace GFxKitInternal")
