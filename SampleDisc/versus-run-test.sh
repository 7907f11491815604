#!/usr/bin/env bash
# Plays the sample disc's versus script, a two-player game of two rounds played with the remotes alone, with the
# trace of the movies' calls into the game and of the game's calls into them; checks the run's lines: each choice
# of the player from the remote through the movie's own code to the game, the name entry that finds no
# keyboard, remote 1's A answered once by the second-controller movie, the second player's ring where remote 1
# points on the screens that take its pointer, two dances of both players with their
# own motion and their ranks, each result showing its rank before it is left, the top ten's one row a round, the
# presenter's introduction of each player's result, the standings after each round highest first with names and
# teams, the comment the standings pick, back to the menus and power off. A second run, on a French console,
# checks that the standings after round one draw only French words and what the game sent, in a picture; the
# script runs on German, Spanish, Italian and Dutch consoles too, and every screen each run reaches is read from
# its picture (screen-texts.sh).
# Usage: versus-run-test.sh <tavimo> <versus script> <work folder>
set -uo pipefail
game="$1"; script="$2"; work="$3"
rm -rf "$work"; mkdir -p "$work"
failed=0
. "$(dirname "$0")/shown-keys.sh"
. "$(dirname "$0")/frame-probe.sh"
. "$(dirname "$0")/screen-texts.sh"
. "$(dirname "$0")/run-repeats.sh"
. "$(dirname "$0")/label-choices.sh"

