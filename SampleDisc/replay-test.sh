#!/usr/bin/env bash
# Replays both sample tracks from the converted sample motions, long and short: each replay twice, the same
# output byte for byte; the danced motion's parts score clearly above the resting motion's (the means are
# printed); the danced motion without MotionPlus still completes every part; each track's maximum score is its
# choreography's; what cannot be replayed whole is refused with status 2 (a damaged project or motion file, one
# with values left empty or out or numbers not of their format's form, a file far beyond any real size, and motion
# the game recorded for another track or version); a CDATA section in the project replays as plain text.
# With the converters, the recordings they cannot convert are refused with status 2 too.
# Usage: replay-test.sh <dancereplay> <tracks folder> <motion folder> <work folder> [<motion2replay> <motion2script>]
set -uo pipefail
replay="$1"; tracks="$2"; motion="$3"; work="$4"; to_replay="${5:-}"; to_script="${6:-}"
rm -rf "$work"; mkdir -p "$work"
failed=0
. "$(dirname "$0")/run-repeats.sh"

mean() {  # the mean performance of the completed parts in a replay's output
    awk '$1 == "part" && $5 == "completed" { s += $8; n++ } END { if (n) printf "%.4f", s / n; else print "none" }' "$1"
}

for track in MorningGroove CityLights; do
    for version in long short; do
        flag=""; [ "$version" = short ] && flag="--short"
        for take in dance rest dance-nompls; do
            name="$track-$version-$take"
            for run in 1 2; do
                if ! "$replay" "$tracks/$track/vornProject.vorn" "$motion/$track-$take.txt" $flag >"$work/$name.$run" \
                    2>"$work/$name.err"; then
                    echo "FAIL $name: exit status $?"; cat "$work/$name.err"; failed=1
                fi
            done
            cmp -s "$work/$name.1" "$work/$name.2" || { echo "FAIL $name: two replays differ"; failed=1; }
            if grep -q "not completed" "$work/$name.1"; then echo "FAIL $name: a part not completed"; failed=1; fi
        done
        # Scored: the same JSON twice; the danced motion's dance score above the resting one's, its rank no worse.
        for take in dance rest; do
            name="$track-$version-$take-json"
            for run in 1 2; do
                "$replay" "$tracks/$track/vornProject.vorn" "$motion/$track-$take.txt" $flag --json >"$work/$name.$run" \
                    2>"$work/$name.err" || { echo "FAIL $name: exit status $?"; failed=1; }
            done
            cmp -s "$work/$name.1" "$work/$name.2" || { echo "FAIL $name: two replays differ"; failed=1; }
        done
        score_of() { sed -n 's/.*"dance_score": \([0-9]*\), "total_score".*/\1/p' "$1" | head -1; }
        rank_of() { sed -n 's/.*"rank": "\([^"]*\)".*/\1/p' "$1" | head -1; }
        dscore=$(score_of "$work/$track-$version-dance-json.1"); rscore=$(score_of "$work/$track-$version-rest-json.1")
        drank=$(rank_of "$work/$track-$version-dance-json.1"); rrank=$(rank_of "$work/$track-$version-rest-json.1")
        echo "$track $version: dance score danced $dscore ($drank), at rest $rscore ($rrank)"
        if [ -z "$dscore" ] || [ -z "$rscore" ] || [ "$dscore" -le "$rscore" ]; then
            echo "FAIL $track $version: the danced motion does not score above the resting one"; failed=1
        fi
        # Ranks from best to worst: the danced one's is not below the resting one's.
        order="A+ A B C F"
        pos() { local i=0 r; for r in $order; do [ "$r" = "$1" ] && { echo $i; return; }; i=$((i + 1)); done; echo 9; }
        if [ "$(pos "$drank")" -gt "$(pos "$rrank")" ]; then echo "FAIL $track $version: the danced rank is below"; failed=1; fi
        # The track's maximum score on this console (its "wii" or unmarked score times its "wii" modifier) is the
        # choreography's, every part and move Perfect with every streak bonus: a perfect dance ranks A+.
        config_max=$(awk -v v="$version" '
            /<Score / && (!/plat=/ || /plat="wii"/) && match($0, v "=\"[0-9]+\"") { s = substr($0, RSTART + length(v) + 2, RLENGTH - length(v) - 3) }
            /<Mod / && (!/plat=/ || /plat="wii"/) && match($0, /value="[^"]+"/) { m = substr($0, RSTART + 7, RLENGTH - 8) }
            END { printf "%d", s * (m == "" ? 1 : m) }' "$tracks/$track/config.xml")
        replay_max=$(sed -n 's/.*"max_score": \([0-9]*\),.*/\1/p' "$work/$track-$version-dance-json.1" | head -1)
        [ -n "$replay_max" ] && [ "$config_max" = "$replay_max" ] ||
            { echo "FAIL $track $version: the track's maximum score $config_max, as danced ${replay_max:-none}"; failed=1; }
        danced=$(mean "$work/$track-$version-dance.1"); rested=$(mean "$work/$track-$version-rest.1")
        echo "$track $version: mean part performance danced $danced, at rest $rested"
        if ! awk -v d="$danced" -v r="$rested" 'BEGIN { exit !(d != "none" && r != "none" && d >= r + 0.5) }'; then
            echo "FAIL $track $version: the danced parts do not score clearly above the resting ones"; failed=1
        fi
    done
done
# Survival on the first survival track: lives are told.
"$replay" "$tracks/MorningGroove/vornProject.vorn" "$motion/MorningGroove-rest.txt" --survival 0 --json \
    >"$work/survival.json" 2>&1 || { echo "FAIL survival: exit status $?"; failed=1; }
grep -q '"lives": [0-4]}' "$work/survival.json" || { echo "FAIL survival: no lives"; failed=1; }
grep -q '\["Lives", [0-9]*\]' "$work/survival.json" || { echo "FAIL survival: no lives bonus"; failed=1; }
# What cannot be replayed whole is refused: one line on stderr naming the file, nothing on stdout, status 2 (a
# project cut in half, a folder given as the motion, a dance the recording does not hold).
project="$tracks/MorningGroove/vornProject.vorn"
head -c $(( $(wc -c <"$project") / 2 )) "$project" >"$work/cut.vorn"
refused() {  # refused <name> <file the line names> <dancereplay arguments...>
    local name="$1" file="$2" status; shift 2
    "$replay" "$@" >"$work/$name.out" 2>"$work/$name.err"; status=$?
    if [ $status != 2 ] || [ -s "$work/$name.out" ] || [ "$(wc -l <"$work/$name.err")" != 1 ] ||
        ! grep -qF "dancereplay: $file" "$work/$name.err"; then
        echo "FAIL $name: status $status, $(wc -c <"$work/$name.out") bytes out, stderr: $(cat "$work/$name.err")"; failed=1
    fi
}
refused cut-project "$work/cut.vorn:" "$work/cut.vorn" "$motion/MorningGroove-dance.txt"
refused folder-motion "$work: cannot be read" "$project" "$work"
refused no-such-dance "$motion/MorningGroove-dance.txt: holds 1 dance, not dance 2" "$project" \
    "$motion/MorningGroove-dance.txt" --dance 2
# A project whose numbers cannot be read as the editor writes them, or whose test starts beyond the dance
# timeline (which the unrolling would leave out), is refused at its line.
changed() {  # changed <name> <sed command>: the project changed by the command
    sed "$2" "$project" >"$work/$1.vorn"
}
changed nan-weight '160s|<weight>2.0</weight>|<weight>nan</weight>|'
changed start-in-words '164s|<start>95</start>|<start>sixty</start>|'
changed start-beyond '164s|<start>95</start>|<start>20000000</start>|'
refused nan-weight "$work/nan-weight.vorn:160: \"weight\" is \"nan\", not a number" "$work/nan-weight.vorn" \
    "$motion/MorningGroove-dance.txt"
refused start-in-words "$work/start-in-words.vorn:164: \"start\" is \"sixty\", not a whole number" \
    "$work/start-in-words.vorn" "$motion/MorningGroove-dance.txt"
refused start-beyond "$work/start-beyond.vorn:164: \"start\" is \"20000000\", beyond the dance timeline" \
    "$work/start-beyond.vorn" "$motion/MorningGroove-dance.txt"
# Values left empty or out, a way to combine outside its list and a tag without its frame: refused at the line of
# the element (or of its evaluator or tag), never replayed with a default.
changed start-empty '164s|<start>95</start>|<start></start>|'
changed start-closed '164s|<start>95</start>|<start/>|'
changed start-missing '164s|<start>95</start>||'
changed length-empty '164s|<length>10</length>|<length></length>|'
changed var-empty '164s|<var>ACCX</var>|<var></var>|'
changed test-empty '164s|<test>INPUT_LIMIT</test>|<test></test>|'
changed frame-empty '86s|<FrameNumber>100</FrameNumber>|<FrameNumber></FrameNumber>|'
changed frame-missing '86s|<FrameNumber>100</FrameNumber>||'
changed combine-average '160s|<combine>SUM</combine>|<combine>AVERAGE</combine>|'
for case in 'start-empty:164: "start" is empty' 'start-closed:164: "start" is empty' \
    'start-missing:163: evaluator 2: "start" is missing' 'length-empty:164: "length" is empty' \
    'var-empty:164: "var" is empty' 'test-empty:164: "test" is empty' 'frame-empty:86: "FrameNumber" is empty' \
    'frame-missing:86: tag 1 of tag line "Parts": "FrameNumber" is missing' \
    'combine-average:160: "combine" is "AVERAGE", not SUM, PRODUCT or NONE'; do
    name="${case%%:*}"
    refused "$name" "$work/$name.vorn:${case#*:}" "$work/$name.vorn" "$motion/MorningGroove-dance.txt"
done
# A CDATA section is text: the project replays as the plain one, byte for byte.
changed start-cdata '164s|<start>95</start>|<start><![CDATA[95]]></start>|'
"$replay" "$work/start-cdata.vorn" "$motion/MorningGroove-dance.txt" --json >"$work/start-cdata.json" \
    2>"$work/start-cdata.err" &&
    cmp -s "$work/start-cdata.json" "$work/MorningGroove-long-dance-json.1" ||
    { echo "FAIL start-cdata: not replayed as the plain project: $(head -c 300 "$work/start-cdata.json")"; failed=1; }
# The "config.xml" beside a project names its track: one that is too large, a folder, damaged or of no track is
# refused naming it; a project alone replays, and says that its track is not checked.
config="$tracks/MorningGroove/config.xml"
for case in large folder cut none alone; do
    rm -rf "$work/config-$case"; mkdir -p "$work/config-$case"; cp "$project" "$work/config-$case/vornProject.vorn"
    case $case in
        large) cp "$config" "$work/config-$case/config.xml"; truncate -s 17M "$work/config-$case/config.xml" ;;
        folder) mkdir "$work/config-$case/config.xml" ;;
        cut) head -c $(( $(wc -c <"$config") / 2 )) "$config" >"$work/config-$case/config.xml" ;;
        none) echo '<?xml version="1.0"?><Tracks></Tracks>' >"$work/config-$case/config.xml" ;;
    esac
