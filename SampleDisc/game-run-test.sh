#!/usr/bin/env bash
# Runs the built game on the sample disc, headless, and checks what it prints: the first start creates and
# saves the profile and reaches the menus; a second start loads it; restart codes 1 and 2 skip the
# wrist-strap reminder and the logo; a damaged save leads to the storage dialog; the remotes' notices hold
# the game and go again (controllers-script.txt beside the default script).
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
in_order() {  # in_order <name> <text>... : the first line with each text comes after the first with the one before
    local name="$1" last=0 line; shift
    for text in "$@"; do
        line=$(grep -nF -m1 -- "$text" "$work/$name.out" | cut -d: -f1)
        if [ -z "$line" ] || [ "$line" -le "$last" ]; then
            echo "FAIL $name: no line with: $text after line $last"; failed=1; return
        fi
        last=$line
    done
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

# Remote 0 goes during the introduction: the notice holds the game (the screen's calls wait) until it is back;
# a Nunchuk on it raises the extension notice; a remote on port 2 is let go at once.
run controllers "$work/nand-controllers" TAVIMO_SCRIPT="$(dirname "$script")/controllers-script.txt"
in_order controllers 'flow: Intro/Root' "controllers: reconnect notice for player 1 raised" \
    "error screen: Please reconnect the Wii Remote of player 1." "controllers: reconnect notice for player 1 withdrawn" \
    'screen intro.swf: NavEvent "next"' 'flow: group "Main"' "controllers: extension notice for player 1 raised" \
    "error screen: Player 1: please remove the extension." "controllers: extension notice for player 1 withdrawn" \
    "controllers: remote on unused port 2 disconnected" "Tavimo left the program: power off"
# No remote until frame 100: nothing is raised before port 0 is required, after the wrist-strap reminder.
printf '@100 remote 0 connect\n@160 remote 0 buttons A\n@166 remote 0 buttons\n@600 console power\n' >"$work/late.txt"
run late "$work/nand-late" TAVIMO_SCRIPT="$work/late.txt"
in_order late "start: wrist-strap reminder finished" "start: error screen" \
    "controllers: reconnect notice for player 1 raised" "controllers: reconnect notice for player 1 withdrawn" \
    'flow: group "Intro"' "Tavimo left the program: power off"

# The sound device runs from start-up; the HOME Button Menu pauses it while it is open.
{ grep -v "console power" "$script"; printf '@600 hbm open\n@700 hbm choose close\n@900 console power\n'; } >"$work/hbm.txt"
run hbm "$work/nand-hbm" TAVIMO_SCRIPT="$work/hbm.txt" TAVIMO_AUDIO_WAV="$work/hbm.wav"
expect hbm "sound: device ready, stereo output at 32000 Hz, 64 voices"
# In the menus (the clock question's error screen paused it before): the menu opens and closes, then the
# power-off fade pauses it for good.
menus=$(sed -n '/start: menus running/,$p' "$work/hbm.out" | grep -E "^sound: output|^Tavimo left" |
    sed 's/ (frame [0-9]*)$//' | tr '\n' '|')
if [ "$menus" != "sound: output paused|sound: output resumed|sound: output paused|Tavimo left the program: power off|" ]; then
    echo "FAIL hbm: in the menus the sound went: $menus"; failed=1
fi
[ "$(stat -c %s "$work/hbm.wav" 2>/dev/null || echo 0)" -gt 44 ] || { echo "FAIL hbm: no WAV of the TV output"; failed=1; }

[ $failed -eq 0 ] && echo "game runs: all passed"
exit $failed
