#!/usr/bin/env bash
# Runs the built game headless the way a careless owner or a damaged disc would: the disc taken out before
# the archive is first read, the power switched off just after the new profile is saved, discs whose
# archive, screen flow or UI strings are missing or refused, whose choreography is damaged or has values
# left out, or whose pictures and lists are damaged, recorded motion that cannot be played, host scripts with no
# command, far beyond any real size or saved with a byte-order mark, HUD movies whose code runs away, and one whose
# code does the heavy work ordinary movies do. Every run must
# end (no silent wait), say what happened, and keep what it said it saved.
# Usage: hostile-run-test.sh <tavimo> <pakpack> <built disc folder> <sample disc sources> <work folder> <swfmake>
set -uo pipefail
game="$1"; pakpack="$2"; disc="$3"; sources="$4"; work="$5"; swfmake="$6"
. "$(dirname "$0")/run-repeats.sh"
rm -rf "$work"; mkdir -p "$work"
failed=0

run() {  # run <name> <disc> <script text> <expected exit status, or 1 for any stop> [VAR=value...]: what the
         # error screens say about it drawn whole
    local name="$1" from="$2" text="$3" expected="$4"; shift 4
    printf '%s\n' "$text" >"$work/$name.txt"
    env TAVIMO_SCRIPT="$work/$name.txt" TAVIMO_STORAGE="$work/nand-$name" TAVIMO_DISC="$from" \
        TAVIMO_FRAME_LIMIT=3000 TAVIMO_TRACE_TEXTS=1 "$@" timeout 180 "$game" >"$work/$name.out" 2>&1
    local status=$?
    if grep -qF '(does not fit ' "$work/$name.out"; then
        echo "FAIL $name: texts cut at their fields' edges:"; grep -F '(does not fit ' "$work/$name.out" | head -5; failed=1
    fi
    if [ "$expected" = 0 ] && [ $status -ne 0 ]; then echo "FAIL $name: exit status $status"; failed=1; fi
    if [ "$expected" = 1 ] && { [ $status -eq 0 ] || [ $status -eq 124 ]; }; then
        echo "FAIL $name: exit status $status, expected the program to stop"; failed=1
    fi
    if [ "$expected" -gt 1 ] && [ $status -ne "$expected" ]; then
        echo "FAIL $name: exit status $status, expected $expected"; failed=1
    fi
}
expect() {  # expect <name> <text>
    if ! grep -qF -- "$2" "$work/$1.out"; then echo "FAIL $1: no line with: $2"; failed=1; fi
}
refuse() {  # refuse <name> <text>
    if grep -qF -- "$2" "$work/$1.out"; then echo "FAIL $1: unexpected line with: $2"; failed=1; fi
}
before() {  # before <name> <first text> <second text>: both printed, the first one earlier
    local a b
    a=$(grep -nF -- "$2" "$work/$1.out" | head -1 | cut -d: -f1)
    b=$(grep -nF -- "$3" "$work/$1.out" | head -1 | cut -d: -f1)
    if [ -z "$a" ] || [ -z "$b" ] || [ "$a" -ge "$b" ]; then echo "FAIL $1: \"$2\" does not come before \"$3\""; failed=1; fi
}
# A HUD whose code runs away is stopped, and its code for good, said once for each view of it (the HUD of each
# dance: a restart of the view at the dance's start does not run it again) and never again, before the dance's end
# is scored: stopped_for_good <name> <views> <the stop's line from the entry on, or a part of it>
stopped_for_good() {
    local forGood=': its code is stopped for good, as a player stops a runaway script' lines said
    lines=$(grep -F "Flash: movie hud.swf: " "$work/$1.out" | grep -F -- "$3" | grep -F -- "$forGood")
    said=$(printf '%s' "$lines" | grep -c .)
    if [ "$said" != "$2" ]; then echo "FAIL $1: \"$3\" stopped its code for good $said times, expected $2"; failed=1; fi
    said=$(grep -c '^Flash: movie hud\.swf: .* stopped: ' "$work/$1.out")
    if [ "$said" != "$2" ]; then echo "FAIL $1: its code stopped $said times, expected once a view ($2)"; failed=1; fi
    [ -z "$lines" ] || before "$1" "$(printf '%s\n' "$lines" | head -1)" 'game: player 0 dance score 4425'
}
# A copy of the built disc whose HUD is the sample HUD changed by an awk script: hud_variant <name> <awk args...>
hud_variant() {
    local name="$1"; shift
    disc_copy "$name" true
    awk "$@" "$sources/movies/hud.txt" >"$work/$name-hud.txt"
    "$swfmake" "$work/$name-hud.txt" "$work/$name/flash/hud.swf" >/dev/null || { echo "FAIL $name: swfmake"; failed=1; }
}
# A copy of the built disc, changed by a command run inside it.
disc_copy() {  # disc_copy <name> <command>
    rm -rf "$work/$1"; cp -r "$disc" "$work/$1"
    (cd "$work/$1" && eval "$2")
}
# A copy of the built disc whose archive is packed from changed sources.
disc_repacked() {  # disc_repacked <name> <command run in a copy of the archive's sources>
    disc_copy "$1" true
    rm -rf "$work/$1-pak"; cp -r "$sources/pak" "$work/$1-pak"
    (cd "$work/$1-pak" && eval "$2")
    "$pakpack" --big-endian "$work/$1-pak" "$work/$1/data.pak" >/dev/null
}

