#!/usr/bin/env bash
# Instructions per frame of the Flash renderer benchmark's two sides, counted by callgrind: only what runs
# inside GFxMovieView::Display() is counted, less the one-off texture set-up of the first frame
# (GTextureWiiImpl::InitTexture and the glyph texels it reads, OSFontHost::GlyphTexel), over the number of
# Display calls. Needs valgrind and a build with the benchmarks (Release for figures worth quoting).
# A second count leaves out the graphics stand-in's own calls (every GX* function, collection toggled off
# inside them): on the console those calls are writes into the graphics FIFO, here they are the stand-in's
# bookkeeping, so the second ratio is the renderer's work against the straight sender's.
# Usage: benchmarks/renderer-instructions.sh <build> [movie.swf]   (default: the disc's flash/mainmenu.swf)
set -euo pipefail
build="$(realpath "$1")"
movie="$(realpath "${2:-$build/disc/flash/mainmenu.swf}")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

per_frame() {  # <label> <benchmark filter> [more valgrind options]
    local label="$1" filter="$2"
    shift 2
    TAVIMO_BENCH_MOVIE="$movie" valgrind --tool=callgrind --collect-atstart=no \
        --toggle-collect='GFxMovieView::Display()' "$@" --callgrind-out-file="$work/cg.$label" \
        "$build/benchmarks/bench_flash_renderer" --benchmark_filter="$filter" --benchmark_min_time=1 \
        > /dev/null 2>&1
    # Display calls: the calls made from Display()'s own block (one a frame).
    local calls
    calls="$(awk '/^c?fn=\([0-9]+\) GFxMovieView::Display\(\)/ { id = $1; sub(/^c/, "", id); sub(/\).*/, ")", id) }
                  /^fn=/ { inside = id != "" && index($0, id) == 1 }
                  inside && /^calls=/ { sub(/^calls=/, ""); n += $1 } END { print n }' "$work/cg.$label")"
    callgrind_annotate --inclusive=yes "$work/cg.$label" 2>/dev/null | awk -v calls="$calls" -v side="$label" '
        { gsub(/,/, "", $1) }
        /:GFxMovieView::Display\(\)/ { total = $1 }
        /:GTextureWiiImpl::InitTexture\(/ { setup += $1 }
        /:OSFontHost::GlyphTexel\(/ { setup += $1 }
        END { printf "%s: %d Display calls, %d instructions, %d of them texture set-up: %d per frame\n",
                     side, calls, total, setup, (total - setup) / calls; print (total - setup) / calls > "/dev/stderr" }' \
        2> "$work/frame.$label"
}

ratio() {  # <renderer label> <straight label> <what>
    awk -v what="$3" 'NR == FNR { a = $1; next } { printf "ratio renderer / straight%s: %.2f\n", what, a / $1 }' \
        "$work/frame.$1" "$work/frame.$2"
}

echo "movie: $movie"
per_frame Display_GXRenderer Display_GXRenderer
per_frame Display_StraightToGX Display_StraightToGX
ratio Display_GXRenderer Display_StraightToGX ""
per_frame "Display_GXRenderer without GX calls" Display_GXRenderer --toggle-collect='GX*'
per_frame "Display_StraightToGX without GX calls" Display_StraightToGX --toggle-collect='GX*'
ratio "Display_GXRenderer without GX calls" "Display_StraightToGX without GX calls" " without the GX calls"
