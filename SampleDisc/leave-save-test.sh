#!/usr/bin/env bash
# POWER in the minute after a dance, on a new console storage: the results have kept the high-score table and the
# statistics for a profile save, which the once-a-minute rule holds back; leaving writes it first and says so. A second start on that storage answers the dance's score as the track's best.
# The first storage is one run's at a time: a start on it while the dance runs is refused (status 2, naming the
# folder and the dancing run's process) and leaves it alone; a start whose process is killed on it holds it no
# longer, and the second start goes on.
# Each run follows the sample disc's dance script up to its POWER frame; the frames are spread from the first
# frame after the results asked for their data (once their opening has played) to some 10 s before the held-back
# save would run by itself (the minute counts from the save at the dance's end).
# Usage: leave-save-test.sh <tavimo> <dance script> <work folder>
set -uo pipefail
game="$1"; script="$2"; work="$3"
rm -rf "$work"; mkdir -p "$work"
failed=0

started() {  # started <pid> <output>: waits (up to 60 s) until the run has printed, so it holds its storage
    local tenths=0
    until [ -s "$2" ]; do
        kill -0 "$1" 2>/dev/null && [ "$tenths" -lt 600 ] || { echo "FAIL: the run of $2 printed nothing"; failed=1; return 1; }
        sleep 0.1; tenths=$((tenths + 1))
    done
}

# The start-up of the dance script up to the track selection, which lights the first track and asks for its best
# score.
start=$(awk '/^@/ { f = substr($1, 2) + 0; if (f < 790) print }' "$script")

for at in 3707 5150 6600; do
    # (motion files are named from the script's folder)
    awk -v at="$at" -v dir="$(cd "$(dirname "$script")" && pwd)" '/^@/ { f = substr($1, 2) + 0
        if (f < at && !/console power/) { sub(/ motion motion\//, " motion " dir "/motion/"); print } }' \
        "$script" >"$work/power-$at.txt"
    echo "@$at console power" >>"$work/power-$at.txt"
    if [ "$at" = 3707 ]; then
        env TAVIMO_SCRIPT="$work/power-$at.txt" TAVIMO_STORAGE="$work/nand-$at" "$game" >"$work/power-$at.out" 2>&1 &
        dancing=$!
        started "$dancing" "$work/power-$at.out" && kill -STOP "$dancing"
        env TAVIMO_SCRIPT="$work/power-$at.txt" TAVIMO_STORAGE="$work/nand-$at" "$game" >"$work/refused.out" 2>&1
        status=$?
        kill -CONT "$dancing"
        refused="storage: the folder $work/nand-$at is in use by process $dancing, another run of the game"
        [ "$status" = 2 ] && [ "$(wc -l <"$work/refused.out")" = 1 ] && grep -qF -- "$refused" "$work/refused.out" ||
            { echo "FAIL a second start on a storage in use: exit status $status, not refused with \"$refused\":"
              head -5 "$work/refused.out"; failed=1; }
        wait "$dancing" || { echo "FAIL power at $at: exit status $?"; failed=1; }
    else
        env TAVIMO_SCRIPT="$work/power-$at.txt" TAVIMO_STORAGE="$work/nand-$at" "$game" >"$work/power-$at.out" 2>&1 ||
            { echo "FAIL power at $at: exit status $?"; failed=1; }
    fi
    score=$(sed -n 's/^results: score \([0-9]*\) of .*: position 0$/\1/p' "$work/power-$at.out" | head -1)
    [ -n "$score" ] || { echo "FAIL power at $at: no new best score on the results"; failed=1; continue; }
    for text in "save: profile saved before leaving" "save: statistics written" "Tavimo left the program: power off"; do
        grep -qF -- "$text" "$work/power-$at.out" || { echo "FAIL power at $at: no line with: $text"; failed=1; }
    done

    printf '%s\n@790 console power\n' "$start" >"$work/again-$at.txt"
    if [ "$at" = 3707 ]; then
        env TAVIMO_SCRIPT="$work/again-$at.txt" TAVIMO_STORAGE="$work/nand-$at" "$game" >"$work/killed.out" 2>&1 &
        killed=$!
        started "$killed" "$work/killed.out"
        kill -KILL "$killed"
        wait "$killed" 2>/dev/null
    fi
    env TAVIMO_SCRIPT="$work/again-$at.txt" TAVIMO_STORAGE="$work/nand-$at" TAVIMO_TRACE_MOVIES=1 \
        "$game" >"$work/again-$at.out" 2>&1 || { echo "FAIL second start after $at: exit status $?"; failed=1; }
    grep -A1 -F 'Flash trace: movie trackselect.swf calls GetHighscore(0)' "$work/again-$at.out" |
        grep -qF "Flash trace: movie trackselect.swf call GetHighscore -> $score" ||
        { echo "FAIL second start after $at: the best score is not $score:"; grep -F 'GetHighscore' "$work/again-$at.out"; failed=1; }
done

[ "$failed" = 0 ] && echo "all passed"
exit "$failed"
