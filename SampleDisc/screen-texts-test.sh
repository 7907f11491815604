#!/usr/bin/env bash
# The run tests' picture checks (screen-texts.sh) on frametext lines written by hand: each case is a text the trace
# says a movie showed, the line frametext prints for its picture, and the faults the check must say, each once.
# Usage: screen-texts-test.sh <work folder>
set -uo pipefail
work="$1"
rm -rf "$work"; mkdir -p "$work"
# frametext stands in as a script that prints the line written beside the picture.
export FRAMETEXT="$work/frametext"
printf '#!/bin/sh\ncat "$1.line"\n' >"$FRAMETEXT"
chmod +x "$FRAMETEXT"
game="$work/tavimo"
failed=0
. "$(dirname "$0")/run-repeats.sh"
. "$(dirname "$0")/screen-texts.sh"
TAVIMO_RUN_REPEATS=1

status=0
# case <name> <text shown> <trace's tail after the text> <frametext's line> <faults expected, one a line>
#       [<the trace's lines after the picture's, PICTURE for the picture>]
case_() {
    local name="$1" shown="$2" tail="$3" line="$4" want="$5" after="${6:-}" got
    { printf 'Flash: movie t.swf shows "%s"%s\nscreen picture: %s written (frame 10)\n' "$shown" "$tail" \
        "$work/$name.png"
      [ -z "$after" ] || printf '%s\n' "${after//PICTURE/$work/$name.png}"; } >"$work/$name.txt"
    printf '%s\n' "$line" >"$work/$name.png.line"
    : >"$work/$name.pictured"
    failed=0
    got=$(read_screens "$work/$name.txt" "$name" | grep '^FAIL ' | sed "s|$work/||g")
    if [ "$got" != "$want" ]; then
        printf 'FAIL case %s:\n  expected:\n%s\n  got:\n%s\n' "$name" "$(sed 's/^/    /' <<<"$want")" \
            "$(sed 's/^/    /' <<<"$got")"
        status=1
    fi
}

# A character the font has no glyph for: its box is said once, as the placeholder, and the line is still the
# text's own (no cell "of no character", no text the game drew no line of).
case_ box "Caf☃ ok" " (not in the font: ☃ in _root.t: \"Caf☃ ok\")" \
    '10.0 20.0 8.0x12.0 "Caf� ok" (1 not in the font)' \
    'FAIL box: box.png shows the font'"'"'s placeholder, a character it has no glyph for: 10.0 20.0 8.0x12.0 "Caf� ok" (1 not in the font)'
# Two such characters in one line: said once, for the line.
case_ boxes "☃ and ☃" " (not in the font: ☃ in _root.t: \"☃ and ☃\")" \
    '10.0 20.0 8.0x12.0 "� and �" (2 not in the font)' \
    'FAIL boxes: boxes.png shows the font'"'"'s placeholder, a character it has no glyph for: 10.0 20.0 8.0x12.0 "� and �" (2 not in the font)'
# A cell that reads as no character and names none: drawn over or cut, and so no line of the text.
case_ covered "Cafe ok" "" \
    '10.0 20.0 8.0x12.0 "Caf� ok" (1 unreadable: [])' \
    'FAIL covered: covered.png shows a cell that reads as no character of the font (drawn over or cut): 10.0 20.0 8.0x12.0 "Caf� ok" (1 unreadable: [])
FAIL covered: covered.png shows a text the game drew no line of: 10.0 20.0 8.0x12.0 "Caf� ok" (1 unreadable: [])'
# A text read whole, but smaller than a player reads on a television: said for its size alone.
case_ small "Cafe ok" "" '10.0 20.0 5.3x7.6 "Cafe ok"' \
    'FAIL small: small.png shows a text smaller than a player reads on a television (cells 5.3 pixels wide, under 7): 10.0 20.0 5.3x7.6 "Cafe ok"'
