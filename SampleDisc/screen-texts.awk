# What a run's screen pictures show against what its text trace says the movies drew: read by screen-texts.sh
# over a run's output (LC_ALL=C, bytes), with -v frametext=<tool> -v name=<run name>. Prints one line per text run
# read ("READ <picture> <frametext's line>"), one per fault found ("FAIL <name>: ...") and at the end
# "PICTURES <count> RUNS <count>".
#
# A run read on a picture must be a whole line of a text a movie drew before the picture was written (the
# trace's `shows` lines, a line's spaces at its ends left out; two spaces or more split a line, as frametext's
# runs do), of a text that showed whole (a line of a cut one fails as cut); its cells all read, or each unreadable one naming the character the
# line has there among those it may show; no cell with the font's placeholder; no key in angle brackets; no text
# smaller than a player reads on a television (cells under 7 pixels wide in the frame picture's 640: the head-up
# display's smallest text is 7.3); no text at a contrast under 4.5:1 against what lies behind it (frametext's
# --colours: its ink against the background of its cell where that is lowest); and it overlaps no other run. A
# pointer's ring, drawn over everything but the error screen where the pointer is, hides what lies under it, and
# only where the run says it drew one into the picture (the lines "screen picture: <file> draws <cursor movie>
# <clip> at x <from> to <to>, y <from> to <to>" after the picture's, in picture pixels, TAVIMO_SCREEN_PNG_PLACES):
# a cell under a ring may be unreadable, a run beside one may be the part of a line the ring left, and a run a ring
# meets is not weighed for its contrast (the ring is behind none of its text). Every line of a text newly shown that the game drew into the picture (the lines "screen picture:
# <file> holds <movie> <field>: "<text>" at x <from> to <to>, y <from> to <to>", where its characters were drawn)
# is read on it, whole, or beside a ring a part of it, or was drawn where a ring meets it: a text drawn over by
# another, or by a shape, or off the screen, fails (but for the movies named in -v under, drawn under an opaque
# picture). A picture is read once the lines after it are in: the texts the trace shows after it are not taken
# for its own.

# The least contrast a text may stand at against what lies behind it: WCAG 2's for text (its 1.4.3).
BEGIN { min_contrast = 4.5 }

function chars(s, out,    n, i, c) {
    n = 0
    for (i = 1; i <= length(s); i++) {
        c = substr(s, i, 1)
        if (c < "\200" || c >= "\300" || n == 0) out[++n] = c
        else out[n] = out[n] c
    }
    return n
}

# A text's line as frametext's runs hold it: spaces at its ends left out, split at two spaces or more. Each
# piece keeps the number of the trace's line that first showed it (`order`).
function add_pieces(line, set, order,    parts, k, n, p) {
    gsub(/  +/, "\n", line)
    n = split(line, parts, "\n")
    for (k = 1; k <= n; k++) {
        p = parts[k]
        sub(/^ +/, "", p)
        sub(/ +$/, "", p)
        if (p != "" && !(p in set)) set[p] = order
    }
}

# Whether a piece was shown (whole, or cut) before the picture read now was written.
function was_drawn(p) { return (p in drawn) && drawn[p] <= shown_before }
function was_cut(p) { return (p in cut) && cut[p] <= shown_before }

# Whether the box (picture pixels) meets a ring drawn into the picture read now.
function under_pointer(cx0, cy0, cx1, cy1,    k) {
    for (k = 1; k <= rings; k++)
        if (cx0 < rx1[k] && rx0[k] < cx1 && cy0 < ry1[k] && ry0[k] < cy1) return 1
    return 0
}

# Whether the run's characters r[1..n] are those of t at `from`, a cell the ring hid, that shows the font's
# placeholder (said once as its own fault) or whose alternatives hold the piece's character standing for it.
function fits_at(n, t, from,    i) {
    for (i = 1; i <= n; i++) {
        if (r[i] == t[from + i - 1] || hidden[i] || box[i]) continue
        if (r[i] != "\357\277\275") return 0
        if (index(alt[i], t[from + i - 1]) == 0) return 0
    }
    return 1
}