# The player's A every 30 frames from the first frame given up to the last, whenever the start-up gets there:
# the wrist-strap reminder dismissed and the error screen's first button chosen (the logo plays to its end and
# the error screen closes by themselves). A press that finds no screen taking it does nothing.
press_a() {  # press_a <first frame> [<last frame>, 1500 when not given]
    local f
    for ((f = $1; f < ${2:-1500}; f += 30)); do printf '@%d remote 0 buttons A\n@%d remote 0 buttons\n' $f $((f + 6)); done
}

# The disc is out from power-on: the archive's first open waits for it, and the insert-disc dialog shows
# meanwhile; once it is back the start goes on.
run eject "$disc" "@0 disc eject
@200 disc insert
@0 remote 0 connect mpls
$(press_a 250 1500)
@1600 console power" 0
expect eject "error: Please insert the Tavimo disc."
expect eject "start: player data"
expect eject "save: profile saved"
expect eject "Tavimo left the program: power off"

# The power goes off while the introduction is still on screen, before the menus (no A after the clock question,
# so the profile picture screen after the introduction waits): the new profile the run called saved is there at
# the next start.
run early-power "$disc" "@0 remote 0 connect mpls
$(press_a 20 200)
@1600 console power" 0
expect early-power "save: new profile created, saving"
refuse early-power "start: menus running"
before early-power "save: profile saved" "Tavimo left the program: power off"
run early-power-again "$disc" "@0 remote 0 connect mpls
$(press_a 20 200)
@1600 console power" 0 TAVIMO_STORAGE="$work/nand-early-power"
expect early-power-again "start: profile loaded"
refuse early-power-again "save: new profile created"

# Unusable discs end with a message that names what is missing, before any question is asked.
disc_copy no-archive "rm data.pak"
disc_copy refused-archive "printf XXXX | dd of=data.pak bs=1 seek=8 conv=notrunc 2>/dev/null"
disc_repacked no-flow "rm Navigation/root.xml"
disc_repacked no-intro "sed -i 's/name=\"Intro\"/name=\"Introduction\"/' Navigation/root.xml"
disc_repacked no-strings "rm -r language"
rm -rf "$work/no-strings/language"
script="$(cat "$sources/default-script.txt")"
for name in no-archive refused-archive no-flow; do
    run "$name" "$work/$name" "$script" 1
    expect "$name" "The screen flow could not be read"
    refuse "$name" 'flow: group "Intro"'
