// Flash kit stand-in, the built-in TextField: a text field's members beside its text (which it shows and sets as its
// own member, ClipMember and SetMember) and its properties. What a movie reads and sets to lay its text out answers
// from the kit's own layout (TextLayout.h): the size of its text, how it sizes itself to it, its flags, its format
// (TextFormat) and its text as HTML. A field has one format for its whole text, as the kit lays it out.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "FlashKit/ActionClips.h"
#include "FlashKit/ActionLibrary.h"

namespace GFxKitInternal {

namespace {

// A tag or entity of HTML read (its name, its attributes before the first character, what it gives).
const UInt32 kVisitsPerMarkup = 2;
const char* const kAutoSizeNames[4] = {"none", "left", "center", "right"};
const char* const kHtmlAligns[4] = {"LEFT", "RIGHT", "CENTER", "JUSTIFY"};

// The field a method is called on, its text brought up to its variable's value first.
DisplayObject* FieldOf(Interpreter& in, const NativeArgs& a) {
    DisplayObject* field = AsClip(a.self);
    if (!field || !IsTextField(field)) return nullptr;
    if (IsBoundField(field)) in.v_.ShowFieldVariable(field);
    return field;
}
const EditTextChar& RecordOf(const DisplayObject* field) { return *static_cast<const EditTextChar*>(field->ch); }

// The style its record gives the field's text, in its font's name ("_sans" when it names none).
TextStyle RecordStyle(const ViewImpl& view, const DisplayObject* field) {
    const EditTextChar& e = RecordOf(field);
    const Character* font = view.movie.Find(e.fontId);
    return StyleOf(e, font && font->kind == Character::Font ? static_cast<const FontChar*>(font)->name : GString("_sans"));
}

// The field's state its code changes, its work paid (null: no room in the movie's heap, the entry stopped).
FieldState* ChangeField(Interpreter& in, DisplayObject* field) {
    if (!field->field && !in.m_.Spend(kWorkPerObject)) return nullptr;
    FieldState* s = FieldStateOf(in.v_, field);
    if (!s && !in.m_.stopped) in.m_.OutOfMemory();
    return s;
}

// The field's style now (its record's until its code changes it).
TextStyle StyleNow(Interpreter& in, DisplayObject* field, bool forNewText) {
    if (field->field) return forNewText ? field->field->newStyle : field->field->style;
    return RecordStyle(in.v_, field);
}

// The size of the field's text as laid out (its lines not cut at the field's bottom, nor at its right edge when
// they do not wrap), each of its characters read.
TextExtent FieldExtent(Interpreter& in, DisplayObject* field) {
    return PaidExtent(in, FieldFormatOf(*field), field->text.data(), field->text.size());
}

// The characters of the field's text.
GFxValue TextFieldLength(Interpreter& in, const NativeArgs& a) {
    DisplayObject* field = FieldOf(in, a);
    if (!field) return GFxValue();
    in.m_.SpendBytes(field->text.size());
    return GFxValue(Double(CharCount(field->text.data(), field->text.size())));
}

// textWidth, textHeight: the size of the field's text in pixels, as the kit lays it out.
GFxValue TextFieldTextWidth(Interpreter& in, const NativeArgs& a) {
    DisplayObject* field = FieldOf(in, a);
    return field ? GFxValue(Double(FieldExtent(in, field).width / 20.0)) : GFxValue();
}
GFxValue TextFieldTextHeight(Interpreter& in, const NativeArgs& a) {
    DisplayObject* field = FieldOf(in, a);
    return field ? GFxValue(Double(FieldExtent(in, field).height / 20.0)) : GFxValue();
}

// autoSize: "none", or the edge the field keeps as it sizes itself to its text: "left", "center", "right" (true is
// "left", false "none").
GFxValue TextFieldGetAutoSize(Interpreter& in, const NativeArgs& a) {
    DisplayObject* field = FieldOf(in, a);
    if (!field) return GFxValue();
    const char* name = kAutoSizeNames[field->field ? field->field->autoSize : 0];
    return in.Str(name, std::strlen(name));
}
GFxValue TextFieldSetAutoSize(Interpreter& in, const NativeArgs& a) {
    DisplayObject* field = FieldOf(in, a);
    FieldState* s = field ? ChangeField(in, field) : nullptr;
    if (!s) return GFxValue();
    if (a[0].IsBool()) {
        s->autoSize = a[0].GetBool() ? 1 : 0;
        return GFxValue();
    }
    const GString name = in.ToString(a[0]);
    s->autoSize = 0;
    for (UByte i = 1; i < 4; ++i)
        if (name == kAutoSizeNames[i]) s->autoSize = i;
    return GFxValue();
}

// The field's flags: wordWrap, multiline, html (as its record gives them until its code sets them).
template <bool FieldState::*Flag, UInt16 RecordFlag>
GFxValue TextFieldGetFlag(Interpreter& in, const NativeArgs& a) {
    DisplayObject* field = FieldOf(in, a);
    if (!field) return GFxValue();
    return GFxValue(field->field ? field->field->*Flag : (RecordOf(field).flags & RecordFlag) != 0);
}
template <bool FieldState::*Flag, UInt16 RecordFlag>
GFxValue TextFieldSetFlag(Interpreter& in, const NativeArgs& a) {
    DisplayObject* field = FieldOf(in, a);
    FieldState* s = field ? ChangeField(in, field) : nullptr;
    if (s) s->*Flag = in.ToBool(a[0]);
    return GFxValue();
}

// textColor: the colour of the field's text (and of the text set later), 0xRRGGBB.
GFxValue TextFieldGetTextColor(Interpreter& in, const NativeArgs& a) {
    DisplayObject* field = FieldOf(in, a);
    return field ? GFxValue(Double(StyleNow(in, field, false).color.Raw & 0xFFFFFF)) : GFxValue();
}
GFxValue TextFieldSetTextColor(Interpreter& in, const NativeArgs& a) {
    DisplayObject* field = FieldOf(in, a);
    FieldState* s = field ? ChangeField(in, field) : nullptr;
    const double n = s ? in.ToNumber(a[0]) : NAN;
    if (!std::isfinite(n)) return GFxValue();
    s->style.color = s->newStyle.color = GColor((UInt32(Interpreter::ToInt32(n)) & 0xFFFFFF) | 0xFF000000u);
    return GFxValue();
}

// ---- HTML ---------------------------------------------------------------------------------------------------------

// A character of an entity (&lt; &gt; &amp; &quot; &apos; &nbsp; &#N; &#xH;) at s[at] ('&'), into `out`; the bytes it
// took, 0 for none.
UPInt Entity(const char* s, UPInt n, UPInt at, UInt32 version, GString* out) {
    const UPInt semi = UPInt(std::find(s + at, s + std::min(n, at + 12), ';') - s);
    if (semi >= n || s[semi] != ';') return 0;
    const GString name(s + at + 1, semi - at - 1);
    UInt32 c = 0;
    if (name == "lt") c = '<';
    else if (name == "gt") c = '>';
    else if (name == "amp") c = '&';
    else if (name == "quot") c = '"';
    else if (name == "apos") c = '\'';
    else if (name == "nbsp") c = 0xA0;
    else if (name.size() > 1 && name[0] == '#') {
        const bool hex = name[1] == 'x' || name[1] == 'X';
        char* end = nullptr;
        c = UInt32(std::strtoul(name.c_str() + (hex ? 2 : 1), &end, hex ? 16 : 10));
        if (!end || *end || c == 0 || c > 0x10FFFF) return 0;
    } else {
        return 0;
    }
    char bytes[4];
    if (version >= 6) out->append(bytes, EncodeChar(c, bytes));
    else *out += char(c & 0xFF);
    return semi + 1 - at;
}

// Whether the bytes at s match `lower` (lower case) whatever their case.
bool SameLetters(const char* s, const char* lower, UPInt n) {
    for (UPInt i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != lower[i]) return false;
    return true;
}

// The value of attribute `name` (lower case) in a tag's text of n bytes ("..." or '...' or a word), entities read;
// false for none.
bool Attribute(const char* tag, UPInt n, const char* name, UInt32 version, GString* value) {
    const UPInt len = std::strlen(name);
    for (UPInt at = 1; at + len <= n; ++at) {
        if (!std::isspace(static_cast<unsigned char>(tag[at - 1])) || !SameLetters(tag + at, name, len)) continue;
        UPInt p = at + len;
        while (p < n && tag[p] == ' ') ++p;
        if (p >= n || tag[p] != '=') continue;
        ++p;
        while (p < n && tag[p] == ' ') ++p;
        const char quote = p < n && (tag[p] == '"' || tag[p] == '\'') ? tag[p++] : ' ';
        UPInt end = p;
        while (end < n && tag[end] != quote) ++end;
        value->clear();
        for (UPInt i = p; i < end;) {
            const UPInt took = tag[i] == '&' ? Entity(tag, end, i, version, value) : 0;
            if (took) i += took;
            else *value += tag[i++];
        }
        return true;
    }
    return false;
}

// The text of HTML as the field shows it, and the style of its first character: tags are left out (<br> and each
// paragraph after the first, <p> or <li>, start a line: "\r"), entities read, and what the tags before the first
// character say of its look (<p align>, <font face size color>, <b>, <i>, <u>, <a href target>, <textformat
// leftmargin rightmargin indent leading>) goes into `style`. A '<' without its '>' is text. Its bytes are paid as
// searched (for the next tag or entity) before, each tag and entity as it is read.
GString HtmlToText(Interpreter& in, const char* s, UPInt n, TextStyle* style) {
    const UInt32 version = in.version_;
    GString out;
    if (!in.m_.SpendSearch(n)) return out;
    out.reserve(n);
    bool pendingBreak = false;
    auto text = [&](const char* from, UPInt count) {
        if (pendingBreak) out += '\r';
        pendingBreak = false;
        out.append(from, count);
    };
    for (UPInt i = 0; i < n;) {
        if (s[i] != '<' && s[i] != '&') {
            // A run of text up to the next tag or entity.
            UPInt end = i + 1;
            while (end < n && s[end] != '<' && s[end] != '&') ++end;
            text(s + i, end - i);
            i = end;
            continue;
        }
        if (!in.SpendVisits(kVisitsPerMarkup)) return out;
        if (s[i] == '&') {
            GString ch;
            const UPInt took = Entity(s, n, i, version, &ch);
            text(took ? ch.data() : s + i, took ? ch.size() : 1);
            i += took ? took : 1;
            continue;
        }
        const char* close = static_cast<const char*>(std::memchr(s + i, '>', n - i));
        if (!close) {
            text(s + i, n - i);
            break;
        }
        const char* tag = s + i + 1;
        const UPInt length = UPInt(close - tag);
        i = UPInt(close - s) + 1;
        const bool closing = length && tag[0] == '/';
        UPInt nameEnd = closing ? 1 : 0;
        while (nameEnd < length && std::isalpha(static_cast<unsigned char>(tag[nameEnd]))) ++nameEnd;
        const char* name = tag + (closing ? 1 : 0);
        const UPInt nameLength = nameEnd - (closing ? 1 : 0);
        auto is = [&](const char* lower) { return std::strlen(lower) == nameLength && SameLetters(name, lower, nameLength); };
        if (is("br") && !closing) {
            text("\r", 1);
            continue;
        }
        if (is("p") || is("li")) {
            if (closing) pendingBreak = !out.empty() || pendingBreak;
            else if (!out.empty() && out.back() != '\r') pendingBreak = true;
        }
        if (closing || !out.empty()) continue;
        // What the tags before the first character say of its look.
        GString v;
        auto px = [&](double low) { return Float(std::min(std::max(std::atof(v.c_str()), low), 1638.0) * 20); };
        if (is("p") && Attribute(tag, length, "align", version, &v)) {
            static const char* const kAligns[4] = {"left", "right", "center", "justify"};
            for (UByte k = 0; k < 4; ++k)
                if (v.size() == std::strlen(kAligns[k]) && SameLetters(v.c_str(), kAligns[k], v.size())) style->align = k;
        } else if (is("font")) {
            if (Attribute(tag, length, "face", version, &v)) style->font = v;
            if (Attribute(tag, length, "size", version, &v) && std::atof(v.c_str()) >= 1) style->height = px(1);
            if (Attribute(tag, length, "color", version, &v) && v.size() == 7 && v[0] == '#')
                style->color = GColor(UInt32(std::strtoul(v.c_str() + 1, nullptr, 16) & 0xFFFFFF) | 0xFF000000u);
        } else if (is("b")) {
            style->bold = true;
        } else if (is("i")) {
            style->italic = true;
        } else if (is("u")) {
            style->underline = true;
        } else if (is("a")) {
            if (Attribute(tag, length, "href", version, &v)) style->url = v;
            if (Attribute(tag, length, "target", version, &v)) style->target = v;
        } else if (is("textformat")) {
            if (Attribute(tag, length, "leftmargin", version, &v)) style->leftMargin = px(0);
            if (Attribute(tag, length, "rightmargin", version, &v)) style->rightMargin = px(0);
            if (Attribute(tag, length, "indent", version, &v)) style->indent = px(0);
            if (Attribute(tag, length, "leading", version, &v)) style->leading = px(-1638);
        }
    }
    return out;
}

// A text in HTML's characters: & < > as entities.
void AppendEscaped(GString* out, const char* s, UPInt n) {
    for (UPInt i = 0; i < n;) {
        UPInt run = i;
        while (run < n && s[run] != '&' && s[run] != '<' && s[run] != '>') ++run;
        out->append(s + i, run - i);
        if (run == n) break;
        *out += s[run] == '&' ? "&amp;" : s[run] == '<' ? "&lt;" : "&gt;";
        i = run + 1;
    }
}

// The field's text as HTML, as the player writes it: each paragraph (each line its text breaks) a P of its
// alignment holding a FONT of its face, size and colour (and B, I, U when the style says so). Its paragraphs are
// counted first (the text scanned), so that what it makes is paid and given room before it is written; empty when
// the entry cannot pay.
GString TextToHtml(Interpreter& in, const GString& text, const TextStyle& s) {
    char font[96];
    std::snprintf(font, sizeof(font), "\" SIZE=\"%s\" COLOR=\"#%06X\" LETTERSPACING=\"0\" KERNING=\"0\">",
                  NumberText(s.height / 20.0).c_str(), unsigned(s.color.Raw & 0xFFFFFF));
    GString open = "<P ALIGN=\"", close;
    open += kHtmlAligns[s.align & 3];
    open += "\"><FONT FACE=\"";
    AppendEscaped(&open, s.font.data(), s.font.size());
    open += font;
    if (s.bold) open += "<B>", close += "</B>";
    if (s.italic) open += "<I>", close.insert(0, "</I>");
    if (s.underline) open += "<U>", close.insert(0, "</U>");
    close += "</FONT></P>";
    if (!in.m_.SpendScan(text.size())) return GString();
    UPInt paragraphs = 1, escapes = 0;
    for (UPInt i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if ((c == '\r' && !(i + 1 < text.size() && text[i + 1] == '\n')) || c == '\n') ++paragraphs;
        escapes += c == '&' ? 4 : c == '<' || c == '>' ? 3 : 0;
    }
    // Each paragraph's pieces appended (a visit), its bytes copied, its text's characters read for escapes.
    const UPInt bytes = paragraphs * (open.size() + close.size()) + text.size() + escapes;
    if (!in.SpendVisits(paragraphs) || !in.m_.SpendBytes(bytes) || !in.m_.SpendChars(text.size()) ||
        !RoomFor(in, 2 * bytes))
        return GString();
    GString out;
    out.reserve(bytes);
    for (UPInt at = 0;;) {
        UPInt end = at;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
        out += open;
        AppendEscaped(&out, text.data() + at, end - at);
        out += close;
        if (end >= text.size()) break;
        at = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return out;
}

// htmlText: the text as HTML in an HTML field; the text itself in another, "identically to the text property".
GFxValue TextFieldGetHtmlText(Interpreter& in, const NativeArgs& a) {
    DisplayObject* field = FieldOf(in, a);
    if (!field) return GFxValue();
    const bool html = field->field ? field->field->html : (RecordOf(field).flags & EditTextChar::Flag_Html) != 0;
    if (!html) return in.Str(field->text);
    const GString markup = TextToHtml(in, field->text, StyleNow(in, field, false));
    return in.m_.Halted() ? GFxValue() : in.Str(markup);
}
GFxValue TextFieldSetHtmlText(Interpreter& in, const NativeArgs& a) {
    DisplayObject* field = FieldOf(in, a);
    if (!field) return GFxValue();
    const GString source = in.ToString(a[0]);
    const bool html = field->field ? field->field->html : (RecordOf(field).flags & EditTextChar::Flag_Html) != 0;
    if (!html) {
        in.SetFieldText(field, source);
        return GFxValue();
    }
    FieldState* s = ChangeField(in, field);
    if (!s || !RoomFor(in, source.size())) return GFxValue();
    TextStyle style = s->newStyle;
    const GString text = HtmlToText(in, source.data(), source.size(), &style);
    if (in.m_.Halted()) return GFxValue();
    in.SetFieldText(field, text);
    s->style = style;
    return GFxValue();
}

// ---- Formats ------------------------------------------------------------------------------------------------------

// getTextFormat(), getTextFormat(index), getTextFormat(begin, end): the format of the text (one for the whole of
// it); getNewTextFormat(): the format text set later takes.
GFxValue TextFieldGetTextFormat(Interpreter& in, const NativeArgs& a) {
    DisplayObject* field = FieldOf(in, a);
    return field ? NewTextFormat(in, StyleNow(in, field, false)) : GFxValue();
}
GFxValue TextFieldGetNewTextFormat(Interpreter& in, const NativeArgs& a) {
    DisplayObject* field = FieldOf(in, a);
    return field ? NewTextFormat(in, StyleNow(in, field, true)) : GFxValue();
}

// setTextFormat(format), setTextFormat(index, format), setTextFormat(begin, end, format): the fields the format sets
// (not null) change the text's format; a range that leaves some of the text out changes nothing (a field has one
// format). setNewTextFormat(format): the format text set later takes.
GFxValue TextFieldSetTextFormat(Interpreter& in, const NativeArgs& a) {
    DisplayObject* field = FieldOf(in, a);
    if (!field || a.n == 0) return GFxValue();
    const GFxValue& format = a[a.n - 1];
    if (a.n > 1) {
        const double chars = double(CharCount(field->text.data(), field->text.size()));
        const double begin = in.ToNumber(a[0]);
        const double end = a.n > 2 ? in.ToNumber(a[1]) : begin + 1;
        if (!(begin <= 0 && end >= chars)) return GFxValue();
    }
    FieldState* s = ChangeField(in, field);
    if (s) ApplyTextFormat(in, format, &s->style);
    return GFxValue();
}
GFxValue TextFieldSetNewTextFormat(Interpreter& in, const NativeArgs& a) {
    DisplayObject* field = FieldOf(in, a);
    FieldState* s = field ? ChangeField(in, field) : nullptr;
    if (s) ApplyTextFormat(in, a[0], &s->newStyle);
    return GFxValue();
}

const NativeMember kTextFieldMethods[] = {
    {"autoSize", NativeMember::Getter, TextFieldGetAutoSize, 0, TextFieldSetAutoSize},
    {"getDepth", NativeMember::Method, ClipGetDepth, 0},
    {"getNewTextFormat", NativeMember::Method, TextFieldGetNewTextFormat, 0},
    {"getTextFormat", NativeMember::Method, TextFieldGetTextFormat, 0},
    {"html", NativeMember::Getter, TextFieldGetFlag<&FieldState::html, EditTextChar::Flag_Html>, 0,
     TextFieldSetFlag<&FieldState::html, EditTextChar::Flag_Html>},
    {"htmlText", NativeMember::Getter, TextFieldGetHtmlText, 0, TextFieldSetHtmlText},
    {"length", NativeMember::Getter, TextFieldLength, 0},
    {"multiline", NativeMember::Getter, TextFieldGetFlag<&FieldState::multiline, EditTextChar::Flag_Multiline>, 0,
     TextFieldSetFlag<&FieldState::multiline, EditTextChar::Flag_Multiline>},
    {"removeTextField", NativeMember::Method, ClipRemoveMovieClip, 0},
    {"setNewTextFormat", NativeMember::Method, TextFieldSetNewTextFormat, 0},
    {"setTextFormat", NativeMember::Method, TextFieldSetTextFormat, 0},
    {"textColor", NativeMember::Getter, TextFieldGetTextColor, 0, TextFieldSetTextColor},
    {"textHeight", NativeMember::Getter, TextFieldTextHeight, 0},
    {"textWidth", NativeMember::Getter, TextFieldTextWidth, 0},
    {"wordWrap", NativeMember::Getter, TextFieldGetFlag<&FieldState::wordWrap, EditTextChar::Flag_WordWrap>, 0,
     TextFieldSetFlag<&FieldState::wordWrap, EditTextChar::Flag_WordWrap>},
};
const NativeTable kTextFieldMethodTable = Table(kTextFieldMethods);

GFxValue TextFieldConstruct(Interpreter& in, const NativeArgs& a) {
    return a.construct ? in.NewObjectOf(kTextFieldClass) : GFxValue();
}

}  // namespace

FieldState* FieldStateOf(ViewImpl& view, DisplayObject* field) {
    if (field->field) {
        field->field->sized = false;
        return field->field;
    }
    if (!view.movie.HasRoom(sizeof(FieldState))) return nullptr;
    const EditTextChar& e = RecordOf(field);
    FieldState* s = new FieldState();
    s->style = s->newStyle = RecordStyle(view, field);
    s->wordWrap = (e.flags & EditTextChar::Flag_WordWrap) != 0;
    s->multiline = (e.flags & EditTextChar::Flag_Multiline) != 0;
    s->html = (e.flags & EditTextChar::Flag_Html) != 0;
    s->box = e.bounds;
    // The record's AutoSize flag sizes the field to its text as autoSize "left" does.
    s->autoSize = (e.flags & EditTextChar::Flag_AutoSize) ? 1 : 0;
    field->field = s;
    return s;
}

bool SizeFieldBox(ViewImpl& view, DisplayObject* field, bool width, double pixels) {
    // The field's scale along that axis: its box's size in its own twips is the size asked over it.
    const GMatrix2D& m = field->matrix;
    const double scale = width ? std::hypot(double(m.M_[0][0]), double(m.M_[1][0]))
                               : std::hypot(double(m.M_[0][1]), double(m.M_[1][1]));
    if (!(pixels >= 0) || !std::isfinite(pixels) || !(scale > 0)) return false;
    FieldState* s = FieldStateOf(view, field);
    if (!s) return false;
    const Float size = Float(std::min(pixels * 20 / scale, 1e9));
    if (width) s->box.Right = s->box.Left + size;
    else s->box.Bottom = s->box.Top + size;
    return true;
}

const BuiltinClassInfo kTextFieldInfo = {"TextField", TextFieldConstruct, nullptr, &kTextFieldMethodTable};

}  // namespace GFxKitInternal
