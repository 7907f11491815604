#!/usr/bin/env bash
# Instructions per display frame of the game's main thread in the main menu, counted by callgrind: two runs
# of the sample disc's default script without its power button, left in the menus until frame A and frame
# B; the main thread's instructions of the longer run less those of the shorter, over B - A frames. The
# stand-ins' own threads (the retrace thread) are counted apart and left out; start-up and power-off cancel
# out. Needs valgrind.
# With a script (e.g. SampleDisc/dance-script.txt, with A and B inside its dance: 1100 and 3350), the same for
# that script's frames; the sample motions it names are found beside it.
# Usage: benchmarks/game-instructions.sh <tavimo> [A] [B] [script]   (TAVIMO_DISC as for the game)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
game="$(realpath "$1")"
short="${2:-1000}"
long="${3:-2000}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
script="$(realpath "${4:-$root/SampleDisc/default-script.txt}")"
grep -v "console power" "$script" > "$work/menu.txt"
[ -d "$(dirname "$script")/motion" ] && ln -s "$(dirname "$script")/motion" "$work/motion"

main_thread_instructions() {  # <frames>
    rm -rf "$work/nand" "$work"/callgrind.*
    TAVIMO_SCRIPT="$work/menu.txt" TAVIMO_STORAGE="$work/nand" TAVIMO_FRAME_LIMIT="$1" \
        valgrind --tool=callgrind --separate-threads=yes --callgrind-out-file="$work/callgrind.%p" \
        "$game" > "$work/out.txt" 2>/dev/null
    # Thread 1 is the main thread; its file's totals line counts its instructions.
    sed -n 's/^totals: \([0-9]*\).*/\1/p' "$work"/callgrind.*-01
}

a="$(main_thread_instructions "$short")"
b="$(main_thread_instructions "$long")"
echo "main thread: $a instructions to frame $short, $b to frame $long"
echo "instructions per $([ -n "${4:-}" ] && echo "frame of $(basename "$script")" || echo "menu frame"): $(( (b - a) / (long - short) ))"
