// Flash kit stand-in, the built-in TextFormat: what a text looks like, as a text field's getTextFormat gives it and
// its setTextFormat and setNewTextFormat take it, and getTextExtent, the size of a text in that format. Its fields
// are plain members of the object, null where the format says nothing; the kit's layout reads its size, alignment,
// margins, indent and leading, and keeps the rest (the ROM font draws every text alike).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "FlashKit/ActionLibrary.h"

namespace GFxKitInternal {

namespace {

// The fields, in the order the constructor takes the first thirteen.
enum FormatField {
    kFont, kSize, kColor, kBold, kItalic, kUnderline, kUrl, kTarget, kAlign, kLeftMargin, kRightMargin, kIndent,
    kLeading, kBlockIndent, kBullet, kKerning, kLetterSpacing, kTabStops, kFieldCount
};
const char* const kFieldNames[kFieldCount] = {"font",   "size",       "color",       "bold",   "italic",
                                              "underline", "url",     "target",      "align",  "leftMargin",
                                              "rightMargin", "indent", "leading",    "blockIndent", "bullet",
                                              "kerning", "letterSpacing", "tabStops"};
const UInt kConstructorFields = kLeading + 1;
const char* const kAlignNames[4] = {"left", "right", "center", "justify"};

// An alignment by its name; -1 for none.
int AlignOf(const GString& name) {
    for (int i = 0; i < 4; ++i)
        if (name == kAlignNames[i]) return i;
    return -1;
}

// A field's value as the format keeps it: a text, a number, a flag (null for undefined and null, and an alignment
// it does not know).
GFxValue FieldValue(Interpreter& in, UInt field, const GFxValue& v) {
    if (v.IsUndefined() || v.IsNull()) return GFxValue(GFxValue::VT_Null);
    switch (field) {
        case kFont: case kUrl: case kTarget: return in.Str(in.ToString(v));
        case kAlign: {
            const GString name = in.ToString(v);
            return AlignOf(name) < 0 ? GFxValue(GFxValue::VT_Null) : in.Str(name);
        }
        case kBold: case kItalic: case kUnderline: case kBullet: case kKerning: return GFxValue(in.ToBool(v));
        case kTabStops: return v;
        default: return GFxValue(Double(in.ToNumber(v)));
    }
}

// new TextFormat(font, size, color, bold, italic, underline, url, target, align, leftMargin, rightMargin, indent,
// leading): each field given, the rest null.
GFxValue TextFormatConstruct(Interpreter& in, const NativeArgs& a) {
    if (!a.construct) return GFxValue();
    GFxValue format = in.NewObjectOf(kTextFormatClass);
    for (UInt i = 0; i < kFieldCount && AsObj(format) && !in.m_.Halted(); ++i)
        in.SetMember(format, kFieldNames[i], i < kConstructorFields ? FieldValue(in, i, a[i]) : GFxValue(GFxValue::VT_Null));
    return format;
}

// format.getTextExtent(text, width): how large the text is in this format, laid out as the kit lays a field's text
// (one line a paragraph, or wrapped at `width` pixels when given): width, height, ascent, descent, and the size of
// a field that holds it (its 2 pixels of gutter each side).
GFxValue TextFormatGetTextExtent(Interpreter& in, const NativeArgs& a) {
    const GString text = in.ToString(a[0]);
    TextStyle style;
    style.height = 12 * 20;
    ApplyTextFormat(in, a.self, &style);
    FieldFormat f = WithStyle(FieldFormat(), style);
    f.multiline = true;
    const double wrapAt = a.n > 1 ? in.ToNumber(a[1]) : NAN;
    f.wordWrap = std::isfinite(wrapAt) && wrapAt > 0;
    f.bounds = GRectF(0, 0, f.wordWrap ? Float(wrapAt * 20 + 2 * kFieldGutter) : 0, 0);
    const TextExtent e = PaidExtent(in, f, text.data(), text.size());
    if (in.m_.Halted()) return GFxValue();
    GFxValue out = in.NewObject();
    const double values[6] = {e.width / 20.0, e.height / 20.0, 0.8 * f.height / 20.0, 0.2 * f.height / 20.0,
                              (e.width + 2 * kFieldGutter) / 20.0, (e.height + 2 * kFieldGutter) / 20.0};
    const char* const names[6] = {"width", "height", "ascent", "descent", "textFieldWidth", "textFieldHeight"};
    for (int i = 0; i < 6 && !in.m_.Halted(); ++i) in.SetMember(out, names[i], GFxValue(Double(values[i])));
    return out;
}

const NativeMember kTextFormatMethods[] = {
    {"getTextExtent", NativeMember::Method, TextFormatGetTextExtent, 0},
};
const NativeTable kTextFormatMethodTable = Table(kTextFormatMethods);

}  // namespace

GFxValue NewTextFormat(Interpreter& in, const TextStyle& s) {
    GFxValue format = in.NewObjectOf(kTextFormatClass);
    for (UInt i = 0; i < kFieldCount && AsObj(format) && !in.m_.Halted(); ++i) {
        GFxValue v;
        switch (i) {
            case kFont: v = in.Str(s.font); break;
            case kSize: v = GFxValue(Double(s.height / 20.0)); break;
            case kColor: v = GFxValue(Double(s.color.Raw & 0xFFFFFF)); break;
            case kBold: v = GFxValue(s.bold); break;
            case kItalic: v = GFxValue(s.italic); break;
            case kUnderline: v = GFxValue(s.underline); break;
            case kUrl: v = in.Str(s.url); break;
            case kTarget: v = in.Str(s.target); break;
            case kAlign: v = in.Str(kAlignNames[s.align & 3], std::strlen(kAlignNames[s.align & 3])); break;
            case kLeftMargin: v = GFxValue(Double(s.leftMargin / 20.0)); break;
            case kRightMargin: v = GFxValue(Double(s.rightMargin / 20.0)); break;
            case kIndent: v = GFxValue(Double(s.indent / 20.0)); break;
            case kLeading: v = GFxValue(Double(s.leading / 20.0)); break;
            case kBullet: case kKerning: v = GFxValue(false); break;
            case kTabStops: v = in.NewArray(); break;
            default: v = GFxValue(0.0); break;
        }
        in.SetMember(format, kFieldNames[i], v);
    }
    return format;
}

void ApplyTextFormat(Interpreter& in, const GFxValue& format, TextStyle* s) {
    if (!AsObj(format)) return;
    for (UInt i = 0; i < kFieldCount && !in.m_.Halted(); ++i) {
        const GFxValue v = in.GetMember(format, kFieldNames[i]);
        if (v.IsUndefined() || v.IsNull()) continue;
        const bool number = i == kSize || i == kColor || i == kLeftMargin || i == kRightMargin || i == kIndent || i == kLeading;
        const double n = number ? in.ToNumber(v) : 0;
        // Twips from pixels, within what a record holds.
        auto twips = [n](double low) { return Float(std::min(std::max(n, low), 1638.0) * 20); };
        switch (i) {
            case kFont: s->font = in.ToString(v); break;
            case kSize:
                if (std::isfinite(n) && n >= 1) s->height = twips(1);
                break;
            case kColor:
                if (std::isfinite(n)) s->color = GColor((UInt32(Interpreter::ToInt32(n)) & 0xFFFFFF) | 0xFF000000u);
                break;
            case kBold: s->bold = in.ToBool(v); break;
            case kItalic: s->italic = in.ToBool(v); break;
            case kUnderline: s->underline = in.ToBool(v); break;
            case kUrl: s->url = in.ToString(v); break;
            case kTarget: s->target = in.ToString(v); break;
            case kAlign: {
                const int align = AlignOf(in.ToString(v));
                if (align >= 0) s->align = UByte(align);
                break;
            }
            case kLeftMargin: if (std::isfinite(n)) s->leftMargin = twips(0); break;
            case kRightMargin: if (std::isfinite(n)) s->rightMargin = twips(0); break;
            case kIndent: if (std::isfinite(n)) s->indent = twips(0); break;
            case kLeading: if (std::isfinite(n)) s->leading = twips(-1638); break;
            default: break;
        }
    }
}

const BuiltinClassInfo kTextFormatInfo = {"TextFormat", TextFormatConstruct, nullptr, &kTextFormatMethodTable};

}  // namespace GFxKitInternal