done
refused config-large "$work/config-large/config.xml: is 17825792 bytes, beyond the 16 MiB a track configuration" \
    "$work/config-large/vornProject.vorn" "$motion/MorningGroove-dance.txt"
refused config-folder "$work/config-folder/config.xml: cannot be read" "$work/config-folder/vornProject.vorn" \
    "$motion/MorningGroove-dance.txt"
refused config-cut "$work/config-cut/config.xml: is damaged" "$work/config-cut/vornProject.vorn" \
    "$motion/MorningGroove-dance.txt"
refused config-none "$work/config-none/config.xml: names no track" "$work/config-none/vornProject.vorn" \
    "$motion/MorningGroove-dance.txt"
"$replay" "$work/config-alone/vornProject.vorn" "$motion/MorningGroove-dance.txt" >"$work/config-alone.out" \
    2>"$work/config-alone.err" && grep -qF "warning: no config.xml beside it" "$work/config-alone.err" ||
    { echo "FAIL config-alone: $(cat "$work/config-alone.err")"; failed=1; }
rm -rf "$work"/config-*
# --ranks takes four percentages, nothing more or less.
for ranks in 95,85,70,50,abc 95,85,70,50,10 95,85,70,50, 95,85,70 ,95,85,70,50; do
    "$replay" "$project" "$motion/MorningGroove-dance.txt" --ranks "$ranks" >"$work/ranks.out" 2>"$work/ranks.err"
    status=$?
    [ $status = 2 ] && [ ! -s "$work/ranks.out" ] || { echo "FAIL --ranks $ranks: status $status"; failed=1; }
