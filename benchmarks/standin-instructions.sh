#!/usr/bin/env bash
# Instructions per display frame by the code that runs them: the stand-ins (console SDK, Flash kit, video kit)
# against the game's own code (App and Core), on the game's main thread and off it, counted by callgrind over
# all threads: two runs of a script without its power button, left at frame A and frame B; the longer run's
# counts less the shorter's, over B - A frames (start-up and power-off cancel out). Default: the sample disc's
# dance script, frames 1100 to 3350, inside its dance ("Morning Groove"), with its sample motions.
#
# A function is a stand-in's or the game's when that library defines it (libconsole_sdk.a, libflash_kit.a,
# libvideo_kit.a; libtavimo_app.a, libqz_core.a, libqz_plat.a and the game's main, found beside the game),
# grouped by its source file (a function the library defines itself, not a template or inline function that
# several files compile). Everything else that runs (the C and C++ libraries, zlib, libm, libpng, the Ogg and
# Vorbis libraries, the dynamic loader, the templates and inline functions, the C++ library's above all) is
# charged to the code that called it: a library function's instructions are shared out among its callers in
# proportion to what each call cost (callgrind's inclusive cost of the call), through library functions
# called by library functions up to the first caller of ours; what it calls back of ours (a comparison, a
# thread's body) counts as that code's. Library code no code of ours called (a thread's start and end in the
# C library) is printed apart.
# Printed: each side per thread kind and its groups (library code charged to them), then the library code's share
# of all instructions and how it was charged, the stand-ins against the game's own code counted both ways (with
# the library code charged to its callers, and their own functions alone), and the graphics stand-in (GX*.cpp)
# against the game's own code on the main thread.
# Needs valgrind and nm; use a Release build (TAVIMO_DISC as for the game), configured with -DTAVIMO_UNITY=OFF
# for a group per source file (a unity build's batched files count as one group of their library, and the
# graphics stand-in is not told apart then).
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

# Every function of ours: mangled name, then group (side/library/source file), the side "standin" or "game".
{
    for lib in console_sdk flash_kit video_kit tavimo_app qz_core qz_plat; do
        [ -f "$build/lib$lib.a" ] || { echo "no $build/lib$lib.a beside the game" >&2; exit 1; }
        case "$lib" in console_sdk | flash_kit | video_kit) side=standin ;; *) side=game ;; esac
        nm -A --defined-only "$build/lib$lib.a" 2>/dev/null | awk -v g="$side/$lib" '$(NF-1) ~ /^[Tt]$/ { print $NF, g, $1 }'
    done
    main="$build/CMakeFiles/tavimo.dir/App/Main/main.cpp.o"
    [ -f "$main" ] && nm -A --defined-only "$main" 2>/dev/null | awk '$(NF-1) ~ /^[Tt]$/ { print $NF, "game/tavimo", $1 }'
} | awk '{ n = split($3, p, ":"); f = p[n - 1]; sub(/^.*\//, "", f); sub(/\.o$/, "", f); sub(/\.(cpp|c)$/, "", f)
           # A unity build compiles files in batches: those count as one group.
           if (f ~ /^unity_[0-9]+_(c|cxx)$/) f = "(batched files)"
           print $1, $2 "/" f }' | sort -u -k1,1 > "$work/ours.txt"

