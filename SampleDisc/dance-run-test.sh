#!/usr/bin/env bash
# Dances "Morning Groove" from power-on to power-off with the sample disc's dance script, recording the motion
# the dance's trackers read; checks the run's lines (game, dance, results, back to the menus, power off) and that
# `dancereplay` on the recorded motion prints the same part and move lines and score; a second run on the same console
# storage answers the first run's score as the track's best. Both runs also dance a second time, pause and quit,
# and show the top ten, the play-again menu, the award notices and the awards screen; the second dance, at rest,
# hears the commentary once 15 s have passed. The second run's loading screen shows the presenter in its frame.
# The first run is in English, the second in French, and a third run on a new console storage in German, with
# Spanish, Italian and Dutch ones beside it: none shows a key untranslated or a character the font has no glyph
# for, the results show the dance's rank and the top ten only the places someone holds, and every screen each
# reaches is read from its picture (screen-texts.sh; in German the end of the dance reads "Tanz geschafft!").
# With wavprobe, what the TV played in the first run is checked too (see the block that says so).
# Usage: dance-run-test.sh <tavimo> <dancereplay> <dance script> <tracks folder> <work folder> [<wavprobe>]
set -uo pipefail
game="$1"; replay="$2"; script="$3"; tracks="$4"; work="$5"; probe="${6:-}"
rm -rf "$work"; mkdir -p "$work"
failed=0
. "$(dirname "$0")/shown-keys.sh"
. "$(dirname "$0")/frame-probe.sh"
. "$(dirname "$0")/screen-texts.sh"
. "$(dirname "$0")/run-repeats.sh"
. "$(dirname "$0")/label-choices.sh"

run() {  # run <name> [VAR=value...]: one run of the game on the dance script, storage shared by all runs; every
         # text drawn whole, every call of the script taken and every call of the game answered by its movie
    local name="$1"; shift
    env TAVIMO_SCRIPT="$script" TAVIMO_STORAGE="$work/nand" TAVIMO_TRACE_TEXTS=1 TAVIMO_TRACE_MOVIES=1 "$@" "$game" \
        >"$work/$name.txt" 2>&1
    local status=$?
    [ "$status" = 0 ] || { echo "FAIL $name: exit status $status"; tail -30 "$work/$name.txt"; failed=1; }
    whole_run "$work/$name.txt" "$name"
}

run_screens() {  # run_screens <name> [VAR=value...]: `run`, every screen it reaches read from its picture, its
                 # labels' places gathered and its presses on them checked (label-choices.sh)
    local name="$1"; shift
    run "$name" "$(screens_of "$name")" "$@"
    read_screens "$work/$name.txt" "$name"
    label_places "$work/$name.txt" "$name" "$@"
}

expect() {  # expect <file> <fixed text>: the text is on one of the file's lines
    grep -qF -- "$2" "$1" || { echo "FAIL $(basename "$1"): no line with: $2"; failed=1; }
}

# The mid-dance picture: the first run writes the frame of display copy 1700 (some 290 video frames into the
# dance, the first backdrop on the stage) for the check after its lines, and that of display copy 1100 (the
# feedback screens' count-down at "3").
export TAVIMO_FRAME_PNG="$work/dance-frame.png" TAVIMO_FRAME_PNG_AT=1100,1700
run_screens first TAVIMO_DANCE_MOTION="$work/motion.txt" TAVIMO_AUDIO_WAV="$work/first.wav"
mv -f "$work/dance-frame-1700.png" "$work/dance-frame.png"
shown_keys "$work/first.txt" first
for line in 'game: 1 players, mode 0, 1 rounds, "Morning Groove" (long)' 'dance: slot 0 move 0' \
    'game: player 0 dance score' 'save: high-score table "scoreboards/long/1" written' \
    'save: statistics written' 'game: flow to Results_Game/Root' 'game: back to the menus' \
    'Tavimo left the program: power off'; do
    expect "$work/first.txt" "$line"
done
# The game hides the pointer's ring while the dance plays: no picture of the dance's screens (the HUD, the feedback
# screens) has a ring drawn into it, and the pause menu over the dance has one.
grep -q '^screen picture: [^ ]*-\(hud\|feedback\)\.png draws ' "$work/first.txt" &&
    { echo "FAIL first: a picture of the dance shows the pointer's ring"; failed=1; }
[ ! -f "$work/first.pictured" ] ||  # (no pictures with TAVIMO_RUN_REPEATS=0)
    grep -q '^screen picture: [^ ]*-pause\.png draws [^ ]* _root\.pointer0 ' "$work/first.txt" ||
    { echo "FAIL first: the pause menu's picture shows no pointer's ring"; failed=1; }

# The dance's rank: the recorded dance (4425 of the track's 6180, every move up to the fifth Perfect, the rest
# missed) falls just short of the 72 % of rank A.
expect "$work/first.txt" 'game: player 0 dance score 4425, total 4425, rank B'
# The HUD's multiplier: "x5" after a Perfect move; none after a missed one (the game sends 0 for it, never "x0").
expect "$work/first.txt" 'Flash: movie hud.swf shows "x5"'
# The feedback screens count down before the first move.
for n in 3 2 1; do expect "$work/first.txt" "Flash: movie feedback.swf shows \"$n\""; done
grep -qF 'Flash: movie hud.swf shows "x0"' "$work/first.txt" && { echo "FAIL first.txt: the HUD shows \"x0\""; failed=1; }
# The results' bonus points as they count ("+N"), each read on the results' pictures in the bonus's row beside its
# name (x 328 to 600, y 186 to 218: its field, swollen by a pulse about its left edge), never moved off it by the
# pulse (a pulse that scaled the field about the stage's corner drew "+231" 50 pixels right and 20 down).
if [ -f "$work/first.screens" ]; then
    LC_ALL=C awk '$2 ~ /-results\.png$/ && $6 ~ /^"\+[0-9]+"$/ { n++; split($5, wh, "x")
                      if ($3 < 328 || $3 + (length($6) - 2) * wh[1] > 600 || $4 < 186 || $4 + wh[2] > 218) { print; bad = 1 } }
                  END { if (!n) print "no bonus points read"; exit bad || !n }' "$work/first.screens" >"$work/bonus-rows.txt" ||
        { echo "FAIL first: the results' bonus points are not in their row:"; cat "$work/bonus-rows.txt"; failed=1; }