run() {  # run <name> <language of the string tables, e.g. en-us> [VAR=value...]: one traced run of the versus
         # script into $work/<name>.txt, which $out then names; no key shown untranslated, no text cut, no
         # call dropped or unanswered, the standings and the top ten draw no word of their own, and a press on a
         # label chooses that label's choice (label-choices.sh)
    local name="$1" language="$2" status; shift 2
    out="$work/$name.txt"
    env TAVIMO_SCRIPT="$script" TAVIMO_TRACE_MOVIES=1 TAVIMO_TRACE_TEXTS=1 "$(screens_of "$name")" "$@" "$game" \
        >"$out" 2>&1
    status=$?
    [ "$status" = 0 ] || { echo "FAIL $name: exit status $status"; tail -30 "$out"; failed=1; }
    shown_keys "$out" "$name"
    whole_run "$out" "$name"
    read_screens "$out" "$name"
    label_places "$out" "$name" "$@"
    for movie in roundresults.swf top10.swf; do
        shown_words "$out" "$name" "$movie" "$(dirname "$0")"/pak/language/*_"$language".xml
    done
}
# The run writes the loading screen of round one once it lists the players (display copy 1150).
run versus en-us TAVIMO_STORAGE="$work/nand" TAVIMO_FRAME_PNG="$work/loading-frame.png" TAVIMO_FRAME_PNG_AT=1150

expect() {  # expect <fixed text>: the text is on one of the run's lines (the run's output in $out)
    grep -qF -- "$1" "$out" || { echo "FAIL $(basename "$out"): no line with: $1"; failed=1; }
}
expect_count() {  # expect_count <n> <fixed text>: exactly n of the run's lines hold the text
    local n
    n=$(grep -cF -- "$2" "$out")
    [ "$n" = "$1" ] || { echo "FAIL $(basename "$out"): $n lines, not $1, with: $2"; failed=1; }
}
in_order() {  # in_order <text>...: the first line with each text after the line found for the text before
    local last=0 line
    for text in "$@"; do
        line=$(tail -n +$((last + 1)) "$out" | grep -nF -m1 -- "$text" | cut -d: -f1)
        if [ -z "$line" ]; then echo "FAIL $(basename "$out"): no line with: $text after line $last"; failed=1; return; fi
        last=$((last + line))
    done
}
chain() {  # chain <event> <handler> <call>: the three lines one after the other (other handlers between)
    awk -v e="$1" -v h="$2" -v c="$3" 'index($0, e) { s = 1; next } s == 1 && index($0, h) { s = 2; next }
        s == 2 && index($0, c) { found = 1; exit } /takes / { s = index($0, e) ? 1 : 0 } END { exit !found }' \
        "$out" || { echo "FAIL $(basename "$out"): no chain $1 / $2 / $3"; failed=1; }
}

# The script does what the players do: no line of it hands the game a movie's call or load.
grep -q '^@[0-9]* *movie ' "$script" && { echo "FAIL $script: the script makes a movie's call or load"; failed=1; }
# Each choice goes from the remote through the movie's own code to the game, one line a step: the event the kit
# took, the button or handler it ran, the call the movie made.
chain "movie menumain.swf takes mouse 0 up at 480, 510" "runs _root.versusButton.onRelease" "calls SetRounds(2)"
chain "movie trackselect.swf takes mouse 0 up at 640, 196" "runs _root.row1.onRelease" "calls SetTrack(-1, 1)"
chain "movie trackselect.swf takes mouse 0 up at 640, 600" "runs _root.versionButton.onRelease" "calls SetLongTrack(false)"
chain "movie trackselect.swf takes mouse 0 up at 1040, 600" "runs _root.danceButton.onRelease" 'calls NavEvent("dance")'
chain "movie versus.swf takes mouse 0 up at 640, 400" "runs _root.playersButton.onRelease" 'calls NavEvent("players")'
chain "movie playersetup.swf takes mouse 0 up at 640, 340" "runs _root.nameButton.onRelease" "calls ShowKeyboard(1)"
chain "movie playersetup.swf takes mouse 0 up at 800, 600" "runs _root.nextButton.onRelease" 'calls NavEvent("next")'
chain "movie secondcontroller.swf takes mouse 0 up at 800, 600" "runs _root.nextButton.onRelease" 'calls NavEvent("next")'
chain "movie versus.swf takes mouse 0 up at 640, 300" "runs _root.startButton.onRelease" 'calls NavEvent("start")'
chain "movie results.swf takes key down 13" "runs onKeyDown of a Key listener" 'calls NavEvent("intro")'
chain "movie resultsfeedback.swf takes key down 13" "runs onKeyDown of a Key listener" 'calls NavEvent("next")'
chain "movie roundresults.swf takes key down 13" "runs onKeyDown of a Key listener" 'calls NavEvent("next")'
chain "movie gameresults.swf takes mouse 0 up at 640, 420" "runs _root.roundButton.onRelease" 'calls NavEvent("round")'
chain "movie menuplayagainmulti.swf takes mouse 0 up at 640, 600" "runs _root.quitButton.onRelease" 'calls NavEvent("quit")'
# Round two's track from the game's own track selection.
in_order 'flow: Dance/TrackSelectGame' 'movie trackselect.swf calls SetTrack(-1, 0)' 'flow: Dance/TrackChosen' \
    'dance: "Morning Groove" starts, short version'

# The game: two players, a team game of two rounds; both rounds danced, the game's results, the menus.
expect 'game: 2 players, mode 2, 2 rounds, "City Lights" (short)'
expect_count 2 'game: flow to group VS'
expect 'game: flow to Results_Game/RootMulti'
expect 'game: back to the menus'
expect 'Tavimo left the program: power off'

# The player set-up's name entry: no keyboard on this console, so it ends as cancelled and no name comes back.
expect 'Flash trace: movie playersetup.swf calls ShowKeyboard(1)'
expect 'name entry: no keyboard free for the name of player 1, the entry ends as cancelled'
expect_count 0 'invoke _root.updatePlayerName'

# The second remote's A, held for several frames: the movie is asked once, answers yes and says the player is
# ready.
expect_count 1 'Flash trace: movie secondcontroller.swf invoke _root.xPressed() -> true'
expect_count 0 'Flash trace: movie secondcontroller.swf invoke _root.xPressed() -> false'
expect 'Flash: movie secondcontroller.swf shows "Ready!"'
# The menus of the game label their buttons; the results intro shows the presenter in its frame.
for text in 'versus.swf shows "Start"' 'versus.swf shows "Players"' 'playersetup.swf shows "Enter your name"' \
    'secondcontroller.swf shows "Player 2: press A"' 'gameresults.swf shows "Same track"' \
    'gameresults.swf shows "Round Results"' 'menuplayagainmulti.swf shows "New track"' \
    'resultsfeedback.swf shows "Next"'; do
    expect "Flash: movie $text"
done
expect 'Flash trace: movie resultsfeedback.swf load "img://pimsa_640x480" into _root.pimsa: 640x480'

# The two-player loading screen lists the players it asks about, a row each under its headings: the names and
# the teams (counted from 1) the game answers, in the picture too (the white of each row's name and team, and
# nothing under the second row; the boxes keep inside the panel's border).
in_order 'movie loadingmulti.swf calls GetLeftPlayer()' 'movie loadingmulti.swf call GetLeftPlayer -> 1' \
    'movie loadingmulti.swf calls GetPlayerName(1)' 'movie loadingmulti.swf call GetPlayerName -> "Guest"' \
    'movie loadingmulti.swf calls GetRightPlayer()' 'movie loadingmulti.swf calls GetPlayerTeam(2)' \
    'movie loadingmulti.swf call GetPlayerTeam -> 1' 'movie loadingmulti.swf calls PimsaFinished()' \
    'dance: "City Lights" starts'
for text in 'shows "Player"' 'shows "Team"' 'shows "Guest\nGuest 2"' 'shows "1\n2"'; do
    expect "Flash: movie loadingmulti.swf $text"
done
expect 'frame picture: display copy 1150 written'
box() {  # box <png> <rows from> <rows to> <x from> <x to>: the white pixels of a text in that box
    local n=0 y; for y in $(seq "$2" "$3"); do n=$((n + $(near "$1" "$y" "$4" "$5" ffffff 111))); done; echo "$n"
}
for row in "first 140 149" "second 152 161"; do
    set -- $row
    [ "$(box "$work/loading-frame.png" "$2" "$3" 395 540)" -gt 0 ] && [ "$(box "$work/loading-frame.png" "$2" "$3" 545 595)" -gt 0 ] ||
        { echo "FAIL loading-frame.png: the $1 player's row shows no name or no team"; failed=1; }
done
[ "$(box "$work/loading-frame.png" 163 185 395 595)" = 0 ] ||
    { echo "FAIL loading-frame.png: the players' panel shows a row past the two players"; failed=1; }

# The second player's ring where remote 1 points (stage 1160, 80: picture 580, 95) on the versus screen, which
# takes the second player's pointer, and on no results screen, which does not: as the run says it drew it into
# the screens' pictures, and yellow on the versus screen's picture there.
if [ -f "$work/versus.pictured" ]; then  # (no pictures with TAVIMO_RUN_REPEATS=0)
    picture=$(sed -n 's/^screen picture: \([^ ]*-versus\.png\) written .*/\1/p' "$out" | head -1)
    ring=$(sed -n "s|^screen picture: $picture draws cursor43.swf _root.pointer1 at x \(.*\) to \(.*\), y \(.*\) to \(.*\)$|\1 \2 \3 \4|p" "$out")
    awk -v box="$ring" 'BEGIN { n = split(box, b, " "); exit !(n == 4 && b[1] <= 580 && 580 <= b[2] && b[3] <= 95 && 95 <= b[4]) }' ||
        { echo "FAIL versus: the versus screen's picture ($picture) has no ring of the second player's at remote 1's point"; failed=1; }
    [ -z "$picture" ] || "$pngprobe" "$picture" 580,95=ffd040~64 >/dev/null ||
        { echo "FAIL $picture: no yellow ring at remote 1's point"; "$pngprobe" "$picture" 580,95; failed=1; }
    grep -q '^screen picture: [^ ]*-results\.png draws [^ ]* _root\.pointer1 ' "$out" &&
        { echo "FAIL versus: a results screen's picture has the second player's ring"; failed=1; }
fi

# Two dances, both slots scored from their own remote: the dancing player scores above the one standing still
# (player 1 in round one, player 2 in round two).
expect 'dance: "City Lights" starts, short version'
expect 'dance: "Morning Groove" starts, short version'
expect 'dance: slot 1 move'
sed -n 's/^game: player \([0-9]*\) dance score \([0-9]*\), total \([0-9]*\),.*/\1 \2 \3/p' "$out" >"$work/scores.txt"
awk 'NR == 1 && $1 == 1 { a = $2 } NR == 2 && $1 == 2 { b = $2 } NR == 3 && $1 == 1 { c = $2 } NR == 4 && $1 == 2 { d = $2 }
     END { exit !(NR == 4 && a > b && d > c) }' "$work/scores.txt" ||
    { echo "FAIL versus.txt: the dances' scores are not player 1 ahead, then player 2 ahead:"; cat "$work/scores.txt"
      failed=1; }

# Each dance's rank: the dancing player's dance, every part and move Perfect, is worth the track's maximum and
# ranks A+; the one standing still ranks F.
sed -n 's/^game: player \([0-9]*\) dance score [0-9]*, total [0-9]*, rank \(.*\)$/\1 \2/p' "$out" | tr '\n' ' ' \
    >"$work/ranks.txt"
[ "$(cat "$work/ranks.txt")" = "1 A+ 2 F 1 F 2 A+ " ] ||
    { echo "FAIL versus.txt: the dances' ranks (player, rank) are: $(cat "$work/ranks.txt")"; failed=1; }

# Each result shows its rank before the player presses on (the A+ once the score and bonuses have counted), and
# the top ten the one place each round's dance took, nothing for the places nobody holds.
grades=$(awk '/movie results.swf invoke _root.showGrade\(/ { sub(/.*showGrade\(/, ""); sub(/\).*/, ""); shown = $0 }
              /Flash trace: movie results.swf calls NavEvent\("(next|intro)"\)/ { printf "%s|", shown == "" ? "none" : shown; shown = "" }' "$out")
[ "$grades" = "0, 0|1, 4|0, 4|1, 0|" ] ||
    { echo "FAIL versus.txt: the grades (player, grade) shown before each result is left: $grades"; failed=1; }
for text in 'results.swf shows "A+"' 'results.swf shows "F"' 'top10.swf shows "1.  Guest  2755\n"' \
    'top10.swf shows "1.  Guest 2  3340\n"'; do
    expect "Flash: movie $text"
done
grep -F 'Flash: movie top10.swf shows' "$out" | grep -q '[0-9]\.  *[0-9]' &&
    { echo "FAIL versus.txt: the top ten shows a place nobody holds"; failed=1; }

# The presenter introduces each player's result of round two: the first player's, then the second's.
expect_count 2 'Flash trace: movie resultsfeedback.swf calls PlayFeedbackVideo()'
grep -o 'menu videos: UI_Videos/ResultsIntro plays (".*")' "$out" >"$work/intros.txt"
printf '%s\n' 'menu videos: UI_Videos/ResultsIntro plays ("ResultsIntroFirstPlayerMultiPlayer")' \
    'menu videos: UI_Videos/ResultsIntro plays ("ResultsIntroSecondPlayerMultiPlayer")' >"$work/intros-expected.txt"
cmp -s "$work/intros.txt" "$work/intros-expected.txt" ||
    { echo "FAIL versus.txt: the results intros differ:"; diff "$work/intros-expected.txt" "$work/intros.txt"; failed=1; }

# The standings after round one and after round two: one row per player, highest total first, with the
# guest's name and team (player 1 in team 0, player 2 in team 1); the totals are those the dances printed.
# The comment on them is the team table's: a lead of 0 a dead heat, of at least 15 % of the leader's total
# winning, else close; round one's collections, then the last round's.
awk '
    /^game: player [0-9]+ dance score/ {
        sub(",", "", $8); total[$3] = $8; done[$3] = 1
        if (done[1] && done[2]) {
            ++round
            first = total[1] >= total[2] ? 1 : 2
            second = 3 - first
            rows[round] = row(first) "\n" row(second)
            lead = total[first] - total[second]
            if (round == 1) name = lead == 0 ? "DeadHeat1stRound" : lead >= 0.15 * total[first] ? "TeamWinning1stRound" : "ResultsClose1stRound"
            else name = lead == 0 ? "ResultsTieBreakerLastRound" : lead >= 0.15 * total[first] ? "ResultsTeamWinsLastRound" : "ResultsAreCLoseLastRound"
            video[round] = "menu videos: UI_Videos/RoundResults plays (\"EndOfRoundTeamBattle" name "\")"
            delete done
        }
    }
    function row(p) { return "_root.pushItem(" p ", " (p == 1 ? "Guest" : "Guest 2") ", " p - 1 ", " total[p] ")" }
    END { for (r = 1; r <= round; ++r) print rows[r] "\n" video[r] }
' "$out" >"$work/standings-expected.txt"
grep -e 'movie roundresults.swf invoke _root.pushItem(' -e 'menu videos: UI_Videos/RoundResults plays' "$out" |
    grep -o '_root.pushItem(.*)\|menu videos: UI_Videos/RoundResults plays (".*")' >"$work/standings.txt"
if [ "$(wc -l <"$work/standings-expected.txt")" != 6 ] || ! cmp -s "$work/standings.txt" "$work/standings-expected.txt"; then
    echo "FAIL versus.txt: the standings after the rounds differ:"
    diff "$work/standings-expected.txt" "$work/standings.txt"
    failed=1
fi
expect_count 2 'Flash trace: movie roundresults.swf calls PlayFeedbackVideo()'
expect_count 4 'Flash trace: movie roundresults.swf invoke _root.pushTeamItem('

# A French console on a new storage, with a picture of the standings after round one (display copy 4480 written
# once their rows are in): no key untranslated; the standings and the top ten draw no word of their own, every
# word one of the French string tables' or a name the game sent; the standings' headings in French, each column
# of rows the names, teams (counted from 1) and totals the game pushed in round one, in the order it pushed them.
if repeats; then
run french fr-fr TAVIMO_STORAGE="$work/nand-fr" TAVIMO_LANGUAGE=french \
    TAVIMO_FRAME_PNG="$work/standings-frame.png" TAVIMO_FRAME_PNG_AT=4480
round_one="$work/french-round-one.txt"
sed '/^frame picture: display copy 4480 written/q' "$out" >"$round_one"
while IFS= read -r text; do
    expect "Flash: movie roundresults.swf shows \"$text\""
done < <(printf '%s\n' "Résultats de la manche" Joueur Équipe Score
         awk '/movie roundresults.swf invoke _root.pushItem\(/ {
                  sub(/.*pushItem\(/, ""); sub(/\) -> .*/, ""); split($0, a, ", ")
                  names = names a[2] "\\n"; teams = teams (a[3] + 1) "\\n"; totals = totals a[4] "\\n" }
              END { print names; print teams; print totals }' "$round_one")
n=$(grep -cF 'Flash trace: movie roundresults.swf invoke _root.pushItem(' "$round_one")
[ "$n" = 2 ] || { echo "FAIL french.txt: $n rows pushed to the standings of round one, not 2"; failed=1; }
# In the picture (rows of text some 7 pixels high, two rows each table): the headings (light green) above the
# players' names, teams and totals and above the teams' numbers and totals, the two rows of each table below them
# (white), and no third row in the players' table.
expect "frame picture: display copy 4480 written"
for y in 119 121 123 135 137 146 148 156 158 160 247 249 264 266 275 277; do
    "$pngprobe" "$work/standings-frame.png" --row "$y" | sed "s/^/$y /"
done >"$work/standings-rows.txt"
for part in "Joueur 80 360 c0e0a0 119 121 123" "Équipe 370 460 c0e0a0 119 121 123" "Score 470 580 c0e0a0 119 121 123" \
    "names 80 360 ffffff 135 137 146 148" "teams 370 460 ffffff 135 137 146 148" "totals 470 580 ffffff 135 137 146 148" \
    "Équipe 80 360 c0e0a0 247 249" "Score 470 580 c0e0a0 247 249" \
    "teams 80 360 ffffff 264 266 275 277" "totals 470 580 ffffff 264 266 275 277" "nothing 80 580 ffffff 156 158 160"; do
    set -- $part
    n=$(near_rows "$work/standings-rows.txt" "$2" "$3" "$4" 40 "${@:5}")
    if [ "$1" = nothing ]; then [ "$n" = 0 ]; else [ "$n" -gt 0 ]; fi ||
        { echo "FAIL standings-frame.png: $n pixels for the $1 at x $2 to $3, y ${*:5}"; failed=1; }
done

# The whole script on German, Spanish, Italian and Dutch consoles, each on a new storage.
for language in german:de-de spanish:es-es italian:it-it dutch:nl-nl; do
    run "versus-${language#*:}" "${language#*:}" TAVIMO_STORAGE="$work/nand-${language#*:}" TAVIMO_LANGUAGE="${language%:*}"
    expect 'game: flow to Results_Game/RootMulti'
    expect 'Tavimo left the program: power off'
done
fi

# The labels of the versus screens the versus script leaves out, pressed where the pictures of each language show
# them (label-choices.sh), in a run a language from a start on the storage of its run above (restart code 2: no
# reminder, no logo): a versus game's track chosen, its versus screen's players, the player set-up's back, players
# again, next, the second remote's back, back again and the versus screen's quit, the play-again menu's new track,
# the track again to the versus screen's quit, and the play-again menu's same track. The places come from the
# pictures of the runs above: with TAVIMO_RUN_REPEATS=0, which takes none, the run is left out.
if repeats; then
for language in english:nand french:nand-fr german:nand-de-de spanish:nand-es-es italian:nand-it-it dutch:nand-nl-nl; do
    lang=${language%:*} name="setup-tour-${language%:*}"
    rm -rf "$work/$name-nand"; cp -r "$work/${language#*:}" "$work/$name-nand"
    { echo "@0 remote 0 connect"; echo "@200 remote 1 connect"
      label_presses "$lang" 4:3 300 "playerphoto.swf <BUTTON.NEXT>" "menumain.swf <MENU.VERSUS>" \
          'trackselect.swf "City Lights"' "trackselect.swf <BUTTON.START>" "versus.swf <MENU.PLAYERSETUP>" \
          "playersetup.swf <BUTTON.BACK>" "versus.swf <MENU.PLAYERSETUP>" "playersetup.swf <BUTTON.NEXT>" \
          "secondcontroller.swf <BUTTON.BACK>" "playersetup.swf <BUTTON.BACK>" "versus.swf <BUTTON.QUIT>" \
          "menuplayagainmulti.swf <BUTTON.NEWTRACK>" 'trackselect.swf "City Lights"' "trackselect.swf <BUTTON.START>" \
          "versus.swf <BUTTON.QUIT>" "menuplayagainmulti.swf <BUTTON.AGAIN>"
      echo "@1200 console power"; } >"$work/$name.script"
    env TAVIMO_SCRIPT="$work/$name.script" TAVIMO_STORAGE="$work/$name-nand" TAVIMO_LANGUAGE="$lang" \
        TAVIMO_RESTART_CODE=2 TAVIMO_TRACE_MOVIES=1 "$game" >"$work/$name.txt" 2>&1 ||
        { echo "FAIL $name: exit status $?"; failed=1; }
    whole_run "$work/$name.txt" "$name"
    labels_pressed "$work/$name.txt" "$name" "$lang"
    chose_labels "$name" "playersetup.swf <BUTTON.BACK>" "secondcontroller.swf <BUTTON.BACK>" "versus.swf <BUTTON.QUIT>" \
        "menuplayagainmulti.swf <BUTTON.NEWTRACK>" "menuplayagainmulti.swf <BUTTON.AGAIN>"
done
fi

[ "$failed" = 0 ] && echo "all passed"
exit "$failed"
