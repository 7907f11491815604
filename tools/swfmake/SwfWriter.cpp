#include "tools/swfmake/SwfWriter.h"

#include "tools/swfmake/ScriptWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

#include "TextFormats/BoundedFile.h"

namespace SwfMake {

namespace {

class Bits {
public:
    std::vector<uint8_t> bytes;
    void U8(uint32_t v) {
        Flush();
        bytes.push_back(uint8_t(v));
    }
    void U16(uint32_t v) {
        U8(v & 0xFF);
        U8((v >> 8) & 0xFF);
    }
    void U32(uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void Str(const std::string& s) {
        Flush();
        bytes.insert(bytes.end(), s.begin(), s.end());
        bytes.push_back(0);
    }
    void Raw(const std::vector<uint8_t>& b) {
        Flush();
        bytes.insert(bytes.end(), b.begin(), b.end());
    }
    void UB(uint32_t v, unsigned n) {
        for (unsigned i = n; i-- > 0;) {
            acc_ = uint8_t((acc_ << 1) | ((v >> i) & 1));
            if (++count_ == 8) {
                bytes.push_back(acc_);
                acc_ = 0;
                count_ = 0;
            }
        }
    }
    void SB(int32_t v, unsigned n) { UB(uint32_t(v) & (n >= 32 ? 0xFFFFFFFFu : ((1u << n) - 1)), n); }
    void Flush() {
        if (count_) {
            bytes.push_back(uint8_t(acc_ << (8 - count_)));
            acc_ = 0;
            count_ = 0;
        }
    }
    static unsigned SBits(int32_t v) {
        unsigned n = 1;
        while (n < 32 && (v < -(1 << (n - 1)) || v >= (1 << (n - 1)))) ++n;
        return n;
    }
    void Rect(int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
        unsigned n = std::max(std::max(SBits(x0), SBits(x1)), std::max(SBits(y0), SBits(y1)));
        UB(n, 5);
        SB(x0, n);
        SB(x1, n);
        SB(y0, n);
        SB(y1, n);
        Flush();
    }
    // Scale (16.16), translation in twips.
    void Matrix(double sx, double sy, int32_t tx, int32_t ty) {
        if (sx != 1.0 || sy != 1.0) {
            int32_t a = int32_t(std::lround(sx * 65536)), d = int32_t(std::lround(sy * 65536));
            unsigned n = std::max(SBits(a), SBits(d));
            UB(1, 1);
            UB(n, 5);
            SB(a, n);
            SB(d, n);
        } else {
            UB(0, 1);
        }
        UB(0, 1);
        unsigned n = std::max(SBits(tx), SBits(ty));
        UB(n, 5);
        SB(tx, n);
        SB(ty, n);
        Flush();
    }

private:
    uint8_t acc_ = 0;
    unsigned count_ = 0;
};

void Tag(Bits& out, unsigned code, const std::vector<uint8_t>& body, bool forceLong = false) {
    if (body.size() < 0x3F && !forceLong) {
        out.U16((code << 6) | uint32_t(body.size()));
    } else {
        out.U16((code << 6) | 0x3F);
        out.U32(uint32_t(body.size()));
    }
    out.Raw(body);
}

bool ParseColor(const std::string& s, uint8_t rgba[4]) {
    if (s.size() != 7 && s.size() != 9) return false;
    if (s[0] != '#') return false;
    char* end = nullptr;
    unsigned long v = std::strtoul(s.c_str() + 1, &end, 16);
    if (*end) return false;
    if (s.size() == 7) v = (v << 8) | 0xFF;
    rgba[0] = uint8_t(v >> 24);
    rgba[1] = uint8_t(v >> 16);
    rgba[2] = uint8_t(v >> 8);
    rgba[3] = uint8_t(v);
    return true;
}

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> w;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i >= line.size()) break;
        // A '#' on its own (or before a space) starts a comment; "#rrggbb" is a colour.
        if (line[i] == '#' && (i + 1 >= line.size() || std::isspace(static_cast<unsigned char>(line[i + 1])))) break;
        std::string word;
        if (line[i] == '"') {
            ++i;
            while (i < line.size() && line[i] != '"') {
                if (line[i] == '\\' && i + 1 < line.size()) ++i;
                word.push_back(line[i++]);
            }
            ++i;
        } else {
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) word.push_back(line[i++]);
        }
        w.push_back(word);
    }
    return w;
}

int32_t Twips(const std::string& s) { return int32_t(std::lround(std::atof(s.c_str()) * 20.0)); }

// The format's key codes of a key press by name: arrows, home, end, insert, delete, backspace, enter, page up
// and down, tab, escape, space, or one character.
int KeyCode(const std::string& name) {
    static const std::pair<const char*, int> keys[] = {
        {"left", 1},    {"right", 2},   {"home", 3},    {"end", 4},       {"insert", 5},    {"delete", 6},
        {"backspace", 8}, {"enter", 13}, {"up", 14},    {"down", 15},     {"pageup", 16},   {"pagedown", 17},
        {"tab", 18},    {"escape", 19}, {"space", 32}};
    for (const auto& k : keys)
        if (name == k.first) return k.second;
    if (name.size() == 1 && name[0] >= 32 && name[0] <= 126) return name[0];
    return -1;
}

