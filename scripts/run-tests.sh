#!/usr/bin/env bash
# Installs what is needed, builds with AddressSanitizer + UndefinedBehaviorSanitizer and runs every test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
dir="${TAVIMO_TEST_BUILD_DIR:-$root/build-asan}"
bash "$root/scripts/build.sh" "$dir" -DTAVIMO_SANITIZE=ON -DTAVIMO_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Leaks are errors. Once the engine's heaps are up, the game's own new and delete use them, out of the leak
# checker's sight (the fuzz targets check those heaps after every input); what the tests allocate before,
# and what C libraries allocate (Mini-XML's trees above all), is checked here.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cd "$dir"
ctest --output-on-failure -j "${TAVIMO_JOBS:-$(nproc)}" --timeout 600