fi

# The mid-dance picture: written during the dance; at probe pixels the dancer column (the dancer's body, and
# the stage's backdrop seen through the video around it: the video is transparent there), the stage backdrop on
# both sides (the sunrise picture's orange) and the HUD (the left player's performance bar, red to green, in its
# full colours: the overlay draws nothing over it while no notice is up, and the track progress bar along the
# top); one dancer, the backdrop on both sides of the figure (the video drawn as its planes' rows, not as narrow
# copies side by side).
unset TAVIMO_FRAME_PNG TAVIMO_FRAME_PNG_AT
awk '/^dance: "Morning Groove" starts/ { d = 1 } /^dance: ends/ { d = 0 }
     /^frame picture: display copy 1700 written/ { found = d } END { exit !found }' "$work/first.txt" ||
    { echo "FAIL first.txt: no frame picture written during the dance"; failed=1; }
"$pngprobe" "$work/dance-frame.png" 100,250=fe8251~24 280,250=e5d0f0~24 10,100=ffa84b~24 630,250=fe755a~24 \
    40,378=e95624~24 160,378=46f83f~24 300,70=212121~12 140,250=fe8251~24 520,250=fe8251~24 \
    >"$work/dance-frame.txt" 2>&1 ||
    { echo "FAIL dance-frame.png: a probe pixel is off"; cat "$work/dance-frame.txt"; failed=1; }
# The feedback movie is drawn under the dancer: what it shows must be seen through the video around the figure.
# The count-down's "3" in each player's screen (its bars at rows 192, 203 and 215, in yellow on the screen's
# dark blue), both within the dancer column.
for box in "80 120 left" "512 552 right"; do
    read -r x0 x1 side <<<"$box"
    n=0; for y in 192 203 215; do n=$((n + $(near "$work/dance-frame-1100.png" $y "$x0" "$x1" ffcc00 40))); done
    [ "$n" -ge 12 ] || { echo "FAIL dance-frame-1100.png: no count-down in the $side feedback screen ($n pixels)"; failed=1; }
done
# The left feedback screen plays its slot's video (not its blank dark blue) in the mid-dance picture.
blank=$("$pngprobe" "$work/dance-frame.png" --rows 160 230 | near_colour 50 160 203040 6 $(seq 160 230))
[ "$blank" -lt 800 ] || { echo "FAIL dance-frame.png: the left feedback screen shows no video ($blank blank pixels)"; failed=1; }

# The HUD where the player looks, at the same picture: the score (yellow) has more than one digit, so it
# counted up from 0 (its first digit ends left of x 35), and the second player's panel is not shown in a
# one-player dance (the backdrop where it would be).
digits=0
for y in 359 362 365; do digits=$((digits + $(near "$work/dance-frame.png" $y 35 75 ffcc00 40))); done
[ "$digits" -gt 0 ] || { echo "FAIL dance-frame.png: the HUD's score shows one digit, not the dance's score"; failed=1; }
"$pngprobe" "$work/dance-frame.png" 600,345=ff6959~16 >/dev/null ||
    { echo "FAIL dance-frame.png: the second player's panel shows in a one-player dance"; failed=1; }
# The last move's bonus over the score, read by frametext at the panel's top left ("+800" after a Perfect move,
# "+400" for the move before the picture; the game sends it with each move); no lives in a dance without them
# (the game sends 0: no red mark at the panel's top right).
expect "$work/first.txt" 'Flash: movie hud.swf shows "+800"'
picture_shows "$work/dance-frame.png" "+400" 20 70 315 332
"$pngprobe" "$work/dance-frame.png" 129,324=ff3050~48 >/dev/null &&
    { echo "FAIL dance-frame.png: the HUD shows lives in a dance without them"; failed=1; }

# Survival: the same dance as the first of a survival game, on a new storage, up to the same picture (display
# copy 1700): the main menu's survival button in place of "play", and the track selection's warning of the mode
# answered (A on its OK, then, a quarter of a second after the answer, A again on the track's row); the HUD shows the lives the game sends (a red mark and
# "4" just right of it at the top right of the panel, read by frametext) and the marker of the survival limit on
# the bar.
# (The script's motion is read beside it.)
sed -e 's/^\(@600 *remote 0 pointer\) -0.25 /\1 0.25 /' -e '/^@813 /a @825 remote 0 buttons A\n@831 remote 0 buttons' \
    -e 's/^@827\( *remote 0 pointer 0.625 0.5\)$/@833\1/' "$script" >"$work/survival-script.txt"