struct Builder {
    Bits defs;              // definitions, in order
    std::vector<Bits*> timelines;  // root, then open sprites
    std::vector<std::pair<unsigned, unsigned>> spriteIds;  // id, frames of each open sprite
    unsigned rootFrames = 0;
    unsigned version = 8;
    std::string error;
    // The last placement, written once the lines after it (its onClipEvent blocks) have been read.
    bool placePending = false;
    unsigned placeCode = 0;
    Bits placeBody;
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> clipActions;  // events (with a key press's key), code

    void FlushPlace() {
        if (!placePending) return;
        placePending = false;
        std::vector<uint8_t> body = placeBody.bytes;
        if (!clipActions.empty()) {
            // PlaceFlagHasClipActions, then CLIPACTIONS: reserved, every event, each block (its events, its size,
            // a key press's key, its code), the end; event words of 16 bits in SWF 5, 32 later.
            body[0] |= 0x80;
            Bits b;
            const bool wide = version >= 6;
            auto events = [&](uint32_t e) {
                if (wide) b.U32(e);
                else b.U16(e & 0xFFFF);
            };
            b.U16(0);
            uint32_t all = 0;
            for (const auto& a : clipActions) all |= a.first & 0x00FFFFFFu;
            events(all);
            for (const auto& a : clipActions) {
                const uint32_t e = a.first & 0x00FFFFFFu;
                const bool keyPress = (e & (1u << 17)) != 0;
                events(e);
                b.U32(uint32_t(a.second.size() + (keyPress ? 1 : 0)));
                if (keyPress) b.U8(a.first >> 24);
                b.Raw(a.second);
            }
            events(0);
            body.insert(body.end(), b.bytes.begin(), b.bytes.end());
            clipActions.clear();
        }
        Tag(Timeline(), placeCode, body);
    }

    // onClipEvent <event>[,<event>...] [<key>]: its events (load, enterFrame, unload, mouseMove, mouseDown,
    // mouseUp, keyDown, keyUp, data, initialize, press, release, releaseOutside, rollOver, rollOut, dragOver,
    // dragOut, keyPress with its key, construct) as the format's flags, the key in the top byte.
    bool ClipEvents(const std::vector<std::string>& w, uint32_t* out) {
        static const char* const names[] = {"load",    "enterFrame", "unload",         "mouseMove", "mouseDown",
                                            "mouseUp", "keyDown",    "keyUp",          "data",      "initialize",
                                            "press",   "release",    "releaseOutside", "rollOver",  "rollOut",
                                            "dragOver", "dragOut",   "keyPress",       "construct"};
        if (w.size() < 2) return Fail("onClipEvent needs its events");
        uint32_t e = 0;
        size_t at = 0;
        const std::string& list = w[1];
        while (at <= list.size()) {
            size_t comma = list.find(',', at);
            if (comma == std::string::npos) comma = list.size();
            const std::string name = list.substr(at, comma - at);
            int bit = -1;
            for (int k = 0; k < int(sizeof(names) / sizeof(names[0])); ++k)
                if (name == names[k]) bit = k;
            if (bit < 0) return Fail("unknown clip event: " + name);
            e |= 1u << bit;
            at = comma + 1;
        }
        if (e & (1u << 17)) {
            const int key = w.size() >= 3 ? KeyCode(w[2]) : -1;
            if (key < 0) return Fail("keyPress needs a key");
            e |= uint32_t(key) << 24;
        }
        *out = e;
        return true;
    }

    // A button's condition: press, release, releaseOutside, rollOver, rollOut, dragOver, dragOut, menuDragOver,
    // menuDragOut, or keyPress <key>; as the record's two flag bytes (the first the low byte).
    bool Conditions(const std::vector<std::string>& w, uint16_t* out) {
        static const std::pair<const char*, uint16_t> names[] = {
            {"rollOver", 0x001}, {"rollOut", 0x002},        {"press", 0x004},        {"release", 0x008},
            {"dragOut", 0x010},  {"dragOver", 0x020},       {"releaseOutside", 0x040}, {"menuDragOver", 0x080},
            {"menuDragOut", 0x100}};
        if (w.size() < 2) return Fail("on needs its events");
        uint16_t c = 0;
        size_t at = 0;
        const std::string& list = w[1];
        while (at <= list.size()) {
            size_t comma = list.find(',', at);
            if (comma == std::string::npos) comma = list.size();
            const std::string name = list.substr(at, comma - at);
            at = comma + 1;
            if (name == "keyPress") {
                const int key = w.size() >= 3 ? KeyCode(w[2]) : -1;
                if (key < 0) return Fail("keyPress needs a key");
                c |= uint16_t(key << 9);
                continue;
            }
            bool found = false;
            for (const auto& n : names)
                if (name == n.first) {
                    c |= n.second;
                    found = true;
                }
            if (!found) return Fail("unknown button event: " + name);
        }
        *out = c;
        return true;
    }

    Bits& Timeline() { return *timelines.back(); }
    unsigned& Frames() { return timelines.size() == 1 ? rootFrames : spriteIds.back().second; }