counts() {  # <frames>: "<thread kind>:<group> <instructions>" lines of one run, summed over its threads
    rm -rf "$work/nand" "$work"/callgrind.*
    TAVIMO_SCRIPT="$work/script.txt" TAVIMO_STORAGE="$work/nand" TAVIMO_FRAME_LIMIT="$1" \
        valgrind --tool=callgrind --separate-threads=yes --demangle=no --callgrind-out-file="$work/callgrind.%p" \
        "$game" > "$work/out.txt" 2>/dev/null
    for f in "$work"/callgrind.*-[0-9]*; do
        awk -v kind="$([[ "$f" == *-01 ]] && echo main || echo other)" -v game="$game" '
            FILENAME == ARGV[1] { group[$1] = $2; next }
            # Compressed names: "(id) name" the first time, "(id)" after; objects and functions apart.
            function id(s, space,   i) {
                i = s; sub(/\).*/, ")", i)
                if (s != i) name[space, i] = substr(s, length(i) + 2)
                return i
            }
            /^ob=/ { ob = id(substr($0, 4), "ob"); next }
            /^cob=/ { cob = id(substr($0, 5), "ob"); next }
            /^fn=/ { fn = ob "|" id(substr($0, 4), "fn"); seen[fn] = 1; cob = ob; next }
            /^cfn=/ { callee = cob "|" id(substr($0, 5), "fn"); seen[callee] = 1; next }
            /^calls=/ { incall = 1; next }
            /^totals:/ { total = $2; next }
            /^[0-9+*-]/ {
                if (incall) {
                    arcs++; from[arcs] = fn; to[arcs] = callee; cost[arcs] = $2
                    incall = 0; cob = ob
                } else {
                    self[fn] += $2
                }
                next
            }
            END {
                for (f in seen) {
                    split(f, k, "|")
                    n = name["fn", k[2]]
                    mine[f] = (name["ob", k[1]] == game && (n in group)) ? group[n] : ""
                }
                # A library function'"'"'s share per group: its callers'"'"' shares, weighed by what each call cost;
                # a caller of ours is its own group; library code no code of ours called is "(none)".
                for (i = 1; i <= arcs; i++) if (mine[to[i]] == "") called[to[i]] = 1
                for (round = 0; round < 60; round++) {
                    split("", next_share); split("", next_groups); split("", weight)
                    for (i = 1; i <= arcs; i++) {
                        l = to[i]; p = from[i]; w = cost[i]
                        if (mine[l] != "" || w == 0) continue
                        weight[l] += w
                        if (mine[p] != "") {
                            Add(l, mine[p], w)
                        } else if (!(p in called)) {
                            Add(l, "(none)", w)
                        } else {
                            m = split(groups[p], gs, " ")
                            for (j = 1; j <= m; j++) Add(l, gs[j], w * share[p, gs[j]])
                        }
                    }
                    change = 0
                    for (key in next_share) {
                        split(key, k, SUBSEP)
                        v = next_share[key] / weight[k[1]]
                        d = v - ((key in share) ? share[key] : 0)
                        if (d > change) change = d
                        if (-d > change) change = -d
                    }
                    split("", share); split("", groups)
                    for (key in next_share) { split(key, k, SUBSEP); share[key] = next_share[key] / weight[k[1]] }
                    for (l in next_groups) groups[l] = next_groups[l]
                    if (change < 1e-9) break
                }
                for (f in self) {
                    if (mine[f] != "") { sum[mine[f]] += self[f]; own[mine[f]] += self[f]; continue }
                    library += self[f]
                    left = self[f]
                    m = split(groups[f], gs, " ")
                    for (j = 1; j <= m; j++) { sum[gs[j]] += self[f] * share[f, gs[j]]; left -= self[f] * share[f, gs[j]] }
                    sum["(none)"] += left
                }
                for (g in sum) printf "%s:%s %.0f\n", kind, g, sum[g]
                # Our functions alone, and the library code charged to them above.
                for (g in own) printf "%s-own:%s %.0f\n", kind, g, own[g]
                printf "%s:(library) %.0f\n", kind, library
                printf "%s:(all) %s\n", kind, total
            }
            function Add(l, g, w) {
                if (!((l, g) in next_share)) next_groups[l] = next_groups[l] " " g
                next_share[l, g] += w
            }' "$work/ours.txt" "$f"
    done | awk '{ sum[$1] += $2 } END { for (k in sum) print k, sum[k] }' | sort
}

counts "$short" > "$work/a.txt"
counts "$long" > "$work/b.txt"
frames=$((long - short))
join -a 1 -a 2 -e 0 -o 0,1.2,2.2 "$work/a.txt" "$work/b.txt" |
    awk -v frames="$frames" '{ printf "%s %.0f\n", $1, ($3 - $2) / frames }' > "$work/per.txt"
