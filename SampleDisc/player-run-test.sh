#!/usr/bin/env bash
# Runs the built game on the sample disc with what players do that the sample scripts do not, and checks each press
# for what it did, in the movie trace: a pointer left at rest where the next screen's button comes lights that
# button, and where none comes lights none; A let go off the button it pressed chooses nothing, and the next A
# with the pointer over none chooses the lit button; the press that answers a dialog (A with the D-pad's choice,
# B) is the dialog's alone, never also a press of the screen under it, and so is the A that wakes a remote the
# reconnect notice asks for; a dialog shown again lights the button under a pointer at rest; the pause menu's
# resume goes back to the dance; the D-pad moves the light of the second error screen of a start as it does the
# first's.
# Usage: player-run-test.sh <tavimo> <work folder>
set -uo pipefail
game="$1"; work="$2"
rm -rf "$work"; mkdir -p "$work"
failed=0

run() {  # run <name> [VAR=value...]: plays $work/<name>.txt on the console storage $work/<name>-nand
    local name="$1"; shift
    env TAVIMO_SCRIPT="$work/$name.txt" TAVIMO_STORAGE="$work/$name-nand" TAVIMO_TRACE_MOVIES=1 "$@" "$game" \
        >"$work/$name.out" 2>&1
    local status=$?
    if [ $status -ne 0 ]; then echo "FAIL $name: exit status $status"; failed=1; fi
}
count() {  # count <name> <text> <number>: so many lines with the text
    local n
    n=$(grep -cF -- "$2" "$work/$1.out")
    [ "$n" = "$3" ] || { echo "FAIL $1: $n lines with: $2 (not $3)"; failed=1; }
}
in_order() {  # in_order <name> <text>... : the first line with each text after the first with the one before
    local name="$1" last=0 line; shift
    for text in "$@"; do
        line=$(awk -v from="$last" -v t="$text" 'NR > from && index($0, t) { print NR; exit }' "$work/$name.out")
        if [ -z "$line" ]; then echo "FAIL $name: no line with: $text after line $last"; failed=1; return; fi
        last=$line
    done
}
after_none() {  # after_none <name> <text> <unwanted>: no line with the second text after the first with the first
    if awk -v t="$2" -v u="$3" 'index($0, t) { s = 1 } s && index($0, u) { found = 1 } END { exit !found }' \
        "$work/$1.out"; then
        echo "FAIL $1: a line with: $3 after: $2"; failed=1
    fi
}

# The start of a first run: the wrist-strap reminder's A, the clock question's A (its first button, lit).
start='@0      remote 0 connect
@20     remote 0 buttons A
@26     remote 0 buttons
@70     remote 0 buttons A
@76     remote 0 buttons
@100    remote 0 buttons A
@106    remote 0 buttons'

# The profile picture screen's done button leaves the pointer where the main menu's MotionPlus button comes: it
# is lit as the menu opens. A opens the question, the D-pad lights no and A (the pointer over neither of the
# dialog's buttons) answers it: the question goes, and that A is not also a press of the button under the pointer.
cat >"$work/question.txt" <<EOF
$start
@480    remote 0 pointer 0 0.5
@500    remote 0 buttons A
@506    remote 0 buttons
@640    remote 0 buttons A
@646    remote 0 buttons
@680    remote 0 buttons RIGHT
@684    remote 0 buttons
@700    remote 0 buttons A
@706    remote 0 buttons
@800    console power
EOF
run question
in_order question 'flow: group "Main"' "Flash trace: movie menumain.swf runs _root.motionPlusButton.onRollOver" \
    "Flash trace: movie menumain.swf takes key down 13"
# (the press finds the button lit: its mouse down runs nothing)
count question "Flash trace: movie menumain.swf takes mouse 0 down" 0
in_order question "Flash trace: movie menumain.swf calls PlayMotionPlusVideo()" \
    "Flash trace: movie dialogmessage.swf calls CloseDialog(3)" "Tavimo left the program: power off"
