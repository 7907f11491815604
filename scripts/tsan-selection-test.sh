#!/usr/bin/env bash
# What the ThreadSanitizer stage says it runs against what it selects (scripts/tsan-selection.sh), for lists
# written by hand, with TAVIMO_RUN_REPEATS 0 and 1. Usage: tsan-selection-test.sh <work folder>
set -uo pipefail
work="$1"
rm -rf "$work"; mkdir -p "$work"
. "$(dirname "$0")/tsan-selection.sh"
status=0
leaving=GameRunTest.LeavingWritesTheLastFrameThatShowedSomething
menu=GameRunTest.TheMenuFrameShowsBackgroundScreenOverlayAndCursorInLayerOrder
printf 'A.One\ttest_A\ttest_A\nB.Two\ttest_B\tgame\n%s\ttest_App_Main\ttest_App_Main\n%s\ttest_App_Main\tgame\nfuzz_inputs_x\tfuzz_x\tfuzz_x\n' \
    "$leaving" "$menu" >"$work/list.txt"
printf '?\ttest_C\tgame\nA.One\ttest_A\ttest_A\n' >"$work/unknown.txt"
: >"$work/empty.txt"

# case <name> <repeats> <list> <said> <tests run: names, or "-E" for every test but left_out's>
case_() {
    local name="$1" repeats="$2" list="$3" want_said="$4" want_run="$5" said run
    said="$(TAVIMO_RUN_REPEATS="$repeats" tsan_selection "$list" | head -1)"
    TAVIMO_RUN_REPEATS="$repeats" tsan_selection "$list" >/dev/null
    if [ -n "$targets" ]; then
        run="$(paste -sd ' ' <<<"$names")"
    else
        run="every test${left_out:+ but $(printf '%s\n' "$leaving" "$menu" | grep -E "$left_out" | paste -sd ' ')}"
    fi
    if [ "$said" != "$want_said" ] || [ "$run" != "$want_run" ]; then
        printf 'FAIL case %s:\n  expected: %s\n            runs %s\n  got:      %s\n            runs %s\n' \
            "$name" "$want_said" "$want_run" "$said" "$run"
        status=1
    fi
}

both="$leaving $menu"
every_left_out="$(printf '%s\n' "${tsan_repeated_tests[@]}" | paste -sd ' ')"
case_ listed-once 0 "$work/list.txt" \
    "The 2 tests that ran a second thread run (listed in $work/list.txt); left out with TAVIMO_RUN_REPEATS=0: $both." \
    "A.One B.Two"
case_ listed-all 1 "$work/list.txt" \
    "The 4 tests that ran a second thread run (listed in $work/list.txt)." \
    "A.One B.Two $both"
case_ no-list-once 0 "" \
    "No list of tests that start a thread: every test runs but those TAVIMO_RUN_REPEATS=0 leaves out ($every_left_out)." \
    "every test but $both"
case_ unknown-all 1 "$work/unknown.txt" \
    "A program ran a thread and could not tell which test started it, so every test runs:" "every test"
case_ empty-once 0 "$work/empty.txt" \
    "The list of tests that start a thread $work/empty.txt is empty: every test runs but those TAVIMO_RUN_REPEATS=0 leaves out ($every_left_out)." \
    "every test but $both"
case_ missing-all 1 "$work/none.txt" "No list of tests that start a thread at $work/none.txt: every test runs." "every test"

# What is built: the run tests' programs and the test programs of the tests that run, not one whose every listed
# test is left out.
for repeats_built in "0:gamerun_programs test_A test_B" "1:gamerun_programs test_A test_App_Main test_B"; do
    TAVIMO_RUN_REPEATS="${repeats_built%%:*}" tsan_selection "$work/list.txt" >/dev/null
    [ "$targets" = "${repeats_built#*:}" ] || {
        printf 'FAIL built with TAVIMO_RUN_REPEATS=%s:\n  expected: %s\n  got:      %s\n' "${repeats_built%%:*}" \
            "${repeats_built#*:}" "$targets"; status=1; }
done

# The tests left out are there to leave out: a renamed one would run again unseen. A suite's entry ("Suite.*")
# names a suite with tests.
root="$(dirname "$0")/.."
for t in "${tsan_repeated_tests[@]}"; do
    suite="${t%%.*}" test="${t#*.}"
    [ "$test" = "*" ] && test='[A-Za-z0-9_]*'
    grep -rqE --include='*.cpp' "^TEST(_F)?\($suite, $test\)" "$root" --exclude-dir='build*' ||
        { echo "FAIL: no test $t in the tests' sources"; status=1; }
done

[ "$status" = 0 ] && echo "tsan selection: every case as expected"
exit "$status"