# Read whole: nothing to say.
case_ whole "Cafe ok" "" '10.0 20.0 8.0x12.0 "Cafe ok"' ''
# A line whose words stand two spaces apart (a top ten's row) is read as a run for each: each a line of the text.
case_ spaced "1.  Guest  2755" "" '10.0 20.0 8.0x12.0 "1."
42.0 20.0 8.0x12.0 "Guest"
98.0 20.0 8.0x12.0 "2755"' ''
# A cell at the picture's middle that reads as nothing: a fault where no ring was drawn, the ring's shadow where
# the run says the pointer's ring was drawn over it (and nowhere else).
unread='300.0 222.0 8.0x12.0 "Caf� ok" (1 unreadable: [])'
case_ centre "Cafe ok" "" "$unread" \
    'FAIL centre: centre.png shows a cell that reads as no character of the font (drawn over or cut): '"$unread"'
FAIL centre: centre.png shows a text the game drew no line of: '"$unread"
case_ ring "Cafe ok" "" "$unread" '' 'screen picture: PICTURE draws cursor43.swf _root.pointer0 at x 316.0 to 332.0, y 220.0 to 236.0'
case_ ring-elsewhere "Cafe ok" "" "$unread" \
    'FAIL ring-elsewhere: ring-elsewhere.png shows a cell that reads as no character of the font (drawn over or cut): '"$unread"'
FAIL ring-elsewhere: ring-elsewhere.png shows a text the game drew no line of: '"$unread" \
    'screen picture: PICTURE draws cursor43.swf _root.pointer0 at x 400.0 to 416.0, y 220.0 to 236.0'
# A label the picture holds that nothing reads: a fault, unless a ring was drawn where it was drawn.
no=' holds t.swf _root.no: "No" at x 382.0 to 399.4, y 288.4 to 300.8'
case_ hidden "Yes" "" '237.0 288.4 8.7x12.4 "Yes"' \
    'FAIL hidden: hidden.png does not show "No" (t.swf _root.no), a line the game drew into it' "screen picture: PICTURE$no"
case_ hidden-ring "Yes" "" '237.0 288.4 8.7x12.4 "Yes"' '' "screen picture: PICTURE$no
screen picture: PICTURE draws cursor43.swf _root.pointer0 at x 382.0 to 398.0, y 286.9 to 302.1"
# A text the trace shows only after the picture was written is no text of the picture's.
case_ later "Cafe" "" '10.0 20.0 8.0x12.0 "Cafe ok"' \
    'FAIL later: later.png shows a text the game drew no line of: 10.0 20.0 8.0x12.0 "Cafe ok"' \
    'Flash: movie t.swf shows "Cafe ok"'

# A text read whole at a contrast under 4.5:1 against what lies behind it (frametext's colours): said with the
# text, the picture and the contrast; at 4.5:1 nothing to say, nor where a ring drawn over the run is what lies
# behind some of its cells (the lowest contrast of a run is its worst cell's).
case_ faint "Cafe ok" "" '10.0 20.0 8.0x12.0 "Cafe ok" (ink #e8ffff on #ff7f54, contrast 2.39:1)' \
    'FAIL faint: faint.png shows "Cafe ok" at a contrast of 2.39:1 against what lies behind it, under 4.5:1 (ink #e8ffff on #ff7f54): 10.0 20.0 8.0x12.0 "Cafe ok"'
case_ plain "Cafe ok" "" '10.0 20.0 8.0x12.0 "Cafe ok" (ink #ffffff on #767676, contrast 4.50:1)' ''
case_ faint-ring "Cafe ok" "" "${unread% (*} (1 unreadable: []) (ink #fefffc on #cdd8e8, contrast 1.43:1)" '' \
    'screen picture: PICTURE draws cursor43.swf _root.pointer0 at x 316.0 to 332.0, y 220.0 to 236.0'
# A run whose ink could not be measured is weighed for nothing else than its text.
case_ unmeasured "Cafe ok" "" '10.0 20.0 8.0x12.0 "Cafe ok" (ink unmeasured)' ''

[ "$status" = 0 ] && echo "screen-texts checks: every case as expected"
exit "$status"
