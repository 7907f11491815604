#!/usr/bin/env bash
# Dances "Morning Groove" from power-on to power-off with the sample disc's dance script, recording the motion
# the dance's trackers read; checks the run's lines (game, dance, results, back to the menus, power off) and that
# `dancereplay` on the recorded motion prints the same part and move lines; a second run on the same console
# storage answers the first run's score as the track's best.
# With wavprobe, what the TV played in the first run is checked too (see the block that says so).
# Usage: dance-run-test.sh <tavimo> <dancereplay> <dance script> <tracks folder> <work folder> [<wavprobe>]
set -uo pipefail
game="$1"; replay="$2"; script="$3"; tracks="$4"; work="$5"; probe="${6:-}"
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

run first TAVIMO_DANCE_MOTION="$work/motion.txt" TAVIMO_AUDIO_WAV="$work/first.wav"
for line in 'game: 1 players, mode 0, 1 rounds, "Morning Groove" (long)' 'dance: slot 0 move 0' \
    'game: player 0 dance score' 'results: high-score table "scoreboards/long/1" written' \
    'results: statistics written' 'game: flow to Results_Game/Root' 'game: back to the menus' \
    'Tavimo left the program: power off'; do
    expect "$work/first.txt" "$line"
done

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

# What the TV played in the first run (wavprobe, when given; the WAV starts with the console, 59.94 frames a
# second): the title music in the menus, gone under the dance video's soundtrack (440 and 660 Hz); the
# audience's cheer (500 Hz) after the last move, the first bonus sound (700 Hz) on the results; the title music
# again in the menus; on the track selection after the game (script frame 4300), the track's preview (494 and
# 741 Hz) with the menu music silenced, and the menu music back when it has played out.
if [ -n "$probe" ]; then
    wav="$work/first.wav"
    "$probe" "$wav" >"$work/first.probe" || { echo "FAIL first: wavprobe could not read the WAV"; failed=1; }
    # The title piece the run chose, and its tones.
    case "$(sed -n 's/^start: music Music\/Title\/\(Title[AB]\)\.ogg.*/\1/p' "$work/first.txt" | head -1)" in
        TitleA) tl=587; tr=880 ;;
        TitleB) tl=550; tr=825 ;;
        *) tl=0; tr=0; echo "FAIL first: no title piece started"; failed=1 ;;
    esac
    secs() { awk -v f="$1" 'BEGIN { printf "%.3f", f * 1001 / 60000 }'; }
    # tone <from frame> <to frame> <left Hz> <right Hz>: "<left dB> <right dB>", each side's level at its tone
    tone() {
        local l r
        l=$("$probe" "$wav" --from "$(secs "$1")" --to "$(secs "$2")" --tone "$3" | awk '{ print $2 }')
        r=$("$probe" "$wav" --from "$(secs "$1")" --to "$(secs "$2")" --tone "$4" | awk '{ print $5 }')
        echo "$l $r"
    }
    # heard <what> <from> <to> <left Hz> <right Hz> <above|below> <dB>: both sides' tones above or below a level
    heard() {
        local levels
        levels=$(tone "$2" "$3" "$4" "$5")
        if ! echo "$levels" | awk -v how="$6" -v db="$7" \
            '{ exit (how == "above" ? ($1 > db && $2 > db) : ($1 < db && $2 < db)) ? 0 : 1 }'; then
            echo "FAIL first: $1 (frames $2 to $3, $4 and $5 Hz $6 $7 dB): $levels"; failed=1
        fi
    }
    heard "the title music in the main menu" 600 700 "$tl" "$tr" above -35
    # The dance: from its start (frame 1006 of the script) to just before the cheer.
    heard "the dance video's soundtrack" 1200 2900 440 660 above -50
    heard "no title music under the dance" 1200 2900 "$tl" "$tr" below -60
    # The cheer: the first frame both sides sound at 500 Hz, within the dance's last ten seconds (its last move
    # comes then), and no sooner.
    cheer=$(awk '$4 > -40 && $6 > 480 && $6 < 520 && $11 > 480 && $11 < 520 { n++; if (n == 10) { print $1 - 9; exit } }
                 !($6 > 480 && $6 < 520) { n = 0 }' "$work/first.probe")
    if [ -z "$cheer" ] || [ "$cheer" -lt 2800 ] || [ "$cheer" -gt 3420 ]; then
        echo "FAIL first: no cheer in the dance's last ten seconds (first at frame '${cheer}')"; failed=1
    else
        heard "the cheer" "$cheer" $((cheer + 60)) 500 500 above -35
        # The first bonus sound: 700 Hz on both sides, after the dance, on the results.
        bonus=$(awk -v from=$((cheer + 120)) '$1 > from && $4 > -40 && $6 > 680 && $6 < 720 && $11 > 680 && $11 < 720 {
                    print $1; exit }' "$work/first.probe")
        if [ -z "$bonus" ] || [ "$bonus" -gt 3700 ]; then
            echo "FAIL first: no bonus sound on the results (first at frame '${bonus}')"; failed=1
        else
            heard "the first bonus sound" "$bonus" $((bonus + 10)) 700 700 above -40
        fi
    fi
    in_order_first() {  # the first line with each text comes after the first with the one before
        local last=0 line text
        for text in "$@"; do
            line=$(grep -nF -m1 -- "$text" "$work/first.txt" | cut -d: -f1)
            if [ -z "$line" ] || [ "$line" -le "$last" ]; then
                echo "FAIL first.txt: no line with: $text after line $last"; failed=1; return
            fi
            last=$line
        done
    }
    in_order_first 'dance: slot 0 move 4' 'flow: Dance/Results' 'game: back to the menus' \
        'preview: TRACK:/MorningGroove/preview.ogg plays' \
        'preview: TRACK:/MorningGroove/preview.ogg ended, the menu music comes back'
    heard "the title music after the game" 4200 4290 "$tl" "$tr" above -35
    heard "the preview" 4410 4680 494 741 above -35
    heard "the preview's sides" 4410 4680 741 494 below -50
    heard "no menu music under the preview" 4410 4680 "$tl" "$tr" below -60
    heard "the menu music back after the preview" 4830 4980 "$tl" "$tr" above -35
fi

[ "$failed" = 0 ] && echo "all passed"
exit "$failed"
