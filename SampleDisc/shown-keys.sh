# Sourced by the game-run tests: the texts the movies drew (the run's TAVIMO_TRACE_TEXTS lines) that are keys in
# angle brackets, e.g. "<MENU.MAIN>", which the string tables did not translate. Each such text fails the test.
shown_keys() {  # shown_keys <run output> <run name>
    local keys
    keys=$(sed -n 's/^Flash: movie \([^ ]*\) shows "\(.*\)"$/\1 \2/p' "$1" |
        awk '{ file = $1; $1 = ""; while (match($0, /<[A-Z][A-Z0-9_]*(\.[A-Z0-9_]+)*>/)) {
                   print file, substr($0, RSTART, RLENGTH); $0 = substr($0, RSTART + RLENGTH) } }' | sort -u)
    [ -n "$keys" ] || return 0
    echo "FAIL $2: keys shown untranslated:"; echo "$keys" | sed 's/^/  /'; failed=1
}
