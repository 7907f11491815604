#!/usr/bin/env bash
# Replays both sample tracks from the converted sample motions, long and short: each replay twice, the same
# output byte for byte; the danced motion's parts score clearly above the resting motion's (the means are
# printed); the danced motion without MotionPlus still completes every part.
# Usage: replay-test.sh <dancereplay> <tracks folder> <motion folder> <work folder>
set -uo pipefail
replay="$1"; tracks="$2"; motion="$3"; work="$4"
rm -rf "$work"; mkdir -p "$work"
failed=0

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
        danced=$(mean "$work/$track-$version-dance.1"); rested=$(mean "$work/$track-$version-rest.1")
        echo "$track $version: mean part performance danced $danced, at rest $rested"
        if ! awk -v d="$danced" -v r="$rested" 'BEGIN { exit !(d != "none" && r != "none" && d >= r + 0.5) }'; then
            echo "FAIL $track $version: the danced parts do not score clearly above the resting ones"; failed=1
        fi
    done
done
[ $failed -eq 0 ] && echo "replays: all well"
exit $failed