done
"$replay" "$project" "$motion/MorningGroove-dance.txt" --ranks 95,85,70,50 >"$work/ranks.out" 2>"$work/ranks.err" ||
    { echo "FAIL --ranks 95,85,70,50: $(cat "$work/ranks.err")"; failed=1; }
# Anything far beyond a real file's size (a gigabyte, made sparse) is refused by its size, unread.
truncate -s 1G "$work/huge.vorn" "$work/huge.txt"
refused huge-project "$work/huge.vorn: is 1073741824 bytes, beyond the 16 MiB a choreography project may be" \
    "$work/huge.vorn" "$motion/MorningGroove-dance.txt"
refused huge-motion "$work/huge.txt: is 1073741824 bytes, beyond the 256 MiB a motion file may be" "$project" \
    "$work/huge.txt"
rm -f "$work/huge.vorn" "$work/huge.txt"
# Motion without frames, with frames going backwards, or recorded by the game for another track or version.
: >"$work/empty.txt"
printf '#! tick_dt 0.0166833\n#! dance\n' >"$work/only-dance.txt"
printf '1 0,0,1\n3 0,0,1\n2 0,0,1\n' >"$work/backwards.txt"
{ printf '#! dance\n# "Morning Groove", long version\n'; cat "$motion/MorningGroove-dance.txt"; } >"$work/recorded.txt"
refused empty-motion "$work/empty.txt: holds no motion" "$project" "$work/empty.txt"
refused only-dance "$work/only-dance.txt: holds no motion" "$project" "$work/only-dance.txt"
refused backwards "$work/backwards.txt:3: frame 2 after frame 3: frames go backwards" "$project" "$work/backwards.txt"
# Numbers as the format writes them: a frame is digits from 1 to the end of the dance timeline, a reading's values
# and the tick decimals as "%g" writes them, a tick above 0 and at most a second.
first=$(grep -m1 -n '^[0-9]' "$motion/MorningGroove-dance.txt" | cut -d: -f1)
motion_changed() {  # motion_changed <name> <sed command>: the converted dance changed by the command
    sed "$2" "$motion/MorningGroove-dance.txt" >"$work/$1.txt"
}
motion_changed frame-plus "${first}s|^1 |+1 |"
motion_changed frame-zero "${first}s|^1 |0 |"
motion_changed reading-hex "${first}s|^1 [^,]*,|1 0x1p3,|"
motion_changed tick-huge 's|^#! tick_dt .*|#! tick_dt 1e30|'
{ cat "$motion/MorningGroove-dance.txt"; echo "16777217 0,0,1"; } >"$work/frame-beyond.txt"
refused frame-plus "$work/frame-plus.txt:$first: frame is \"+1\", not digits alone" "$project" "$work/frame-plus.txt"
refused frame-zero "$work/frame-zero.txt:$first: frame is \"0\", beyond the dance timeline" "$project" "$work/frame-zero.txt"
refused reading-hex "$work/reading-hex.txt:$first: reading \"0x1p3," "$project" "$work/reading-hex.txt"
refused tick-huge "$work/tick-huge.txt:2: \"#! tick_dt\" is \"1e30\", beyond a tick's seconds" "$project" \
    "$work/tick-huge.txt"