    // A rectangle as four straight edges with one fill style (and optionally one line style).
    bool Shape(unsigned id, const std::vector<std::string>& w, size_t at) {
        // shape <id> rect x y w h <fill kind> ...   or   shape <id> circle cx cy r fill #c
        Bits b;
        b.U16(id);
        bool circle = w[at] == "circle";
        int32_t x, y, x1, y1, r = 0;
        size_t i;
        if (circle) {
            if (w.size() < at + 6) return Fail("shape circle needs cx cy r fill #colour");
            int32_t cx = Twips(w[at + 1]), cy = Twips(w[at + 2]);
            r = Twips(w[at + 3]);
            x = cx - r;
            y = cy - r;
            x1 = cx + r;
            y1 = cy + r;
            i = at + 4;
        } else {
            if (w[at] != "rect" || w.size() < at + 7) return Fail("shape needs rect x y w h and a fill");
            x = Twips(w[at + 1]);
            y = Twips(w[at + 2]);
            x1 = x + Twips(w[at + 3]);
            y1 = y + Twips(w[at + 4]);
            i = at + 5;
        }
        b.Rect(x, x1, y, y1);
        // Fill styles: one.
        b.U8(1);
        uint8_t c1[4], c2[4];
        const std::string& kind = w[i];
        if (kind == "fill") {
            if (i + 1 >= w.size() || !ParseColor(w[i + 1], c1)) return Fail("fill needs #rrggbb[aa]");
            b.U8(0x00);
            for (int k = 0; k < 4; ++k) b.U8(c1[k]);
            i += 2;
        } else if (kind == "linear" || kind == "radial") {
            if (i + 2 >= w.size() || !ParseColor(w[i + 1], c1) || !ParseColor(w[i + 2], c2))
                return Fail("a gradient needs two colours");
            b.U8(kind == "linear" ? 0x10 : 0x12);
            double sx = (x1 - x) / 32768.0, sy = (y1 - y) / 32768.0;
            b.Matrix(sx, sy, (x + x1) / 2, (y + y1) / 2);
            b.U8(2);
            b.U8(0);
            for (int k = 0; k < 4; ++k) b.U8(c1[k]);
            b.U8(255);
            for (int k = 0; k < 4; ++k) b.U8(c2[k]);
            i += 3;
        } else if (kind == "bitmap") {
            if (i + 1 >= w.size()) return Fail("bitmap fill needs a bitmap id");
            b.U8(0x41);
            b.U16(unsigned(std::atoi(w[i + 1].c_str())));
            b.Matrix(20.0, 20.0, x, y);
            i += 2;
        } else {
            return Fail("unknown fill: " + kind);
        }
        // Line styles: none or one.
        bool line = i < w.size() && w[i] == "line";
        uint8_t lc[4] = {0, 0, 0, 255};
        if (line && (i + 2 >= w.size() || !ParseColor(w[i + 2], lc))) return Fail("line needs a width and #colour");
        b.U8(line ? 1 : 0);
        if (line) {
            b.U16(uint32_t(Twips(w[i + 1])));
            for (int k = 0; k < 4; ++k) b.U8(lc[k]);
        }
        b.UB(1, 4);  // fill bits
        b.UB(line ? 1 : 0, 4);
        // Move to the start with fill 1 (and line 1).
        b.UB(0, 1);
        b.UB(line ? 0x0D : 0x05, 5);  // line?, fill1, move
        int32_t sx0 = circle ? x1 : x, sy0 = circle ? (y + y1) / 2 : y;
        unsigned n = std::max(Bits::SBits(sx0), Bits::SBits(sy0));
        b.UB(n, 5);
        b.SB(sx0, n);
        b.SB(sy0, n);
        b.UB(1, 1);  // fill1 = 1
        if (line) b.UB(1, 1);
        auto straight = [&](int32_t dx, int32_t dy) {
            unsigned nb = std::max(std::max(Bits::SBits(dx), Bits::SBits(dy)), 2u);
            b.UB(1, 1);
            b.UB(1, 1);
            b.UB(nb - 2, 4);
            b.UB(1, 1);  // general line
            b.SB(dx, nb);
            b.SB(dy, nb);
        };
        auto curve = [&](int32_t cdx, int32_t cdy, int32_t adx, int32_t ady) {
            unsigned nb = std::max({Bits::SBits(cdx), Bits::SBits(cdy), Bits::SBits(adx), Bits::SBits(ady), 2u});
            b.UB(1, 1);
            b.UB(0, 1);
            b.UB(nb - 2, 4);
            b.SB(cdx, nb);
            b.SB(cdy, nb);
            b.SB(adx, nb);
            b.SB(ady, nb);
        };
        if (circle) {
            // Eight quadratic pieces round the circle.
            int32_t px = r, py = 0;
            for (int k = 1; k <= 8; ++k) {
                double a = k * M_PI / 4, am = (k - 0.5) * M_PI / 4;
                double cr = r / std::cos(M_PI / 8);
                int32_t cxp = int32_t(std::lround(cr * std::cos(am))), cyp = int32_t(std::lround(cr * std::sin(am)));
                int32_t ax = int32_t(std::lround(r * std::cos(a))), ay = int32_t(std::lround(r * std::sin(a)));
                curve(cxp - px, cyp - py, ax - cxp, ay - cyp);
                px = ax;
                py = ay;
            }
        } else {
            straight(x1 - x, 0);
            straight(0, y1 - y);
            straight(x - x1, 0);
            straight(0, y - y1);
        }
        b.UB(0, 6);  // end of shape
        b.Flush();
        Tag(defs, 32, b.bytes);
        return true;
    }

    bool Fail(const std::string& why) {
        error = why;
        return false;
    }

