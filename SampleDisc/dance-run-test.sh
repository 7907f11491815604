#!/usr/bin/env bash
# Dances "Morning Groove" from power-on to power-off with the sample disc's dance script, recording the motion
# the dance's trackers read; checks the run's lines (game, dance, results, back to the menus, power off) and that
# `dancereplay` on the recorded motion prints the same part and move lines; a second run on the same console
# storage answers the first run's score as the track's best.
# Usage: dance-run-test.sh <tavimo> <dancereplay> <dance script> <tracks folder> <work folder>
set -uo pipefail
game="$1"; replay="$2"; script="$3"; tracks="$4"; work="$5"
rm -rf "$work"; mkdir -p "$work"
failed=0

run() {  # run <name> [VAR=value...]: one run of the game on the dance script, storage shared by all runs
    local name="$1"; shift
    env TAVIMO_SCRIPT="$script" TAVIMO_STORAGE="$work/nand" "$@" "$game" >"$work/$name.txt" 2>&1
    local status=$?
    [ "$status" = 0 ] || { echo "FAIL $name: exit status $status"; tail -30 "$work/$name.txt"; failed=1; }
}

expect() {  # expect <file> <fixed text>: the text is on one of the file's lines
    grep -qF -- "$2" "$1" || { echo "FAIL $(basename "$1"): no line with: $2"; failed=1; }
}

# The mid-dance picture: the first run writes the frame of display copy 1700 (some 290 video frames into the
# dance, the first backdrop on the stage) for the check after its lines.
export TAVIMO_FRAME_PNG="$work/dance-frame.png" TAVIMO_FRAME_PNG_AT=1700
run first TAVIMO_DANCE_MOTION="$work/motion.txt"
for line in 'game: 1 players, mode 0, 1 rounds, "Morning Groove" (long)' 'dance: slot 0 move 0' \
    'game: player 0 dance score' 'results: high-score table "scoreboards/long/1" written' \
    'results: statistics written' 'game: flow to Results_Game/Root' 'game: back to the menus' \
    'Tavimo left the program: power off'; do
    expect "$work/first.txt" "$line"
done

# The mid-dance picture: written during the dance; at probe pixels the dancer column (the video's dark
# background at its left, the dancer's body), the stage backdrop on both sides (the sunrise picture's orange)
# and the HUD (the left player's performance bar, red to green, and the track progress bar along the top).
unset TAVIMO_FRAME_PNG TAVIMO_FRAME_PNG_AT
awk '/^dance: "Morning Groove" starts/ { d = 1 } /^dance: ends/ { d = 0 }
     /^frame picture: display copy 1700 written/ { found = d } END { exit !found }' "$work/first.txt" ||
    { echo "FAIL first.txt: no frame picture written during the dance"; failed=1; }
pngprobe="${PNGPROBE:-$(dirname "$game")/tools/pngprobe/pngprobe}"
"$pngprobe" "$work/dance-frame.png" 100,250=070a17~24 280,250=e1f5fc~24 10,100=ffa84b~24 630,300=fe755a~24 \
    40,378=903614~24 160,378=2c9a28~24 300,70=212121~12 >"$work/dance-frame.txt" 2>&1 ||
    { echo "FAIL dance-frame.png: a probe pixel is off"; cat "$work/dance-frame.txt"; failed=1; }

# The recorded motion replayed: the same move lines as the game printed.
"$replay" "$tracks/MorningGroove/vornProject.vorn" "$work/motion.txt" >"$work/replay.txt" 2>"$work/replay.err"
status=$?
if [ "$status" = 0 ]; then
    # The game prints each move after its parts, the replay all parts first: compare them sorted.
    moves() { grep -o '\(part\|move\) [0-9].* grade .*' "$1" | sed 's/  */ /g' | sort; }
    moves "$work/first.txt" >"$work/game-moves.txt"
    moves "$work/replay.txt" >"$work/replay-moves.txt"
    if [ ! -s "$work/game-moves.txt" ] || ! cmp -s "$work/game-moves.txt" "$work/replay-moves.txt"; then
        echo "FAIL replay: the part and move lines differ from the game's"; diff "$work/game-moves.txt" "$work/replay-moves.txt"
        failed=1
    fi
else
    echo "FAIL replay: exit status $status"; cat "$work/replay.err"; failed=1
fi

# The results' writes reach the console storage with the next profile save.
awk '/^results: statistics written/ { r = 1 } r && /^save: profile saved/ { found = 1 } END { exit !found }' \
    "$work/first.txt" || { echo "FAIL first.txt: no profile save after the results"; failed=1; }

# A second run on the same storage: the track selection answers the first run's score as the track's best.
expect "$work/first.txt" 'Flash: movie trackselect.swf call GetHighscore(0) -> 0'
score=$(sed -n 's/^results: score \([0-9]*\) of .*/\1/p' "$work/first.txt" | head -1)
run second
expect "$work/second.txt" "Flash: movie trackselect.swf call GetHighscore(0) -> ${score:-none}"

[ "$failed" = 0 ] && echo "all passed"
exit "$failed"
