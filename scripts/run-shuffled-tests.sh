#!/usr/bin/env bash
# Runs every test program of a build folder whole, one process a program, its tests in a new random order each
# round (--gtest_shuffle --gtest_repeat): a test that passes alone, as ctest runs it, but fails after another or
# on what an earlier one left behind (threads, the clock, globals, files, settings) fails here. Fails when any
# program fails, naming the round and the order (seed) it failed in.
# Usage: scripts/run-shuffled-tests.sh [build-folder] (default: TAVIMO_TEST_BUILD_DIR, else build-asan; built
# already, e.g. by scripts/run-tests.sh). Settings:
#   TAVIMO_SHUFFLE_REPEAT       rounds (default 20)
#   TAVIMO_SHUFFLE_SEED         the first round's order (default: from the clock); each round after takes the next
#   TAVIMO_SHUFFLE_GAME_TESTS   the tests that start the game as a process of their own (a GoogleTest filter,
#                               default GameRunTest.*): their programs run whole for TAVIMO_SHUFFLE_GAME_REPEAT
#                               rounds (default 2), then without them for the rest. Nothing of such a test stays in
#                               its program's process, and each costs seconds.
#   TAVIMO_SHUFFLE_TIMEOUT      seconds a program may run before it counts as hung (default 3600)
#   TAVIMO_JOBS                 programs side by side (default: all cores)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$(cd "${1:-${TAVIMO_TEST_BUILD_DIR:-$root/build-asan}}" && pwd)"
repeat="${TAVIMO_SHUFFLE_REPEAT:-20}"
seed="${TAVIMO_SHUFFLE_SEED:-$(( ($(date +%s) % 99000) + 1 ))}"
game_tests="${TAVIMO_SHUFFLE_GAME_TESTS:-GameRunTest.*}"
game_repeat="${TAVIMO_SHUFFLE_GAME_REPEAT:-2}"
[ "$game_repeat" -le "$repeat" ] || game_repeat="$repeat"
limit="${TAVIMO_SHUFFLE_TIMEOUT:-3600}"
jobs="${TAVIMO_JOBS:-$(nproc)}"
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT

programs=()
for p in "$dir"/test_*; do
  [ -f "$p" ] && [ -x "$p" ] && programs+=("$(basename "$p")")
done
if [ "${#programs[@]}" -eq 0 ]; then
  echo "No test programs in $dir: build it first (scripts/run-tests.sh builds build-asan)." >&2
  exit 1
fi

# What ctest gives each test (cmake/Tavimo.cmake), and the sanitizers' settings of the test scripts. The thread
# probe of the AddressSanitizer build lists the tests that start a thread for the ThreadSanitizer stage; these
# runs name no test of that list, so it writes nowhere.
export TAVIMO_SOURCE_DIR="$root" TAVIMO_BUILD_DIR="$dir" TAVIMO_THREAD_LOG=/dev/null
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-second_deadlock_stack=1}"

# run_rounds <program> <log> <rounds> [filter]: one process, shuffled rounds from the first seed on.
run_rounds() {
  local program="$1" log="$2" rounds="$3" filter="${4:-*}" status=0
  echo "=== $program --gtest_filter='$filter' --gtest_shuffle --gtest_repeat=$rounds --gtest_random_seed=$seed" >>"$log"
  (cd "$dir" && timeout -k 10 "$limit" "./$program" --gtest_filter="$filter" --gtest_shuffle \
    --gtest_repeat="$rounds" --gtest_random_seed="$seed") >>"$log" 2>&1 || status=$?
  [ "$status" -ne 124 ] || echo "=== hung: stopped after $limit s" >>"$log"
  return "$status"
}

run_program() {
  local program="$1" log="$logs/$1.log" start=$SECONDS status=0 how
  if (cd "$dir" && "./$program" --gtest_list_tests --gtest_filter="$game_tests") 2>/dev/null | grep -q '^  '; then
    how="whole $game_repeat rounds, without $game_tests $repeat"
    run_rounds "$program" "$log" "$game_repeat" || status=$?
    [ "$status" -ne 0 ] || run_rounds "$program" "$log" "$repeat" "-$game_tests" || status=$?
  else
    how="$repeat rounds"
    run_rounds "$program" "$log" "$repeat" || status=$?
  fi
  local took=$((SECONDS - start))
  if [ "$status" -eq 0 ]; then
    echo "ok      $program ($how, $took s)"
  else
    echo "FAILED  $program ($how, exit status $status after $took s)"
    touch "$logs/$program.failed"
  fi
}
export -f run_rounds run_program
export dir logs repeat seed game_tests game_repeat limit

echo "${#programs[@]} test programs of $dir, each whole in one process, shuffled: $repeat rounds from seed $seed" \
  "($game_tests: $game_repeat), $jobs side by side"
printf '%s\n' "${programs[@]}" | xargs -P "$jobs" -I{} bash -c 'run_program "$@"' _ {}

failed=0
for program in "${programs[@]}"; do
  [ -e "$logs/$program.failed" ] || continue
  failed=$((failed + 1))
  echo "=== $program failed; each failure with the run and round it came in:"
  awk '/^=== .*--gtest_repeat/ { run = $0; sub(/^=== /, "", run) }
       /^Repeating all tests/ { match($0, /iteration [0-9]+/); round = substr($0, RSTART + 10, RLENGTH - 10) + 0 }
       /^Note: Randomizing tests/ { if (!round) round = 1 }
       /^\[  FAILED  \] .*\(/ { print "  round " round " of " run ":"; print "    " $0; shown = 1 }
       /^=== hung/ { print "  " $0 " (" run ")"; shown = 1 }
       END { exit shown ? 0 : 1 }' "$logs/$program.log" || { echo "  (no test failed by name; the run's end:)"; tail -20 "$logs/$program.log" | sed 's/^/    /'; }
  grep -E -A6 '(Failure|ERROR: (Address|Leak|Thread)Sanitizer|runtime error)' "$logs/$program.log" | head -40 | sed 's/^/    /' || true
  echo "  (a round's order depends on the rounds before it: run again from the same seed with as many rounds)"
done
if [ "$failed" -ne 0 ]; then
  echo "$failed of ${#programs[@]} test programs failed shuffled (seed $seed)"
  exit 1
fi
echo "Every test program passed shuffled: $repeat rounds from seed $seed ($game_tests: $game_repeat)"
