# Sourced by the game-run tests after screen-texts.sh: A pressed where a picture shows a menu's label chooses that
# label's choice, in the run's language. What each label chooses is written down in label-choices.txt (from what
# each button is for; the error screen's from the game's own "error: choice <letter> "<text>"" lines); where each
# label is, the runs' pictures tell (frametext's runs in <run>.screens, on pictures that hold a text of the label's
# movie; a cell a pointer's ring hides matches any character). The places are gathered per language and display
# shape into $work/labels-<language>-<shape>.txt, as the runs of a language share their pictures
# (TAVIMO_SCREEN_PNG_SEEN): each line "<movie> TAB <label as the table names it> TAB <text> TAB <choice> TAB <box
# in picture pixels: x from, y from, x to, y to, a cell's width and height>".
label_table="$(dirname "${BASH_SOURCE[0]}")/label-choices.txt"
label_strings="$(dirname "${BASH_SOURCE[0]}")/pak/language"

label_setting() {  # label_setting <VAR> <default> <VAR=value>...: the run's setting
    local var="$1" value="$2"; shift 2
    for a in "$@"; do [ "${a%%=*}" != "$var" ] || value="${a#*=}"; done
    echo "$value"
}
labels_file() {  # labels_file <console language> <display shape>
    echo "$work/labels-$1-${2/:/x}.txt"
}

