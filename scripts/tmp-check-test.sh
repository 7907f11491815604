#!/usr/bin/env bash
# The check that the tests leave the temporary folders as they found them (scripts/tmp-check.sh), on commands of
# its own in a folder of its own. Usage: tmp-check-test.sh <work folder>
set -uo pipefail
work="$1"
rm -rf "$work"; mkdir -p "$work/tmp" "$work/other"
. "$(dirname "$0")/tmp-check.sh"
tmp_grace_tenths=2
status=0
folders="$work/tmp $work/other $work/none"
: >"$work/tmp/there-before"
: >"$work/tmp/gone-after"

# case <name> <status wanted> <entries named, separated by spaces> <command...>
case_() {
    local name="$1" want_status="$2" want_named="$3" got named
    shift 3
    got=0
    tmp_unchanged "$folders" "$@" >"$work/out.txt" 2>&1 || got=$?
    named="$(sed -n 's|^  '"$work"'/||p' "$work/out.txt" | paste -sd ' ')"
    if [ "$got" != "$want_status" ] || [ "$named" != "$want_named" ]; then
        printf 'FAIL case %s: status %s, named "%s"; expected status %s, named "%s"\n' \
            "$name" "$got" "$named" "$want_status" "$want_named"
        sed 's/^/  | /' "$work/out.txt"
        status=1
    fi
    rm -rf "$work/tmp/left" "$work/other/left" "$work/tmp/dir"
}
case_ "nothing left" 0 "" bash -c ": >'$work/tmp/made'; rm '$work/tmp/made'"
case_ "an entry there before removed" 0 "" rm "$work/tmp/gone-after"
case_ "a file and a folder left in two folders" 1 "other/left tmp/dir tmp/left" \
    bash -c "mkdir -p '$work/tmp/dir/sub'; : >'$work/tmp/left'; : >'$work/other/left'"
case_ "a failure keeps its status" 3 "" bash -c "exit 3"
case_ "a failure that leaves a file keeps its status" 3 "tmp/left" bash -c ": >'$work/tmp/left'; exit 3"
# Another program's entry, gone within the grace: not the tests'.
tmp_grace_tenths=100 case_ "an entry gone again within the grace" 0 "" \
    bash -c "(: >'$work/tmp/passing'; sleep 0.2; rm '$work/tmp/passing') >/dev/null 2>&1 &"
grep -q "^FAIL: the tests left 1 new entries in $folders (1 before, 2 after):$" <(
    tmp_unchanged "$folders" bash -c ": >'$work/tmp/left'") ||
    { echo "FAIL: the failure does not count the entries before and after"; status=1; }
# The stages' timing (scripts/stage.sh) that CI's script sources and the test scripts run: its file goes with
# each stage, and sourcing it alone (as .ci/run does, whose stages run in other scripts) leaves none.
stage_sh="$(cd "$(dirname "$0")" && pwd)/stage.sh"
# (Their stages add no line to the list of a CI run that runs this test, whatever it hands down.)
case_ "the stages' timing, two stages run" 0 "" \
    env TMPDIR="$work/tmp" TAVIMO_STAGE_TIMES= bash -c ". '$stage_sh'; stage one true >/dev/null; stage two true >/dev/null"
case_ "the stages' timing, sourced alone" 0 "" env TMPDIR="$work/tmp" TAVIMO_STAGE_TIMES= bash -c ". '$stage_sh'"
# CI's summary (the list TAVIMO_STAGE_TIMES names) holds the stages of the scripts CI runs, not the stages run within
# one of them (the tests' stage runs this test, whose stages above are not CI's): a stage within a stage, whether its
# command is a program or a function of the same shell, adds no line, and each takes its own file with it.
: >"$work/times"
case_ "the stages' timing, stages within stages" 0 "" \
    env TMPDIR="$work/tmp" TAVIMO_STAGE_TIMES="$work/times" bash -c ". '$stage_sh'; inner() { stage inner true; }
        stage outer bash -c \". '$stage_sh'; stage inner true\" >/dev/null; stage other inner >/dev/null"
[ "$(cut -f1 "$work/times" | paste -sd ' ')" = "outer other" ] ||
    { echo "FAIL: the list of stages holds \"$(cut -f1 "$work/times" | paste -sd ' ')\", not \"outer other\""; status=1; }

[ "$status" -eq 0 ] && echo "tmp checks: all passed"
exit "$status"