done
expect refused-archive "data.pak is refused"
run no-intro "$work/no-intro" "$script" 1
expect no-intro 'The screen flow has no group "Intro"'
refuse no-intro 'flow: group "Intro"'
run no-strings "$work/no-strings" "$script" 1
expect no-strings "No UI strings for en-us on the disc"

# A track's choreography project that does not close, holds a number that cannot be read, or a test no tracker
# can take, is refused as damaged before its dance starts: the fatal screen names the file (and the line of the
# number; no dance on part of a project, no assertion of the trackers, no test left out without a word).
vorn=tracks/MorningGroove/vornProject.vorn
disc_copy cut-project "head -c \$((\$(wc -c <$vorn) / 2)) $vorn >cut.vorn && mv cut.vorn $vorn"
disc_copy inverted-limit "sed -i 's|<lower>0.4</lower><upper>1.2</upper>|<lower>1.2</lower><upper>0.4</upper>|' $vorn"
# (Each refused project's run but three, the one that does not close, the inverted limit and the empty start, prints
# the very lines of the empty start's run but the one that names the damage: the same threads doing the same work
# with other data alone. The ThreadSanitizer stage keeps those three, run-repeats.sh.)
# A weight that is no number, and a test starting beyond the dance timeline (which the unrolling would leave out).
if repeats; then
    disc_copy nan-weight "sed -i '160s|<weight>2.0</weight>|<weight>nan</weight>|' $vorn"
    disc_copy start-beyond "sed -i '164s|<start>95</start>|<start>20000000</start>|' $vorn"
fi
dance_script="$(sed "s| motion/| $sources/motion/|" "$sources/dance-script.txt")"
run cut-project "$work/cut-project" "$dance_script" 1
expect cut-project 'MorningGroove/vornProject.vorn": the document does not close'
run inverted-limit "$work/inverted-limit" "$dance_script" 1
expect inverted-limit 'MorningGroove/vornProject.vorn": line 163: evaluator 2: Limit test: first band 1.2..0.4 is inverted'
refused=(cut-project inverted-limit)
if repeats; then
    run nan-weight "$work/nan-weight" "$dance_script" 1
    expect nan-weight 'MorningGroove/vornProject.vorn": line 160: "weight" is "nan", not a number'
    run start-beyond "$work/start-beyond" "$dance_script" 1
    expect start-beyond 'MorningGroove/vornProject.vorn": line 164: "start" is "20000000", beyond the dance timeline, 16,777,216'
    refused+=(nan-weight start-beyond)