refused frame-beyond "$work/frame-beyond.txt:$(($(wc -l <"$work/frame-beyond.txt"))): frame is \"16777217\", beyond" \
    "$project" "$work/frame-beyond.txt"
"$replay" "$project" "$motion/MorningGroove-dance.txt" --tick-dt 1e30 >"$work/option-tick.out" 2>&1
[ $? = 2 ] || { echo "FAIL --tick-dt 1e30: not refused"; failed=1; }
refused another-track "$work/recorded.txt:2: dance 1 was danced to \"Morning Groove\", not to this project's track" \
    "$tracks/CityLights/vornProject.vorn" "$work/recorded.txt"
refused another-version "$work/recorded.txt:2: dance 1 was danced to the long version" "$project" "$work/recorded.txt" \
    --short
"$replay" "$project" "$work/recorded.txt" >"$work/recorded.out" 2>&1 ||
    { echo "FAIL recorded: the motion of its own track and version refused: $(cat "$work/recorded.out")"; failed=1; }
# Recordings the converters cannot convert (empty, only a header, times going backwards, a row at 1e30 s, rows
# mixing the columns with MotionPlus rates and without, a first line of numbers parted by semicolons, which is no
# header): status 2, one line on stderr naming the file, nothing written.
if [ -n "$to_replay" ]; then
    : >"$work/empty.csv"
    printf 'time_s,ax,ay,az\n# nothing\n' >"$work/header.csv"
    printf '0,0,1,0\n1,0,1,0\n0.5,0,1,0\n' >"$work/backwards.csv"
    printf '0,0,1,0\n1e30,0,1,0\n' >"$work/late.csv"
    printf '0,0,1,0\n0.5,0,1,0,0,0,1\n1,0,1,0\n' >"$work/mixed.csv"
    printf '0;0;1;0\n0,0,1,0\n1,0,1,0\n' >"$work/separator.csv"
    for csv in empty header backwards late mixed separator; do
        for tool in "$to_replay" "$to_script"; do
            rm -f "$work/converted.txt"
            "$tool" "$work/$csv.csv" "$work/converted.txt" >"$work/convert.out" 2>"$work/convert.err"; status=$?
            if [ $status != 2 ] || [ -e "$work/converted.txt" ] || [ "$(wc -l <"$work/convert.err")" != 1 ] ||
                ! grep -qF "$(basename "$tool"): $work/$csv.csv: " "$work/convert.err"; then
                echo "FAIL $(basename "$tool") $csv.csv: status $status, stderr: $(cat "$work/convert.err")"; failed=1
            fi
        done
    done