ln -sfn "$(cd "$(dirname "$script")" && pwd)/motion" "$work/motion"
# (With TAVIMO_RUN_REPEATS=0 the survival, loading and second runs take no frame pictures, the loading run being
# there for its picture alone: drawing a picture keeps the graphics stand-in's every call of the run, which the first
# run's pictures keep under ThreadSanitizer; the AddressSanitizer stage looks at every picture.)
pictures() {  # pictures <VAR=value>...: the picture settings given, or none with TAVIMO_RUN_REPEATS=0
    if repeats; then printf '%s\n' "$@"; fi
}
mapfile -t picture < <(pictures TAVIMO_FRAME_PNG="$work/survival-frame.png" TAVIMO_FRAME_PNG_AT=1700)
run survival TAVIMO_SCRIPT="$work/survival-script.txt" TAVIMO_STORAGE="$work/nand-survival" TAVIMO_FRAME_LIMIT=1750 \
    "${picture[@]}"
for text in 'game: 1 players, mode 1, 1 rounds, "Morning Groove" (long)' \
    'Flash trace: movie trackselect.swf calls ShowSurvivalWarning()' 'Flash: movie dialogmessage.swf shows "Survival"' \
    'Flash trace: movie hud.swf invoke _root.setPlayerLives(0, 4) -> undefined' 'Flash: movie hud.swf shows "4"'; do
    expect "$work/survival.txt" "$text"
done
if repeats; then
    expect "$work/survival.txt" 'frame picture: display copy 1700 written'
    "$pngprobe" "$work/survival-frame.png" 129,324=ff3050~48 >/dev/null ||
        { echo "FAIL survival-frame.png: no lives' mark at the top right of the HUD's panel"; failed=1; }
    picture_shows "$work/survival-frame.png" 4 134 150 315 332
fi

# The recorded motion replayed: the same move lines and the same score as the game printed.
# The game prints each move after its parts, the replay all parts first: compare them sorted.
moves() { grep -o '\(part\|move\) [0-9].* grade .*' "$1" | sed 's/  */ /g' | sort; }
"$replay" "$tracks/MorningGroove/vornProject.vorn" "$work/motion.txt" >"$work/replay.txt" 2>"$work/replay.err"
status=$?
if [ "$status" = 0 ]; then
    # The first dance's (the replay reads the recording's first dance unless told another).
    moves <(sed '/^game: back to the menus/q' "$work/first.txt") >"$work/game-moves.txt"
    moves "$work/replay.txt" >"$work/replay-moves.txt"
    if [ ! -s "$work/game-moves.txt" ] || ! cmp -s "$work/game-moves.txt" "$work/replay-moves.txt"; then
        echo "FAIL replay: the part and move lines differ from the game's"; diff "$work/game-moves.txt" "$work/replay-moves.txt"
        failed=1
    fi
    # ... and the score the game showed.
    if ! sed 's/  */ /g' "$work/replay.txt" | grep -qx ' *dance score 4425 total 4425 rank B'; then
        echo "FAIL replay: not the game's dance score 4425, rank B: $(grep 'dance score' "$work/replay.txt" | tail -1)"
        failed=1
    fi
else
    echo "FAIL replay: exit status $status"; cat "$work/replay.err"; failed=1
fi
# A CDATA section in the project is text: the recorded dance replays to the same score.
sed '164s|<start>95</start>|<start><![CDATA[95]]></start>|' "$tracks/MorningGroove/vornProject.vorn" >"$work/cdata.vorn"
"$replay" "$work/cdata.vorn" "$work/motion.txt" >"$work/replay-cdata.txt" 2>&1
sed 's/  */ /g' "$work/replay-cdata.txt" | grep -qx ' *dance score 4425 total 4425 rank B' ||
    { echo "FAIL replay of a CDATA start: $(grep 'dance score\|dancereplay' "$work/replay-cdata.txt" | tail -1)"; failed=1; }
# The second dance, quit from the pause menu, replayed from its own record: every part and move line the game
# printed for it (the replay then finalises the last rep, which the quit game never scores).
if "$replay" "$tracks/MorningGroove/vornProject.vorn" "$work/motion.txt" --dance 2 >"$work/replay2.txt" \
    2>"$work/replay2.err"; then
    moves <(sed -n '/^game: back to the menus/,/^game: quit from the pause menu/p' "$work/first.txt") \
        >"$work/game-moves2.txt"
    moves "$work/replay2.txt" >"$work/replay-moves2.txt"
    if [ ! -s "$work/game-moves2.txt" ] || [ -n "$(comm -23 "$work/game-moves2.txt" "$work/replay-moves2.txt")" ]; then
        echo "FAIL replay --dance 2: the game's part and move lines are not all replayed"
        comm -3 "$work/game-moves2.txt" "$work/replay-moves2.txt"; failed=1
    fi
else
    echo "FAIL replay --dance 2: exit status $?"; cat "$work/replay2.err"; failed=1
fi

# The results' writes reach the console storage with the next profile save.
awk '/^results: statistics kept in memory/ { r = 1 } r && /^save: profile saved/ { p = 1 } p && /^save: statistics written/ { found = 1 } END { exit !found }' \
    "$work/first.txt" || { echo "FAIL first.txt: no profile save after the results"; failed=1; }