    bool Bitmap(const std::vector<std::string>& w) {
        // bitmap <id> <w> <h> #c1 #c2 : a checkerboard of 8-pixel squares, lossless with alpha
        uint8_t c1[4], c2[4];
        if (w.size() < 6 || !ParseColor(w[4], c1) || !ParseColor(w[5], c2)) return Fail("bitmap id w h #c1 #c2");
        unsigned id = unsigned(std::atoi(w[1].c_str())), width = unsigned(std::atoi(w[2].c_str())),
                 height = unsigned(std::atoi(w[3].c_str()));
        if (!width || !height || width > 4096 || height > 4096) return Fail("bitmap size out of range");
        std::vector<uint8_t> pixels;
        for (unsigned y = 0; y < height; ++y)
            for (unsigned x = 0; x < width; ++x) {
                const uint8_t* c = ((x / 8 + y / 8) & 1) ? c2 : c1;
                // Premultiplied ARGB.
                pixels.push_back(c[3]);
                for (int k = 0; k < 3; ++k) pixels.push_back(uint8_t(c[k] * c[3] / 255));
            }
        uLongf size = compressBound(uLong(pixels.size()));
        std::vector<uint8_t> z(size);
        compress2(z.data(), &size, pixels.data(), uLong(pixels.size()), 9);
        z.resize(size);
        Bits b;
        b.U16(id);
        b.U8(5);
        b.U16(width);
        b.U16(height);
        b.Raw(z);
        Tag(defs, 36, b.bytes);
        return true;
    }

    bool Font(const std::vector<std::string>& w) {
        if (w.size() < 3) return Fail("font id name");
        Bits b;
        b.U16(unsigned(std::atoi(w[1].c_str())));
        b.U8(0x04);  // wide codes, no glyphs: a device font
        b.U8(1);
        b.U8(uint32_t(w[2].size()));
        b.Raw(std::vector<uint8_t>(w[2].begin(), w[2].end()));
        b.U16(0);
        Tag(defs, 48, b.bytes);
        return true;
    }

    bool Field(const std::vector<std::string>& w) {
        // field <id> x y w h [size <px>] [color #c] [font <id>] [var <name>] [text "<t>"]
        //   [align left|right|center|justify] [multiline] [wordwrap] [autosize] [margins <left> <right>]
        //   [indent <px>] [leading <px>]
        if (w.size() < 6) return Fail("field id x y w h ...");
        std::string var, text, align = "left";
        unsigned font = 0;
        double size = 20, margins[2] = {0, 0}, indent = 0, leading = 0;
        bool multiline = false, wordWrap = false, autoSize = false;
        uint8_t color[4] = {255, 255, 255, 255};
        for (size_t i = 6; i < w.size(); ++i) {
            if (w[i] == "multiline") {
                multiline = true;
                continue;
            }
            if (w[i] == "autosize") {
                autoSize = true;
                continue;
            }
            if (w[i] == "wordwrap") {
                wordWrap = true;
                continue;
            }
            const size_t values = w[i] == "margins" ? 2 : 1;
            if (i + values >= w.size()) return Fail("field option " + w[i] + " without its value");
            if (w[i] == "size") size = std::atof(w[i + 1].c_str());
            else if (w[i] == "color") {
                if (!ParseColor(w[i + 1], color)) return Fail("bad colour");
            } else if (w[i] == "font") font = unsigned(std::atoi(w[i + 1].c_str()));
            else if (w[i] == "var") var = w[i + 1];
            else if (w[i] == "text") text = w[i + 1];
            else if (w[i] == "align") align = w[i + 1];
            else if (w[i] == "margins") {
                margins[0] = std::atof(w[i + 1].c_str());
                margins[1] = std::atof(w[i + 2].c_str());
            } else if (w[i] == "indent")
                indent = std::atof(w[i + 1].c_str());
            else if (w[i] == "leading")
                leading = std::atof(w[i + 1].c_str());
            else return Fail("unknown field option: " + w[i]);
            i += values;
        }
        if (align != "left" && align != "right" && align != "center" && align != "justify")
            return Fail("unknown alignment: " + align);
        if (margins[0] < 0 || margins[1] < 0 || indent < 0 || margins[0] * 20 > 65535 || margins[1] * 20 > 65535 ||
            indent * 20 > 65535 || leading * 20 < -32768 || leading * 20 > 32767)
            return Fail("field margins, indent or leading out of range");
        int32_t x = Twips(w[2]), y = Twips(w[3]);
        Bits b;
        b.U16(unsigned(std::atoi(w[1].c_str())));
        b.Rect(x, x + Twips(w[4]), y, y + Twips(w[5]));
        // Text (when given), word wrap, multiline, read-only, colour, font; then layout and not selectable.
        uint8_t f1 = 0x08 | 0x04 | (font ? 0x01 : 0) | (text.empty() ? 0 : 0x80) | (wordWrap ? 0x40 : 0) |
                     (multiline ? 0x20 : 0);
        uint8_t f2 = 0x20 | 0x10 | (autoSize ? 0x40 : 0);
        b.U8(f1);
        b.U8(f2);
        if (font) b.U16(font);
        if (font) b.U16(uint32_t(std::lround(size * 20)));
        for (int k = 0; k < 4; ++k) b.U8(color[k]);
        b.U8(align == "right" ? 1 : align == "center" ? 2 : align == "justify" ? 3 : 0);
        b.U16(uint32_t(std::lround(margins[0] * 20)));
        b.U16(uint32_t(std::lround(margins[1] * 20)));
        b.U16(uint32_t(std::lround(indent * 20)));
        b.U16(uint32_t(uint16_t(int16_t(std::lround(leading * 20)))));
        b.Str(var);
        if (!text.empty()) b.Str(text);
        Tag(defs, 37, b.bytes);
        return true;
    }

