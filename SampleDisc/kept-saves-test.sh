#!/usr/bin/env bash
# What the player was shown as saved survives a fatal stop, and damage to the stored high scores is told, never
# erased in silence.
# 1. A dance (a new best score on a new console storage), then the next track chosen, whose choreography is cut
#    in half: the game stops on the damaged disc (exit status 1), having first written the profile with the
#    high-score table and the statistics the results kept for it. A second start answers the dance's score.
# 2. On copies of that storage, the stored "scoreboards" with 100 bytes appended (kept aside whole, the player
#    told, the records kept), with a byte of the track's best score flipped (told, and no best score above the
#    track's maximum), and a folder in its place (told, and the main menu's "Play" still leads to the tracks).
# Usage: kept-saves-test.sh <tavimo> <dance script> <built disc folder> <work folder>
set -uo pipefail
game="$1"; script="$2"; disc="$3"; work="$4"
rm -rf "$work"; mkdir -p "$work"
failed=0
home=title/00010000/52555641/data

expect() {  # expect <file> <fixed text>
    grep -qF -- "$2" "$1" || { echo "FAIL $(basename "$1"): no line with: $2"; failed=1; }
}
in_order() {  # in_order <file> <text>...: each text on a line after the line of the text before
    local file="$1" last=0 at; shift
    for text in "$@"; do
        at=$(grep -nF -- "$text" "$file" | awk -F: -v after="$last" '$1 > after { print $1; exit }')
        if [ -z "$at" ]; then echo "FAIL $(basename "$file"): no line with \"$text\" after line $last"; failed=1; return; fi
        last=$at
    done
}

# The disc with the second track's choreography cut in half.
cp -r "$disc" "$work/disc"
vorn="$work/disc/tracks/CityLights/vornProject.vorn"
head -c $(( $(stat -c %s "$vorn") / 2 )) "$vorn" >"$work/half.vorn" && mv "$work/half.vorn" "$vorn"

# The dance script's first dance (motion files named from the script's folder), then "City Lights".
awk -v dir="$(cd "$(dirname "$script")" && pwd)" '/^@/ { f = substr($1, 2) + 0
    if (f < 4550 && !/console power/) { sub(/ motion motion\//, " motion " dir "/motion/"); print } }' \
    "$script" >"$work/fatal.txt"
cat >>"$work/fatal.txt" <<'EOF'
@4560   movie trackselect.swf call SetTrack 1
@4570   movie trackselect.swf call NavEvent "dance"
@4580   movie trackselect.swf call NavEvent "go"
@4700   movie loading.swf call PimsaFinished
@4750   movie loading.swf call-if-shown PimsaFinished
@5450   console power
EOF
# A start up to the track selection, asked for the first track's best score.
{ awk '/^@/ { f = substr($1, 2) + 0; if (f <= 785) print }' "$script"; echo "@790 console power"; } >"$work/start.txt"

start() {  # start <name> <storage>: the start script on that storage, from the damaged disc
    env TAVIMO_SCRIPT="$work/start.txt" TAVIMO_STORAGE="$2" TAVIMO_DISC="$work/disc" TAVIMO_TRACE_MOVIES=1 \
        timeout 300 "$game" >"$work/$1.out" 2>&1 || { echo "FAIL $1: exit status $?"; failed=1; }
}

env TAVIMO_SCRIPT="$work/fatal.txt" TAVIMO_STORAGE="$work/nand" TAVIMO_DISC="$work/disc" \
    timeout 300 "$game" >"$work/fatal.out" 2>&1
status=$?
[ "$status" = 1 ] || { echo "FAIL fatal.out: exit status $status, expected the fatal stop's 1"; failed=1; }
score=$(sed -n 's/^results: score \([0-9]*\) of .*: position 0$/\1/p' "$work/fatal.out" | head -1)
[ -n "$score" ] || { echo "FAIL fatal.out: no new best score on the results"; score=none; failed=1; }
in_order "$work/fatal.out" 'results: high-score table "scoreboards/long/1" kept in memory, to be written with the' \
    'track select: "City Lights" chosen' 'save: profile saved before leaving' \
    'save: high-score table "scoreboards/long/1" written' 'save: statistics written' \
    'Choreography "TRACK:/CityLights/vornProject.vorn": the document does not close'
start again "$work/nand"
expect "$work/again.out" "Flash: movie trackselect.swf call GetHighscore(0) -> $score"

# 100 bytes appended: kept aside whole, the player told, the records kept.
cp -r "$work/nand" "$work/nand-appended"
stored="$work/nand-appended/$home/scoreboards"
head -c 100 /dev/zero | tr '\0' x >>"$stored"
cp "$stored" "$work/appended.bin"
start appended "$work/nand-appended"
expect "$work/appended.out" \
    'save: "scoreboards" on the console storage is damaged (19492 bytes, 19392 expected): kept aside as "scoreboa.bad"'
expect "$work/appended.out" 'error: The Tavimo save data is corrupted and cannot be used.'
expect "$work/appended.out" "Flash: movie trackselect.swf call GetHighscore(0) -> $score"
cmp -s "$work/appended.bin" "$work/nand-appended/$home/scoreboa.bad" ||
    { echo "FAIL appended.out: the damaged file was not kept aside as it was"; failed=1; }

# A byte of the track's best score flipped (4425 becomes 16716105): the check value tells, the record is dropped.
cp -r "$work/nand" "$work/nand-flipped"
printf '\377' | dd of="$work/nand-flipped/$home/scoreboards" bs=1 seek=18277 conv=notrunc 2>/dev/null
start flipped "$work/nand-flipped"
expect "$work/flipped.out" \
    'save: "scoreboards" on the console storage is damaged (its check value is wrong): kept aside as "scoreboa.bad"'
expect "$work/flipped.out" 'error: The Tavimo save data is corrupted and cannot be used.'
expect "$work/flipped.out" \
    'scores: "statistics/global" holds a record no dance can make, dropped: record 1, track 1: long best score 16716105'
expect "$work/flipped.out" "Flash: movie trackselect.swf call GetHighscore(0) -> 0"

# A folder in the stored file's place: told, and "Play" leads to the track selection.
cp -r "$work/nand" "$work/nand-folder"
rm "$work/nand-folder/$home/scoreboards" && mkdir "$work/nand-folder/$home/scoreboards"
start folder "$work/nand-folder"
in_order "$work/folder.out" \
    'save: "scoreboards" on the console storage could not be read: left as it is, not used in this run' \
    'error: The Tavimo save data is corrupted and cannot be used.' 'flow: Main/TrackSelect' \
    'Flash: movie trackselect.swf call GetHighscore(0) -> 0'

rm -rf "$work/disc"
[ "$failed" = 0 ] && echo "all passed"
exit "$failed"