# label_places <run output> <run name> [VAR=value...]: after read_screens, the places of the labels on the run's
# pictures, and its own presses on them (labels_pressed); the run's language and shape from its settings (English,
# 4:3).
label_places() {
    local out="$1" name="$2" lang aspect code; shift 2
    lang=$(label_setting TAVIMO_LANGUAGE english "$@"); aspect=$(label_setting TAVIMO_ASPECT 4:3 "$@")
    case "$lang" in
        french) code=fr-fr ;; german) code=de-de ;; spanish) code=es-es ;; italian) code=it-it ;; dutch) code=nl-nl ;;
        *) code=en-us ;;
    esac
    [ -f "$work/$name.screens" ] || return 0
    LC_ALL=C awk -v table="$label_table" -v strings="$label_strings/ui_$code.xml" -v out="$out" \
        -v known="$(labels_file "$lang" "$aspect")" '
        function unxml(s) { gsub(/&quot;/, "\"", s); gsub(/&apos;/, "'\''", s); gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s)
                            gsub(/&amp;/, "\\&", s); return s }
        function chars(s, out,    n, i, c) {
            n = 0
            for (i = 1; i <= length(s); i++) { c = substr(s, i, 1); if (c < "\200" || c >= "\300" || n == 0) out[++n] = c
                                               else out[n] = out[n] c }
            return n
        }
        # Where in the text a run read on a picture stands, its cells a ring hid (unreadable) matching any character:
        # 0 for the whole text, the cell it starts at for a part of it of three readable cells or more (a ring over
        # the middle of a label may part it), -1 for none.
        function within(run, text,    r, t, n, m, i, k, readable) {
            if (run == text) return 0
            n = chars(run, r); m = chars(text, t); readable = 0
            for (i = 1; i <= n; i++) readable += r[i] != "\357\277\275"
            for (k = 0; k + n <= m; k++) {
                for (i = 1; i <= n; i++) if (r[i] != t[k + i] && r[i] != "\357\277\275") break
                if (i > n && (n == m || readable >= 3)) return k
            }
            return -1
        }
        BEGIN {
            while ((getline l < strings) > 0) {
                if (match(l, /Namespace="[^"]*"/)) ns = substr(l, RSTART + 11, RLENGTH - 12)
                if (match(l, /Tag="[^"]*"/)) { tag = substr(l, RSTART + 5, RLENGTH - 6)
                    if (match(l, /Text="[^"]*"/)) text[ns "." tag] = unxml(substr(l, RSTART + 6, RLENGTH - 7)) }
            }
            while ((getline l < table) > 0) {
                if (l ~ /^#/ || l !~ /[^ ]/) continue
                movie = l; sub(/ .*/, "", movie); rest = substr(l, length(movie) + 2)
                if (rest ~ /^"/) { name = substr(rest, 1, index(substr(rest, 2), "\"") + 1)
                                   label = substr(name, 2, length(name) - 2) }
                else { name = rest; sub(/ .*/, "", name); key = substr(name, 2, length(name) - 2)
                       if (!(key in text)) continue; label = text[key] }
                rest = substr(rest, length(name) + 2)
                want[movie SUBSEP label] = rest; named[movie SUBSEP label] = name
            }
            while ((getline l < out) > 0) {
                # The error screen: each choice the game named, by its letter.
                if (match(l, /^error: choice [A-C] "/)) {
                    label = substr(l, RLENGTH + 1); sub(/"$/, "", label)
                    want["exceptionhandler.swf" SUBSEP label] = "calls ExceptionSignal(\"" substr(l, 15, 1) "\")"
                    named["exceptionhandler.swf" SUBSEP label] = "choice " substr(l, 15, 1)
                }
                # A label its field wrapped: its first line, as drawn.
                if (match(l, /^Flash: movie [^ ]* shows "/)) {
                    split(l, m, " "); t = substr(l, RLENGTH + 1); sub(/"( \(.*\))?$/, "", t)
                    j = t; gsub(/\\n/, " ", j)
                    if ((m[3] SUBSEP j) in want && index(t, "\\n")) first[m[3] SUBSEP j] = substr(t, 1, index(t, "\\n") - 1)
                }
                if (match(l, /^screen picture: [^ ]* holds [^ ]* /)) { split(l, m, " "); holds[m[3] " " m[5]] = 1 }
            }
            while ((getline l < known) > 0) { split(l, k, "\t"); have[k[1] SUBSEP k[3]] = 1 }
        }
        # READ <picture> <x> <y> <w>x<h> "<text>": a label read whole on a picture of its movie, or else the longest
        # part of it read there, the box of the label reckoned from the cells of the part.
        {
            t = $0; sub(/^READ [^ ]* [^ ]* [^ ]* [^ ]* "/, "", t); sub(/"( \(.*\))?$/, "", t)
            split($5, wh, "x"); n = chars(t, cells)
            for (mt in want) {
                if (mt in have) continue
                split(mt, p, SUBSEP); label = (mt in first) ? first[mt] : p[2]
                if (!(($2 " " p[1]) in holds) || (at = within(t, label)) < 0) continue
                if (at == 0 && n == chars(label, cells)) have[mt] = 1
                else if (n <= part[mt]) continue
                else part[mt] = n
                box[mt] = sprintf("%.1f %.1f %.1f %.1f %.1f %.1f", $3 - at * wh[1], $4,
                                  $3 + (chars(label, cells) - at) * wh[1], $4 + wh[2], wh[1], wh[2])
            }
        }
        END {
            for (mt in box) {
                split(mt, p, SUBSEP)
                printf "%s\t%s\t%s\t%s\t%s\n", p[1], named[mt], p[2], want[mt], box[mt] >> known
            }
        }' "$work/$name.screens"
    labels_pressed "$out" "$name" "$lang" "$aspect"
}

# labels_pressed <run output> <run name> <console language> [<display shape>]: each time the pointer's A was let go
# over a label the pictures of the language showed (the movie trace's "takes mouse 0 up at <stage x>, <stage y>"),
# what the press made (the handlers and calls of the movie that took it, the game's lines between them, up to the
# movie's next frame or another movie's input) holds the label's choice; a press that made no call is let be
# (the impatient second press, a press in a screen's first frames), but for a label whose choice is its handler.
# The labels the run pressed are written into $work/<run name>.pressed.
labels_pressed() {
    local out="$1" name="$2" known faults
    known=$(labels_file "$3" "${4:-4:3}")
    : >"$work/$name.pressed"
    [ -s "$known" ] || return 0
    faults=$(LC_ALL=C awk -v known="$known" -v wide="$([ "${4:-4:3}" = 16:9 ] && echo 1)" -v pressed="$work/$name.pressed" '
        BEGIN {
            while ((getline l < known) > 0) {
                split(l, k, "\t"); n++; movie[n] = k[1]; named[n] = k[2]; label[n] = k[3]; want[n] = k[4]
                split(k[5], b, " "); x0[n] = b[1]; y0[n] = b[2]; x1[n] = b[3]; y1[n] = b[4]; cw[n] = b[5]; ch[n] = b[6]
            }
        }
        function holds(i, chain,    alts, k, a) {
            k = split(want[i], alts, " [|] ")
            for (a = 1; a <= k; a++) if (index(chain, "\n" alts[a])) return 1
            return 0
        }
        # The press let go at stage (cx, cy) on movie cm, and what it made.
        function judge(    px, py, i, best, d, bd, other, made) {
            if (cm == "") return
            px = cx / 2; py = wide ? cy * 0.6333333 : 57 + cy * 0.475
            # The label nearest the point of those around it; of labels in one place (a button whose label changes,
            # the version of the track selection) the one whose choice the press made.
            best = 0
            for (i = 1; i <= n; i++) {
                if (movie[i] != cm) continue
                if (px < x0[i] - cw[i] / 2 || px > x1[i] + cw[i] / 2 || py < y0[i] - ch[i] || py > y1[i] + ch[i]) continue
                d = (px - (x0[i] + x1[i]) / 2) ^ 2 + (py - (y0[i] + y1[i]) / 2) ^ 2
                if (!best || d < bd || (d == bd && holds(i, chain))) { best = i; bd = d }
            }
            if (best && (index(chain, "\ncalls ") || want[best] ~ /^runs /)) {
                if (holds(best, chain)) print cm "\t" named[best] "\t" label[best] > pressed
                else {
                    other = ""
                    for (i = 1; i <= n; i++) if (movie[i] == cm && i != best && holds(i, chain)) other = ", the choice of \"" label[i] "\""
                    made = chain; gsub(/\n/, "; ", made); sub(/^; /, "", made)
                    printf "  A where the picture shows \"%s\" (%s) made %s%s, not %s\n", label[best], cm, made, other, want[best]
                }
            }
            cm = ""
        }
        /^Flash trace: movie [^ ]* takes / { judge() }
        cm != "" && (index($0, "Flash trace: movie " cm " runs onClipEvent(enterFrame)") == 1 ||
                     index($0, "Flash trace: movie " cm " ends: ") == 1 || /^flow: /) { judge() }
        cm != "" && (index($0, "Flash trace: movie " cm " calls ") == 1 || index($0, "Flash trace: movie " cm " runs ") == 1) {
            chain = chain "\n" substr($0, length(cm) + 21); next
        }
        cm != "" && !/^Flash/ { chain = chain "\n" $0; next }
        match($0, /^Flash trace: movie [^ ]* takes mouse 0 up at /) {
            cm = $4; chain = ""; split(substr($0, RLENGTH + 1), xy, ", "); cx = xy[1] + 0; cy = xy[2] + 0
        }
        END { judge() }' "$out")
    [ -z "$faults" ] || { echo "FAIL $name: a label's press chose another's choice:"; echo "$faults" | head -10; failed=1; }
}

# label_presses <console language> <display shape> <from frame> <step>...: the lines of a host script that press
# each label of the steps where the pictures of the language showed it, one step every 50 fields from the frame
# given: "<movie> <label as the table names it>" points remote 0 at the label's middle and presses A, "enter"
# presses A with the pointer off (the lit button), "back" presses B. A label no picture showed fails the test
# (its step is left out).
label_presses() {
    local lang="$1" aspect="$2" frame="$3" known step movie label at; shift 3
    known=$(labels_file "$lang" "$aspect")
    for step in "$@"; do
        case "$step" in
            enter) printf '@%d remote 0 pointer off\n@%d remote 0 buttons A\n@%d remote 0 buttons\n' \
                       "$frame" $((frame + 10)) $((frame + 16)) ;;
            back) printf '@%d remote 0 buttons B\n@%d remote 0 buttons\n' $((frame + 10)) $((frame + 16)) ;;
            *)
                movie=${step%% *} label=${step#* }
                at=$(LC_ALL=C awk -F '\t' -v m="$movie" -v l="$label" '$1 == m && $2 == l { split($5, b, " ")
                    printf "%.4f %.4f", (b[1] + b[3]) / 4 / 160 - 1, (b[2] + b[4]) / 2 / 228 - 1; exit }' "$known" 2>/dev/null)
                if [ -z "$at" ]; then
                    echo "FAIL labels: no picture in $lang ($aspect) shows $label ($movie) to press" >&2; failed=1
                else
                    printf '@%d remote 0 pointer %s\n@%d remote 0 buttons A\n@%d remote 0 buttons\n' \
                        "$frame" "$at" $((frame + 10)) $((frame + 16))
                fi ;;
        esac
        frame=$((frame + 50))
    done
}

# chose_labels <run name> <step>...: each label step ("<movie> <label as the table names it>") is among those the
# run's presses chose (labels_pressed).
chose_labels() {
    local name="$1" step; shift
    for step in "$@"; do
        case "$step" in enter|back) continue ;; esac
        LC_ALL=C awk -F '\t' -v m="${step%% *}" -v l="${step#* }" '$1 == m && $2 == l { found = 1 } END { exit !found }' \
            "$work/$name.pressed" ||
            { echo "FAIL $name: A where the pictures show ${step#* } (${step%% *}) made no choice of it"; failed=1; }
    done
}