    bool Button(const std::vector<std::string>& w) {
        if (w.size() < 3) return Fail("button id character");
        Bits b;
        b.U16(unsigned(std::atoi(w[1].c_str())));
        b.U8(0);
        b.U16(0);
        b.U8(0x0F);  // up, over, down, hit
        b.U16(unsigned(std::atoi(w[2].c_str())));
        b.U16(1);
        b.Matrix(1, 1, 0, 0);
        b.UB(0, 1);  // colour transform with alpha: nothing
        b.UB(0, 1);
        b.UB(0, 4);
        b.Flush();
        b.U8(0);
        Tag(defs, 34, b.bytes);
        return true;
    }

    bool Place(const std::vector<std::string>& w, bool move) {
        if (w.size() < (move ? 2u : 3u)) return Fail(move ? "move depth ..." : "place depth id ...");
        unsigned depth = unsigned(std::atoi(w[1].c_str()));
        std::string name;
        bool hasMatrix = false, hasClip = false, hasBlend = false, hasAlpha = false;
        int32_t tx = 0, ty = 0;
        double sx = 1, sy = 1, alpha = 1;
        unsigned clip = 0, blend = 0;
        for (size_t i = move ? 2 : 3; i < w.size(); ++i) {
            if (w[i] == "name" && i + 1 < w.size()) name = w[++i];
            else if (w[i] == "at" && i + 2 < w.size()) {
                hasMatrix = true;
                tx = Twips(w[i + 1]);
                ty = Twips(w[i + 2]);
                i += 2;
            } else if (w[i] == "scale" && i + 2 < w.size()) {
                hasMatrix = true;
                sx = std::atof(w[i + 1].c_str());
                sy = std::atof(w[i + 2].c_str());
                i += 2;
            } else if (w[i] == "clip" && i + 1 < w.size()) {
                hasClip = true;
                clip = unsigned(std::atoi(w[++i].c_str()));
            } else if (w[i] == "blend" && i + 1 < w.size()) {
                hasBlend = true;
                blend = unsigned(std::atoi(w[++i].c_str()));
            } else if (w[i] == "alpha" && i + 1 < w.size()) {
                hasAlpha = true;
                alpha = std::atof(w[++i].c_str());
            } else {
                return Fail("unknown placement option: " + w[i]);
            }
        }
        Bits b;
        uint8_t flags = (move ? 0x01 : 0x02) | (hasMatrix || !move ? 0x04 : 0) | (hasAlpha ? 0x08 : 0) |
                        (name.empty() ? 0 : 0x20) | (hasClip ? 0x40 : 0);
        b.U8(flags);
        if (hasBlend) b.U8(0x02);
        b.U16(depth);
        if (!move) b.U16(unsigned(std::atoi(w[2].c_str())));
        if (flags & 0x04) b.Matrix(sx, sy, tx, ty);
        if (hasAlpha) {
            int32_t a = int32_t(std::lround(alpha * 256));
            unsigned n = std::max(Bits::SBits(a), Bits::SBits(256));
            b.UB(0, 1);
            b.UB(1, 1);
            b.UB(n, 4);
            for (int k = 0; k < 3; ++k) b.SB(256, n);
            b.SB(a, n);
            b.Flush();
        }
        if (!name.empty()) b.Str(name);
        if (hasClip) b.U16(clip);
        if (hasBlend) b.U8(blend);
        // Written when the next line is not one of its onClipEvent blocks.
        FlushPlace();
        placePending = true;
        placeCode = hasBlend ? 70 : 26;
        placeBody = b;
        return true;
    }

    // A button of its own: its records (a character in some of the states up, over, down and hit) and its
    // condition actions, from the lines up to its "end".
    bool ButtonBlock(unsigned id, bool menu, const std::vector<std::vector<std::string>>& records,
                     const std::vector<std::pair<uint16_t, std::vector<uint8_t>>>& actions) {
        Bits chars;
        unsigned depth = 0;
        for (const std::vector<std::string>& r : records) {
            uint8_t states = 0;
            size_t at = 0;
            while (at <= r[0].size()) {
                size_t comma = r[0].find(',', at);
                if (comma == std::string::npos) comma = r[0].size();
                const std::string s = r[0].substr(at, comma - at);
                at = comma + 1;
                if (s == "up") states |= 1;
                else if (s == "over") states |= 2;
                else if (s == "down") states |= 4;
                else if (s == "hit") states |= 8;
                else return Fail("unknown button state: " + s);
            }
            if (r.size() < 2) return Fail("a button state needs a character");
            double sx = 1, sy = 1;
            int32_t tx = 0, ty = 0;
            for (size_t i = 2; i < r.size(); ++i) {
                if (r[i] == "at" && i + 2 < r.size()) {
                    tx = Twips(r[i + 1]);
                    ty = Twips(r[i + 2]);
                    i += 2;
                } else if (r[i] == "scale" && i + 2 < r.size()) {
                    sx = std::atof(r[i + 1].c_str());
                    sy = std::atof(r[i + 2].c_str());
                    i += 2;
                } else {
                    return Fail("unknown button state option: " + r[i]);
                }
            }
            chars.U8(states);
            chars.U16(unsigned(std::atoi(r[1].c_str())));
            chars.U16(++depth);  // one depth for each record, in order
            chars.Matrix(sx, sy, tx, ty);
            chars.UB(0, 1);  // colour transform with alpha: nothing
            chars.UB(0, 1);
            chars.UB(0, 4);
            chars.Flush();
        }
        chars.U8(0);
        Bits b;
        b.U16(id);
        b.U8(menu ? 1 : 0);
        b.U16(actions.empty() ? 0 : uint32_t(2 + chars.bytes.size()));
        b.Raw(chars.bytes);
        for (size_t i = 0; i < actions.size(); ++i) {
            const uint32_t size = uint32_t(4 + actions[i].second.size());
            b.U16(i + 1 < actions.size() ? size : 0);
            b.U16(actions[i].first);
            b.Raw(actions[i].second);
        }
        Tag(defs, 34, b.bytes);
        return true;
    }

