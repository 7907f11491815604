# Sourced by the game-run tests that look at frame pictures, after they set `game`: `pngprobe` (PNGPROBE, else
# the build's tool beside the game) and `near`.
pngprobe="${PNGPROBE:-$(dirname "$game")/tools/pngprobe/pngprobe}"

# Pixels near a colour in rows of "[y] x #rrggbb" lines (pngprobe --row's, each line led by its row's y when the
# rows are several): near_colour <x from> <x to> <rrggbb> <tolerance> [<y>...], the rows on standard input; with
# y values, only the lines of those rows count.
near_colour() {
    awk -v x0="$1" -v x1="$2" -v want="$3" -v tol="$4" -v rows=" ${*:5} " '
        function hex(s, i, v) { v = 0; for (i = 1; i <= length(s); i++) v = v * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1; return v }
        function close_to(a, b, k) { for (k = 0; k < 3; k++) { d = hex(substr(a, 2 * k + 1, 2)) - hex(substr(b, 2 * k + 1, 2)); if (d > tol || -d > tol) return 0 } return 1 }
        NF == 3 && !index(rows, " " $1 " ") { next }
        NF == 3 { $1 = $2; $2 = $3 }
        $1 >= x0 && $1 < x1 && close_to(tolower(substr($2, 2)), want) { n++ } END { print n + 0 }'
}
# Pixels of a row of a picture near a colour: near <png> <y> <x from> <x to> <rrggbb> <tolerance>.
near() { "$pngprobe" "$1" --row "$2" | near_colour "$3" "$4" "$5" "$6"; }
# The same over rows written before into one file (each line led by its y): near_rows <file> <x from> <x to>
# <rrggbb> <tolerance> <y>...
near_rows() { local file="$1"; shift; near_colour "$@" <"$file"; }
