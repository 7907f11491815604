#!/usr/bin/env bash
# Runs the built game on the sample disc, headless, and checks what it prints: the first start creates and
# saves the profile and reaches the menus; a second start loads it; restart codes 1 and 2 skip the
# wrist-strap reminder and the logo; a damaged save leads to the storage dialog; the remotes' notices hold
# the game and go again (controllers-script.txt beside the default script). The track catalogue is listed and
# the covers of the console language are read (English, then French).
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
            'flow: group "Intro"' "start: high-score tables on" 'flow: group "Main"' "start: menus running" \
            "save: profile saved" "menu videos: 2 collections, idle video UI_Videos/Idle" \
            "peak use" "Tavimo left the program: power off"; do
    expect first "$text"
done
[ -f "$work/nand/title/00010000/52555641/data/TavimoApp" ] || { echo "FAIL first: no save file"; failed=1; }
# The track catalogue: both tracks, easiest first, listed once the catalogue is loaded; the covers of the
# console language are read into the cover cache, which is still there when the memory report is printed.
in_order first "start: track catalogue" "start: track catalogue loaded, 2 tracks, easiest first" \
    '  track 1: "Morning Groove"' '  track 2: "City Lights"' "image cache albam_art: 20 bitmap slots of 256 x 256" \
    "image cache albam_art: read TRACK:/MorningGroove/cover_en-us.jpg" \
    "image cache albam_art: read TRACK:/CityLights/cover_en-us.jpg" "start: menus running" "Memory report"
peak=$(sed -n 's/^  peak use \([0-9]*\) of .*/\1/p' "$work/first.out" | tail -1)
mem2=$(sed -n 's/^  MEM2 Heap Allocator *used *\([0-9]*\) .*/\1/p' "$work/first.out" | tail -1)
if [ -z "$peak" ] || [ "$peak" -gt $((88 * 1048576)) ]; then echo "FAIL first: peak use '$peak' beyond 88 MiB"; failed=1; fi
if [ -z "$mem2" ] || [ "$mem2" -lt $((20 * 256 * 256 * 4)) ]; then
    echo "FAIL first: the second memory holds $mem2 bytes, less than the 20 cover slots"; failed=1
fi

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

# A French console: the French covers. The default script's moves, with the clock question's A pressed again
# for a while in case the question comes late (loads take longer on a busy machine).
{
    for f in 60 100 140 180 220 260; do printf '@%d remote 0 buttons A\n@%d remote 0 buttons\n' $f $((f + 6)); done
    grep -v -e 'buttons' "$script"
} | awk '/^@/ {print substr($1, 2), NR, $0}' | sort -n -k1,1 -k2,2 | cut -d' ' -f3- >"$work/french.txt"
run french "$work/nand-fr" TAVIMO_LANGUAGE=french TAVIMO_SCRIPT="$work/french.txt"
in_order french "start: track catalogue loaded, 2 tracks, easiest first" '  track 1: "Morning Groove"' \
    '  track 2: "City Lights"' "image cache albam_art: read TRACK:/MorningGroove/cover_fr-fr.jpg" \
    "image cache albam_art: read TRACK:/CityLights/cover_fr-fr.jpg" "start: menus running"
refuse french "cover_en-us.jpg"
refuse french "is refused"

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
