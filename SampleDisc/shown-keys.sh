# Sourced by the game-run tests: the texts the movies drew (the run's TAVIMO_TRACE_TEXTS lines) that are keys in
# angle brackets, e.g. "<MENU.MAIN>", which the string tables did not translate.
# The switch: with keys_fail=1 each such text fails the test; with 0 the texts are listed as notes. The string
# tables for every key the sample screens show come with another change; 1 once they are in.
keys_fail=0
shown_keys() {  # shown_keys <run output> <run name>
    local keys
    keys=$(sed -n 's/^Flash: movie \([^ ]*\) shows "\(.*\)"$/\1 \2/p' "$1" |
        awk '{ file = $1; $1 = ""; while (match($0, /<[A-Z][A-Z0-9_]*(\.[A-Z0-9_]+)*>/)) {
                   print file, substr($0, RSTART, RLENGTH); $0 = substr($0, RSTART + RLENGTH) } }' | sort -u)
    [ -n "$keys" ] || return 0
    if [ "$keys_fail" = 1 ]; then
        echo "FAIL $2: keys shown untranslated:"; echo "$keys" | sed 's/^/  /'; failed=1
    else
        echo "NOTE $2: keys shown untranslated (not failing until keys_fail=1 in shown-keys.sh):"
        echo "$keys" | sed 's/^/  /'
    fi
}
