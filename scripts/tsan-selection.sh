# Sourced by scripts/run-tsan-tests.sh: which tests the ThreadSanitizer stage builds and runs, said as it is.
# tsan_selection <list>: <list> is tools/threadprobe's list of the tests that ran a second thread (lines
# "<test>\t<the test's own program>\t<the program that ran the thread>"), or empty for none. Sets
#   targets   the targets to build ("gamerun_programs": the game, its sample disc and the tools the run tests run;
#             and the test programs of the listed tests that run), empty for everything;
#   names     with targets, the tests to run, one a line;
#   left_out  without targets, a ctest -E expression of the tests left out, or empty for none.
# The list fails safe: when it is missing or empty, or holds a test "?" (a program that ran a thread and could not
# tell which test started it), everything is built and every test runs. The fuzz targets' input replays
# (fuzz_inputs_*) are tests of the AddressSanitizer build only. With TAVIMO_RUN_REPEATS=0 the tests whose work
# this stage has elsewhere are left out either way:
# - two in-process tests whose game runs repeat, with other pictures alone, the menu runs that
#   game_runs_on_sample_disc keeps there (the same default script from the same kind of storage, the HOME Button
#   Menu and the power-off fade among them), drawing every frame of the fade in software, which ThreadSanitizer made
#   164 s of the stage. Their pictures are read in the AddressSanitizer stage; drawing in software stays in the
#   ThreadSanitizer stage with the run tests' pictures;
# - the in-process test of the heaps' use over 20,000 frames of the menus, the same default script's menus again
#   (40 s of the stage); the heaps' use is its check, and the AddressSanitizer stage makes it;
# - frametext's tests (every test of FrameTextTest): their second thread is the graphics stand-in's, which the Flash
#   kit's drawing test (SampleMovieTest) and the run tests run in this stage, and what they check is one thread's
#   reading of a picture, which ThreadSanitizer made some ten times slower (106 s of the stage); the
#   AddressSanitizer stage runs them.
# An entry ending in ".*" is every test of that suite.
tsan_repeated_tests=(GameRunTest.LeavingWritesTheLastFrameThatShowedSomething
  GameRunTest.TheMenuFrameShowsBackgroundScreenOverlayAndCursorInLayerOrder
  GameRunTest.HeapUseInTheMenusStaysFlatFromFrame1000To20000
  'FrameTextTest.*')
tsan_repeats="^($(printf '%s\n' "${tsan_repeated_tests[@]}" | sed 's/\./\\./; s/\*$/.*/' | paste -sd '|'))\$"

tsan_selection() {
  local list="$1" every="every test runs" dropped=""
  targets=""; names=""; left_out=""
  if [ "${TAVIMO_RUN_REPEATS:-1}" = 0 ]; then
    every="every test runs but those TAVIMO_RUN_REPEATS=0 leaves out ($(printf '%s\n' "${tsan_repeated_tests[@]}" | paste -sd ' '))"
  fi
  if [ -n "$list" ]; then
    if [ ! -f "$list" ]; then
      echo "No list of tests that start a thread at $list: $every."
    elif [ ! -s "$list" ]; then
      echo "The list of tests that start a thread $list is empty: $every."
    elif cut -f1 "$list" | grep -qx '?'; then
      echo "A program ran a thread and could not tell which test started it, so $every:"
      grep $'^?\t' "$list" | cut -f2 | sort -u | head -5 | sed 's/^/  /'
    else
      names="$(cut -f1 "$list" | grep -v '^fuzz_inputs_' | sort -u || true)"
      if [ -z "$names" ]; then
        echo "The list $list names only the fuzz targets' replays: $every."
      else
        targets=gamerun_programs
      fi
    fi
  else
    echo "No list of tests that start a thread: $every."
  fi
  if [ -z "$targets" ]; then
    names=""
    [ "${TAVIMO_RUN_REPEATS:-1}" != 0 ] || left_out="$tsan_repeats"
    return 0
  fi
  if [ "${TAVIMO_RUN_REPEATS:-1}" = 0 ]; then
    dropped="$(grep -E "$tsan_repeats" <<<"$names" | paste -sd ' ' || true)"
    names="$(grep -Ev "$tsan_repeats" <<<"$names" || true)"
  fi
  # The test programs of the tests that run: one whose every listed test is left out is not built.
  targets="gamerun_programs $(awk -F '\t' 'NR == FNR { run[$0] = 1; next } ($1 in run) && $2 ~ /^test_/ { print $2 }' \
    <(printf '%s\n' "$names") "$list" | sort -u | paste -sd ' ')"
  echo "The $(grep -c . <<<"$names" || true) tests that ran a second thread run (listed in $list)${dropped:+; left out with TAVIMO_RUN_REPEATS=0: $dropped}."
}