fi
# Values left empty or out ("<start></start>", "<start/>", no "<start>"), a way to combine outside its list
# and a tag without its frame: refused the same way, at the line of the element (or of its evaluator or tag),
# never danced with a default. A CDATA section is text: the project dances as the plain one, to 4425. One copy
# of the disc, its project changed for each run.
disc_copy choreography true
choreography() {  # choreography <name> <sed command on the project> <expected status> [<script> VAR=value...]
    local name="$1" change="$2" expected="$3" text="${4:-$dance_script}"
    shift 3; [ $# -gt 0 ] && shift
    sed "$change" "$disc/$vorn" >"$work/choreography/$vorn"
    run "$name" "$work/choreography" "$text" "$expected" "$@"
}
choreography start-empty '164s|<start>95</start>|<start></start>|' 1
expect start-empty 'MorningGroove/vornProject.vorn": line 164: "start" is empty'
refused+=(start-empty)
if repeats; then
choreography start-closed '164s|<start>95</start>|<start/>|' 1
expect start-closed 'MorningGroove/vornProject.vorn": line 164: "start" is empty'
choreography start-missing '164s|<start>95</start>||' 1
expect start-missing 'MorningGroove/vornProject.vorn": line 163: evaluator 2: "start" is missing'
choreography length-empty '164s|<length>10</length>|<length></length>|' 1
expect length-empty 'MorningGroove/vornProject.vorn": line 164: "length" is empty'
choreography var-empty '164s|<var>ACCX</var>|<var></var>|' 1
expect var-empty 'MorningGroove/vornProject.vorn": line 164: "var" is empty'
choreography test-empty '164s|<test>INPUT_LIMIT</test>|<test></test>|' 1
expect test-empty 'MorningGroove/vornProject.vorn": line 164: "test" is empty'
choreography frame-empty '86s|<FrameNumber>100</FrameNumber>|<FrameNumber></FrameNumber>|' 1
expect frame-empty 'MorningGroove/vornProject.vorn": line 86: "FrameNumber" is empty'
choreography combine-average '160s|<combine>SUM</combine>|<combine>AVERAGE</combine>|' 1
expect combine-average 'MorningGroove/vornProject.vorn": line 160: "combine" is "AVERAGE", not SUM, PRODUCT or NONE'
refused+=(start-closed start-missing length-empty var-empty test-empty frame-empty combine-average)
fi
for name in "${refused[@]}"; do refuse "$name" 'dance: "Morning Groove" starts'; done
# The dance to its results, then power (as the hostile HUD's run below).
choreography start-cdata '164s|<start>95</start>|<start><![CDATA[95]]></start>|' 0 \
    "$(awk '/^@/ { f = substr($1, 2) + 0; if (f < 4305 && !/console power/) print } END { print "@4305 console power" }' \
        <<<"$dance_script")" TAVIMO_FRAME_LIMIT=5000
expect start-cdata 'game: player 0 dance score 4425'

# Damaged pictures and lists are refused by name, never drawn or read without a word: the first track's list of
# backdrops cut inside its last closing tag (what comes before the cut is kept), its first backdrop's "DDS " zeroed, and its
# cover zeroed from its middle on. The track selection lights the track and loads its cover, the track is chosen
# and its dance prepared up to the stage's first backdrop, which the stage movie loads: both pictures are
# refused, and the movies show nothing in their place.
list=tracks/MorningGroove/Backdrops/files.xml
disc_copy damaged-pictures "head -c \$((\$(grep -bo '</Height>' $list | cut -d: -f1) + 2)) $list >cut.xml && mv cut.xml $list
    printf '\\000\\000\\000\\000' | dd of=tracks/MorningGroove/Backdrops/sunrise.dds conv=notrunc 2>/dev/null
    cover=tracks/MorningGroove/cover_en-us.jpg; size=\$(stat -c %s \$cover)
    head -c \$((size - size / 2)) /dev/zero | dd of=\$cover bs=1 seek=\$((size / 2)) conv=notrunc 2>/dev/null"
run damaged-pictures "$work/damaged-pictures" "$(awk '/^@/ { f = substr($1, 2) + 0; if (f < 1150 && !/console power/) print }
    END { print "@1150 console power" }' <<<"$dance_script")" 0
expect damaged-pictures 'mxml: "TRACK:/MorningGroove/Backdrops/files.xml": '
expect damaged-pictures 'ImageCache backdrop_image: TRACK:/MorningGroove/Backdrops/sunrise.dds is refused: it does not start with "DDS " (00 00 00 00): not a DDS texture'
expect damaged-pictures 'ImageCache albam_art: TRACK:/MorningGroove/cover_en-us.jpg is refused: its picture data are damaged (Premature end of JPEG file)'
expect damaged-pictures 'image cache backdrop_image: read TRACK:/MorningGroove/Backdrops/sunset.dds'

# Track settings the XML parser would read a part of without a word: one cut inside its track's tag, one holding
# a byte that is not UTF-8 (a Latin-1 "e" with an acute accent). Each is named with what is wrong, and the tracks
# they held are left out of the catalogue.
disc_copy cut-settings "settings=tracks/MorningGroove/config.xml
    head -c \$(grep -bo 'artist=' \$settings | cut -d: -f1) \$settings >cut.xml && mv cut.xml \$settings
    sed -i 's/Neon Avenue/Neon Avenue \\xe9/' tracks/CityLights/config.xml"
run cut-settings "$work/cut-settings" "@0 remote 0 connect mpls
$(press_a 60)
@1600 console power" 0
expect cut-settings 'mxml: "TRACK:/MorningGroove/config.xml": Early EOF inside a tag under parent <TrackConfig> on line 4.'
expect cut-settings 'mxml: "TRACK:/CityLights/config.xml": Bad UTF-8 sequence on line 5: the rest of the document is not read.'
expect cut-settings 'start: track catalogue loaded, 0 tracks'

# A host script whose recorded motion holds nothing to play, goes back in time or mixes rows with MotionPlus rates
# and without, stops the run before power-on with status 2, naming the script's line and the file.
: >"$work/empty.csv"
printf '#! dance\n# "Morning Groove", long version\n' >"$work/only-dance.csv"
printf '0,0,1,0\n1,0,1,0\n0.5,0,1,0\n' >"$work/backwards.csv"
printf '0,0,1,0\n0.5,0,1,0,1,1,1\n' >"$work/mixed.csv"
for csv in empty only-dance backwards mixed; do
    run "motion-$csv" "$disc" "@0 remote 0 connect mpls
@300 remote 0 motion $work/$csv.csv" 2
    refuse "motion-$csv" "start:"
done
expect motion-empty "host script: $work/motion-empty.txt, line 2: motion file $work/empty.csv, no samples"
expect motion-only-dance "host script: $work/motion-only-dance.txt, line 2: motion file $work/only-dance.csv, no samples"
expect motion-backwards \
    "host script: $work/motion-backwards.txt, line 2: motion file $work/backwards.csv, line 3: time goes backwards"
expect motion-mixed "host script: $work/motion-mixed.txt, line 2: motion file $work/mixed.csv, line 2: 7 columns after rows of 4"
# A script that holds no command (empty, or only comments) would leave the run waiting for ever, and one far
# beyond any real size (a gigabyte, made sparse) is refused by its size, unread: status 2 before power-on.
script_file() {  # script_file <name>: runs the script file $work/<name>.txt as it is; status 2 expected
    env TAVIMO_SCRIPT="$work/$1.txt" TAVIMO_STORAGE="$work/nand-$1" TAVIMO_DISC="$disc" timeout 180 "$game" \
        >"$work/$1.out" 2>&1
    local status=$?
    [ $status = 2 ] || { echo "FAIL $1: exit status $status, expected 2"; failed=1; }
    refuse "$1" "start:"
}
: >"$work/script-empty.txt"
script_file script-empty
expect script-empty "host script: $work/script-empty.txt holds no command"
printf '# nothing but a comment\n\n    # and another\n' >"$work/script-comments.txt"
script_file script-comments
expect script-comments "host script: $work/script-comments.txt holds no command"
# A script saved in UTF-16 is refused as such; a UTF-8 byte-order mark is the start of the file, and the run goes.
printf '\377\376@\0000\000 \000c\000' >"$work/script-utf16.txt"
script_file script-utf16
expect script-utf16 "host script: $work/script-utf16.txt, line 1: a UTF-16 byte-order mark (FF FE): a host script is UTF-8 text"
run script-utf8-mark "$disc" $'\xEF\xBB\xBF# saved with a byte-order mark\n@30 console power' 0
expect script-utf8-mark 'Tavimo left the program: power off'
printf '@0 console power\n' >"$work/script-huge.txt"
truncate -s 1G "$work/script-huge.txt"
script_file script-huge
expect script-huge "host script: $work/script-huge.txt is 1073741824 bytes, beyond the 64 MiB a host script may be"
rm -f "$work/script-huge.txt"

# The dance script up to its first dance's results and the save of its score, then power.
one_dance="$(awk '/^@/ { f = substr($1, 2) + 0; if (f < 4305 && !/console power/) print } END { print "@4305 console power" }' \
    <<<"$dance_script")"
dance_saved() {  # dance_saved <name>: the dance scored as the plain one, its results shown and saved
    expect "$1" 'game: player 0 dance score 4425, total 4425, rank B'
    expect "$1" 'results: score 4425 of "Player"'
    expect "$1" 'save: high-score table "scoreboards/long/1" written'
    expect "$1" 'Tavimo left the program: power off'
    refuse "$1" 'Out of memory'
}

# (It and the long text's HUD differ from the looping HUD's run only in the HUD's code, on the main thread: the
# ThreadSanitizer stage keeps the looping one alone, run-repeats.sh.)
if repeats; then
    # A HUD whose every function the game calls, and a clip's code every frame, would spend all the work they are given
    # (strings doubled, counts to 1e9, calls of a name nobody defined): the first to run past the movie's script limit
    # is stopped and the HUD's code with it for good, said once; the dance plays at its pace to the same score.
    hud_variant hostile-hud -f "$sources/hostile-hud.awk"
    run hostile-hud "$work/hostile-hud" "$one_dance" 0 TAVIMO_FRAME_LIMIT=5000
    dance_saved hostile-hud
    stopped_for_good hostile-hud 1 'frame 1 of _root.spender stopped: it ran past its movie'"'"'s script limit of 30000000 units of work (15 s)'
fi

# A HUD whose frame code pushes 4,000 numbers and calls a name nobody defined with them in a loop without end
# (SampleDisc/looping-hud.awk): each value moved is work of its entry, so the entry runs to the movie's script limit
# and the HUD's code is stopped for good (in each of the two dances' HUDs), and the whole dance plays, scores and
# saves as the plain one does.
hud_variant looping-hud -f "$sources/looping-hud.awk"
run looping-hud "$work/looping-hud" "$dance_script" 0 TAVIMO_FRAME_LIMIT=20000
expect looping-hud 'game: player 0 dance score 4425, total 4425, rank B'
stopped_for_good looping-hud 2 'frame 1 of _root.pusher stopped: it ran past its movie'"'"'s script limit of 30000000 units of work (15 s)'
expect looping-hud 'save: high-score table "scoreboards/long/1" written'
expect looping-hud 'save: statistics written'
before looping-hud 'game: player 0 dance score 4425' 'save: statistics written'
expect looping-hud 'Tavimo left the program: power off'

if repeats; then
    # A HUD whose frame code reads the length and the last character of a 1 MiB text of UTF-8 in a loop without end
    # (SampleDisc/long-text-hud.awk): each walk over the text is paid before it is made, so the entry runs to the
    # movie's script limit, the HUD's code is stopped for good, and the dance scores and saves as the plain one does.
    hud_variant long-text-hud -f "$sources/long-text-hud.awk"
    run long-text-hud "$work/long-text-hud" "$one_dance" 0 TAVIMO_FRAME_LIMIT=5000
    dance_saved long-text-hud
    stopped_for_good long-text-hud 1 'frame 1 of _root.measurer stopped: it ran past its movie'"'"'s script limit of 30000000 units of work (15 s)'
fi

# HUDs whose code runs away in each other way (SampleDisc/runaway-hud.awk): a clip's onEnterFrame, a getter, a
# toString and a constructor that loop without end, an onEnterFrame that loops without end making ever longer texts,
# a recursion without end, and a clip's two frames going to each other without end. Each is stopped at the movie's
# script limit, at its movie's heap, at the depth of its calls or at the length of its chain of gotos, the HUD's
# code with it for good, said once; the dance scores and saves as the plain one does. These and the
# heavy HUD below have the same threads doing the same work as the looping HUD's run above, only the HUD's code on
# the main thread changed: the ThreadSanitizer stage leaves them out (run-repeats.sh).
if repeats; then
    limit='it ran past its movie'"'"'s script limit of 30000000 units of work (15 s)'
    for kind in handler strings getter tostring constructor recursion gotos; do
        case $kind in
            handler) stop="_root.spinner.onEnterFrame stopped: $limit" ;;
            strings) stop='_root.spinner.onEnterFrame stopped: its strings, objects and variables would pass the 8192 KiB of the kit'"'"'s heap the movie may take' ;;
            recursion) stop='frame 1 of _root stopped: calls nested more than 256 deep, a recursion without end' ;;
            gotos) stop=' of _root.bouncer stopped: ' ;;  # the frame the last goto reached, and the kit's bound on gotos
            *) stop="frame 1 of _root stopped: $limit" ;;
        esac
        hud_variant "runaway-$kind" -v kind=$kind -f "$sources/runaway-hud.awk"
        run "runaway-$kind" "$work/runaway-$kind" "$one_dance" 0 TAVIMO_FRAME_LIMIT=5000
        dance_saved "runaway-$kind"
        stopped_for_good "runaway-$kind" 1 "$stop"
    done

