#!/usr/bin/env bash
# Installs what is needed, builds with AddressSanitizer + UndefinedBehaviorSanitizer and runs every test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
dir="${TAVIMO_TEST_BUILD_DIR:-$root/build-asan}"
bash "$root/scripts/build.sh" "$dir" -DTAVIMO_SANITIZE=ON -DTAVIMO_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Leaks are errors. The game's own new and delete use the engine's heaps, out of the leak checker's sight
# (the fuzz targets check those heaps per input); what C libraries allocate (Mini-XML's trees above all) is
# checked here. Stacks are unwound in full so that a leak inside libmxml still names its caller.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:fast_unwind_on_malloc=0:abort_on_error=0}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/scripts/lsan-suppressions.txt:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cd "$dir"
ctest --output-on-failure -j "${TAVIMO_JOBS:-$(nproc)}" --timeout 600
