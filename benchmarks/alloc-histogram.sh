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
addr="$(nm -C "$game" | awk '$2 == "T" && /QZCore::Memory::Policy::Alloc\(unsigned int/ {print $1}' | sed -n 1p)"
[ -n "$addr" ] || { echo "no Policy::Alloc in $game" >&2; exit 1; }
perf probe -x "$game" -a "tavimo_alloc=0x$addr size=%si:u32" >/dev/null 2>&1
TAVIMO_SCRIPT="$script" TAVIMO_STORAGE="$work/nand" \
  perf record -q -e probe_tavimo:tavimo_alloc -o "$work/perf.data" "$game" >/dev/null 2>&1
perf script -i "$work/perf.data" 2>/dev/null | sed -n 's/.* size=\([0-9]*\).*/\1/p' | sort -n | uniq -c |
  sort -k1,1nr -k2,2n | awk '{print $2, $1}'
