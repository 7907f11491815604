#!/usr/bin/env bash
# Runs the built game on the sample disc, headless, and checks what it prints: the first start creates and
# saves the profile and reaches the menus; a second start loads it; restart codes 1 and 2 skip the
# wrist-strap reminder and the logo; a damaged save leads to the storage dialog.
# Usage: game-run-test.sh <tavimo> <default script> <work folder>
set -uo pipefail
game="$1"; script="$2"; work="$3"
rm -rf "$work"; mkdir -p "$work"
failed=0

run() {  # run <name> <storage> [VAR=value...]
    local name="$1" storage="$2"; shift 2
    env TAVIMO_SCRIPT="$script" TAVIMO_STORAGE="$storage" TAVIMO_FRAME_LIMIT=3000 "$@" "$game" >"$work/$name.out" 2>&1
    local status=$?
    if [ $status -ne 0 ]; then echo "FAIL $name: exit status $status"; failed=1; fi
}
expect() {  # expect <name> <text>
    if ! grep -qF -- "$2" "$work/$1.out"; then echo "FAIL $1: no line with: $2"; failed=1; fi
}
refuse() {  # refuse <name> <text>
    if grep -qF -- "$2" "$work/$1.out"; then echo "FAIL $1: unexpected line with: $2"; failed=1; fi
}

run first "$work/nand"
for text in "start: wrist-strap reminder AAA/ZuzEzidoEN.swf" "start: logo played" "save: new profile created" \
            'flow: group "Intro"' 'flow: group "Main"' "start: menus running" "save: profile saved" \
            "peak use" "Tavimo left the program: power off"; do
    expect first "$text"
done
[ -f "$work/nand/title/00010000/52555641/data/TavimoApp" ] || { echo "FAIL first: no save file"; failed=1; }

run second "$work/nand"
expect second "start: profile loaded"
refuse second "save: new profile created"

run restart1 "$work/nand" TAVIMO_RESTART_CODE=1
expect restart1 "start: restarted, no wrist-strap reminder"
expect restart1 "start: logo played"
refuse restart1 "start: wrist-strap reminder AAA"

run restart2 "$work/nand" TAVIMO_RESTART_CODE=2
expect restart2 "start: restarted, no wrist-strap reminder"
expect restart2 "start: restarted, logo skipped"
refuse restart2 "start: logo played"

# A damaged record: the checksum no longer matches.
printf 'XXXX' | dd of="$work/nand/title/00010000/52555641/data/TavimoApp" bs=1 seek=100 conv=notrunc 2>/dev/null
run damaged "$work/nand"
expect damaged "error screen:"
expect damaged "Continue without loading"
refuse damaged "start: profile loaded"

[ $failed -eq 0 ] && echo "game runs: all passed"
exit $failed