function check(line, picture,    text, x, y, wh, w, h, n, i, k, piece, t, tn, ok, from, near, a, alts, m, c, boxes, colours, contrast) {
    # The run's colours (frametext --colours) are held apart from its text: the READ lines keep the line as before.
    colours = ""
    if (match(line, / \(ink #[0-9a-f]+ on #[0-9a-f]+, contrast [0-9.]+:1\)$/)) {
        colours = substr(line, RSTART + 2, RLENGTH - 3)
        line = substr(line, 1, RSTART - 1)
    } else sub(/ \(ink unmeasured\)$/, "", line)
    print "READ " picture " " line
    runs++
    split(line, f, " ")
    x = f[1] + 0; y = f[2] + 0; split(f[3], wh, "x"); w = wh[1] + 0; h = wh[2] + 0
    text = line
    sub(/^[^ ]* [^ ]* [^ ]* "/, "", text)
    boxes = 0
    if (match(text, / \([0-9]+ not in the font\)$/)) {
        print "FAIL " name ": " picture " shows the font's placeholder, a character it has no glyph for: " line
        boxes = substr(text, RSTART + 2) + 0
        text = substr(text, 1, RSTART - 1)
    }
    alts = ""
    if (match(text, /" \([0-9]+ unreadable:.*\)$/)) {
        alts = substr(text, RSTART + 2)
        text = substr(text, 1, RSTART)
    }
    text = substr(text, 1, length(text) - 1)
    n = chars(text, r)
    # The alternatives, one bracket a cell ("\]" and "\\" inside for "]" and "\").
    sub(/^\([0-9]+ unreadable:/, "", alts)
    m = 0
    for (i = 1; i <= n; i++) { alt[i] = ""; hidden[i] = 0; box[i] = 0 }
    k = 0
    split("", unread)
    while (alts != "" && substr(alts, 1, 1) != ")") {
        c = substr(alts, 1, 1); alts = substr(alts, 2)
        if (c == "[") { a = ""; continue }
        if (c == "\\") { a = a substr(alts, 1, 1); alts = substr(alts, 2); continue }
        if (c == "]") { unread[++k] = a; continue }
        if (c != " ") a = a c
    }
    # Cells at the run's ends that read as no character of the font and name none it may show: a shape beside
    # the text (a marker, a bar's end), taken out when what stays is a line of a text, kept as a fault otherwise.
    first = 1; last = n
    near = 0; hidden_any = 0
    for (i = 1; i <= n; i++) {
        if (under_pointer(x + (i - 3) * w, y - h / 2, x + (i + 2) * w, y + h * 1.5)) near = 1
        # A cell under the ring may read as anything, a blank or no character among them.
        hidden[i] = under_pointer(x + (i - 1) * w, y, x + i * w, y + h)
        if (hidden[i]) hidden_any = 1
        if (r[i] != "\357\277\275") continue
        # With no cell unreadable, each U+FFFD is a placeholder box (with both in a run, which is which cannot be
        # told: each is taken for an unreadable cell).
        if (boxes && k == 0) { box[i] = 1; continue }
        alt[i] = unread[++m]
    }
    while (first <= last && r[first] == "\357\277\275" && alt[first] == "" && !hidden[first] && !box[first]) first++
    while (last >= first && r[last] == "\357\277\275" && alt[last] == "" && !hidden[last] && !box[last]) last--
    trimmed = ""
    for (i = first; i <= last; i++) trimmed = trimmed r[i]
    sub(/^ +/, "", trimmed); sub(/ +$/, "", trimmed)
    if ((first > 1 || last < n) && trimmed != "" && was_drawn(trimmed)) {
        text = trimmed
        n = chars(text, r)
        for (i = 1; i <= n; i++) { hidden[i] = 0; alt[i] = ""; box[i] = 0 }
    }
    for (i = 1; i <= n; i++)
        if (r[i] == "\357\277\275" && alt[i] == "" && !hidden[i] && !box[i])
            print "FAIL " name ": " picture " shows a cell that reads as no character of the font (drawn over or cut): " line
    if (w < 7)
        print "FAIL " name ": " picture " shows a text smaller than a player reads on a television (cells " w " pixels wide, under 7): " line
    # Readable against what lies behind it: WCAG 2's 4.5:1 for text, the lowest of the run's cells (a ring drawn
    # over a cell is behind none of the text: a run it meets is not weighed).
    if (colours != "" && !hidden_any) {
        contrast = colours
        sub(/.*, contrast /, "", contrast)
        sub(/, contrast .*/, "", colours)
        if (contrast + 0 < min_contrast)
            print "FAIL " name ": " picture " shows \"" text "\" at a contrast of " contrast " against what lies behind it, under " min_contrast ":1 (" colours "): " line
    }
    if (match(text, /<[A-Z][A-Z0-9_]*(\.[A-Z0-9_]+)+>/))
        print "FAIL " name ": " picture " shows a key untranslated: " line
    # Runs beside the ring, kept for the lines the picture holds (a part of one may be all the ring leaves).
    if (near || hidden_any) {
        nn++; nr_n[nn] = n
        for (i = 1; i <= n; i++) { nr_c[nn, i] = r[i]; nr_h[nn, i] = hidden[i]; nr_a[nn, i] = alt[i]; nr_b[nn, i] = box[i] }
    }
    # A whole line of a text drawn whole; beside the ring, a part of one.
    ok = 0
    if (was_drawn(text)) { ok = 1; read_on[text] = 1 }
    else if (index(text, "\357\277\275") || near || hidden_any)
        for (piece in drawn) {
            if (!was_drawn(piece)) continue
            tn = chars(piece, t)
            if (tn == n && fits_at(n, t, 1)) ok = 1
            if (near && tn > n)
                for (from = 1; from + n - 1 <= tn && !ok; from++) if (fits_at(n, t, from)) ok = 1
            if (ok) { read_on[piece] = 1; break }
        }
    if (!ok && was_cut(text)) print "FAIL " name ": " picture " shows a line of a text its field cut: " line
    else if (!ok) print "FAIL " name ": " picture " shows a text the game drew no line of: " line
    # Overlapping nothing: no two runs' cells share a pixel.
    for (k = 1; k <= placed; k++)
        if (x < px1[k] - 0.5 && px0[k] < x + n * w - 0.5 && y < py1[k] - 0.5 && py0[k] < y + h - 0.5)
            print "FAIL " name ": " picture " shows two texts over each other: " line " and " ptext[k]
    placed++
    px0[placed] = x; px1[placed] = x + n * w; py0[placed] = y; py1[placed] = y + h; ptext[placed] = line
}

/^Flash: movie [^ ]* shows "/ {
    t = $0
    sub(/^Flash: movie [^ ]* shows "/, "", t)
    p = index(t, "\" (does not fit ")
    q = index(t, "\" (not in the font: ")
    e = (p && (!q || p < q)) ? p : q
    whole = p == 0
    t = e ? substr(t, 1, e - 1) : substr(t, 1, length(t) - 1)
    gsub(/\\n/, "\n", t)
    nl = split(t, tl, "\n")
    shown_n++
    for (j = 1; j <= nl; j++) {
        if (whole) add_pieces(tl[j], drawn, shown_n)
        else add_pieces(tl[j], cut, shown_n)
    }
    next
}

# Whether a run kept beside the ring shows a part of the line.
function part_beside_ring(piece,    k, i, n, tn, from, t) {
    tn = chars(piece, t)
    for (k = 1; k <= nn; k++) {
        n = nr_n[k]
        for (i = 1; i <= n; i++) { r[i] = nr_c[k, i]; hidden[i] = nr_h[k, i]; alt[i] = nr_a[k, i]; box[i] = nr_b[k, i] }
        for (from = 1; from + n - 1 <= tn; from++) if (fits_at(n, t, from)) return 1
    }
    return 0
}

# The lines of texts the picture holds that were not read on it: not even a part of one beside a ring, nor a
# text drawn where a ring meets it (all a ring leaves of a label under it may be too little to read).
function check_held(    piece, b) {
    for (piece in held) {
        if ((piece in read_on) || part_beside_ring(piece)) continue
        if (split(held_box[piece], b, " ") == 4 && under_pointer(b[1], b[2], b[3], b[4])) continue
        print "FAIL " name ": " picture " does not show \"" piece "\" (" held[piece] "), a line the game drew into it"
    }
    split("", held)
    split("", held_box)
    split("", read_on)
    nn = 0
}

/^screen picture: .* holds / {
    t = $0
    sub(/^screen picture: [^ ]* holds /, "", t)
    p = index(t, ": \"")
    where = substr(t, 1, p - 1)
    if (index(" " under " ", " " substr(where, 1, index(where, " ") - 1) " ")) next
    # Where its characters were drawn: "at x <from> to <to>, y <from> to <to>" after the text.
    place = ""
    if (match(t, /" at x [-0-9.]+ to [-0-9.]+, y [-0-9.]+ to [-0-9.]+$/)) {
        split(substr(t, RSTART + 2), b, " ")
        place = (b[3] + 0) " " (b[7] + 0) " " (b[5] + 0) " " (b[9] + 0)
        t = substr(t, 1, RSTART)
    }
    t = substr(t, p + 3, length(t) - p - 3)
    gsub(/\\n/, "\n", t)
    split("", some)
    nl = split(t, tl, "\n")
    for (j = 1; j <= nl; j++) add_pieces(tl[j], some, 0)
    for (piece in some) if (!(piece in cut)) { held[piece] = where; held_box[piece] = place }
    next
}

# A ring drawn into the picture: its box.
/^screen picture: [^ ]* draws [^ ]* [^ ]* at x [-0-9.]+ to [-0-9.]+, y [-0-9.]+ to [-0-9.]+$/ {
    if ($3 != picture) next
    rings++
    rx0[rings] = $9 + 0; rx1[rings] = $11 + 0; ry0[rings] = $13 + 0; ry1[rings] = $15 + 0
    next
}

# The picture waiting is read against what the trace said before it, with the lines after it that tell what it holds.
function read_picture(    cmd, l) {
    if (picture == "") return
    placed = 0
    cmd = frametext " " picture " --colours 2>&1"
    while ((cmd | getline l) > 0) check(l, picture)
    if (close(cmd) != 0) print "FAIL " name ": frametext could not read " picture
    check_held()
    picture = ""
    rings = 0
}

/^screen picture: .* written/ {
    read_picture()
    picture = $3
    shown_before = shown_n
    pictures++
}

END {
    read_picture()
    check_held()
    print "PICTURES " pictures + 0 " RUNS " runs + 0
}
