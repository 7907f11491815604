#!/usr/bin/env bash
# Builds with ThreadSanitizer into build-tsan and runs every test there.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
dir="${TAVIMO_TSAN_BUILD_DIR:-$root/build-tsan}"
bash "$root/scripts/build.sh" "$dir" -DTAVIMO_TSAN=ON -DTAVIMO_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
export TSAN_OPTIONS="${TSAN_OPTIONS:-second_deadlock_stack=1}"
cd "$dir"
ctest --output-on-failure -j "${TAVIMO_JOBS:-$(nproc)}" --timeout 600