fi
# A sample recording converted again gives the build's motion file (after the line naming its source), byte for
# byte: the converter, threads and all, as the build ran it (a build may read another build's motion files).
if [ -n "$to_replay" ]; then
    "$to_replay" "$(dirname "$0")/motion/MorningGroove-dance.csv" "$work/sample.txt" >"$work/sample.out" 2>&1 &&
        cmp -s <(tail -n +2 "$work/sample.txt") <(tail -n +2 "$motion/MorningGroove-dance.txt") ||
        { echo "FAIL motion2replay MorningGroove-dance.csv: not the build's motion file"; cat "$work/sample.out"; failed=1; }
fi
if [ -n "$to_replay" ] && repeats; then
    # Inputs within motion2replay's bounds convert: many frames of a short recording (a motion file of some 75 MB,
    # more than the console's 64 MiB arena), and a recording of half a recording's 64 MiB (both once ran out of the
    # console's memory, which held the recording and the whole file).
    printf 'time_s,ax,ay,az,gx,gy,gz\n0,0,1,0,0,0,0\n1,0,1,0,0,0,0\n' >"$work/short.csv"
    awk 'BEGIN { print "time_s,ax,ay,az,gx,gy,gz"
                 for (i = 0; i < 580000; i++) printf "%g,0.125,1.0625,0.03125,0.0625,0.015625,0.25\n", i / 200 }' \
        >"$work/large.csv"
    for case in "short 500000" "large 10"; do
        set -- $case
        rm -f "$work/converted.txt"
        if ! "$to_replay" --frames "$2" "$work/$1.csv" "$work/converted.txt" >"$work/convert.out" 2>"$work/convert.err"; then
            echo "FAIL motion2replay --frames $2 $1.csv: $(head -c 300 "$work/convert.err")"; failed=1
        elif [ "$(grep -c '^[0-9]' "$work/converted.txt")" != "$2" ] || [ -e "$work/converted.txt.part" ]; then
            echo "FAIL motion2replay --frames $2 $1.csv: not $2 frames written"; failed=1
        fi
    done
    rm -f "$work/large.csv" "$work/converted.txt"
fi
[ $failed -eq 0 ] && echo "replays: all well"
exit $failed
