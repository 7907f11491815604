#!/usr/bin/env bash
# Builds with ThreadSanitizer into build-tsan and runs the tests there: every test, or with
# TAVIMO_THREADED_TESTS=<file> the tests that file lists, the tests that ran a second thread in the
# AddressSanitizer run (tools/threadprobe writes it as scripts/run-tests.sh runs them; its lines are
# "<test>\t<the test's own program>\t<the program that ran the thread>"). Then only the test programs of the
# tests that run are built, beside the game, its disc and the tools the run tests run (gamerun_programs,
# SampleDisc/CMakeLists.txt); how the list fails safe, and which tests are left out: scripts/tsan-selection.sh,
# which also prints what runs.
# With TAVIMO_SAMPLE_DISC_FROM=<build folder> (CI: build-asan) the build reads that folder's sample disc and
# sample motion files instead of making its own (the same bytes). The run tests run with TAVIMO_RUN_REPEATS=0
# unless it is set: each script once, not again in other languages, and no conversion again on a longer recording;
# and the two game runs of App/Main's tests that repeat the menus' runs for a picture alone are left out.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/stage.sh"
. "$root/scripts/tmp-check.sh"
bash "$root/scripts/install-deps.sh" tests
dir="${TAVIMO_TSAN_BUILD_DIR:-$root/build-tsan}"
select=()
# The run tests leave out the runs that repeat another run's threads with other data alone (SampleDisc/run-repeats.sh).
export TAVIMO_RUN_REPEATS="${TAVIMO_RUN_REPEATS:-0}"
. "$root/scripts/tsan-selection.sh"
tsan_selection "${TAVIMO_THREADED_TESTS:-}"
# A relative TAVIMO_SAMPLE_DISC_FROM is taken from where the script is started.
disc_from="${TAVIMO_SAMPLE_DISC_FROM:-}"
[ -z "$disc_from" ] || disc_from="$(cd "$disc_from" && pwd)"
stage "TSan build" env TAVIMO_TARGET="$targets" \
  bash "$root/scripts/build.sh" "$dir" -DTAVIMO_TSAN=ON -DTAVIMO_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAVIMO_SAMPLE_DISC_FROM="$disc_from"
# ThreadSanitizer waits at a process's exit while another thread is still there (1 s unless told), for that thread
# to touch what the exit ends; most test processes leave a stand-in's thread waiting for work, so the wait was a
# sixth of the stage. In 100 ms a thread still at work gets its turns; one waiting for work touches nothing.
export TSAN_OPTIONS="${TSAN_OPTIONS:-second_deadlock_stack=1:atexit_sleep_ms=100}"
cd "$dir"
# ctest's -E (without -I: with it, -I's numbers would count the tests -E leaves).
[ -z "$left_out" ] || select=(-E "$left_out")
if [ -n "$targets" ]; then
  # ctest's numbers of the listed tests (a regular expression of their names would outgrow ctest's limit).
  numbers="$(ctest -N | sed -n 's/^ *Test *#\([0-9]*\): \(.*\)$/\1 \2/p' |
    awk 'NR == FNR { want[$0] = 1; next } { n = $1; sub(/^[0-9]+ /, "") } ($0 in want) { printf ",%s", n; found[$0] = 1 }
         END { for (n in want) if (!(n in found)) { print "no test " n > "/dev/stderr"; bad = 1 } exit bad }' \
      <(printf '%s\n' "$names") -)"
  select=(-I "0,0,0$numbers")
fi
# The tests leave the temporary folders as they found them (scripts/tmp-check.sh).
stage "TSan tests" tmp_unchanged "/tmp ${TMPDIR:-}" ctest --output-on-failure -j "${TAVIMO_JOBS:-$(nproc)}" --timeout 600 \
  "${select[@]}"