    bool Action(const std::vector<std::string>& w) {
        Bits b;
        if (w[0] == "stop") b.U8(0x07);
        else if (w[0] == "play") b.U8(0x06);
        else if (w[0] == "next") b.U8(0x04);
        else if (w[0] == "previous") b.U8(0x05);
        else if (w[0] == "goto" && w.size() >= 2) {
            b.U8(0x81);
            b.U16(2);
            b.U16(unsigned(std::atoi(w[1].c_str())) - 1);
        } else if (w[0] == "gotolabel" && w.size() >= 2) {
            b.U8(0x8C);
            b.U16(uint32_t(w[1].size() + 1));
            b.Str(w[1]);
        } else if (w[0] == "script") {
            // A scripted action: push "x", trace.
            b.U8(0x96);
            b.U16(3);
            b.U8(0);
            b.U8('x');
            b.U8(0);
            b.U8(0x26);
        } else {
            return Fail("unknown action: " + w[0]);
        }
        b.U8(0);
        Tag(Timeline(), 12, b.bytes);
        return true;
    }
};

}  // namespace

std::vector<uint8_t> Compress(const std::vector<uint8_t>& plain) {
    if (plain.size() < 8) return plain;
    uLongf size = compressBound(uLong(plain.size() - 8));
    std::vector<uint8_t> out(8 + size);
    std::copy(plain.begin(), plain.begin() + 8, out.begin());
    out[0] = 'C';
    compress2(out.data() + 8, &size, plain.data() + 8, uLong(plain.size() - 8), 9);
    out.resize(8 + size);
    return out;
}

