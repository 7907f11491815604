#!/usr/bin/env bash
# Configures and builds into a build folder. Usage: scripts/build.sh <build-dir> [extra cmake args...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$1"; shift
jobs="${TAVIMO_JOBS:-$(nproc)}"
# A compiler cache is used when one is installed (never required): a second build tree of the same sources,
# or the same tree after a clean, compiles only what changed.
launcher=()
if command -v ccache >/dev/null 2>&1 && [ -z "${TAVIMO_NO_CCACHE:-}" ]; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$dir" -G Ninja "${launcher[@]}" "$@" >/dev/null
cmake --build "$dir" -j "$jobs"