# The single player's screens and awards, first run (the Flash kit's trace of the game's calls into movies).
# The top ten shows the new score at its place and asks for the presenter's reaction to that place.
read -r new_score place < <(sed -n 's/^results: score \([0-9]*\) of .*: position \([0-9]*\)$/\1 \2/p' "$work/first.txt" | head -1)
new_score=${new_score:-none}; place=$(( ${place:-99} + 1 ))
in_order() {  # in_order <file> <text>...: the first line with each text after the line found for the text before
    local file="$1" last=0 line; shift
    for text in "$@"; do
        line=$(tail -n +$((last + 1)) "$file" | grep -nF -m1 -- "$text" | cut -d: -f1)
        if [ -z "$line" ]; then echo "FAIL $(basename "$file"): no line with: $text after line $last"; failed=1; return; fi
        last=$((last + line))
    done
}
in_order "$work/first.txt" 'flow: Dance/LeaderboardHalt' 'movie top10.swf calls PopulateLocal(5)' \
    "invoke _root.pushItem(Player, $new_score, $place)" 'movie top10.swf calls PlayFeedbackVideo()' \
    "menu videos: a screen asks for \"PostGameTop10SinglePlayer$place\"" 'invoke _root.setLoadingDone(true)' \
    'movie top10.swf takes key down 13' 'movie top10.swf calls NavEvent("next")'
# The game's end leads to the play-again menu, which has no story to offer.
in_order "$work/first.txt" 'game: flow to Results_Game/Root' 'movie menuplayagain.swf calls HasFacebookData()' \
    'movie menuplayagain.swf call HasFacebookData -> false'
# The second dance: rest, the Plus button, the pause screen's calibration off, then on with the MotionPlus plugged
# in; quit answered no (nothing), then yes (the movie is told once, and leaves the screen); the pause menu's quit
# ends the game.
in_order "$work/first.txt" 'game: back to the menus' 'dance: "Morning Groove" starts' 'game: paused by port 0' \
    'invoke _root.setCalibrateButtonEnabled(false)' 'invoke _root.setCalibrateButtonEnabled(true)' \
    'movie pause.swf calls Quit()' 'movie dialogmessage.swf calls CloseDialog(3)' \
    'movie pause.swf calls Quit()' 'movie dialogmessage.swf calls CloseDialog(2)' \
    'movie pause.swf calls NavEvent("quit")' 'movie pause.swf invoke _root.quitConfirmed()' \
    'game: quit from the pause menu' 'flow: Results_Game/Root'
# Each choice of the player goes from the remote through the movie's own code to the game, one line a step: the
# event the kit took, the button or handler it ran, the call the movie made.
chain() {  # chain <event> <handler> <call>: the three lines one after the other (other handlers between)
    awk -v e="$1" -v h="$2" -v c="$3" 'index($0, e) { s = 1; next } s == 1 && index($0, h) { s = 2; next }
        s == 2 && index($0, c) { found = 1; exit } /takes / { s = index($0, e) ? 1 : 0 } END { exit !found }' \
        "$work/first.txt" || { echo "FAIL first.txt: no chain $1 / $2 / $3"; failed=1; }
}
chain "movie menumain.swf takes mouse 0 up at 480, 430" "runs _root.playButton.onRelease" 'calls NavEvent("play")'
chain "movie trackselect.swf takes mouse 0 up at 640, 156" "runs _root.row0.onRelease" "calls SetTrack(-1, 0)"
chain "movie trackselect.swf takes mouse 0 up at 1040, 600" "runs _root.danceButton.onRelease" 'calls NavEvent("dance")'
chain "movie results.swf takes mouse 0 up at 1040, 600" "runs _root.nextButton.onRelease" 'calls NavEvent("next")'
chain "movie top10.swf takes key down 13" "runs onKeyDown of a Key listener" 'calls NavEvent("next")'
chain "movie menuplayagain.swf takes mouse 0 up at 640, 600" "runs _root.quitButton.onRelease" 'calls NavEvent("quit")'
chain "movie pause.swf takes mouse 0 up at 640, 500" "runs _root.quitButton.onRelease" "calls Quit()"
chain "movie dialogmessage.swf takes mouse 0 up at 780, 500" "runs _root.noButton.onRelease" "calls CloseDialog(3)"
chain "movie dialogmessage.swf takes mouse 0 up at 500, 500" "runs _root.yesButton.onRelease" "calls CloseDialog(2)"
# The play-again menu's top ten, whose next button leads back to the menu.
chain "movie menuplayagain.swf takes mouse 0 up at 640, 420" "runs _root.top10Button.onRelease" 'calls NavEvent("top10")'
in_order "$work/first.txt" 'game: quit from the pause menu' 'flow: Results_Game/Top10' 'movie top10.swf calls NavEvent("next")' \
    'flow: Results_Game/Root' 'movie menuplayagain.swf calls NavEvent("quit")' 'game: over'
chain "movie trackselect.swf takes key down 27" "runs onKeyDown of a Key listener" 'calls NavEvent("back")'
chain "movie menumain.swf takes mouse 0 up at 800, 510" "runs _root.optionsButton.onRelease" 'calls NavEvent("options")'
chain "movie options.swf takes mouse 0 up at 640, 470" "runs _root.awardsButton.onRelease" 'calls NavEvent("awards")'
chain "movie awards.swf takes key down 27" "runs onKeyDown of a Key listener" 'calls NavEvent("back")'
# The screens that tell the game of their own accord: the loading screen once the presenter's introduction
# has played (the menu videos idle again), the results and the top ten when they open.
in_order "$work/first.txt" 'movie loading.swf load "img://pimsa_640x480" into _root.pimsa: 640x480' \
    'movie loading.swf call IsBinkMovieIdle -> true' 'movie loading.swf calls PimsaFinished()' \
    'dance: "Morning Groove" starts' 'game: player 0 dance score' 'flow: Dance/Results' \
    'movie results.swf calls GetResultData()' 'movie results.swf calls PlayFeedbackVideo()' \
    'menu videos: a screen asks for "ResultsScoreGradeB", which has no video' 'invoke _root.showGrade(0, 2)'
