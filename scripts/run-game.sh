#!/usr/bin/env bash
# Installs what is needed, builds the game and the sample disc, and runs the game on the sample disc.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/stage.sh"
bash "$root/scripts/install-deps.sh" game
dir="${TAVIMO_BUILD_DIR:-$root/build}"
# The game and its sample disc only (not the other tools); the stage prints how long the build took.
stage "game build" env TAVIMO_TARGET=game bash "$root/scripts/build.sh" "$dir" -DTAVIMO_TESTS=OFF -DTAVIMO_BENCHMARKS=OFF \
  -DCMAKE_BUILD_TYPE=Release
if [ -x "$dir/tavimo" ]; then
  # Without a script of its own the run follows the sample disc's default script.
  export TAVIMO_SCRIPT="${TAVIMO_SCRIPT:-$root/SampleDisc/default-script.txt}"
  # The console storage (profile, scores) lives beside the build unless a folder is given.
  export TAVIMO_STORAGE="${TAVIMO_STORAGE:-$dir/nand}"
  exec "$dir/tavimo" "$@"
fi
echo "The game's program was not built." >&2
exit 1
