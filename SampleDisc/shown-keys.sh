# Sourced by the game-run tests: what the movies drew (the run's TAVIMO_TRACE_TEXTS lines: `Flash: movie <file>
# shows "<the lines drawn>"`, followed by ` (does not fit <field> <where>: "<the whole text>")` when the field cut
# the text and ` (not in the font: <characters> in <field>: "<the whole text>")` when the font had no glyph for
# some of its characters) checked against the string tables and the fields, and what the game sent them (its
# TAVIMO_TRACE_MOVIES lines). `drawn_texts`: "<file> <text drawn>" per line.
drawn_texts() {  # drawn_texts <run output>
    sed -n 's/" (\(does not fit\|not in the font:\) .*$/"/; s/^Flash: movie \([^ ]*\) shows "\(.*\)"$/\1 \2/p' "$1"
}
# `shown_keys`: the texts that are keys in angle brackets, e.g. "<MENU.MAIN>", which the string tables did not
# translate; each such text fails the test.
shown_keys() {  # shown_keys <run output> <run name>
    local keys
    keys=$(drawn_texts "$1" |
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
        <(drawn_texts "$out" | sed -n "s/^$movie //p" | sed 's/\\n/ /g' | words_of | grep -v '^[0-9]*$') \
        <({ awk -v keys=" $(echo $keys) " '
                /<TranslationNamespace / { match($0, /Namespace="[^"]*"/); ns = substr($0, RSTART + 11, RLENGTH - 12) }
                /<Translation / && match($0, /Tag="[^"]*"/) && index(keys, " " ns "." substr($0, RSTART + 5, RLENGTH - 6) " ") {
                    match($0, /Text="[^"]*"/); print substr($0, RSTART + 6, RLENGTH - 7) }' "$@"
            grep -F "movie $movie invoke " "$out" | sed 's/.* invoke [^(]*(//; s/) -> .*//'; } | sed 's/\\n/ /g' | words_of))
    [ -n "$own" ] || return 0
    echo "FAIL $name: $movie draws words of its own:"; echo "$own" | sed 's/^/  /'; failed=1
}

# What a run of a sample script must never print, whatever its language: a text cut at its field's edge (its
# trace says "does not fit"), a text with a character the font has no glyph for (its trace says "not in the
# font": the movie drew an empty box for it), a call of its script that no view of its movie took ("dropped: no
# view of it played": the screen it was written for never came, or came under another name), a call of the game
# on a movie that found no function to run ("-> no such function in the movie", which the run prints with
# TAVIMO_TRACE_MOVIES), and a call a movie's own code made that no handler of the game took ("no handler
# takes": a name the screen does not answer, which gets the kit's default answer), and a field whose texts were
# all drawn off the visible stage ("only off the stage", said as its view ends: no picture could hold it); and
# a screen that took a second choice in one showing (one-choice.sh, which reads the frames the run printed
# before each line: they are taken off here).
. "$(dirname "${BASH_SOURCE[0]}")/one-choice.sh"
whole_run() {  # whole_run <run output> <run name>
    local cut dropped missing heavy untaken unfont offstage
    one_choice "$1" "$2"
    sed -i 's/^@[0-9]* //' "$1"
    cut=$(grep -F '(does not fit ' "$1")
    [ -z "$cut" ] || { echo "FAIL $2: $(echo "$cut" | wc -l) texts cut at their fields' edges, among them:"
                       echo "$cut" | head -10 | sed 's/^/  /'; failed=1; }
    unfont=$(grep -F '(not in the font: ' "$1")
    [ -z "$unfont" ] || { echo "FAIL $2: $(echo "$unfont" | wc -l) texts with characters the font has no glyph for:"
                          echo "$unfont" | head -10 | sed 's/^/  /'; failed=1; }
    offstage=$(grep -F '" only off the stage (' "$1")
    [ -z "$offstage" ] || { echo "FAIL $2: fields that drew their texts only off the stage:"
                            echo "$offstage" | head -10 | sed 's/^/  /'; failed=1; }
    dropped=$(grep -F 'dropped: no view of it played' "$1")
    [ -z "$dropped" ] || { echo "FAIL $2: script calls no movie took:"; echo "$dropped" | sed 's/^/  /'; failed=1; }
    missing=$(grep -F -- '-> no such function in the movie' "$1" | sed 's/^Flash trace: //' | sort -u)
    [ -z "$missing" ] || { echo "FAIL $2: calls the movies have no function for:"; echo "$missing" | sed 's/^/  /'
                           failed=1; }
    # Every screen's code keeps far inside its script limit: under a six-hundredth of it (50,000 units of the
    # default 30,000,000) in any one entry, so that a screen gone heavy is caught long before a player would be.
    heavy=$(sed -n "s/^Flash trace: movie \([^ ]*\) ends: its code's most work was \([0-9]*\) units in one entry (of its \([0-9]*\)).*/\1 \2 \3/p" \
        "$1" | awk '$2 * 600 >= $3 { print "  " $1 ": " $2 " units of " $3 }' | sort -u)
    [ -z "$heavy" ] || { echo "FAIL $2: movie code that took a six-hundredth of its script limit or more in one entry:"
                         echo "$heavy"; failed=1; }
    untaken=$(grep -F '(no handler takes ' "$1" | sed 's/^Flash trace: //' | sort -u)
    [ -z "$untaken" ] || { echo "FAIL $2: calls of the movies no handler of the game takes:"
                           echo "$untaken" | sed 's/^/  /'; failed=1; }
}