# The stage movie loads each backdrop the game cross-fades to, from the address it makes.
for name in sunrise daylight sunset; do
    expect "$work/first.txt" "movie stage.swf load \"img://cache_backdrop_image_TRACK:/MorningGroove/Backdrops/$name.dds\" into _root.backdrop.picture: 1280x720"
done
# The second dance's commentary: at rest the meter stays under 0.3, so from the first move scored on the score
# manager asks for the lines of that band ("15VB001" to "15VB003"), and the commentary speaks once 15 s of the
# dance have passed: one line before the pause.
commentary=$(awk '/^game: back to the menus/ { d = 1 } d && /^game: paused by port 0/ { exit }
                  d && /^speech: commentary line / { print $4, $6 }' "$work/first.txt")
case "$commentary" in
    Speech/en-us/15VB00[123].spx\ [0-9]*.[0-9])
        awk -v t="${commentary##* }" 'BEGIN { exit !(t > 15.0) }' ||
            { echo "FAIL first.txt: the commentary at rest spoke before 15 s: $commentary"; failed=1; } ;;
    *) echo "FAIL first.txt: not one line of the commentary's lowest band at rest: '$commentary'"; failed=1 ;;
esac
for count_text in '2 invoke _root.setCalibrateButtonEnabled(' '1 invoke _root.quitConfirmed()'; do
    n=$(grep -cF -- "${count_text#* }" "$work/first.txt")
    [ "$n" = "${count_text%% *}" ] || { echo "FAIL first.txt: $n lines with ${count_text#* }"; failed=1; }
done
# The awards of the dance's end and of the game's end: each asks the overlay and shows only on its answer that no
# award notice is up. The overlay movie answers from its own state (the script answers nothing), and the fade to
# black it shows at the dance's end is up when the game asks.
awards=$(awk '/invoke _root.IsVisible\(5, 0\) -> / { last = $NF }
              /invoke _root.ShowNotificationString\(5, / {
                  if (last != "false") { print "shown without asking the overlay"; exit }
                  last = ""; n++ }
              /^award: notification / { printf "%s %s|", $3, $4 }' "$work/first.txt")
grep -q 'invoke _root.IsVisible(4, 0) -> true' "$work/first.txt" ||
    { echo "FAIL first.txt: the overlay did not answer that the fade to black is up"; failed=1; }
grep -q '^@[0-9]* *movie ' "$script" && { echo "FAIL $script: the script makes a movie's call or load"; failed=1; }
[ "$awards" = "<ACHIEVEMENT.N_START_THE_PARTY> (30)|<ACHIEVEMENT.N_ALL_THE_SINGLE> (4)|" ] ||
    { echo "FAIL first.txt: the award notices were: $awards"; failed=1; }
# The story of the dance's end, its tags replaced.
story() {  # story <file> [<score line>]: the story line names the player, the track and the score (in the
           # run's language: English unless the score line is given), and holds no tag
    local line
    line=$(grep -m1 '^story: "Tavimo" "' "$1")
    case "$line" in *Player*"Morning Groove"*"${2:- Score: $new_score (award counter 1).}"*) ;; *)
        echo "FAIL $(basename "$1"): no story of the dance: $line"; failed=1 ;; esac
    case "$line" in *[][{}]*) echo "FAIL $(basename "$1"): a tag left in the story: $line"; failed=1 ;; esac
}
story "$work/first.txt"
# The awards' save: the rules ask for it (3 s start delay); here the dance ends 57 s after the new profile's save,
# so the 60 s between saves holds it a little longer. Frames are counted by the award notices' question, asked
# once a frame while an award waits.
frames=$(awk '/^story:/ { s = 1 } s && /invoke _root.IsVisible\(5, 0\)/ { n++ } s && /^save: profile saved/ { print n + 0; exit }' \
    "$work/first.txt")
[ -n "$frames" ] && [ "$frames" -le 270 ] ||
    { echo "FAIL first.txt: the profile was saved ${frames:-never} frames after the awards, more than 4.5 s"; failed=1; }
# The saved record holds the two award flags (the award's number into the progress record, after the checksum).
record="$work/nand/title/00010000/52555641/data/TavimoApp"
for number in 30 4; do
    flag=$(od -An -tu1 -j $((4 + 148 + number)) -N1 "$record" 2>/dev/null | tr -d ' ')
    [ "$flag" = 1 ] || { echo "FAIL first: award flag $number in the saved record is '${flag}'"; failed=1; }
done