count question "Flash trace: movie menumain.swf calls PlayMotionPlusVideo()" 1

# The MotionPlus question answered yes: while the picture fades before the program leaves for the video, A with
# the pointer over the main menu's versus button (pressed again and again) chooses nothing there.
cat >"$work/video.txt" <<EOF
$start
@480    remote 0 pointer 0 0.5
@500    remote 0 buttons A
@506    remote 0 buttons
@640    remote 0 buttons A
@646    remote 0 buttons
@670    remote 0 pointer -0.21875 0.2916667
@690    remote 0 buttons A
@696    remote 0 buttons
@712    remote 0 buttons A
@716    remote 0 buttons
@720    remote 0 buttons A
@724    remote 0 buttons
@728    remote 0 buttons A
@732    remote 0 buttons
@900    console power
EOF
run video
in_order video "Flash trace: movie menumain.swf calls PlayMotionPlusVideo()" \
    "Flash trace: movie dialogmessage.swf calls CloseDialog(2)" 'Tavimo left the program: execute /sys/mpls_movie/player.dol "2"'
after_none video "Flash trace: movie dialogmessage.swf calls CloseDialog(2)" "Flash trace: movie menumain.swf calls"
after_none video "Flash trace: movie dialogmessage.swf calls CloseDialog(2)" "Flash trace: movie menumain.swf takes mouse 0 up"

# The main menu's options button chosen with the pointer, which stays where it was: on the options screen it is
# over none of the buttons (the awards button ends just above it), so nothing is lit by it and A chooses the lit
# first button, the sound page.
cat >"$work/options.txt" <<EOF
$start
@480    remote 0 pointer 0 0.5
@500    remote 0 buttons A
@506    remote 0 buttons
@600    remote 0 pointer 0.25 0.3125
@620    remote 0 buttons A
@626    remote 0 buttons
@700    remote 0 buttons A
@706    remote 0 buttons
@800    console power
EOF
run options
in_order options "Flash trace: movie menumain.swf runs _root.optionsButton.onRelease" "flow: Options/Root" \
    'Flash trace: movie options.swf calls NavEvent("audio")' "flow: Options/Audio"
count options "Flash trace: movie options.swf runs _root.awardsButton.onRollOver" 0

# A pressed over the main menu's survival button, the pointer taken off the buttons before A is let go: that
# press chooses nothing, and the next A, with the pointer over none of the buttons, chooses the lit one (survival).
cat >"$work/drag.txt" <<EOF
$start
@480    remote 0 pointer 0 0.5
@500    remote 0 buttons A
@506    remote 0 buttons
@600    remote 0 pointer 0.25 0.1458333
@640    remote 0 buttons A
@650    remote 0 pointer -0.9 -0.6
@660    remote 0 buttons
@700    remote 0 buttons A
@706    remote 0 buttons
@800    console power
EOF
run drag
in_order drag "Flash trace: movie menumain.swf runs _root.survivalButton.onRollOver" \
    "Flash trace: movie menumain.swf runs _root.survivalButton.onDragOut" \
    "Flash trace: movie menumain.swf calls SetGamemode(1)"
count drag "Flash trace: movie menumain.swf calls SetGamemode(" 1

# The remote goes away on the main menu, and the player wakes it with A: the reconnect notice goes, and that A
# chooses nothing on the menu under it (its lit button, play); right then lights survival, and A chooses it.
cat >"$work/reconnect.txt" <<EOF
$start
@470    remote 0 pointer off
@500    remote 0 buttons A
@506    remote 0 buttons
@700    remote 0 disconnect
@800    remote 0 connect
@800    remote 0 buttons A
@830    remote 0 buttons
@900    remote 0 buttons RIGHT
@906    remote 0 buttons
@920    remote 0 buttons A
@926    remote 0 buttons
@1000   console power
EOF
run reconnect
in_order reconnect "error: Please reconnect the Wii Remote of player 1." \
    "controllers: reconnect notice for player 1 withdrawn" \
    "Flash trace: movie exceptionhandler.swf calls ExceptionClosed()" "Flash trace: movie menumain.swf takes key down 39" "Flash trace: movie menumain.swf calls SetGamemode(1)"
