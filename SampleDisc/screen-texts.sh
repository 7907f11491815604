# Sourced by the game-run tests after they set `game` and `work`: the screens a run reaches read from their pictures.
# A run given `screens_of <name>` in its environment writes a picture of the screen a set number of frames after
# each text a movie newly shows (TAVIMO_SCREEN_PNG, into $work/<name>-screens); `read_screens` reads each with
# frametext (FRAMETEXT, else the build's tool beside the game) and checks it against the run's text trace
# (screen-texts.awk): every text read is a whole line the game drew, in a field that showed it whole, no cell
# unreadable (but under a pointer's ring the run drew there) or the font's placeholder, none at a contrast under
# 4.5:1 against what lies behind it, no two texts over each other. Where the picture and the trace disagree, the
# picture wins. The runs read are kept in $work/<name>.screens ("READ <picture> <frametext's line>", without the
# run's colours).
frametext="${FRAMETEXT:-$(dirname "$game")/tools/frametext/frametext}"
# Each picture says where the pointers' rings were drawn into it (the cursor movies' clips): the one thing a text
# may lie under, there and nowhere else.
export TAVIMO_SCREEN_PNG_PLACES=cursor.swf,cursor43.swf
# Movies the game draws under an opaque picture (set by a test that says why): what they newly show is not looked
# for on the pictures (what is read of them is still checked).
under_pictures="${under_pictures:-}"

# With TAVIMO_RUN_REPEATS=0 (SampleDisc/run-repeats.sh; the ThreadSanitizer stage) only the runs given
# `screens_of <name> always` take pictures: every other run's screens are read where the runs are repeated (the
# AddressSanitizer stage), and there drawing each picture in software and reading it made the run tests cost
# several times as much; the runs kept take the pictures' own ways between the threads.
screens_of() {  # screens_of <run name> [always]: the setting that makes the run write its screens' pictures (or none)
    if [ "${2:-}" = always ] || repeats; then
        : >"$work/$1.pictured"
        echo "TAVIMO_SCREEN_PNG=$work/$1-screens"
    else
        rm -f "$work/$1.pictured"
        echo "TAVIMO_SCREEN_PNG="
    fi
}

read_screens() {  # read_screens <run output> <run name>: nothing for a run that took no pictures (screens_of)
    local out="$1" name="$2" found
    rm -f "$work/$name.screens"
    [ -f "$work/$name.pictured" ] || { echo "$name: no screen pictures (TAVIMO_RUN_REPEATS=0)"; return; }
    found=$(LC_ALL=C awk -v frametext="$frametext" -v name="$name" -v under="$under_pictures" -f "$(dirname "${BASH_SOURCE[0]}")/screen-texts.awk" \
        "$out") || { echo "FAIL $name: the screens could not be read"; failed=1; return; }
    echo "$found" | grep '^READ ' >"$work/$name.screens"
    local faults
    faults=$(echo "$found" | grep '^FAIL ')
    [ -z "$faults" ] || { echo "$faults" | head -20; failed=1; }
    local counts
    counts=$(echo "$found" | sed -n 's/^PICTURES \([0-9]*\) RUNS \([0-9]*\)$/\1 \2/p')
    [ "${counts%% *}" != 0 ] || { echo "FAIL $name: no screen picture was written"; failed=1; }
    echo "$name: ${counts%% *} screen pictures, ${counts##* } texts read"
}

# screen_shows <run name> <text> [<x from> <x to> <y from> <y to>]: a picture of the run shows the text as one
# of its runs (within those picture pixels: the run's cells from its left to its right and top to bottom), every
# cell read; screen_shows_part <run name> <text>: as a part of one.
screen_shows() { screen_text whole "$@"; }
screen_shows_part() { screen_text part "$@"; }
screen_text() {
    local how="$1" name="$2" text="$3"
    runs_hold "$how" "$text" "${4:-0}" "${5:-100000}" "${6:-0}" "${7:-100000}" <"$work/$name.screens" ||
        { echo "FAIL $name: no picture shows \"$text\"${4:+ within x $4 to $5, y $6 to $7}"; failed=1; }
}
# picture_shows <png> <text> [<x from> <x to> <y from> <y to>]: frametext reads the text on that picture (a frame
# picture of TAVIMO_FRAME_PNG) as one of its runs, within those picture pixels, every cell read.
picture_shows() {
    local png="$1" text="$2"
    "$frametext" "$png" | sed 's/^/READ picture /' |
        runs_hold whole "$text" "${3:-0}" "${4:-100000}" "${5:-0}" "${6:-100000}" ||
        { echo "FAIL $(basename "$png"): frametext reads no \"$text\"${3:+ within x $3 to $4, y $5 to $6}"; failed=1; }
}
# screen_middle <run name> <text> <x from> <x to> <y from> <y to>: the middle of the first run of the run's
# pictures that is the text, every cell read, within those picture pixels ("<x> <y>", picture pixels); nothing
# when no picture shows it there.
screen_middle() { runs_hold whole "$2" "$3" "$4" "$5" "$6" middle <"$work/$1.screens"; }
# runs_hold whole|part <text> <x from> <x to> <y from> <y to> [middle]: whether a "READ <picture> <frametext's
# line>" line on standard input is the text (or holds it) with its cells in that box; with `middle`, the middle of
# the first such run is printed.
runs_hold() {
    LC_ALL=C awk -v how="$1" -v want="$2" -v x0="$3" -v x1="$4" -v y0="$5" -v y1="$6" -v middle="${7:-}" '
        function cells(s,    n, i, c) { n = 0; for (i = 1; i <= length(s); i++) { c = substr(s, i, 1); if (c < "\200" || c >= "\300") n++ } return n }
        { t = $0; sub(/^READ [^ ]* [^ ]* [^ ]* [^ ]* "/, "", t); sub(/"( \(.*\))?$/, "", t)
          if (how == "whole" ? t != want : !index(t, want)) next
          split($5, wh, "x"); x = $3 + 0; y = $4 + 0
          if (x >= x0 && x + cells(t) * wh[1] <= x1 && y >= y0 && y + wh[2] <= y1) {
              found = 1
              if (middle) { printf "%.1f %.1f\n", x + cells(t) * wh[1] / 2, y + wh[2] / 2; exit } } }
        END { exit !found }'
}

# results_alone <run name>: each picture of the results screen that shows the rank (its letter read alone: the
# count is over) shows one figure alone, the total; the score left to count has gone with the count (a lone "0"
# under the player's name stayed there).
results_alone() {
    local name="$1" found
    [ -f "$work/$name.pictured" ] || return
    found=$(LC_ALL=C awk '$2 ~ /-results\.png$/ { p = $2; t = $0; sub(/^READ [^ ]* [^ ]* [^ ]* [^ ]* /, "", t)
                              if (t ~ /^"(A\+|A|B|C|F)"$/) ranked[p] = 1
                              if (t ~ /^"[0-9]+"$/) figures[p] = figures[p] " " t }
                          END { for (p in ranked) { r++; if (split(figures[p], f, " ") != 1) print p ":" figures[p] }
                                if (!r) print "no picture of the results shows the rank" }' \
        "$work/$name.screens")
    [ -z "$found" ] ||
        { echo "FAIL $name: the results show other figures than the total once the count is over: ${found//$'\n'/; }"; failed=1; }
}
