// Flash kit stand-in: a text field's lines (TextLayout.h).
#include "FlashKit/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ConsoleSdk/OSFont.h"
#include "FlashKit/GFxPlayerImpl.h"
#include "FlashKit/GFxViewImpl.h"

namespace GFxKitInternal {

namespace {

// A little room for the sums of twips in floating point.
const Float kTwipSlack = 0.01f;

bool IsBreak(char c) { return c == '\n' || c == '\r'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || IsBreak(c); }

// Characters in the bytes [from, to).
size_t CountChars(const char* text, size_t from, size_t to) {
    size_t n = 0;
    for (size_t i = from; i < to; ++n) NextChar(text, to, &i);
    return n;
}

}  // namespace

FieldFormat FormatOf(const EditTextChar& field) {
    FieldFormat f;
    f.bounds = field.bounds;
    f.height = field.fontHeight ? field.fontHeight : 240;
    f.align = field.align <= 3 ? field.align : 0;
    f.leftMargin = field.leftMargin;
    f.rightMargin = field.rightMargin;
    f.indent = field.indent;
    f.leading = field.leading;
    f.wordWrap = (field.flags & EditTextChar::Flag_WordWrap) != 0;
    f.multiline = (field.flags & EditTextChar::Flag_Multiline) != 0;
    return f;
}

TextStyle StyleOf(const EditTextChar& field, const GString& fontName) {
    TextStyle s;
    static_cast<ParagraphFormat&>(s) = FormatOf(field);
    s.color = field.color;
    s.font = fontName;
    return s;
}

FieldFormat WithStyle(FieldFormat f, const TextStyle& s) {
    static_cast<ParagraphFormat&>(f) = s;
    return f;
}

TextExtent MeasureText(const FieldFormat& format, const char* text, size_t length, const std::function<bool()>& payLine) {
    // The field as tall as any text, and as wide when it does not wrap: no line is cut.
    const Float far = 1e9f;
    FieldFormat f = format;
    f.bounds.Bottom = f.bounds.Top + far;
    if (!(f.wordWrap && f.multiline)) f.bounds.Right = f.bounds.Left + far;
    FieldLines lines(f, text, length);
    TextExtent e;
    LaidLine line;
    const Float advance = GlyphAdvance(f.height);
    while ((!payLine || payLine()) && lines.Next(&line)) {
        e.width = std::max(e.width, Float(CountChars(text, line.begin, line.end)) * advance);
        ++e.lines;
    }
    if (e.lines) e.height = Float(e.lines) * f.height + Float(e.lines - 1) * f.leading;
    return e;
}

namespace {

// The bounds of a field that sizes itself (autoSize, 1 left, 2 centre, 3 right) to hold its text whole: as tall as
// its lines (one at least), and, when its lines do not wrap, as wide as its widest line, kept at its left edge, its
// centre or its right edge. Bounds are kept in whole twips: the sizes and a centred left edge rounded to them.
GRectF SizedBounds(const FieldFormat& f, UByte autoSize, const GString& text) {
    const TextExtent e = MeasureText(f, text.data(), text.size());
    const Float lines = Float(std::max<UInt32>(e.lines, 1));
    GRectF b = f.bounds;
    b.Bottom = b.Top + std::round(2 * kFieldGutter + lines * f.height + (lines - 1) * f.leading + 0.2f * f.height);
    if (f.wordWrap && f.multiline) return b;
    const Float width = std::round(2 * kFieldGutter + f.leftMargin + f.rightMargin + f.indent + e.width);
    if (autoSize == 3) b.Left = b.Right - width;
    else if (autoSize == 2) b.Left = std::round((b.Left + b.Right - width) / 2);
    b.Right = b.Left + width;
    return b;
}

}  // namespace

FieldFormat FieldFormatOf(const DisplayObject& field) {
    FieldFormat f = FormatOf(static_cast<const EditTextChar&>(*field.ch));
    const FieldState* s = field.field;
    if (!s) return f;
    f = WithStyle(f, s->style);
    f.bounds = s->box;
    f.wordWrap = s->wordWrap;
    f.multiline = s->multiline;
    if (s->autoSize) {
        if (!s->sized) {
            s->sizedBounds = SizedBounds(f, s->autoSize, field.text);
            s->sized = true;
        }
        f.bounds = s->sizedBounds;
    }
    return f;
}

UInt32 NextChar(const char* text, size_t length, size_t* i) {
    const unsigned char c = static_cast<unsigned char>(text[*i]);
    const size_t more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 9;
    if (more == 0) {
        ++*i;
        return c;
    }
    if (more > 3 || length - *i <= more) {
        ++*i;
        return 0xFFFD;
    }
    UInt32 code = c & (0x3Fu >> more);
    for (size_t k = 1; k <= more; ++k) {
        const unsigned char b = static_cast<unsigned char>(text[*i + k]);
        if ((b & 0xC0) != 0x80) {
            ++*i;
            return 0xFFFD;
        }
        code = (code << 6) | (b & 0x3Fu);
    }
    *i += more + 1;
    return code;
}

bool GlyphOf(UInt32 character, UByte* glyph) {
    if (character == '\t') character = ' ';
    if (OSFontHost::CodeOf(character, glyph)) return true;
    *glyph = OSFontHost::kPlaceholder;
    return false;
}

void AppendUtf8(UInt32 c, std::string* out) {
    if (c < 0x80) {
        *out += char(c);
    } else if (c < 0x800) {
        *out += char(0xC0 | (c >> 6));
        *out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out += char(0xE0 | (c >> 12));
        *out += char(0x80 | ((c >> 6) & 0x3F));
        *out += char(0x80 | (c & 0x3F));
    } else {
        *out += char(0xF0 | (c >> 18));
        *out += char(0x80 | ((c >> 12) & 0x3F));
        *out += char(0x80 | ((c >> 6) & 0x3F));
        *out += char(0x80 | (c & 0x3F));
    }
}

void NoteNotInFont(const char* text, size_t from, size_t to, std::string* out) {
    for (size_t i = from; i < to;) {
        const UInt32 c = NextChar(text, to, &i);
        UByte glyph;
        if (c == '\n' || c == '\r' || GlyphOf(c, &glyph)) continue;
        std::string one;
        AppendUtf8(c, &one);
        if (out->find(one) == std::string::npos) *out += one;
    }
}

const char* CutName(FieldCut cut) {
    switch (cut) {
        case Cut_RightEdge:
            return "at its right edge";
        case Cut_Bottom:
            return "at its bottom";
        case Cut_OneLine:
            return "past its one line";
        case Cut_NoRoom:
            return "for want of room in its movie's heap";
        default:
            return "";
    }
}

FieldLines::FieldLines(const FieldFormat& format, const char* text, size_t length)
    : format_(format), text_(text), length_(length), more_(length > 0) {}

size_t FieldLines::BreakAfter(size_t from) const {
    const char* p = text_ + from;
    const size_t n = length_ - from;
    const void* lf = std::memchr(p, '\n', n);
    const size_t limit = lf ? size_t(static_cast<const char*>(lf) - p) : n;
    const void* cr = std::memchr(p, '\r', limit);
    return from + (cr ? size_t(static_cast<const char*>(cr) - p) : limit);
}

bool FieldLines::RestHoldsText() const {
    for (size_t i = pos_; i < length_; ++i)
        if (!IsBlank(text_[i])) return true;
    return false;
}

void FieldLines::Stop(FieldCut cut) {
    if (cut_ == Cut_None && RestHoldsText()) cut_ = cut;
    more_ = false;
}

bool FieldLines::Next(LaidLine* out) {
    if (!more_) return false;
    if (line_ > 0 && !format_.multiline) {
        Stop(Cut_OneLine);
        return false;
    }
    const Float h = format_.height, advance = GlyphAdvance(h);
    const Float baseline = format_.bounds.Top + kFieldGutter + h + Float(line_) * (h + format_.leading);
    if (baseline + 0.2f * h > format_.bounds.Bottom + kTwipSlack) {
        Stop(Cut_Bottom);
        return false;
    }
    const Float left = format_.bounds.Left + kFieldGutter + format_.leftMargin + (paragraphStart_ ? format_.indent : 0);
    const Float width = format_.bounds.Right - kFieldGutter - format_.rightMargin - left;
    const size_t cells = width > 0 && advance > 0 ? size_t((width + kTwipSlack) / advance) : 0;
    if (cells == 0) {
        // Not one character's cell fits.
        Stop(Cut_RightEdge);
        return false;
    }
    const bool wraps = format_.wordWrap && format_.multiline;

    // Walk the line's characters up to its break, or up to one that no cell is left for (spaces may pass
    // the edge: the spaces a line ends with are not drawn).
    size_t i = pos_, count = 0;
    size_t contentEnd = pos_;                 // after the last character that is no space
    size_t cellsEnd = pos_;                   // after the characters of the cells that fit
    size_t wrapEnd = pos_, wrapSpace = pos_;  // the content before the last space that a wrap may follow
    bool overflow = false;
    while (i < length_ && !IsBreak(text_[i])) {
        const bool space = text_[i] == ' ';
        if (!space && count >= cells) {
            overflow = true;
            break;
        }
        if (space && contentEnd > pos_) {
            wrapEnd = contentEnd;
            wrapSpace = i;
        }
        NextChar(text_, length_, &i);
        ++count;
        if (count <= cells) cellsEnd = i;
        if (!space) contentEnd = i;
    }

    size_t end, next;
    bool wrapped = false;
    if (!overflow) {
        end = contentEnd;
        next = i;
    } else if (wraps) {
        wrapped = true;
        if (wrapEnd > pos_) {
            end = wrapEnd;
            next = wrapSpace;
            while (next < length_ && text_[next] == ' ') ++next;
        } else {
            // A word longer than the line: as much of it as fits.
            end = next = cellsEnd;
        }
    } else {
        end = cellsEnd;
        while (end > pos_ && text_[end - 1] == ' ') --end;
        if (cut_ == Cut_None) cut_ = Cut_RightEdge;
        // A field of one line draws nothing past it; a field of lines goes on after the line's break, found a
        // block at a time (a long line is drawn every frame).
        next = format_.multiline ? BreakAfter(i) : length_;
    }

    out->begin = pos_;
    out->end = end;
    out->baseline = baseline;
    out->spaceExtra = 0;
    const Float free = width - Float(CountChars(text_, pos_, end)) * advance;
    out->x = left;
    if (free > 0 && !(overflow && !wraps)) {
        if (format_.align == 1)
            out->x = left + free;
        else if (format_.align == 2)
            out->x = left + free / 2;
        else if (format_.align == 3 && wrapped) {
            size_t spaces = 0;
            for (size_t k = pos_; k < end; ++k) spaces += text_[k] == ' ';
            if (spaces) out->spaceExtra = free / Float(spaces);
        }
    }

    ++line_;
    if (wrapped) {
        paragraphStart_ = false;
        pos_ = next;
        more_ = true;
    } else {
        paragraphStart_ = true;
        if (next < length_) {
            // The break: "\r\n" counts once.
            next += text_[next] == '\r' && next + 1 < length_ && text_[next + 1] == '\n' ? 2 : 1;
            more_ = true;
        } else {
            more_ = false;
        }
        pos_ = next;
    }
    return true;
}

}  // namespace GFxKitInternal
