#!/usr/bin/env bash
# Prints the sizes a run of the game asks its memory policies for, as "size count" lines (largest count
# first): the mix MemoryBenchmark.cpp replays. Needs root and perf (a user probe on Policy::Alloc, whose
# size is its second argument).
# Usage: benchmarks/alloc-histogram.sh <tavimo> [<host script>]   (TAVIMO_DISC as for the game)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
game="$(realpath "$1")"
script="${2:-$root/SampleDisc/default-script.txt}"
work="$(mktemp -d)"
trap 'perf probe -q -d "probe_tavimo:tavimo_alloc" 2>/dev/null || true; rm -rf "$work"' EXIT
# The probe goes on the function by its (mangled) name: perf takes a bare number for an offset in the file,
# which is not the function's address in a program whose code is laid out apart from its file offsets (lld's
# are 4 KiB apart), and a breakpoint in the middle of another function's instruction ends the game.
symbol="$(nm "$game" | awk '$2 == "T" && $3 ~ /^_ZNK6QZCore6Memory6Policy5AllocEj/ {print $3}' | sed -n 1p)"
[ -n "$symbol" ] || { echo "no Policy::Alloc in $game" >&2; exit 1; }
perf probe -q --no-demangle -x "$game" -a "tavimo_alloc=$symbol size=%si:u32" >/dev/null
# The game's own end is the run's: a game that does not end well stops the script with its status.
TAVIMO_SCRIPT="$script" TAVIMO_STORAGE="$work/nand" \
  perf record -q -e probe_tavimo:tavimo_alloc -o "$work/perf.data" "$game" >"$work/out.txt" 2>&1 ||
  { status=$?; tail -5 "$work/out.txt" >&2; echo "the game ended with status $status" >&2; exit "$status"; }
perf script -i "$work/perf.data" 2>/dev/null | sed -n 's/.* size=\([0-9]*\).*/\1/p' | sort -n | uniq -c |
  sort -k1,1nr -k2,2n | awk '{print $2, $1}'
