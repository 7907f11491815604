#!/usr/bin/env bash
# Runs the built game on the sample disc, headless, and checks what it prints: the first start creates and
# saves the profile and reaches the menus; a second start loads it; restart codes 1 and 2 skip the
# wrist-strap reminder and the logo; a damaged save leads to the storage dialog; the remotes' notices hold
# the game and go again (controllers-script.txt beside the default script). The track catalogue is listed and
# the covers of the console language are read (English, then French). A first start in each language a console
# can run shows the reminder in its language and the clock question's labels each in its own button (read from
# its picture with frametext), and the default script on a Japanese console; the options, controllers and
# progress scripts run again in every other language of the disc. Every screen the default, options, controllers
# and progress scripts reach is read from its picture in every language of the disc (screen-texts.sh). No
# run draws a text its field cuts or one with a character the font has no glyph for, and no call of a run's
# script finds no view of its movie.
# With wavprobe, the title music and the HOME Button Menu's silence are checked in a recording of the TV.
# Usage: game-run-test.sh <tavimo> <default script> <work folder> [<wavprobe>]
set -uo pipefail
game="$1"; script="$2"; work="$3"; probe="${4:-}"
rm -rf "$work"; mkdir -p "$work"
failed=0
. "$(dirname "$0")/shown-keys.sh"
. "$(dirname "$0")/frame-probe.sh"
. "$(dirname "$0")/screen-texts.sh"
. "$(dirname "$0")/run-repeats.sh"
. "$(dirname "$0")/label-choices.sh"