bool Build(const std::string& description, std::vector<uint8_t>* out, std::string* path, std::string* error) {
    Builder b;
    Bits root;
    b.timelines.push_back(&root);
    std::vector<Bits*> spriteBodies;
    bool compressed = false;
    unsigned version = 8, width = 1280, height = 720;
    double rate = 30;
    uint8_t bg[4] = {0, 0, 0, 255};
    bool hasBg = false;
    std::istringstream in(description);
    std::string line;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
        for (Bits* s : spriteBodies) delete s;
        return false;
    };
    // The lines of a block up to its "end" (a nested one's "end" included), as read.
    auto block = [&](std::vector<std::string>* lines) {
        std::string l;
        int depth = 0;
        while (std::getline(in, l)) {
            ++lineNo;
            std::vector<std::string> lw = Words(l);
            if (lw.size() == 1 && lw[0] == "end") {
                if (depth == 0) return true;
                --depth;
            } else if (!lw.empty() && (lw[0] == "on" || lw[0] == "onClipEvent" || lw[0] == "function")) {
                ++depth;
            }
            lines->push_back(l);
        }
        return false;
    };
    // A block's statements compiled as event code (false, the error said, when it cannot be).
    auto blockCode = [&](const char* what, std::vector<uint8_t>* code) {
        std::vector<std::string> lines;
        const int first = lineNo + 1;
        if (!block(&lines)) return fail(std::string(what) + " has no end");
        std::string why;
        if (CompileBlock(lines, first, code, &why)) return true;
        if (error) *error = why;
        for (Bits* s : spriteBodies) delete s;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        std::vector<std::string> w = Words(line);
        if (w.empty()) continue;
        const std::string& c = w[0];
        bool ok = true;
        b.version = version;
        if (c == "onClipEvent") {
            // Code of the placement just above.
            if (!b.placePending) return fail("onClipEvent follows the place line of its clip");
            uint32_t events = 0;
            if (!b.ClipEvents(w, &events)) return fail(b.error);
            std::vector<uint8_t> code;
            if (!blockCode("an onClipEvent block", &code)) return false;
            b.clipActions.push_back({events, code});
            continue;
        }
        b.FlushPlace();
        if (c == "button" && (w.size() == 2 || (w.size() == 3 && w[2] == "menu"))) {
            // button <id> [menu]: its states and its "on" blocks up to its "end".
            std::vector<std::vector<std::string>> records;
            std::vector<std::pair<uint16_t, std::vector<uint8_t>>> actions;
            bool closed = false;
            std::string l;
            while (std::getline(in, l)) {
                ++lineNo;
                std::vector<std::string> lw = Words(l);
                if (lw.empty()) continue;
                if (lw.size() == 1 && lw[0] == "end") {
                    closed = true;
                    break;
                }
                if (lw[0] != "on") {
                    records.push_back(lw);
                    continue;
                }
                uint16_t conditions = 0;
                if (!b.Conditions(lw, &conditions)) return fail(b.error);
                std::vector<uint8_t> code;
                if (!blockCode("an on block", &code)) return false;
                actions.push_back({conditions, code});
            }
            if (!closed) return fail("a button has no end");
            if (!b.ButtonBlock(unsigned(std::atoi(w[1].c_str())), w.size() == 3, records, actions)) return fail(b.error);
            continue;
        }
        if (c == "function" || c == "action") {
            // Script: a function's lines up to its "end", or one statement; a DoAction tag of its own.
            std::vector<uint8_t> code;
            std::string why;
            if (c == "function") {
                int first = lineNo;
                std::vector<std::string> bodyLines;
                bool closed = false;
                std::string l;
                while (std::getline(in, l)) {
                    ++lineNo;
                    std::vector<std::string> lw = Words(l);
                    if (lw.size() == 1 && lw[0] == "end") {
                        closed = true;
                        break;
                    }
                    bodyLines.push_back(l);
                }
                if (!closed) return fail("a function has no end");
                if (!CompileFunction(line, bodyLines, first, &code, &why)) {
                    if (error) *error = why;
                    for (Bits* s : spriteBodies) delete s;
                    return false;
                }
            } else if (!CompileStatement(line.substr(line.find("action") + 6), &code, &why)) {
                return fail(why);
            }
            Tag(b.Timeline(), 12, code);
            continue;
        }
        if (c == "class") {
            // class <id> <name> [extends <base>]: an exported sprite "__Packages.<name>" with no frames, and its
            // init code (DoInitAction) in this frame, as the usual tools write a class.
            if (w.size() != 3 && !(w.size() == 5 && w[3] == "extends"))
                return fail("class needs <id> <name> [extends <base>]");
            if (b.timelines.size() > 1) return fail("a class inside a sprite");
            const unsigned id = unsigned(std::atoi(w[1].c_str()));
            const int first = lineNo;
            std::vector<std::string> bodyLines;
            int depth = 0;
            bool closed = false;
            std::string l;
            while (std::getline(in, l)) {
                ++lineNo;
                std::vector<std::string> lw = Words(l);
                if (!lw.empty() && lw[0] == "end" && depth-- == 0) {
                    closed = true;
                    break;
                }
                if (!lw.empty() && (lw[0] == "function" || (lw[0] == "static" && lw.size() > 1 && lw[1] == "function")))
                    ++depth;
                bodyLines.push_back(l);
            }
            if (!closed) return fail("a class has no end");
            std::vector<uint8_t> code;
            std::string why;
            if (!CompileClass(w[2], w.size() == 5 ? w[4] : std::string(), bodyLines, first, &code, &why)) {
                if (error) *error = why;
                for (Bits* s : spriteBodies) delete s;
                return false;
            }
            Bits sprite;
            sprite.U16(id);
            sprite.U16(0);
            Tag(sprite, 0, {});
            Tag(b.defs, 39, sprite.bytes);
            Bits exports;
            exports.U16(1);
            exports.U16(id);
            exports.Str("__Packages." + w[2]);
            Tag(b.defs, 56, exports.bytes);
            Bits init;
            init.U16(id);
            init.Raw(code);
            Tag(b.Timeline(), 59, init.bytes);
            continue;
        }
        if (c == "file" && w.size() >= 2) {
            if (path) *path = w[1];
        } else if (c == "compressed" && w.size() >= 2) {
            compressed = w[1] == "yes";
        } else if (c == "version" && w.size() >= 2) {
            version = unsigned(std::atoi(w[1].c_str()));
        } else if (c == "stage" && w.size() >= 3) {
            width = unsigned(std::atoi(w[1].c_str()));
            height = unsigned(std::atoi(w[2].c_str()));
        } else if (c == "rate" && w.size() >= 2) {
            rate = std::atof(w[1].c_str());
        } else if (c == "background" && w.size() >= 2) {
            hasBg = ParseColor(w[1], bg);
            ok = hasBg || b.Fail("bad colour");
        } else if (c == "shape" && w.size() >= 3) {
            ok = b.Shape(unsigned(std::atoi(w[1].c_str())), w, 2);
        } else if (c == "bitmap") {
            ok = b.Bitmap(w);
        } else if (c == "font") {
            ok = b.Font(w);
        } else if (c == "field") {
            ok = b.Field(w);
        } else if (c == "button") {
            ok = b.Button(w);
        } else if (c == "export" && w.size() == 3) {
            // export <id> <name>: ExportAssets, the character under its linkage name (attachMovie's id).
            Bits t;
            t.U16(1);
            t.U16(unsigned(std::atoi(w[1].c_str())));
            t.Str(w[2]);
            Tag(b.defs, 56, t.bytes);
        } else if (c == "sprite" && w.size() >= 2) {
            if (b.timelines.size() > 1) return fail("a sprite inside a sprite");
            Bits* body = new Bits();
            spriteBodies.push_back(body);
            b.timelines.push_back(body);
            b.spriteIds.push_back({unsigned(std::atoi(w[1].c_str())), 0});
        } else if (c == "end") {
            if (b.timelines.size() < 2) return fail("end without sprite");
            Bits* body = b.timelines.back();
            Tag(*body, 0, {});
            Bits s;
            s.U16(b.spriteIds.back().first);
            s.U16(b.spriteIds.back().second);
            s.Raw(body->bytes);
            Tag(b.defs, 39, s.bytes, true);
            b.timelines.pop_back();
            b.spriteIds.pop_back();
        } else if (c == "place") {
            ok = b.Place(w, false);
        } else if (c == "move") {
            ok = b.Place(w, true);
        } else if (c == "remove" && w.size() >= 2) {
            Bits t;
            t.U16(unsigned(std::atoi(w[1].c_str())));
            Tag(b.Timeline(), 28, t.bytes);
        } else if (c == "label" && w.size() >= 2) {
            Bits t;
            t.Str(w[1]);
            Tag(b.Timeline(), 43, t.bytes);
        } else if (c == "frame") {
            Tag(b.Timeline(), 1, {});
            ++b.Frames();
        } else if (c == "stop" || c == "play" || c == "goto" || c == "gotolabel" || c == "next" || c == "previous" ||
                   c == "script") {
            ok = b.Action(w);
        } else {
            return fail("cannot read: " + c);
        }
        if (!ok) return fail(b.error);
    }
    b.FlushPlace();
    if (b.timelines.size() > 1) return fail("a sprite has no end");
    Bits body;
    body.Rect(0, int32_t(width * 20), 0, int32_t(height * 20));
    body.U16(uint32_t(std::lround(rate * 256)) & 0xFFFF);
    body.U16(b.rootFrames);
    Bits attrs;
    attrs.U32(0);
    Tag(body, 69, attrs.bytes);
    if (hasBg) Tag(body, 9, {bg[0], bg[1], bg[2]});
    body.Raw(b.defs.bytes);
    body.Raw(root.bytes);
    Tag(body, 0, {});
    std::vector<uint8_t> file = {'F', 'W', 'S', uint8_t(version), 0, 0, 0, 0};
    file.insert(file.end(), body.bytes.begin(), body.bytes.end());
    uint32_t total = uint32_t(file.size());
    for (int k = 0; k < 4; ++k) file[4 + k] = uint8_t(total >> (8 * k));
    *out = compressed ? Compress(file) : file;
    for (Bits* s : spriteBodies) delete s;
    return true;
}

