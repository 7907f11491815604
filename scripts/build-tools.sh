#!/usr/bin/env bash
# Builds every program of tools/ (the players, probes, generators and the dance replay) and the sample motion
# files into the game's build folder, beside the game and its sample disc: scripts/run-game.sh builds only those.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh" game
dir="${TAVIMO_BUILD_DIR:-$root/build}"
# The same configuration as run-game.sh's, so that neither rebuilds what the other built.
TAVIMO_TARGET="game tools" bash "$root/scripts/build.sh" "$dir" -DTAVIMO_TESTS=OFF -DTAVIMO_BENCHMARKS=OFF \
  -DCMAKE_BUILD_TYPE=Release
echo "The tools are in $dir/tools/<name>/<name>, the sample motion files in $dir/motion."
