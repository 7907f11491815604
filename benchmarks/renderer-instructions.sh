#!/usr/bin/env bash
# Instructions per frame of the Flash renderer benchmark's two sides, counted by callgrind: only what runs
# inside GFxMovieView::Display() is counted, less the one-off texture set-up of the first frame
# (GTextureWiiImpl::InitTexture and the glyph texels it reads, OSFontHost::GlyphTexel), over the number of
# Display calls. Needs valgrind and a build with the benchmarks (Release for figures worth quoting).
# Usage: benchmarks/renderer-instructions.sh <build> [movie.swf]   (default: the disc's flash/mainmenu.swf)
set -euo pipefail
build="$(realpath "$1")"
movie="$(realpath "${2:-$build/disc/flash/mainmenu.swf}")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

per_frame() {  # <benchmark filter>
    TAVIMO_BENCH_MOVIE="$movie" valgrind --tool=callgrind --collect-atstart=no \
        --toggle-collect='GFxMovieView::Display()' --callgrind-out-file="$work/cg.$1" \
        "$build/benchmarks/bench_flash_renderer" --benchmark_filter="$1" --benchmark_min_time=1 \
        > /dev/null 2>&1
    # Display calls: the calls made from Display()'s own block (one a frame).
    local calls
    calls="$(awk '/^c?fn=\([0-9]+\) GFxMovieView::Display\(\)/ { id = $1; sub(/^c/, "", id); sub(/\).*/, ")", id) }
                  /^fn=/ { inside = id != "" && index($0, id) == 1 }
                  inside && /^calls=/ { sub(/^calls=/, ""); n += $1 } END { print n }' "$work/cg.$1")"
    callgrind_annotate --inclusive=yes "$work/cg.$1" 2>/dev/null | awk -v calls="$calls" -v side="$1" '
        { gsub(/,/, "", $1) }
        /:GFxMovieView::Display\(\)/ { total = $1 }
        /:GTextureWiiImpl::InitTexture\(/ { setup += $1 }
        /:OSFontHost::GlyphTexel\(/ { setup += $1 }
        END { printf "%s: %d Display calls, %d instructions, %d of them texture set-up: %d per frame\n",
                     side, calls, total, setup, (total - setup) / calls; print (total - setup) / calls > "/dev/stderr" }' \
        2> "$work/frame.$1"
}

echo "movie: $movie"
per_frame Display_GXRenderer
per_frame Display_StraightToGX
awk 'NR == FNR { a = $1; next } { printf "ratio renderer / straight: %.2f\n", a / $1 }' \
    "$work/frame.Display_GXRenderer" "$work/frame.Display_StraightToGX"
