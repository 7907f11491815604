# Sourced by the game-run tests: what the movies drew (the run's TAVIMO_TRACE_TEXTS lines) checked against the
# string tables, and what the game sent them (its TAVIMO_TRACE_MOVIES lines). `shown_keys`: the texts that are
# keys in angle brackets, e.g. "<MENU.MAIN>", which the string tables did not translate; each such text fails the
# test.
shown_keys() {  # shown_keys <run output> <run name>
    local keys
    keys=$(sed -n 's/^Flash: movie \([^ ]*\) shows "\(.*\)"$/\1 \2/p' "$1" |
        awk '{ file = $1; $1 = ""; while (match($0, /<[A-Z][A-Z0-9_]*(\.[A-Z0-9_]+)*>/)) {
                   print file, substr($0, RSTART, RLENGTH); $0 = substr($0, RSTART + RLENGTH) } }' | sort -u)
    [ -n "$keys" ] || return 0
    echo "FAIL $2: keys shown untranslated:"; echo "$keys" | sed 's/^/  /'; failed=1
}

# The words a movie drew that came from neither its keys nor the game: every word (letters and digits between
# spaces and punctuation) of each text the movie drew is a number, a word of the run's language's text (in the
# string tables given) of a key the movie's description carries ("<MENU.TOP10>"), or a word of what the game sent
# that movie (its invokes' arguments, which TAVIMO_TRACE_MOVIES prints). A word of the movie's own, an English
# "Team" on a French console, fails the test.
words_of() { LC_ALL=C tr -cs 'A-Za-z0-9\200-\377' '\n' | grep -v '^$' | LC_ALL=C sort -u; }
shown_words() {  # shown_words <run output> <run name> <movie file> <string table>...
    local out="$1" name="$2" movie="$3" keys own; shift 3
    keys=$(grep -o '"<[A-Z][A-Z0-9_]*\.[A-Z0-9_]*>"' "$(dirname "${BASH_SOURCE[0]}")/movies/${movie%.swf}.txt" | tr -d '"<>')
    own=$(LC_ALL=C comm -23 \
        <(grep -F "Flash: movie $movie shows \"" "$out" | sed 's/^[^"]*"//; s/"$//; s/\\n/ /g' | words_of | grep -v '^[0-9]*$') \
        <({ awk -v keys=" $(echo $keys) " '
                /<TranslationNamespace / { match($0, /Namespace="[^"]*"/); ns = substr($0, RSTART + 11, RLENGTH - 12) }
                /<Translation / && match($0, /Tag="[^"]*"/) && index(keys, " " ns "." substr($0, RSTART + 5, RLENGTH - 6) " ") {
                    match($0, /Text="[^"]*"/); print substr($0, RSTART + 6, RLENGTH - 7) }' "$@"
            grep -F "movie $movie invoke " "$out" | sed 's/.* invoke [^(]*(//; s/) -> .*//'; } | sed 's/\\n/ /g' | words_of))
    [ -n "$own" ] || return 0
    echo "FAIL $name: $movie draws words of its own:"; echo "$own" | sed 's/^/  /'; failed=1
}

# The game's calls on movies that found no function to run ("-> no such function in the movie"): each fails the
# test.
missing_functions() {  # missing_functions <run output> <run name>
    local calls
    calls=$(grep -F -- '-> no such function in the movie' "$1" | sed 's/^Flash trace: //' | sort -u)
    [ -n "$calls" ] || return 0
    echo "FAIL $2: calls the movies have no function for:"; echo "$calls" | sed 's/^/  /'; failed=1
}