# A HUD whose code does the heavy work ordinary movies do (SampleDisc/heavy-hud.awk): a table of 500 rows filled
# and written out, a text of 20 KB read character by character, 2,000 objects sorted with a compare function, all in
# its first frame, and a path search on a grid of 40 x 30 cells every tenth frame. Each runs whole, as a player runs
# it (the movie trace shows each result; nothing is stopped), and the dance scores and saves as the plain one does.
    hud_variant heavy-hud -v work=all -f "$sources/heavy-hud.awk"
    run heavy-hud "$work/heavy-hud" "$one_dance" 0 TAVIMO_FRAME_LIMIT=5000 TAVIMO_TRACE_MOVIES=1
    dance_saved heavy-hud
    expect heavy-hud 'Flash trace: movie hud.swf trace "list: 500 rows, 10727 characters"'
    expect heavy-hud 'Flash trace: movie hud.swf trace "text: 20000 characters, 1000 entries, player1999=17911081"'
    expect heavy-hud 'Flash trace: movie hud.swf trace "sort: 2000 objects, 0 1000 1999"'
    expect heavy-hud 'Flash trace: movie hud.swf trace "path: 302 steps, 809 cells searched"'
    refuse heavy-hud 'Flash: movie hud.swf: '
fi

# A run that could not do what its script asks fails: a call for a screen that never comes (the main menu
# during the reminder), and a movie line given before the Flash kit is up, are each said where they happen;
# after leaving, the run counts them, names the first with its line, and ends with status 3.
run not-done "$disc" "@0 remote 0 connect mpls
@0 movie logointro.swf call finished
@20 movie ZuzEzidoEN.swf call-if-shown CloseStrapScreen
@30 movie menumain.swf call GetPlatform
@40 console power" 3
expect not-done 'host script: line 2: movie logointro.swf call finished not done: nothing in the run takes it at frame 0'
expect not-done 'Flash: movie menumain.swf call GetPlatform() dropped: no view of it played'
expect not-done "host script: 2 of the script's commands could not be done, the first: line 2: movie logointro.swf call finished not done"
before not-done 'Tavimo left the program: power off' "host script: 2 of the script's commands could not be done"
# A list of picture copies that cannot be done stops the run before power-on with status 2.
run frames-unreadable "$disc" "@0 console power" 2 TAVIMO_FRAME_PNG="$work/frame.png" TAVIMO_FRAME_PNG_AT=700,x
expect frames-unreadable 'host settings: TAVIMO_FRAME_PNG_AT=700,x: a display copy is "x", not digits alone'
refuse frames-unreadable "start:"

[ $failed -eq 0 ] && echo "hostile runs: all passed"
exit $failed