namespace {

// Where a line of a description with its includes read in came from: the file and its line there, and for a line
// of an included file the line of the description that included it first.
struct LineOrigin {
    std::string file;
    int line;
    int includedAt;
};

const int kMaxIncludeDepth = 8;

// Appends the lines of `text` (read from `file`) to `out`, each include line replaced by the lines of the file it
// names, relative to `file`'s folder; `origins` gets one entry a line. `includedAt` is the line of the top
// description that led here (0 for the top description itself).
bool Expand(const std::string& file, const std::string& text, int depth, int includedAt, std::string* out,
            std::vector<LineOrigin>* origins, std::string* error) {
    std::istringstream in(text);
    std::string line;
    for (int lineNo = 1; std::getline(in, line); ++lineNo) {
        const std::vector<std::string> w = Words(line);
        const int at = includedAt ? includedAt : lineNo;
        if (w.empty() || w[0] != "include") {
            out->append(line).push_back('\n');
            origins->push_back({file, lineNo, includedAt});
            if (out->size() > kMaxDescriptionBytes) {
                *error = "with the files it includes it is beyond the " + std::to_string(kMaxDescriptionBytes >> 20) +
                         " MiB a movie description may be";
                return false;
            }
            continue;
        }
        const std::string where = file + ", line " + std::to_string(lineNo) + ": ";
        if (w.size() != 2) {
            *error = where + "include needs one file";
            return false;
        }
        if (depth >= kMaxIncludeDepth) {
            *error = where + "includes nested more than " + std::to_string(kMaxIncludeDepth) + " deep";
            return false;
        }
        const size_t slash = file.find_last_of('/');
        const std::string named = w[1][0] == '/' || slash == std::string::npos ? w[1] : file.substr(0, slash + 1) + w[1];
        std::string included;
        const std::string why = TextFormats::ReadTextFile(named, kMaxDescriptionBytes, "a movie description", &included);
        if (!why.empty()) {
            *error = where + named + " " + why;
            return false;
        }
        if (!Expand(named, included, depth + 1, at, out, origins, error)) return false;
    }
    return true;
}

// Build's "line N: why" of the description read with its includes, told by the file the line came from.
std::string WhereInFiles(const std::string& why, const std::vector<LineOrigin>& origins) {
    const std::string prefix = "line ";
    if (why.compare(0, prefix.size(), prefix) != 0) return why;
    size_t end = prefix.size();
    int n = 0;
    while (end < why.size() && std::isdigit(static_cast<unsigned char>(why[end]))) n = n * 10 + (why[end++] - '0');
    if (n < 1 || size_t(n) > origins.size()) return why;
    const LineOrigin& o = origins[size_t(n) - 1];
    if (o.includedAt == 0) return prefix + std::to_string(o.line) + why.substr(end);
    return o.file + ", line " + std::to_string(o.line) + " (included at line " + std::to_string(o.includedAt) + ")" +
           why.substr(end);
}

}  // namespace

bool ExpandIncludes(const std::string& descriptionPath, std::string* out, std::string* error) {
    std::vector<LineOrigin> origins;
    return TextFormats::ParseTextFile(descriptionPath, kMaxDescriptionBytes, "a movie description", error,
                                      [&](const std::string& text, std::string* why) {
                                          out->clear();
                                          return Expand(descriptionPath, text, 0, 0, out, &origins, why);
                                      });
}

bool BuildFile(const std::string& descriptionPath, std::vector<uint8_t>* out, std::string* path, std::string* error) {
    return TextFormats::ParseTextFile(
        descriptionPath, kMaxDescriptionBytes, "a movie description", error,
        [&](const std::string& text, std::string* why) {
            std::string whole;
            std::vector<LineOrigin> origins;
            if (!Expand(descriptionPath, text, 0, 0, &whole, &origins, why)) return false;
            if (Build(whole, out, path, why)) return true;
            *why = WhereInFiles(*why, origins);
            return false;
        });
}

}  // namespace SwfMake
