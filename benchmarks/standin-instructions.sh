#!/usr/bin/env bash
# Instructions per display frame of the stand-ins beside those of the game's main thread, counted by callgrind
# over all threads: two runs of a script without its power button, left at frame A and frame B; the longer
# run's counts less the shorter's, over B - A frames (start-up and power-off cancel out). Default: the sample
# disc's dance script, frames 1100 to 3350, inside its dance ("Morning Groove"), with its sample motions.
#
# Counted per thread: all its instructions, and the stand-ins' share of them: the functions the stand-in
# libraries define (libconsole_sdk.a, libvideo_kit.a, libflash_kit.a, found beside the game) with what they
# call of the system's libraries (the C library's copies, zlib, the C++ library's templates), grouped by the
# stand-in's source file; the game's own code they call back (the audio frame callback, a video's reader) is
# left out. The game's main thread (thread 1) is counted whole, the stand-in calls it makes included, as the
# one figure the stand-ins are set against: the ratio printed is the stand-ins' instructions on all other
# threads (the audio mixer's frames, on the thread that hands the mixer the processor; the video kit's decoding
# on the game's decode threads; the retrace thread) to the main thread's. A function name that a stand-in and
# the game both define counts as the stand-in's.
# Needs valgrind and nm; use a Release build (TAVIMO_DISC as for the game), configured with -DTAVIMO_UNITY=OFF
# for a group per source file (a unity build's batched files count as one group of their library).
# Usage: benchmarks/standin-instructions.sh <tavimo> [A] [B] [script]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
game="$(realpath "$1")"
short="${2:-1100}"
long="${3:-3350}"
script="$(realpath "${4:-$root/SampleDisc/dance-script.txt}")"
build="$(dirname "$game")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
grep -v "console power" "$script" > "$work/script.txt"
[ -d "$(dirname "$script")/motion" ] && ln -s "$(dirname "$script")/motion" "$work/motion"

# The stand-ins' functions (mangled name, then group: library/source file), and every function of the game.
for lib in console_sdk video_kit flash_kit; do
    [ -f "$build/lib$lib.a" ] || { echo "no $build/lib$lib.a beside the game" >&2; exit 1; }
    nm -A --defined-only "$build/lib$lib.a" 2>/dev/null |
        awk -v lib="$lib" '$(NF-1) ~ /^[Tt]$/ { split($1, p, ":"); sub(/\.o$/, "", p[2]); sub(/\.(cpp|c)$/, "", p[2]);
                                                # A unity build compiles files in batches: those count as one group.
                                                if (p[2] ~ /^unity_[0-9]+_(c|cxx)$/) p[2] = "(batched files)"
                                                print $NF, lib "/" p[2] }'
done | sort -u -k1,1 > "$work/standin.txt"
nm --defined-only "$game" | awk '$2 ~ /^[Tt]$/ { print $3 }' | sort -u > "$work/game.txt"

counts() {  # <frames>: "<key> <instructions>" lines of one run, summed over its threads
    rm -rf "$work/nand" "$work"/callgrind.*
    TAVIMO_SCRIPT="$work/script.txt" TAVIMO_STORAGE="$work/nand" TAVIMO_FRAME_LIMIT="$1" \
        valgrind --tool=callgrind --separate-threads=yes --demangle=no --callgrind-out-file="$work/callgrind.%p" \
        "$game" > "$work/out.txt" 2>/dev/null
    for f in "$work"/callgrind.*-[0-9]*; do
        awk -v main="$([[ "$f" == *-01 ]] && echo 1 || echo 0)" '
            FILENAME == ARGV[1] { group[$1] = $2; next }
            FILENAME == ARGV[2] { game[$1] = 1; next }
            # Compressed names: "(id) name" the first time, "(id)" after.
            function name(s,   id) {
                id = s; sub(/\).*/, ")", id)
                if (s != id) names[id] = substr(s, length(id) + 2)
                return names[id]
            }
            /^fn=/ { fn = name(substr($0, 4)); next }
            /^cfn=/ { callee = name(substr($0, 5)); next }
            /^calls=/ { incall = 1; next }
            /^totals:/ { total = $2; next }
            /^[0-9+*-]/ {
                if (incall) {
                    # A call from a stand-in into the system libraries counts as the stand-in'"'"'s.
                    if ((fn in group) && !(callee in group) && !(callee in game)) share[group[fn]] += $2
                    incall = 0
                } else if (fn in group) {
                    share[group[fn]] += $2
                }
            }
            END {
                print (main ? "main" : "other"), total
                for (g in share) print (main ? "main:" : "other:") g, share[g]
            }' "$work/standin.txt" "$work/game.txt" "$f"
    done | awk '{ sum[$1] += $2 } END { for (k in sum) print k, sum[k] }' | sort
}

counts "$short" > "$work/a.txt"
counts "$long" > "$work/b.txt"
frames=$((long - short))
join -a 2 -e 0 -o 0,1.2,2.2 "$work/a.txt" "$work/b.txt" | awk -v frames="$frames" '{ printf "%s %.0f\n", $1, ($3 - $2) / frames }' \
    > "$work/per.txt"
per() { awk -v k="$1" '$1 == k { print $2 }' "$work/per.txt"; }
groups() {  # <main|other>: its stand-in groups, largest first, those under one instruction per frame left out
    awk -v s="$1:" 'index($1, s) == 1 && $2 >= 1 { printf "    stand-in %-30s %9d\n", substr($1, length(s) + 1), $2 }' \
        "$work/per.txt" | sort -k3,3nr
}
main="$(per main)"
added="$(awk 'index($1, "other:") == 1 { sum += $2 } END { print sum + 0 }' "$work/per.txt")"
echo "instructions per frame of $(basename "$script"), frames $short to $long (callgrind, all threads)"
printf "  game main thread (whole):                    %9d\n" "$main"
groups main
printf "  other threads (whole):                       %9d\n" "$(per other)"
groups other
printf "  stand-ins off the main thread:               %9d\n" "$added"
awk -v a="$added" -v m="$main" 'BEGIN { printf "ratio of the stand-ins off the main thread to the main thread: %.3f\n", a / m }'