run() {  # run <name> <storage> [VAR=value...]: every text drawn whole, every call of the script taken, every
         # call of the game answered by a function of its movie
    local name="$1" storage="$2"; shift 2
    env TAVIMO_SCRIPT="$script" TAVIMO_STORAGE="$storage" TAVIMO_FRAME_LIMIT=3000 TAVIMO_TRACE_TEXTS=1 \
        TAVIMO_TRACE_MOVIES=1 "$@" "$game" \
        >"$work/$name.out" 2>&1
    local status=$?
    if [ $status -ne 0 ]; then echo "FAIL $name: exit status $status"; failed=1; fi
    whole_run "$work/$name.out" "$name"
}
run_screens() {  # run_screens <name> <storage> <console language> [VAR=value...]: `run`, every screen it reaches
                 # read from its picture (with always_pictures=always even with TAVIMO_RUN_REPEATS=0); a screen
                 # read in an earlier run in the language is not read again; its labels' places gathered and its
                 # presses on them checked (label-choices.sh)
    local name="$1" storage="$2" lang="$3"; shift 3
    run "$name" "$storage" TAVIMO_LANGUAGE="$lang" "$(screens_of "$name" "${always_pictures:-}")" \
        TAVIMO_SCREEN_PNG_SEEN="$work/seen-$lang" "$@"
    read_screens "$work/$name.out" "$name"
    label_places "$work/$name.out" "$name" TAVIMO_LANGUAGE="$lang" "$@"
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
shown_keys "$work/first.out" first
for text in "start: wrist-strap reminder AAA/ZuzEzidoEN.swf" "start: logo played" "save: new profile created" \
            'flow: group "Intro"' "start: high-score tables on" 'flow: group "Main"' "start: menus running" \
            "save: profile saved" "menu videos: 40 collections, idle video UI_Videos/Idle" \
            "peak use" "Tavimo left the program: power off"; do
    expect first "$text"
done
# The main menu draws its title and both buttons' labels.
for text in '"Main Menu"' '"Play"' '"Options"'; do expect first "Flash: movie menumain.swf shows $text"; done
# The introduction's speech node: one of its two lines, in the console language's folder.
in_order first 'flow: group "Intro"' "speech: menu line UI_Speech/Speech/en-us/INTRO00" 'flow: group "Main"'
[ -f "$work/nand/title/00010000/52555641/data/TavimoApp" ] || { echo "FAIL first: no save file"; failed=1; }
# The track catalogue: both tracks, easiest first, listed once the catalogue is loaded; the covers of the
# console language are read into the cover cache, which is still there when the memory report is printed.
in_order first "start: track catalogue" "start: track catalogue loaded, 2 tracks, easiest first" \
    '  track 1: "Morning Groove"' '  track 2: "City Lights"' "image cache albam_art: 20 bitmap slots of 256 x 256" \
    "image cache albam_art: read TRACK:/MorningGroove/cover_en-us.jpg" \
    "image cache albam_art: read TRACK:/CityLights/cover_en-us.jpg" "start: menus running" "Memory report"
# The track selection: the styles and tracks, a preview of the second track, which stops when the screen is
# left, and the second track chosen.
in_order first "start: menus running" 'Flash trace: movie trackselect.swf call GetHighscore -> 0' 'flow: Main/TrackSelect' \
    'track select: "City Lights" chosen' 'preview: stopped, the menu music is back'
# Each choice the script relies on goes from the remote through the movie's own code to the game, one line a
# step: the event the kit took, the handler it ran, the call the movie made.
# whole_button <png> <frametext's lines of it> <label>: frametext read the label on the picture, and the face of its
# button is whole: in the column just left of the label, the face's colour runs from the label's middle up and down
# to the button's white border (a band drawn over a part of the button ends it on a darker face instead).
whole_button() {
    local png="$1" texts="$2" label="$3" at
    at=$(LC_ALL=C awk -v want="$label" '{ t = $0; sub(/^[^"]*"/, "", t); sub(/"( \(.*\))?$/, "", t)
        if (t == want) { split($3, wh, "x"); printf "%d %d\n", $1 - 4, $2 + wh[2] / 2; exit } }' "$texts")
    [ -n "$at" ] || { echo "FAIL $(basename "$png"): frametext reads no \"$label\""; failed=1; return; }
    set -- $at
    "$pngprobe" "$png" --rows $(($2 - 60)) $(($2 + 60)) | awk -v x="$1" -v y="$2" '
        function hex(s, i, v) { v = 0; for (i = 1; i <= length(s); i++) v = v * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1; return v }
        function near(a, b, tol, k, d) { for (k = 0; k < 3; k++) { d = hex(substr(a, 2 * k + 2, 2)) - hex(substr(b, 2 * k + 2, 2)); if (d > tol || -d > tol) return 0 } return 1 }
        $2 == x { c[$1] = tolower($3) }
        END { face = c[y]; for (up = y; up in c && near(c[up], face, 8); up--); for (down = y; down in c && near(c[down], face, 8); down++);
              if (!near(c[up], "#ffffff", 48) || !near(c[down], "#ffffff", 48)) {
                  printf "the face %s at x %d runs from y %d to %d, between %s and %s, not the white border\n", face, x, up + 1, down - 1, c[up], c[down]; exit 1 } }' \
        >"$work/button.txt" || { echo "FAIL $(basename "$png"): the button of \"$label\" is not whole: $(cat "$work/button.txt")"; failed=1; }
}
chain() {  # chain <name> <event> <handler> <call>: the three lines one after the other (other handlers between)
    awk -v e="$2" -v h="$3" -v c="$4" 'index($0, e) { s = 1; next } s == 1 && index($0, h) { s = 2; next }
        s == 2 && index($0, c) { found = 1; exit } /takes / { s = index($0, e) ? 1 : 0 } END { exit !found }' \
        "$work/$1.out" || { echo "FAIL $1: no chain $2 / $3 / $4"; failed=1; }
}
chain first "movie zuzezidoen.swf takes key down 13" "runs onKeyDown of a Key listener" "calls CloseStrapScreen()"
chain first "movie exceptionhandler.swf takes key down 13" "runs onKeyDown of a Key listener" 'calls ExceptionSignal("A")'
chain first "movie playerphoto.swf takes mouse 0 up at 640, 600" "runs _root.doneButton.onRelease" 'calls NavEvent("done")'
chain first "movie menumain.swf takes mouse 0 up at 480, 430" "runs _root.playButton.onRelease" 'calls NavEvent("play")'
chain first "movie trackselect.swf takes key down 39" "runs onKeyDown of a Key listener" "calls GetTracks(0)"
chain first "movie trackselect.swf takes key down 40" "runs onKeyDown of a Key listener" "calls PlayPreview(-1, 1)"
chain first "movie trackselect.swf takes mouse 0 up at 640, 600" "runs _root.versionButton.onRelease" "calls SetLongTrack(false)"
chain first "movie trackselect.swf takes mouse 0 up at 640, 196" "runs _root.row1.onRelease" "calls SetTrack(-1, 1)"
chain first "movie trackselect.swf takes key down 27" "runs onKeyDown of a Key listener" 'calls NavEvent("back")'
# The movies that tell the game their timeline ended do so from their last frame, the rest on opening.
for text in "movie logointro.swf calls finished()" 'movie intro.swf calls NavEvent("next")' \
    "movie menumain.swf calls GetPlatform()" "movie trackselect.swf calls GetStyles()" \
    'movie menumain.swf load "img://pimsa_640x480" into _root.pimsa: 640x480'; do
    expect first "Flash trace: $text"
done
# The track selection marks the chosen track and shows its title by the cover, and the version it turned to.
for text in '"Short version"' '"City Lights"'; do expect first "Flash: movie trackselect.swf shows $text"; done
expect first "preview: TRACK:/CityLights/preview.ogg plays"
peak=$(sed -n 's/^  peak use \([0-9]*\) of .*/\1/p' "$work/first.out" | tail -1)
mem2=$(sed -n 's/^  MEM2 Heap Allocator *used *\([0-9]*\) .*/\1/p' "$work/first.out" | tail -1)
if [ -z "$peak" ] || [ "$peak" -gt $((88 * 1048576)) ]; then echo "FAIL first: peak use '$peak' beyond 88 MiB"; failed=1; fi
if [ -z "$mem2" ] || [ "$mem2" -lt $((20 * 256 * 256 * 4)) ]; then
    echo "FAIL first: the second memory holds $mem2 bytes, less than the 20 cover slots"; failed=1
fi

# The presenter's video in a menu: the second run writes the frame of display copy 880, after the main menu's
# frame has loaded "img://pimsa_640x480" (default script, frame 800), for the check after its lines; and the
# track selection's at 740, once the chosen track's cover has loaded into its frame (frame 735).
export TAVIMO_FRAME_PNG="$work/menu.png" TAVIMO_FRAME_PNG_AT=740,880
run second "$work/nand"
expect second "start: profile loaded"
refuse second "save: new profile created"
# The presenter's video in a menu: the frame under the main menu's title shows the video's current picture at
# probe pixels (the video's dark ground and the presenter's figure), the main menu's panel beside it, the menu
# background at the side, and below the frame, clear of it, the play and options buttons (their blue left of their labels).
unset TAVIMO_FRAME_PNG TAVIMO_FRAME_PNG_AT
expect second 'Flash trace: movie menumain.swf load "img://pimsa_640x480" into _root.pimsa: 640x480'
expect second "frame picture: display copy 880 written"
"$pngprobe" "$work/menu-880.png" 250,180=020d13~32 320,180=f6c6df~48 225,180=a03120~16 600,228=213f80~16 \
    170,255=315f9f~16 330,300=315f9f~16 >"$work/menu-frame.txt" 2>&1 ||
    { echo "FAIL menu-frame.png: a probe pixel is off"; cat "$work/menu-frame.txt"; failed=1; }
# The title and the labels in white: the title above the frame (y 86 to 96), each label inside its button
# ("Play" at x 200 to 280, y 256 to 266; "Options" at x 360 to 440, y 294 to 304).
white() {  # white <png> <x from> <x to> <y>...: the pixels near white (each channel from e0) in those rows
    local png="$1" x0="$2" x1="$3" n=0; shift 3
    for y in "$@"; do n=$((n + $(near "$png" "$y" "$x0" "$x1" ffffff 31))); done
    echo "$n"
}
for part in "title 240 400 88 92 96" "Play 200 280 256 258 260 262 264 266" "Options 360 440 294 296 298 300 302 304"; do
    set -- $part
    [ "$(white "$work/menu-880.png" "$2" "$3" "${@:4}")" -gt 0 ] ||
        { echo "FAIL menu-880.png: the main menu draws no $1"; failed=1; }
done
# The track selection: the cover of the track chosen fills the inside of its frame (x 526 to 616, y 128 to 214,
# black until the cover loads), purple for "City Lights".
expect second 'Flash trace: movie trackselect.swf load "img://cache_albam_art_TRACK:/CityLights/cover_en-us.jpg" into _root.cover: 256x256'
expect second "frame picture: display copy 740 written"
black=0; purple=0
for y in 130 150 170 190 210; do
    black=$((black + $(near "$work/menu-740.png" $y 526 616 000000 8)))
    purple=$((purple + $(near "$work/menu-740.png" $y 526 616 6020c0 64)))
done
[ "$black" = 0 ] && [ "$purple" -gt 0 ] ||
    { echo "FAIL menu-740.png: the cover's frame shows $black black and $purple purple pixels"; failed=1; }

run restart1 "$work/nand" TAVIMO_RESTART_CODE=1
expect restart1 "start: restarted, no wrist-strap reminder"
expect restart1 "start: logo played"
refuse restart1 "start: wrist-strap reminder AAA"

# Restart code 2 skips the logo: the default script's moves.
run restart2 "$work/nand" TAVIMO_RESTART_CODE=2
expect restart2 "start: restarted, no wrist-strap reminder"
expect restart2 "start: restarted, logo skipped"
refuse restart2 "start: logo played"

# A French console: the French reminder and covers. The default script's moves, with the clock question's answer given again
# for a while in case the question comes late (loads take longer on a busy machine).
{
    for f in 180 220 260; do printf '@%d remote 0 buttons A\n@%d remote 0 buttons\n' $f $((f + 6)); done
    cat "$script"
} | awk '/^@/ {print substr($1, 2), NR, $0}' | sort -n -k1,1 -k2,2 | cut -d' ' -f3- >"$work/french.txt"
if repeats; then
run french "$work/nand-fr" TAVIMO_LANGUAGE=french TAVIMO_SCRIPT="$work/french.txt"
expect french "start: wrist-strap reminder AAA/ZuzEzidoFR.swf"
expect french "Flash: movie zuzezidofr.swf shows \"Utilisez la dragonne."
in_order french "start: track catalogue loaded, 2 tracks, easiest first" '  track 1: "Morning Groove"' \
    '  track 2: "City Lights"' "image cache albam_art: read TRACK:/MorningGroove/cover_fr-fr.jpg" \
    "image cache albam_art: read TRACK:/CityLights/cover_fr-fr.jpg" "start: menus running"
refuse french "cover_en-us.jpg"
refuse french "is refused"

# A console language the disc has no texts for (Japanese: the US English ones) shows its own wrist-strap
# reminder; the default script dismisses it and runs to its end, every call taken (`run`).
run japanese "$work/nand-ja" TAVIMO_LANGUAGE=japanese
in_order japanese "start: wrist-strap reminder AAA/ZuzEzidoJP.swf" "start: wrist-strap reminder finished" \
    'flow: group "Main"' "flow: Main/TrackSelect" "Tavimo left the program: power off"
fi

# Every language of the disc a console can run (British English needs a PAL television, which the game does
# not drive), from a first start: the wrist-strap reminder in the console's language (no placeholder), dismissed;
# the clock question (it waits for its A until frame 700, in case it comes late on a busy machine), whose
# picture shows each line of each button's label inside its own button (the label's field over it: x 90 to 550,
# the first button's y 280 to 309, the second's 311 to 340) and nothing over them, and A pressed with the pointer
# where the picture shows a label chooses that label's own button (a run of its own for each, ended after the
# choice: label-choices.sh); then the introduction, the main menu and the track selection of the default script (its moves from
# frame 50 on come 700 frames later), every text whole and every call taken (checked by `run`), every screen
# read from its picture.
{ awk '/^@/ { f = substr($1, 2) + 0; if (f >= 30 && f < 120 && $2 == "remote" && $4 == "buttons") next
             if (f >= 50) $1 = "@" (f + 700) } { print }' "$script"
  printf '@700 remote 0 buttons A\n@706 remote 0 buttons\n'
} | awk '/^@/ {print substr($1, 2), NR, $0}' | sort -n -k1,1 -k2,2 | cut -d' ' -f3- >"$work/clock.txt"
press_label() {  # press_label <clock run> <letter>: the clock question of a first start in the run's language
                 # answered with A where its picture shows the label of the game's choice of that letter
    local run="$1-$2"
    { awk '/^@/ && substr($1, 2) + 0 >= 690 { next } { print }' "$work/clock.txt"
      label_presses "$lang" 4:3 690 "exceptionhandler.swf choice $2"
      echo "@800 console power"; } >"$work/$run.txt"
    run "$run" "$work/nand-$run" TAVIMO_LANGUAGE="$lang" TAVIMO_SCRIPT="$work/$run.txt"
    labels_pressed "$work/$run.out" "$run" "$lang"
    chose_labels "$run" "exceptionhandler.swf choice $2"
}
for language in $(languages english:EN french:FR german:DE spanish:ES italian:IT dutch:NL); do
    lang=${language%:*} code=${language#*:} name="clock-${language%:*}"
    always_pictures=always run_screens "$name" "$work/nand-$name" "$lang" TAVIMO_SCRIPT="$work/clock.txt"
    in_order "$name" "start: wrist-strap reminder AAA/ZuzEzido$code.swf" "start: wrist-strap reminder finished" \
        "error: choice B" "error: the player chose A" 'flow: group "Main"' "flow: Main/TrackSelect" \
        "Tavimo left the program: power off"
    grep -q "shows \"WRIST STRAP" "$work/$name.out" && { echo "FAIL $name: the reminder shows its placeholder"; failed=1; }
    # Each label's lines as the error screen drew them (the trace's text whose lines make up the label).
    for choice in A:280:309 B:311:340; do
        label=$(sed -n "s/^error: choice ${choice%%:*} \"\(.*\)\"$/\1/p" "$work/$name.out" | head -1)
        lines=$(LC_ALL=C awk -v label="$label" -v p='Flash: movie exceptionhandler.swf shows "' 'index($0, p) == 1 {
                    t = substr($0, length(p) + 1); sub(/"( \(.*\))?$/, "", t); j = t; gsub(/\\n/, " ", j)
                    if (j == label) { gsub(/\\n/, "\n", t); print t; exit } }' "$work/$name.out")
        [ -n "$lines" ] || { echo "FAIL $name: no text of the error screen is its label ${choice%%:*}: \"$label\""; failed=1; }
        rows=${choice#*:}
        while IFS= read -r line; do
            [ -z "$line" ] || screen_shows "$name" "$line" 90 550 "${rows%:*}" "${rows#*:}"
        done <<<"$lines"
        press_label "$name" "${choice%%:*}"
    done
    # The chosen track's title by the cover, in a field empty until the choice, read on a picture of its own.
    screen_shows "$name" "City Lights" 500 640 215 240
done

# A damaged record: the checksum no longer matches.
printf 'XXXX' | dd of="$work/nand/title/00010000/52555641/data/TavimoApp" bs=1 seek=100 conv=notrunc 2>/dev/null
run damaged "$work/nand"
expect damaged 'save: "TavimoApp" on the console storage is damaged (its checksum is wrong)'
expect damaged 'save: "TavimoApp" left as it is, saving is off for this run'
expect damaged "error: "
expect damaged "Continue without loading"
expect damaged "Flash trace: movie exceptionhandler.swf calls ExceptionSignal(\"A\")"
expect damaged "error: the player chose A"
refuse damaged "start: profile loaded"
# Going on without loading turns saving off: the new profile is not said to be saving.
expect damaged "save: new profile created, not saved (saving is off)"
refuse damaged "save: new profile created, saving"

# The options' statistics and awards answer from the new profile and the console's award list
# (progress-script.txt beside the default script).
run_screens progress "$work/nand-progress" english TAVIMO_SCRIPT="$(dirname "$script")/progress-script.txt"
in_order progress 'Flash trace: movie stats.swf calls GetStatName(11)' \
    'Flash trace: movie stats.swf call GetStatName -> "<STATS.TOTAL_GAME_TIME_PLAYED>"' \
    'Flash trace: movie stats.swf calls GetStatValue(11)' 'flow: Options/Stats' 'Flash trace: movie awards.swf calls GetAwardsData()' \
    'flow: Options/Awards' "Tavimo left the program: power off"
chain progress "movie options.swf takes mouse 0 up at 640, 380" "runs _root.statsButton.onRelease" 'calls NavEvent("stats")'
chain progress "movie stats.swf takes key down 27" "runs onKeyDown of a Key listener" 'calls NavEvent("back")'
chain progress "movie options.swf takes mouse 0 up at 640, 470" "runs _root.awardsButton.onRelease" 'calls NavEvent("awards")'
chain progress "movie awards.swf takes key down 27" "runs onKeyDown of a Key listener" 'calls NavEvent("back")'
chain progress "movie options.swf takes key down 27" "runs onKeyDown of a Key listener" 'calls NavEvent("back")'
# The screens show what they were answered: each statistic's name and its value (0 on a new profile), and each
# of the console's 34 awards by its name, none earned yet, ten a page as the D-pad turns them: each read from the
# pictures of its page.
for text in 'stats.swf shows "Full songs played"' 'stats.swf shows "Time danced"' 'stats.swf shows "Best survival score"' \
    'stats.swf shows "0"' 'awards.swf shows "Award: Start The Party"' 'awards.swf shows "Award: All The Single"'; do
    expect progress "Flash: movie $text"
done
awards=$(grep -c '^Flash: movie awards.swf shows "Award: ' "$work/progress.out")
[ "$awards" = 34 ] || { echo "FAIL progress: the awards screen shows $awards awards, not the 34 sent"; failed=1; }
refuse progress 'awards.swf shows "Earned"'
if [ -f "$work/progress.pictured" ]; then
    awards=$(grep '^READ [^ ]*-awards\.png .* "Award: ' "$work/progress.screens" | sed 's/^[^"]*"//; s/".*//' | sort -u | wc -l)
    [ "$awards" = 34 ] || { echo "FAIL progress: the awards screen's pictures show $awards awards, not the 34 sent"; failed=1; }
fi
in_order progress 'Flash: movie awards.swf shows "1 / 4"' 'Flash: movie awards.swf shows "2 / 4"' \
    'Flash: movie awards.swf shows "4 / 4"' "Tavimo left the program: power off"

# Remote 0 goes during the introduction: the notice holds the game until it is back and the error screen closed;
# a Nunchuk on it raises the extension notice; a remote on port 2 is let go at once.
run_screens controllers "$work/nand-controllers" english TAVIMO_SCRIPT="$(dirname "$script")/controllers-script.txt"
in_order controllers 'flow: Intro/Root' "controllers: reconnect notice for player 1 raised" \
    "error: Please reconnect the Wii Remote of player 1." "controllers: reconnect notice for player 1 withdrawn" \
    'Flash trace: movie intro.swf calls NavEvent("next")' 'flow: group "Main"' "controllers: extension notice for player 1 raised" \
    "error: Player 1: please remove the extension." "controllers: extension notice for player 1 withdrawn" \
    "controllers: remote on unused port 2 disconnected" "Tavimo left the program: power off"
# The notices close by themselves: the error screen tells the game once its panel has gone.
[ "$(sed -n '/notice for player 1 withdrawn/,/sound: output resumed/p' "$work/controllers.out" |
    grep -c 'Flash trace: movie exceptionhandler.swf calls ExceptionClosed()')" = 2 ] ||
    { echo "FAIL controllers: the error screen did not tell the game it closed after each notice"; failed=1; }
# The same in every other language of the disc, every screen read from its picture: the progress screens (on a
# French console the awards screen reads "... par cœur"); remote 0 gone and a Nunchuk plugged in, which on a
# German console has a reconnect notice whose picture (display copy 320; the remote is back at frame 360) shows
# its message (white, y 140 to 175) and no button at all (no yellow, y 280 to 350): the game sends none, and
# the clock question's labels before it are gone.
if repeats; then
for language in french:fr german:de spanish:es italian:it dutch:nl; do
    lang=${language%:*} code=${language#*:}
    run_screens "progress-$code" "$work/nand-progress-$code" "$lang" TAVIMO_SCRIPT="$(dirname "$script")/progress-script.txt"
    in_order "progress-$code" 'flow: Options/Stats' 'flow: Options/Awards' "Tavimo left the program: power off"
    [ "$code" = de ] && continue
    run_screens "controllers-$code" "$work/nand-controllers-$code" "$lang" \
        TAVIMO_SCRIPT="$(dirname "$script")/controllers-script.txt"
    in_order "controllers-$code" "controllers: reconnect notice for player 1 raised" \
        "controllers: extension notice for player 1 withdrawn" "Tavimo left the program: power off"
done
screen_shows progress-fr "R$(printf '\303\251')compense : Je la connais par c$(printf '\305\223')ur"
run_screens controllers-de "$work/nand-controllers-de" german \
    TAVIMO_SCRIPT="$(dirname "$script")/controllers-script.txt" TAVIMO_FRAME_PNG="$work/controllers-de.png" \
    TAVIMO_FRAME_PNG_AT=320
in_order controllers-de "controllers: reconnect notice for player 1 raised" "frame picture: display copy 320 written" \
    "controllers: reconnect notice for player 1 withdrawn" "controllers: extension notice for player 1 raised" \
    "controllers: extension notice for player 1 withdrawn" "Tavimo left the program: power off"
"$pngprobe" "$work/controllers-de.png" --rows 140 350 >"$work/controllers-de.rows"
message=$(near_rows "$work/controllers-de.rows" 90 550 ffffff 40 $(seq 140 175))
labels=$(near_rows "$work/controllers-de.rows" 0 640 ffcc00 60 $(seq 280 350))
[ "$message" -gt 0 ] && [ "$labels" = 0 ] ||
    { echo "FAIL controllers-de.png: the reconnect notice: $message pixels of its message, $labels of labels"; failed=1; }
fi

# No remote until frame 100: the wrist-strap reminder waits for it, and nothing is raised before port 0 is
# required, after the reminder (A on it, then on the clock question).
printf '@100 remote 0 connect\n@120 remote 0 buttons A\n@126 remote 0 buttons\n@160 remote 0 buttons A\n@166 remote 0 buttons\n@600 console power\n' >"$work/late.txt"
run late "$work/nand-late" TAVIMO_SCRIPT="$work/late.txt"
in_order late "start: wrist-strap reminder finished" 'flow: group "Intro"' "Tavimo left the program: power off"
refuse late "controllers: reconnect notice"

# The sound device runs from start-up; the HOME Button Menu pauses it while it is open.
# The default script's moves up to the main menu (the track selection's preview would take the music's place),
# without its calls to the main menu while the HOME Button Menu is open.
{ grep -v "console power" "$script" | awk '!/^@/ || substr($1, 2) + 0 < 600'
  printf '@600 hbm open\n@700 hbm choose close\n@900 console power\n'; } >"$work/hbm.txt"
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
# What the TV played (wavprobe, when given): the title music from its start in the menus, a tone per side
# (587 and 880 Hz, or 550 and 825 Hz: one of the two title pieces, sides not swapped), silent while the HOME
# Button Menu is open (frames 600 to 700 of the script; the WAV starts with the console), then the music again.
in_order hbm 'start: music library, 2 categories; preloading "title" piece Music/Title/Title' \
    'start: "ui" sounds ready, bank of' "start: music Music/Title/Title" "start: menus running"
if [ -n "$probe" ]; then
    "$probe" "$work/hbm.wav" >"$work/hbm.probe" || { echo "FAIL hbm: wavprobe could not read the WAV"; failed=1; }
    # The music's start: the first frame with a title piece's two tones (the voice-over's first line, the same
    # on both sides, starts before it).
    start=$(awk '$4 > -60 && $9 > -60 && (($6 > 584 && $6 < 590 && $11 > 875 && $11 < 885) ||
                                          ($6 > 547 && $6 < 553 && $11 > 820 && $11 < 830)) { print $2; exit }' \
        "$work/hbm.probe")
    title_tones() {  # title_tones <what> <from s> <to s>
        local line
        line=$("$probe" "$work/hbm.wav" --from "$2" --to "$3")
        if ! echo "$line" | awk '{ l = $4; r = $9
                ok = ($2 > -40 && $7 > -40) && ((l > 584 && l < 590 && r > 875 && r < 885) ||
                                               (l > 547 && l < 553 && r > 820 && r < 830))
                exit ok ? 0 : 1 }'; then
            echo "FAIL hbm: $1 ($2 to $3 s) is not a title piece's tones: $line"; failed=1
        fi
    }
    if [ -z "$start" ]; then
        echo "FAIL hbm: the TV played no title piece"; failed=1
    else
        title_tones "the music once it starts" "$(echo "$start" | awk '{ print $1 + 0.2 }')" \
            "$(echo "$start" | awk '{ print $1 + 1.2 }')"
        # After it the main menu's frame shows the presenter's video, whose sound joins the music: the left
        # side's tone is the piece's.
        line=$("$probe" "$work/hbm.wav" --from 12.2 --to 13.2)
        echo "$line" | awk '{ exit !($2 > -40 && (($4 > 584 && $4 < 590) || ($4 > 547 && $4 < 553))) }' ||
            { echo "FAIL hbm: the music after the HOME Button Menu (12.2 to 13.2 s) is not a title piece's: $line"; failed=1; }
    fi
    hbm_line=$("$probe" "$work/hbm.wav" --from 10.35 --to 11.5)
    [ "$hbm_line" = "L -120.0 dBFS 0 Hz R -120.0 dBFS 0 Hz" ] ||
        { echo "FAIL hbm: the TV was not silent under the HOME Button Menu: $hbm_line"; failed=1; }
fi

# The options pages save what they change; the main menu's MotionPlus video: a no changes nothing, a yes saves
# the profile and then leaves for the video with the restart code 2 (which skips the reminder and the logo).
{ grep -v "console power" "$script"; cat "$(dirname "$script")/options-script.txt"; } >"$work/options.txt"
# (Pictures of display copy 1177, the game page just after its dance bar was turned off, and 1430, the MotionPlus
# offer's question over the main menu, the pointer at rest on its no.)
run_screens options "$work/nand-options" english TAVIMO_SCRIPT="$work/options.txt" \
    TAVIMO_FRAME_PNG="$work/options.png" TAVIMO_FRAME_PNG_AT=1177,1430
# The options label their pages; the sound page shows its three levels, the effects' at the 50 % set; the
# MotionPlus offer draws its title and message over its yes and no.
for text in 'options.swf shows "Sound"' 'options.swf shows "Back"' 'optionsaudio.swf shows "Voices"' \
    'optionsaudio.swf shows "50%"' 'optionsgame.swf shows "Dance bar"' 'dialogmessage.swf shows "Wii MotionPlus"' \
    'dialogmessage.swf shows "Watch the Wii MotionPlus video?' 'dialogmessage.swf shows "Yes"'; do
    expect options "Flash: movie $text"
done
in_order options 'flow: Options/Root' 'flow: Options/Audio' 'Flash trace: movie optionsaudio.swf calls SfxSetVolume(50)' \
    'Flash trace: movie optionsaudio.swf calls SaveData()' 'Flash trace: movie optionsgame.swf calls SetDanceBar(false)' \
    'Flash trace: movie optionsgame.swf calls SetDanceBar(true)' 'Flash trace: movie options.swf calls NavEvent("back")' \
    'invoke _root.setMessage(<DIALOG.MOTIONPLUS_CONFIRM>)' \
    'Flash trace: movie dialogmessage.swf calls CloseDialog(3)' 'Flash trace: movie dialogmessage.swf calls CloseDialog(2)' \
    'Tavimo left the program: execute /sys/mpls_movie/player.dol "2"'
# A save comes after each of the two: the options' "SaveData" and the yes, before the program leaves.
saves=$(awk '/calls SaveData\(\)|calls CloseDialog\(2\)/ { asked = 1 } /^save: profile saved/ && asked { n++; asked = 0 }
             /^Tavimo left the program/ { print n + 0; exit }' "$work/options.out")
[ "$saves" = "3" ] || { echo "FAIL options: $saves saves after the two options pages and the MotionPlus yes, not 3"; failed=1; }
# The sound page's level set where the pointer is on its bar; the game page's dance bar shown off, then on.
chain options "movie optionsaudio.swf takes mouse 0 up at 760, 392" "runs _root.sfxRow.onRelease" "calls SfxSetVolume(50)"
chain options "movie optionsaudio.swf takes key down 27" "runs onKeyDown of a Key listener" "calls SaveData()"
chain options "movie menumain.swf takes mouse 0 up at 640, 600" "runs _root.motionPlusButton.onRelease" "calls PlayMotionPlusVideo()"
chain options "movie dialogmessage.swf takes mouse 0 up at 780, 500" "runs _root.noButton.onRelease" "calls CloseDialog(3)"
chain options "movie dialogmessage.swf takes mouse 0 up at 500, 500" "runs _root.yesButton.onRelease" "calls CloseDialog(2)"
in_order options 'Flash: movie optionsgame.swf shows "On"' 'Flash: movie optionsgame.swf shows "Off"' \
    'Flash trace: movie optionsgame.swf calls SetDanceBar(true)'
# The state turned off is read on the picture beside the dance bar's button (a changed text asks for no screen
# picture: the state shown as the page opened, "On", is read on the screen's own).
picture_shows "$work/options-1177.png" Off 388 492 178 202
# A dialog over a screen: one lit button on the picture, the dialog's (the lit frame's yellow inside the dialog's
# panel, x 120 to 520, y 133 to 323), none of the screen's around it.
dialog_lit_alone() {  # dialog_lit_alone <png> <the screen under the dialog>
    "$pngprobe" "$1" --rows 0 455 >"${1%.png}.rows"
    local rows="${1%.png}.rows" lit_in lit_out
    lit_in=$(near_rows "$rows" 120 521 ffcc00 60 $(seq 133 323))
    lit_out=$(( $(near_rows "$rows" 0 640 ffcc00 60 $(seq 0 132) $(seq 324 455)) +
                $(near_rows "$rows" 0 120 ffcc00 60 $(seq 133 323)) + $(near_rows "$rows" 521 640 ffcc00 60 $(seq 133 323)) ))
    [ "$lit_in" -gt 0 ] && [ "$lit_out" = 0 ] ||
        { echo "FAIL $(basename "$1"): $lit_in lit pixels in the dialog, $lit_out on the $2 under it"; failed=1; }
}
# The question over the main menu: its no lit (the MotionPlus button its question came from is below the panel).
dialog_lit_alone "$work/options-1430.png" "main menu"
refuse options "Tavimo left the program: power off"
# A survival game's track selection asks for its warning as it opens, while a pointer left at rest where its start
# button comes rolls over that button in the same frame: the warning's picture (display copy 660) shows one lit
# button too, the dialog's OK, and none of the track selection's under it (its start button below the panel). The
# pointer rests off the main menu's buttons, whose D-pad lights survival (right, to options, and up from the
# MotionPlus button the photo screen's pointer lit).
{ grep -v "console power" "$script" | awk '/^@/ && substr($1, 2) + 0 >= 600 { exit } { print }'
  printf '%s\n' '@540 remote 0 pointer 0.625 0.5' '@560 remote 0 buttons RIGHT' '@566 remote 0 buttons' \
      '@580 remote 0 buttons UP' '@586 remote 0 buttons' '@600 remote 0 buttons A' '@606 remote 0 buttons' \
      '@700 console power'; } >"$work/survival-warning.txt"
run survival-warning "$work/nand-survival-warning" TAVIMO_SCRIPT="$work/survival-warning.txt" \
    TAVIMO_FRAME_PNG="$work/survival-warning.png" TAVIMO_FRAME_PNG_AT=660
in_order survival-warning 'Flash trace: movie trackselect.swf calls ShowSurvivalWarning()' \
    'Flash trace: movie trackselect.swf runs _root.danceButton.onRollOver' 'frame picture: display copy 660 written'
dialog_lit_alone "$work/survival-warning.png" "track selection"
# The options and the MotionPlus offer in every other language of the disc, every screen read from its picture
# (the game page's dance bar "Activado" on a Spanish console).
if repeats; then
for language in french:fr german:de spanish:es italian:it dutch:nl; do
    name="options-${language#*:}"
    run_screens "$name" "$work/nand-$name" "${language%:*}" TAVIMO_SCRIPT="$work/options.txt"
    in_order "$name" 'flow: Options/Root' 'flow: Options/Audio' 'Flash trace: movie optionsaudio.swf calls SaveData()' \
        'Flash trace: movie dialogmessage.swf calls CloseDialog(2)' \
        'Tavimo left the program: execute /sys/mpls_movie/player.dol "2"'
done
expect options-es 'Flash: movie optionsgame.swf shows "Activado"'
fi

# Every label of the menus' screens pressed where the pictures of its language show it (label-choices.sh): a run
# a language, from a start on the profile of its clock run (restart code 2: no reminder, no logo), through the
# photo screen, the options and each of their pages, a survival game's track selection (its warning answered with
# its lit OK) and its buttons, the MotionPlus question (no) and a versus game's track selection to its start, each
# press's choice held against its label's; the runs above checked their own presses on labels. The places come from
# the pictures of the runs above, which with TAVIMO_RUN_REPEATS=0 take none but the clock question's: the tour runs
# only where they are repeated.
tour=("playerphoto.swf <BUTTON.NEXT>" "menumain.swf <MENU.OPTIONS>" "options.swf <MENU.OPTIONS_AUDIO>"
      "optionsaudio.swf <LABEL.VOICES>" "optionsaudio.swf <LABEL.MUSIC>" "optionsaudio.swf <LABEL.SFX>"
      "optionsaudio.swf <BUTTON.BACK>" "options.swf <MENU.OPTIONS_GAME>" "optionsgame.swf <LABEL.SUBTITLES>"
      "optionsgame.swf <LABEL.DANCEBAR>" "optionsgame.swf <BUTTON.BACK>" "options.swf <MENU.STATS>" back
      "options.swf <MENU.AWARDS>" back "options.swf <BUTTON.BACK>" "menumain.swf <MENU.SURVIVAL>" enter
      'trackselect.swf "Morning Groove"' "trackselect.swf <LABEL.LONGVERSION>" "trackselect.swf <BUTTON.BACK>" "menumain.swf <DIALOG.MOTIONPLUS_CONFIRM_TITLE>" "dialogmessage.swf <LABEL.NO>"
      "menumain.swf <MENU.VERSUS>" 'trackselect.swf "City Lights"' "trackselect.swf <BUTTON.START>")
if repeats; then
for lang in english french german spanish italian dutch; do
    rm -rf "$work/nand-tour-$lang"; cp -r "$work/nand-clock-$lang" "$work/nand-tour-$lang"
    { echo "@0 remote 0 connect"; label_presses "$lang" 4:3 300 "${tour[@]}"
      echo "@$((400 + 50 * ${#tour[@]})) console power"; } >"$work/tour-$lang.txt"
    run "tour-$lang" "$work/nand-tour-$lang" TAVIMO_LANGUAGE="$lang" TAVIMO_RESTART_CODE=2 \
        TAVIMO_SCRIPT="$work/tour-$lang.txt"
    labels_pressed "$work/tour-$lang.out" "tour-$lang" "$lang"
    chose_labels "tour-$lang" "${tour[@]}"
done
fi
run options2 "$work/nand-options" TAVIMO_RESTART_CODE=2
in_order options2 "start: restarted, no wrist-strap reminder" "start: profile loaded" "start: restarted, logo skipped"

# Subtitles: the options' game page turns them on (its "SetSubtitles") and saves, and the next start's
# introduction (the run ending at frame 380, before the introduction's end), says its long line in four pieces
# cut after each sentence. The menus' subtitle draws each piece centred along the bottom, without the space that
# parted it from the piece before: in the picture of display copy 350, while the second piece shows, its text's
# cells start as far left of the middle (x 320) as they end right of it.
{ grep -v "console power" "$script"
  printf '%s\n' '@800 remote 0 pointer 0.25 0.3125' '@810 remote 0 buttons A' '@816 remote 0 buttons' \
      '@880 remote 0 pointer 0 -0.1458333' '@900 remote 0 buttons A' '@906 remote 0 buttons' \
      '@940 remote 0 pointer -0.125 0.0416667' '@950 remote 0 buttons A' '@956 remote 0 buttons' \
      '@990 remote 0 buttons B' '@996 remote 0 buttons' '@1200 console power'; } >"$work/subtitles-on.txt"
run subtitles-on "$work/nand-subtitles" TAVIMO_SCRIPT="$work/subtitles-on.txt"
chain subtitles-on "movie optionsgame.swf takes mouse 0 up at 560, 380" "runs _root.subtitlesButton.onRelease" \
    "calls SetSubtitles(true)"
expect subtitles-on 'Flash trace: movie optionsgame.swf calls SaveData()'
run subtitles "$work/nand-subtitles" TAVIMO_FRAME_LIMIT=760 \
    TAVIMO_FRAME_PNG="$work/subtitle.png" TAVIMO_FRAME_PNG_AT=350,740
piece="Grab your remote and follow the dancer on the screen."
in_order subtitles 'speech: menu line UI_Speech/Speech/en-us/INTRO001.spx plays' \
    'Flash: movie overlay.swf shows "Welcome to the dance floor!"' "Flash: movie overlay.swf shows \"$piece\"" \
    'frame picture: display copy 350 written'
grep -q 'Flash: movie overlay.swf shows " ' "$work/subtitles.out" &&
    { echo "FAIL subtitles: a subtitle drawn with a space before it"; failed=1; }
# The cells of the menus' subtitle: 8 pixels each (24 px type, half size); its first ink is its first cell's left.
left=$("$pngprobe" "$work/subtitle-350.png" --rows 372 388 | awk '$2 >= 20 && $2 < 620 && $3 >= "#c0c0c0" { if (min == "" || $2 < min) min = $2 } END { print min + 0 }')
offset=$(( (left + 8 * ${#piece}) - 320 - (320 - left) ))
[ "$left" -gt 20 ] && [ "$offset" -ge -2 ] && [ "$offset" -le 2 ] ||
    { echo "FAIL subtitle-350.png: the subtitle's cells run from x $left, $offset pixels right of the middle"; failed=1; }
# The track selection says its line too (display copy 740: "City Lights" chosen, the short version): its buttons
# stand clear of the subtitle's band, each whole with its label (whole_button).
in_order subtitles 'flow: Main/TrackSelect' 'speech: menu line UI_Speech/Speech/en-us/TRACK001.spx plays' \
    'frame picture: display copy 740 written'
picture_shows "$work/subtitle-740.png" "Pick a track and let's dance!"
"$frametext" "$work/subtitle-740.png" >"$work/subtitle-740.texts"
for label in Back "Short version" Start; do whole_button "$work/subtitle-740.png" "$work/subtitle-740.texts" "$label"; done

# The pointer's ring where the pointer points: two runs of the default script to the track selection, alike but for
# where the pointer rests on the photo screen, the main menu and the track selection (over no button, so that
# nothing else changes; rests at stage points, from before each screen opens to after its picture), in 4:3 and
# in 16:9 (where the script's pointer is scaled to reach the same stage points). The two runs' pictures of each of
# those screens differ around both rests and nowhere else (within 12 pixels, the ring's 16 and its edge), and at
# each rest's own pixel. With TAVIMO_RUN_REPEATS=0 they are left out with the other pictures.
ring_rests="playerphoto:400:240,400:1040,400 menumain:507:160,300:1120,300 trackselect:647:400,450:880,450"
rest_script() {  # rest_script <a|b> <pointer y scale>: the script with the pointer at the rests' first or second place
    awk -v which="$1" -v scale="$2" -v rests="$ring_rests" '
        BEGIN { n = split(rests, r, " ")
                for (i = 1; i <= n; i++) {
                    split(r[i], f, ":"); split(f[which == "a" ? 3 : 4], p, ",")
                    printf "@%d remote 0 pointer %.6f %.6f\n", f[2], p[1] / 640 - 1, (p[2] - 360) / 480 * scale } }
        /^@/ && substr($1, 2) + 0 >= 690 { next }
        /^@/ && $2 == "remote" && $4 == "pointer" && NF >= 6 { $6 = $6 * scale }
        { print }
        END { print "@700 console power" }' "$script" |
        awk '/^@/ {print substr($1, 2), NR, $0}' | sort -n -k1,1 -k2,2 | cut -d' ' -f3-
}
if repeats; then
for shape in 4:3:1:57:0.475 16:9:1.3333333:0:0.6333333; do
    IFS=: read -r w h scale top yscale <<<"$shape"
    for which in a b; do
        name="ring-$which-$w$h"
        rest_script "$which" "$scale" >"$work/$name.txt"
        run "$name" "$work/nand-$name" TAVIMO_ASPECT="$w:$h" TAVIMO_SCRIPT="$work/$name.txt" \
            TAVIMO_SCREEN_PNG="$work/$name-screens"
    done
    for rest in $ring_rests; do
        IFS=: read -r screen frame at bt <<<"$rest"
        a=$(ls "$work/ring-a-$w$h-screens/"*-"$screen.png" 2>/dev/null | head -1)
        b=$(ls "$work/ring-b-$w$h-screens/"*-"$screen.png" 2>/dev/null | head -1)
        [ -n "$a" ] && [ -n "$b" ] || { echo "FAIL ring $w:$h: no picture of $screen in both runs"; failed=1; continue; }
        # Each differing pixel: within 12 of rest a or b, or neither; and whether each rest's own pixel differs.
        verdict=$(diff <("$pngprobe" "$a" --rows 0 455) <("$pngprobe" "$b" --rows 0 455) |
            awk -v a="$at" -v b="$bt" -v top="$top" -v ys="$yscale" '
                BEGIN { split(a, p, ","); ax = p[1] / 2; ay = top + p[2] * ys
                        split(b, p, ","); bx = p[1] / 2; by = top + p[2] * ys }
                function near(x, y, cx, cy, d) { return x - cx <= d && cx - x <= d && y - cy <= d && cy - y <= d }
                /^[<>] / { x = $3; y = $2
                           if (near(x, y, ax, ay, 1)) atA = 1
                           if (near(x, y, bx, by, 1)) atB = 1
                           if (!near(x, y, ax, ay, 12) && !near(x, y, bx, by, 12)) { elsewhere++; if (!first) first = x "," y } }
                END { printf "%d %d %d %s\n", atA, atB, elsewhere, first }')
        read -r atA atB elsewhere first <<<"$verdict"
        [ "$atA" = 1 ] && [ "$atB" = 1 ] ||
            { echo "FAIL ring $w:$h: $screen's pictures do not differ at both rests ($at: $atA, $bt: $atB): $a $b"; failed=1; }
        [ "$elsewhere" = 0 ] ||
            { echo "FAIL ring $w:$h: $screen's pictures differ at $elsewhere pixels away from the rests (first $first): $a $b"; failed=1; }
    done
done
fi

[ $failed -eq 0 ] && echo "game runs: all passed"
exit $failed