awk -v script="$(basename "$script")" -v short="$short" -v long="$long" '
    { split($1, k, ":"); kind = k[1]; g = substr($1, length(kind) + 2)
      # "<kind>-own": our functions alone, without the library code charged to them.
      if (kind ~ /-own$/) { o[substr(kind, 1, length(kind) - 4), g] = $2; o["all", g] += $2; next }
      v[kind, g] = $2; v["all", g] += $2
      if (g ~ /^(standin|game)\//) { split(g, p, "/"); side[p[1]] = 1; lib[p[1] "/" p[2]] = 1; file[g] = 1 } }
    function get(kind, g) { return ((kind, g) in v) ? v[kind, g] : 0 }
    function total(kind, prefix,   g, s) { s = 0; for (g in file) if (index(g, prefix) == 1) s += get(kind, g); return s }
    function owntotal(kind, prefix,   g, s) { s = 0; for (g in file) if (index(g, prefix) == 1 && (kind, g) in o) s += o[kind, g]; return s }
    function row(label, prefix, indent) {
        printf "%-44s %11.0f %11.0f %11.0f\n", sprintf("%" indent "s", "") label, total("main", prefix), total("other", prefix),
            total("all", prefix)
    }
    END {
        printf "instructions per frame of %s, frames %d to %d, by the code that runs them (callgrind)\n", script, short, long
        printf "%-44s %11s %11s %11s\n", "", "main thread", "others", "all"
        names["game"] = "the game'"'"'s own code (App, Core)"; names["standin"] = "the stand-ins"
        for (s = 1; s <= 2; s++) {
            sd = s == 1 ? "game" : "standin"
            row(names[sd], sd "/", 2)
            n = 0
            for (l in lib) if (index(l, sd "/") == 1 && total("all", l "/") >= 1) order[++n] = sprintf("%015d %s", total("all", l "/"), l)
            Sort(order, n)
            for (i = n; i >= 1; i--) {
                l = substr(order[i], 17)
                row(substr(l, length(sd) + 2), l "/", 4)
                m = 0
                for (f in file) if (index(f, l "/") == 1 && get("all", f) >= 50) files[++m] = sprintf("%015d %s", get("all", f), f)
                Sort(files, m)
                for (j = m; j >= 1 && sd == "standin"; j--) { f = substr(files[j], 17); row(substr(f, length(l) + 2), f, 6) }
            }
        }
        printf "  %-42s %11.0f %11.0f %11.0f\n", "library code no code of ours called", get("main", "(none)"),
            get("other", "(none)"), get("all", "(none)")
        printf "  %-42s %11.0f %11.0f %11.0f\n", "everything", get("main", "(all)"), get("other", "(all)"), get("all", "(all)")
        game = total("all", "game/"); stand = total("all", "standin/"); gameMain = total("main", "game/")
        gameOwn = owntotal("all", "game/"); standOwn = owntotal("all", "standin/"); library = get("all", "(library)")
        everything = get("all", "(all)")
        gx = total("main", "standin/console_sdk/GX") + total("other", "standin/console_sdk/GX")
        printf "library code (every function not ours), all threads: %.0f of %.0f (%.1f %%); charged to the stand-ins %.0f (%.1f %% of it), to the game'"'"'s own code %.0f (%.1f %%), to no code of ours %.0f (%.1f %%)\n",
            library, everything, 100 * library / everything, stand - standOwn, 100 * (stand - standOwn) / library,
            game - gameOwn, 100 * (game - gameOwn) / library, get("all", "(none)"), 100 * get("all", "(none)") / library
        printf "the stand-ins to the game'"'"'s own code, all threads, library code charged to its callers: %.3f\n", stand / game
        printf "the stand-ins to the game'"'"'s own code, all threads, their own functions alone (%.0f to %.0f): %.3f\n", standOwn, gameOwn,
            standOwn / gameOwn
        printf "the stand-ins off the main thread to the game'"'"'s own code, all threads, library code charged to its callers: %.3f\n",
            total("other", "standin/") / game
        seen = 0
        for (f in file) if (index(f, "standin/console_sdk/GX") == 1) seen = 1
        if (seen)
            printf "the graphics stand-in (GX*.cpp), all threads, to the game'"'"'s own code on the main thread: %.3f\n", gx / gameMain
        else
            print "the graphics stand-in is not told apart in a unity build (configure with -DTAVIMO_UNITY=OFF)"
    }
    function Sort(a, n,   i, j, t) { for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t } }
' "$work/per.txt"
