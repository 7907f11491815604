#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz and runs each one for the given seconds (default 60).
# Usage: scripts/run-fuzz.sh [seconds] [target...]   (targets by name: archive, xml_buffer, ...; default every
# target the build has, <build>/fuzz/fuzz-targets.txt)
#
# Each target starts from its committed inputs (fuzz/corpus/<target>, every finding's input among them), the
# sample disc's files it reads and the seeds it makes itself; what it learns stays in
# build-fuzz/fuzz-corpus/<target>. A crash, a hang (over 10 s), a leak or running out of memory stops that
# target, leaves the input in build-fuzz/fuzz-findings/<target>/ and makes the script fail.
# TAVIMO_FUZZ_JOBS runs that many targets side by side (default 1).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
shift || true
bash "$root/scripts/install-deps.sh" fuzz
dir="${TAVIMO_FUZZ_BUILD_DIR:-$root/build-fuzz}"
bash "$root/scripts/build.sh" "$dir" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTAVIMO_FUZZ=ON \
  -DTAVIMO_TESTS=OFF -DTAVIMO_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo

# The heaps must poison what they do not hand out under clang's sanitizer too.
if [ -x "$dir/fuzz/fuzz_sanitizer_check" ]; then
  "$dir/fuzz/fuzz_sanitizer_check" --gtest_brief=1
fi

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  # Every target the build has, as fuzz/CMakeLists.txt lists them.
  mapfile -t targets < "$dir/fuzz/fuzz-targets.txt"
fi

# The sample disc's files each target reads.
. "$root/fuzz/seed-files.sh"

run_target() {
  local name="$1" bin="$dir/fuzz/fuzz_$1"
  local work="$dir/fuzz-corpus/$name" seeds="$dir/fuzz-seeds/$name" findings="$dir/fuzz-findings/$name"
  local log="$dir/fuzz-logs/$name.log"
  rm -rf "$seeds"
  mkdir -p "$work" "$seeds" "$findings" "$dir/fuzz-logs"
  local f
  for f in $(seed_files "$name" "$root" "$dir"); do cp "$f" "$seeds/"; done
  TAVIMO_FUZZ_SEEDS="$seeds" "$bin"
  local corpora=("$work" "$seeds")
  [ -d "$root/fuzz/corpus/$name" ] && corpora+=("$root/fuzz/corpus/$name")
  local status=0 options=()
  # XML documents of 2 KiB hold every element and attribute the loaders know; longer ones only cost time.
  case "$name" in xml_buffer|ui_strings|flow|award_list|award_rules|track_config|menu_lists) options+=(-max_len=2048) ;; esac
  case "$name" in music_config|speech_config) options+=(-max_len=2048) ;; esac
  # A subtitle is one comment of a voice line: a few hundred bytes hold every form it takes.
  case "$name" in subtitle_text) options+=(-max_len=512) ;; esac
  # stdout (the engine's own reports) is closed; the fuzzer's and the sanitizers' reports go to the log.
  # Leaks are looked for once, when the run ends (with the engine's heaps checked after every input): a
  # check after each input that frees less than it allocated (every document Mini-XML refuses) scans the
  # console's whole memory and would cost most of the run.
  ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" \
    "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -detect_leaks=0 -close_fd_mask=1 \
    -print_final_stats=1 "${options[@]}" -artifact_prefix="$findings/" "${corpora[@]}" >"$log" 2>&1 || status=$?
  local runs
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  if [ "$status" -eq 0 ]; then
    echo "fuzz $name: ${runs:-?} executions in ${seconds} s, nothing found"
  else
    echo "fuzz $name: FINDING after ${runs:-?} executions (log $log, input in $findings/):"
    grep -E "ERROR:|SUMMARY:|engine heaps|Test unit written" "$log" | head -5 | sed 's/^/  /'
  fi
  return "$status"
}

jobs="${TAVIMO_FUZZ_JOBS:-1}"
failed=0
pids=()
for name in "${targets[@]}"; do
  if [ ! -x "$dir/fuzz/fuzz_$name" ]; then
    echo "fuzz: no target $name" >&2
    failed=1
    continue
  fi
  run_target "$name" &
  pids+=($!)
  if [ ${#pids[@]} -ge "$jobs" ]; then
    wait "${pids[0]}" || failed=1
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
exit "$failed"