# The HUD's track progress bar, first dance: sent to the HUD movie on every dance frame as the video frame over
# the dance end frame (a whole number of frames each time), from the first frame on, never falling, never
# above 1 (larger values are dropped), and at the end the fraction of the last frame (1 once the video has
# passed the dance end frame).
progress=$(awk '/^dance: "Morning Groove" starts/ && !done { d = 1; e = $NF + 0; next }
    d && /^dance: ends at frame / { a = $5 + 0; d = 0; done = 1 }
    d && /movie hud.swf invoke _root.setTrackProgress\(/ {
        v = $0; sub(/.*setTrackProgress\(/, "", v); sub(/\).*/, "", v); v += 0
        if (n == 0) first = v
        k = v * e; r = int(k + 0.5)
        if (v < last || v > 1 || k - r > 0.001 || r - k > 0.001) bad = 1
        last = v; n++ }
    END { want = e > 0 ? (a < e ? a : e) / e : -1; diff = last - want
          if (n < 100 || bad || first <= 0 || first > 0.01 || diff > 1e-6 || diff < -1e-6) printf "%d values from %s to %s, want up to %s", n, first, last, want
          else print "ok" }' "$work/first.txt")
[ "$progress" = ok ] || { echo "FAIL first.txt: the track progress bar: $progress"; failed=1; }

# A second run on the same storage: the track selection answers the first run's score as the track's best.
in_order "$work/first.txt" 'Flash trace: movie trackselect.swf calls GetHighscore(0)' \
    'Flash trace: movie trackselect.swf call GetHighscore -> 0'
score=$(sed -n 's/^results: score \([0-9]*\) of .*/\1/p' "$work/first.txt" | head -1)
# The loading screen: a short run on a copy of the storage as the second run finds it writes the frame of display
# copy 960, the presenter's video loaded by the movie's own code into the clip inside its frame, and powers off.
if repeats; then
    cp -r "$work/nand" "$work/nand-loading"
    run loading TAVIMO_STORAGE="$work/nand-loading" TAVIMO_FRAME_LIMIT=1000 \
        TAVIMO_FRAME_PNG="$work/loading-frame.png" TAVIMO_FRAME_PNG_AT=960
    # At probe pixels: the screen's background on both sides of the frame, the frame's white border, its black
    # margin, and inside it the video's dark ground and the presenter's figure.
    expect "$work/loading.txt" 'Flash trace: movie loading.swf load "img://pimsa_640x480" into _root.pimsa: 640x480'
    expect "$work/loading.txt" "frame picture: display copy 960 written"
    "$pngprobe" "$work/loading-frame.png" 100,250=10202f~8 560,250=10202f~8 155,250=ffffff~16 158,250=000000~8 \
        200,200=3a0041~32 290,250=f5c8e3~32 >"$work/loading-frame.txt" 2>&1 ||
        { echo "FAIL loading-frame.png: a probe pixel is off"; cat "$work/loading-frame.txt"; failed=1; }
    # The video fills the frame down to its margin: near its bottom (y 337, the frame's black margin begins at 343)
    # no pixel across the video is black (the video's last rows used to stay black, a strip along the frame).
    black=$(near "$work/loading-frame.png" 337 160 480 000000 8)
    [ "$black" = 0 ] || { echo "FAIL loading-frame.png: $black black pixels along the bottom of the presenter's video"; failed=1; }
fi

# The second run, in French, writes the results screen of its first dance once the score and the bonuses have
# counted up and the rank is shown (display copy 4270, before the player presses on at 4307).
mapfile -t picture < <(pictures TAVIMO_FRAME_PNG="$work/results-frame.png" TAVIMO_FRAME_PNG_AT=4270,4345)
run_screens second TAVIMO_LANGUAGE=french "${picture[@]}"
if repeats; then mv -f "$work/results-frame-4270.png" "$work/results-frame.png"; fi
shown_keys "$work/second.txt" second
in_order "$work/second.txt" 'Flash trace: movie trackselect.swf calls GetHighscore(0)' \
    "Flash trace: movie trackselect.swf call GetHighscore -> ${score:-none}"
steps=('Flash trace: movie results.swf calls GetResultData()' 'invoke _root.showGrade(0, 2)')
if repeats; then steps+=('frame picture: display copy 4270 written'); fi
in_order "$work/second.txt" "${steps[@]}" 'Flash trace: movie results.swf calls NavEvent("next")'
for text in 'results.swf shows "Résultats"' 'results.swf shows "Bonus parfait"' 'results.swf shows "B"' \
    'awards.swf shows "Obtenue"'; do
    expect "$work/second.txt" "Flash: movie $text"
done
if repeats; then
    # The results' total, counted up in white in the middle of the screen: wider than the one digit of 0 (which
    # stays right of x 305); the rank's letter in white inside its box (x 280 to 360, y 284 to 360).
    total=0
    for y in 254 256 258 260 262; do total=$((total + $(near "$work/results-frame.png" $y 120 305 ffffff 30))); done
    [ "$total" -gt 0 ] || { echo "FAIL results-frame.png: the results' total shows one digit, not the dance's total"; failed=1; }
    rank=0
    for y in 312 316 320 324 328; do rank=$((rank + $(near "$work/results-frame.png" $y 285 355 ffffff 30))); done
    [ "$rank" -gt 0 ] || { echo "FAIL results-frame.png: no rank letter in the rank's box"; failed=1; }
    # Its top ten holds both runs' dances; once its rows are in (display copy 4345), neither row keeps its loading
    # mark (a yellow disc left of the row, x 86 to 94, y 125 to 133 and 141 to 149): a player without a photo has
    # no picture to wait for.
    for y in 129 145; do
        marks=$(near "$work/results-frame-4345.png" $y 84 96 ffcc00 40)
        [ "$marks" = 0 ] || { echo "FAIL results-frame-4345.png: the top ten's row at y $y keeps its loading mark"; failed=1; }
    done
fi

# The second run's awards: the dance's end and the game's end grant nothing new (the flags are set), the story
# comes again (in French), and the options' awards screen marks both awards earned.
grep -qF 'award: notification' "$work/second.txt" && { echo "FAIL second.txt: an award announced again"; failed=1; }
story "$work/second.txt" " Score : $new_score (compteur 1)."
earned=$(awk '/movie awards.swf set _root.awardNames\[0\.\.\] = / { sub(/.*= \[/, ""); sub(/\]$/, ""); n = split($0, names, ", ") }
              /movie awards.swf set _root.awardStates\[0\.\.\] = / { sub(/.*= \[/, ""); sub(/\]$/, ""); split($0, states, ", ")
                  for (i = 1; i <= n; i++) if (states[i] == 1) printf "%s ", names[i] }' "$work/second.txt")
[ "$earned" = "all_the_single start_the_party " ] || { echo "FAIL second.txt: the awards screen marks earned: $earned"; failed=1; }

# A German console on a new storage: the whole script, with a picture of the end of the first dance (display
# copy 3440, the screen fading under the text), of its top ten once its rows are in (4370) and of the quit
# question of the second dance (6440). The end of the dance draws "Dance complete!" in German, whatever the
# subtitles do meanwhile, and the quit question its title and message; the top ten the one place the dance took,
# and nothing for the four places nobody holds (they come as an empty name and 0), neither in the texts drawn
# nor in the picture (no white below the first row, y 140 to 200).
if repeats; then
run_screens german TAVIMO_LANGUAGE=german TAVIMO_STORAGE="$work/nand-de" \
    TAVIMO_FRAME_PNG="$work/german.png" TAVIMO_FRAME_PNG_AT=3440,4370,6440
shown_keys "$work/german.txt" german
for text in 'menumain.swf shows "Hauptmenü"' 'menumain.swf shows "Spielen"' 'menumain.swf shows "Optionen"' \
    'overlay.swf shows "Tanz geschafft!"' 'results.swf shows "Perfekt-Bonus"' 'results.swf shows "B"' \
    'top10.swf shows "1.  Spieler  4425\n"' 'dialogmessage.swf shows "Beenden"' \
    'dialogmessage.swf shows "Willst du diesen Tanz wirklich beenden?"' 'dialogmessage.swf shows "Ja"' \
    'dialogmessage.swf shows "Nein"' 'pause.swf shows "Fortsetzen"' 'pause.swf shows "Kalibrieren"' \
    'menuplayagain.swf shows "Gleicher Titel"' 'frame picture: display copy 3440 written' \
    'frame picture: display copy 4370 written' 'frame picture: display copy 6440 written'; do
    expect "$work/german.txt" "$text"
done
screen_shows german "Tanz geschafft!"
# The whole script on Spanish, Italian and Dutch consoles too, each on a new storage.
for language in spanish:es italian:it dutch:nl; do
    name="dance-${language#*:}"
    run_screens "$name" TAVIMO_LANGUAGE="${language%:*}" TAVIMO_STORAGE="$work/nand-${language#*:}"
    shown_keys "$work/$name.txt" "$name"
    in_order "$work/$name.txt" 'dance: "Morning Groove" starts' 'game: flow to Results_Game/Root' 'game: back to the menus' \
        'game: quit from the pause menu' 'Tavimo left the program: power off'
done
# pixels <png> <x from> <x to> <y>...: the white pixels of those rows between the two x.
pixels() { local png="$1" x0="$2" x1="$3" n=0 y; shift 3; for y in "$@"; do n=$((n + $(near "$png" "$y" "$x0" "$x1" ffffff 40))); done; echo "$n"; }
# The end of the dance: the text in white across the middle of the fading screen.
[ "$(pixels "$work/german-3440.png" 190 450 212 215 218 221)" -gt 0 ] ||
    { echo "FAIL german-3440.png: no text at the end of the dance"; failed=1; }
# The quit question: its panel, the title in the middle of its top row, the message under it, and the two
# buttons' labels (every row of the labels: drawn smaller than its glyphs, the text is filtered, and a row
# where a stroke falls between two pixels is lighter than white).
"$pngprobe" "$work/german-6440.png" 130,200=202040~16 >/dev/null ||
    { echo "FAIL german-6440.png: no dialog panel"; failed=1; }
for part in "title 270 370 153 156 159" "message 140 460 182 185 188" "yes 235 265 $(seq -s ' ' 290 298)" "no 370 410 $(seq -s ' ' 290 298)"; do
    set -- $part
    [ "$(pixels "$work/german-6440.png" "${@:2}")" -gt 0 ] ||
        { echo "FAIL german-6440.png: the quit question shows no $1"; failed=1; }
done
grep -F 'top10.swf shows' "$work/german.txt" | grep -q '[0-9]\.  *[0-9]' &&
    { echo "FAIL german.txt: the top ten shows a place nobody holds:"; grep -F 'top10.swf shows' "$work/german.txt"; failed=1; }
first_row=0; empty_rows=0
for y in 130 132 134; do first_row=$((first_row + $(near "$work/german-4370.png" $y 95 240 ffffff 40))); done
for y in $(seq 140 4 200); do empty_rows=$((empty_rows + $(near "$work/german-4370.png" $y 95 600 ffffff 40))); done
[ "$first_row" -gt 0 ] && [ "$empty_rows" = 0 ] ||
    { echo "FAIL german-4370.png: $first_row white pixels in the first row, $empty_rows below it"; failed=1; }
fi

# What the TV played in the first run (wavprobe, when given; the WAV starts with the console, 59.94 frames a
# second): the title music in the menus, gone under the dance video's soundtrack (440 and 660 Hz); the
# audience's cheer (500 Hz) after the last move; the first bonus's sound on the results (700 Hz) once the score
# has counted up; in the second dance, at rest, a line of the commentary after its first 15 s and none before;
# the title music again in the menus after the second dance; on the track selection at the end (from frame
# 7200), the lit track's preview (494 and 741 Hz) with the menu music silenced, and the menu music back when it has
# played out. The recording's end says how many voices played at most.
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
    tone() { "$probe" "$wav" --from "$(secs "$1")" --to "$(secs "$2")" --tone "$3" "$4" | awk '{ print $2, $5 }'; }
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
    fi
    # The results: "GetResultData" (once their opening has played, frame 3706) starts the count of the score, 2 s, then of the first
    # bonus, whose sound ("Bonus2.ogg", a 700 Hz click) comes then.
    in_order "$work/first.txt" 'Flash trace: movie results.swf calls GetResultData()' \
        'movie results.swf invoke _root.setBonusText(0, <BONUS.PERFECT>)' 'Flash trace: movie results.swf calls NavEvent("next")'
    heard "no bonus sound while the score counts" 3706 3816 700 700 below -60
    heard "the first bonus's sound" 3820 3836 700 700 above -35
    # The second dance, at rest (its soundtrack from frame 4728, the Plus button at 6220): the meter stays under
    # 0.3, so from the first move scored on the score manager asks for the commentary of that band, which speaks
    # only once 15 s of the dance have passed: nothing centred in the first 15 s, a voice line (centred, over the
    # soundtrack's two side tones) after them.
    # centred <what> <from> <to> <above|below> <dB>: the level of what both sides share above or below a level
    centred() {
        local level
        level=$("$probe" "$wav" --from "$(secs "$2")" --to "$(secs "$3")" --centre | awk '{ print $2 }')
        if ! awk -v l="$level" -v how="$4" -v db="$5" 'BEGIN { exit (how == "above" ? l > db : l < db) ? 0 : 1 }'; then
            echo "FAIL first: $1 (frames $2 to $3, centred $4 $5 dB): $level"; failed=1
        fi
    }
    centred "no commentary in the rest's first 15 s" 4728 5627 below -60
    centred "the commentary after 15 s of rest" 5627 6220 above -45
    in_order "$work/first.txt" 'dance: slot 0 move 4' 'flow: Dance/Results' 'game: quit from the pause menu' \
        'preview: TRACK:/MorningGroove/preview.ogg plays' \
        'preview: TRACK:/MorningGroove/preview.ogg ended, the menu music comes back'
    heard "the title music after the games" 6820 6890 "$tl" "$tr" above -35
    heard "the preview" 7390 7650 494 741 above -35
    heard "the preview's sides" 7390 7650 741 494 below -50
    heard "no menu music under the preview" 7390 7650 "$tl" "$tr" below -60
    heard "the menu music back after the preview" 7850 8090 "$tl" "$tr" above -35
    expect "$work/first.txt" "sound: TV output written, at most"
fi

# The labels of the pause and play-again menus the dance script leaves out, pressed where the pictures of each
# language show them (label-choices.sh), in a run a language from a start on the storage of its run above (restart
# code 2: no reminder, no logo): a dance at rest paused, resumed and paused again, a MotionPlus plugged in, the
# remote calibrated, quitting confirmed, the same track again, paused and quit, and a new track. The places come
# from the pictures of the runs above: with TAVIMO_RUN_REPEATS=0, which takes none, the run is left out.
if repeats; then
for language in english:nand french:nand german:nand-de spanish:nand-es italian:nand-it dutch:nand-nl; do
    lang=${language%:*} name="pause-tour-${language%:*}"
    rm -rf "$work/$name-nand"; cp -r "$work/${language#*:}" "$work/$name-nand"
    { echo "@0 remote 0 connect"; echo "@0 remote 0 accel 0 1 0"
      label_presses "$lang" 4:3 300 "playerphoto.swf <BUTTON.NEXT>" "menumain.swf <MENU.PLAY>" \
          'trackselect.swf "Morning Groove"' "trackselect.swf <BUTTON.START>"
      printf '@800 remote 0 buttons PLUS\n@806 remote 0 buttons\n@820 remote 0 extension mpls\n'
      label_presses "$lang" 4:3 850 "pause.swf <BUTTON.RESUME>"
      printf '@950 remote 0 buttons PLUS\n@956 remote 0 buttons\n'
      label_presses "$lang" 4:3 1000 "pause.swf <BUTTON.CALIBRATE>"
      label_presses "$lang" 4:3 1450 "pause.swf <BUTTON.QUIT>" "dialogmessage.swf <LABEL.YES>"
      label_presses "$lang" 4:3 1600 "menuplayagain.swf <BUTTON.AGAIN>"
      printf '@1950 remote 0 buttons PLUS\n@1956 remote 0 buttons\n'
      label_presses "$lang" 4:3 2000 "pause.swf <BUTTON.QUIT>" "dialogmessage.swf <LABEL.YES>"
      label_presses "$lang" 4:3 2150 "menuplayagain.swf <BUTTON.NEWTRACK>"
      echo "@2250 console power"; } >"$work/$name.script"
    run "$name" TAVIMO_LANGUAGE="$lang" TAVIMO_STORAGE="$work/$name-nand" TAVIMO_RESTART_CODE=2 \
        TAVIMO_SCRIPT="$work/$name.script"
    labels_pressed "$work/$name.txt" "$name" "$lang"
    chose_labels "$name" "pause.swf <BUTTON.RESUME>" "pause.swf <BUTTON.CALIBRATE>" "pause.swf <BUTTON.QUIT>" \
        "dialogmessage.swf <LABEL.YES>" "menuplayagain.swf <BUTTON.AGAIN>" "menuplayagain.swf <BUTTON.NEWTRACK>"
done
fi

[ "$failed" = 0 ] && echo "all passed"
exit "$failed"
