#!/usr/bin/env bash
# Configures and builds into a build folder. Usage: scripts/build.sh <build-dir> [extra cmake args...]
# TAVIMO_TARGET builds those targets only (names separated by spaces; default: everything).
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
target=()
[ -z "${TAVIMO_TARGET:-}" ] || read -r -a target <<<"--target $TAVIMO_TARGET"
cmake --build "$dir" -j "$jobs" "${target[@]}"
