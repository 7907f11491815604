#!/usr/bin/env bash
# Installs what is needed, builds with AddressSanitizer + UndefinedBehaviorSanitizer and runs every test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
dir="${TAVIMO_TEST_BUILD_DIR:-$root/build-asan}"
bash "$root/scripts/build.sh" "$dir" -DTAVIMO_SANITIZE=ON -DTAVIMO_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cd "$dir"
ctest --output-on-failure -j "${TAVIMO_JOBS:-$(nproc)}" --timeout 600