count reconnect "Flash trace: movie menumain.swf calls SetGamemode(" 1

# A dance at rest, paused: the pointer on the pause menu's quit button, which lies where the quit question's no
# comes. A asks, B answers no (the pause menu stays: that B is not its own), A asks again and A over no answers
# it; the pointer on resume, A: the dance goes on, and the flow is back in the dance's group, not in the menus'.
cat >"$work/pause.txt" <<EOF
$start
@480    remote 0 pointer 0 0.5
@500    remote 0 buttons A
@506    remote 0 buttons
@600    remote 0 pointer -0.25 0.1458333
@640    remote 0 buttons A
@646    remote 0 buttons
@697    remote 0 pointer 0 -0.425
@707    remote 0 buttons A
@713    remote 0 buttons
@727    remote 0 pointer 0.625 0.5
@737    remote 0 buttons A
@743    remote 0 buttons
@800    remote 0 accel 0 1 0
@1400   remote 0 buttons PLUS
@1406   remote 0 buttons
@1440   remote 0 pointer 0.09375 0.2916667
@1460   remote 0 buttons A
@1466   remote 0 buttons
@1520   remote 0 buttons B
@1526   remote 0 buttons
@1560   remote 0 buttons A
@1566   remote 0 buttons
@1600   remote 0 buttons A
@1606   remote 0 buttons
@1640   remote 0 pointer 0 -0.2083333
@1660   remote 0 buttons A
@1666   remote 0 buttons
@1800   console power
EOF
run pause
count pause "Flash trace: movie pause.swf calls Quit()" 2
count pause "Flash trace: movie dialogmessage.swf calls CloseDialog(3)" 2
count pause 'Flash trace: movie pause.swf calls NavEvent("resume")' 1
count pause "Flash trace: movie dialogmessage.swf takes mouse 0 at rest at 700, 500" 2
in_order pause "game: paused by port 0" "Flash trace: movie pause.swf calls Quit()" \
    "Flash trace: movie dialogmessage.swf runs _root.noButton.onRollOver" \
    "Flash trace: movie dialogmessage.swf calls CloseDialog(3)" "Flash trace: movie pause.swf calls Quit()" \
    "Flash trace: movie dialogmessage.swf runs _root.noButton.onRollOver" \
    "Flash trace: movie dialogmessage.swf calls CloseDialog(3)" 'Flash trace: movie pause.swf calls NavEvent("resume")' \
    "flow: Pause/Resume (halted)" "game: resumed" "flow: Dance/Root (halted)" "Tavimo left the program: power off"
# (a button the pointer never went over is never lit)
count pause "Flash trace: movie pause.swf runs _root.calibrateButton.onRollOver" 0
after_none pause "game: resumed" "flow: Main/"
after_none pause "game: resumed" "trackselect.swf"

# A start that asks two questions, a damaged save's and the clock's: the D-pad lights the clock question's
# second button, and A chooses it (the console's calendar settings).
mkdir -p "$work/errors-nand/title/00010000/52555641/data"
head -c 928 /dev/zero | tr '\0' 'x' >"$work/errors-nand/title/00010000/52555641/data/TavimoApp"
cat >"$work/errors.txt" <<EOF
@0      remote 0 connect
@20     remote 0 buttons A
@26     remote 0 buttons
@100    remote 0 buttons A
@106    remote 0 buttons
@160    remote 0 buttons DOWN
@164    remote 0 buttons
@180    remote 0 buttons A
@186    remote 0 buttons
@600    console power
EOF
run errors
in_order errors "error: The Tavimo save data is corrupted and cannot be used." "error: the player chose A" \
    "error: The console's clock has changed." 'Flash trace: movie exceptionhandler.swf calls ExceptionSignal("B")' \
    "error: the player chose B" "Tavimo left the program: setting"

[ "$failed" = 0 ] && echo "all passed"
exit "$failed"
