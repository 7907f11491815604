#include "tools/frametext/FrameText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "ConsoleSdk/OSFont.h"
#include "ConsoleSdk/RomFontShape.h"

namespace FrameText {

namespace {

// The ROM font's shape, in texels of its cells (the font's own description).
using RomFont::kBaseline;
using RomFont::kCapitalHeight;
using RomFont::kCapitalTop;
using RomFont::kXHeight;
const int kCellW = RomFont::kCellWidth, kCellH = RomFont::kCellHeight;
const int kQuadW = RomFont::kDrawnWidth;  // the part of a cell the kit draws
const int kTexels = kCellW * kCellH;
// Ink stands out of its background by this much luma at least.
const float kInkContrast = 28;
// A texel whose pixels' filter weights add up to less than this is hardly shown (under a shape, or at the
// picture's edge); a texel of a glyph's ink whose pixels show less than this part of the ink the glyph drawn there
// gives them is missing.
const double kTexelSeen = 0.25;
const double kInkShown = 0.25;
// A line of pixels no more uneven than this (luma) is flat: one colour, with no ink of a glyph.
const float kFlat = 4;
// Blobs are found in windows of this many pixels (twice it and one): wider strokes than that are no glyph's
// (a glyph's stroke is one texel; texts up to a cell 4 pixels a texel are read).
const int kBlobRadius = 5;
// Blank cells (spaces) between two characters of one run, at most: a text's words lie one space apart, and texts
// further apart are texts of their own.
const int kMostSpaces = 1;
// Lines of blobs looked at, those of the most blobs first: a screen's texts are far fewer; a picture of noise
// makes blobs without end, and what it costs stays bounded. So many on a frame picture (640 x 456) or a larger one,
// fewer on a smaller one in proportion to its pixels (MostLines).
const size_t kMostLines = 300;
const double kFramePixels = 640.0 * 456.0;
const size_t kFewestLines = 4;

size_t MostLines(int width, int height) {
    const double share = double(width) * double(height) / kFramePixels;
    if (share >= 1) return kMostLines;
    return std::max(kFewestLines, size_t(std::ceil(double(kMostLines) * share)));
}

// The fit of every glyph to every cell is the reader's inner loop: in the fuzz build it is left out of the
// coverage's tracing of comparisons, which made it several times slower (its few branches every picture meets);
// the sanitizers' checks stay.
#if defined(TAVIMO_FUZZ) && defined(__clang__)
#define FRAMETEXT_UNTRACED __attribute__((no_sanitize("coverage")))
#else
#define FRAMETEXT_UNTRACED
#endif

struct Glyph {
    uint8_t code = 0;
    uint32_t character = 0;  // 0: the font's placeholder
    std::vector<int> ink;    // its texels with ink (row * kCellW + column)
    // The pairs of texels with ink that lie next to each other (a texel with itself included): the texel's
    // column and row, and the neighbour's step across and down (-1 to 1) plus one.
    struct Pair {
        uint8_t x, y, dx, dy;
    };
    std::vector<Pair> pairs;
    std::vector<int> pairAt;  // each pair's entry of a cell's Weights::pair (texel * 9 + (dy * 3 + dx))
    int left = kCellW, right = -1, top = kCellH, bottom = -1;  // the texels its ink spans (inclusive)
};

// The font's glyphs that draw something: every character's (the no-break space draws as the space, which has no
// ink) and the placeholder's.
const std::vector<Glyph>& Glyphs() {
    static const std::vector<Glyph> glyphs = [] {
        std::vector<Glyph> out;
        for (int code = 0x21; code < 256; ++code) {
            const uint32_t character = OSFontHost::CharacterOf(uint8_t(code));
            if (character == 0 && code != OSFontHost::kPlaceholder) continue;
            Glyph g;
            g.code = uint8_t(code);
            g.character = character;
            auto ink = [code](int x, int y) {
                return x >= 0 && y >= 0 && x < kCellW && y < kCellH && OSFontHost::GlyphTexel(uint8_t(code), x, y);
            };
            for (int y = 0; y < kCellH; ++y)
                for (int x = 0; x < kCellW; ++x) {
                    if (!ink(x, y)) continue;
                    g.ink.push_back(y * kCellW + x);
                    g.left = std::min(g.left, x), g.right = std::max(g.right, x);
                    g.top = std::min(g.top, y), g.bottom = std::max(g.bottom, y);
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            if (ink(x + dx, y + dy)) {
                                g.pairs.push_back({uint8_t(x), uint8_t(y), uint8_t(dx + 1), uint8_t(dy + 1)});
                                g.pairAt.push_back((y * kCellW + x) * 9 + (dy + 1) * 3 + dx + 1);
                            }
                }
            if (!g.ink.empty()) out.push_back(g);
        }
        return out;
    }();
    return glyphs;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The picture's brightness (luma, 0 to 255).
struct Luma {
    int width = 0, height = 0;
    std::vector<float> v;
    const uint8_t* rgb = nullptr;  // the picture's pixels, for the colours of the runs read
    // The background under light and under dark ink: the picture with every structure thinner than the blob
    // window taken away (its opening, and its closing).
    std::vector<float> under[2];
    const std::vector<float>& Under(int polarity) const { return under[polarity > 0 ? 0 : 1]; }
    float At(int x, int y) const { return v[size_t(y) * size_t(width) + size_t(x)]; }
};

Luma LumaOf(const PngProbe::Picture& picture) {
    Luma l;
    l.width = picture.width;
    l.height = picture.height;
    l.rgb = picture.rgb.data();
    l.v.resize(size_t(l.width) * size_t(l.height));
    for (size_t i = 0; i < l.v.size(); ++i) {
        const uint8_t* p = &picture.rgb[i * 3];
        l.v[i] = 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
    }
    return l;
}

// The least or greatest value within `radius` along one direction (stride 1: rows, stride width: columns), for
// `count` lines of `length` values; van Herk's running blocks, a few comparisons a value. Down the columns, the
// blocks run over whole rows at once, so that each pass reads the picture in its own order.
template <bool greatest>
float Pick(float a, float b) {
    return greatest ? std::max(a, b) : std::min(a, b);
}

template <bool greatest>
void RunningExtremeOf(const std::vector<float>& in, std::vector<float>* out, int length, int count, size_t step,
                      int radius) {
    const int k = 2 * radius + 1;
    const float none = greatest ? -1e30f : 1e30f;
    // Padded: index i of the padded line is value i - radius.
    const int n = length + 2 * radius;
    if (step == 1) {
        std::vector<float> padded(static_cast<size_t>(n), none), forward(padded.size()), backward(padded.size());
        for (int line = 0; line < count; ++line) {
            const float* from = &in[size_t(line) * size_t(length)];
            std::copy(from, from + length, padded.begin() + radius);
            for (int b = 0; b < n; b += k) {
                const int e = std::min(n, b + k);
                forward[size_t(b)] = padded[size_t(b)];
                for (int i = b + 1; i < e; ++i) forward[size_t(i)] = Pick<greatest>(forward[size_t(i - 1)], padded[size_t(i)]);
                backward[size_t(e - 1)] = padded[size_t(e - 1)];
                for (int i = e - 2; i >= b; --i) backward[size_t(i)] = Pick<greatest>(backward[size_t(i + 1)], padded[size_t(i)]);
            }
            // The window of value j is padded indices j to j + 2 * radius.
            float* to = &(*out)[size_t(line) * size_t(length)];
            for (int j = 0; j < length; ++j) to[j] = Pick<greatest>(backward[size_t(j)], forward[size_t(j + 2 * radius)]);
        }
        return;
    }
    // Columns: `count` of them side by side, `length` rows.
    const size_t w = size_t(count);
    std::vector<float> forward(size_t(n) * w), backward(size_t(n) * w), blank(w, none);
    auto row = [&](int i) { return i < radius || i >= length + radius ? blank.data() : &in[size_t(i - radius) * w]; };
    for (int b = 0; b < n; b += k) {
        const int e = std::min(n, b + k);
        std::copy(row(b), row(b) + w, &forward[size_t(b) * w]);
        for (int i = b + 1; i < e; ++i) {
            const float* v = row(i);
            const float* before = &forward[size_t(i - 1) * w];
            float* f = &forward[size_t(i) * w];
            for (size_t x = 0; x < w; ++x) f[x] = Pick<greatest>(before[x], v[x]);
        }
        std::copy(row(e - 1), row(e - 1) + w, &backward[size_t(e - 1) * w]);
        for (int i = e - 2; i >= b; --i) {
            const float* v = row(i);
            const float* after = &backward[size_t(i + 1) * w];
            float* f = &backward[size_t(i) * w];
            for (size_t x = 0; x < w; ++x) f[x] = Pick<greatest>(after[x], v[x]);
        }
    }
    for (int j = 0; j < length; ++j) {
        const float* a = &backward[size_t(j) * w];
        const float* c = &forward[size_t(j + 2 * radius) * w];
        float* to = &(*out)[size_t(j) * w];
        for (size_t x = 0; x < w; ++x) to[x] = Pick<greatest>(a[x], c[x]);
    }
}

// Rows (step 1, lines `length` apart) or columns (step `count`, lines side by side): the only two layouts used.
void RunningExtreme(const std::vector<float>& in, std::vector<float>* out, int length, int count, size_t step,
                    int radius, bool greatest) {
    if (greatest)
        RunningExtremeOf<true>(in, out, length, count, step, radius);
    else
        RunningExtremeOf<false>(in, out, length, count, step, radius);
}

std::vector<float> Extreme2D(const std::vector<float>& in, int width, int height, int radius, bool greatest) {
    std::vector<float> rows(in.size()), out(in.size());
    RunningExtreme(in, &rows, width, height, 1, radius, greatest);
    RunningExtreme(rows, &out, height, width, size_t(width), radius, greatest);
    return out;
}

struct Blob {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // inclusive bounds
    int count = 0;
    int polarity = 1;  // 1: lighter than its background, -1: darker
    int Width() const { return x1 - x0 + 1; }
    int Height() const { return y1 - y0 + 1; }
};

// The blobs of ink lighter (or darker) than their surroundings: what stands out of the picture once every
// structure wider than the blob window is taken away (a top-hat), in 8-connected pieces.
void FindBlobs(Luma& l, int polarity, std::vector<Blob>* blobs) {
    std::vector<float> shown = l.v;
    if (polarity < 0)
        for (float& v : shown) v = 255 - v;
    std::vector<float> opened =
        Extreme2D(Extreme2D(shown, l.width, l.height, kBlobRadius, false), l.width, l.height, kBlobRadius, true);
    std::vector<float>& under = l.under[polarity > 0 ? 0 : 1];
    under = opened;
    if (polarity < 0)
        for (float& v : under) v = 255 - v;
    std::vector<uint8_t> mask(shown.size());
    for (size_t i = 0; i < shown.size(); ++i) mask[i] = shown[i] - opened[i] >= kInkContrast;
    std::vector<int> stack;
    for (int y = 0; y < l.height; ++y)
        for (int x = 0; x < l.width; ++x) {
            const size_t start = size_t(y) * size_t(l.width) + size_t(x);
            if (!mask[start]) continue;
            Blob b;
            b.x0 = b.x1 = x;
            b.y0 = b.y1 = y;
            b.polarity = polarity;
            mask[start] = 0;
            stack.assign(1, int(start));
            while (!stack.empty()) {
                const int p = stack.back();
                stack.pop_back();
                const int px = p % l.width, py = p / l.width;
                ++b.count;
                b.x0 = std::min(b.x0, px);
                b.x1 = std::max(b.x1, px);
                b.y0 = std::min(b.y0, py);
                b.y1 = std::max(b.y1, py);
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = px + dx, ny = py + dy;
                        if (nx < 0 || ny < 0 || nx >= l.width || ny >= l.height) continue;
                        const size_t q = size_t(ny) * size_t(l.width) + size_t(nx);
                        if (!mask[q]) continue;
                        mask[q] = 0;
                        stack.push_back(int(q));
                    }
            }
            blobs->push_back(b);
        }
}

// The background under a line's ink, found again around the line in a window the size of its glyphs' widest
// ink (three texels and the filter's blur) rather than the picture's blob window: a stripe of a picture behind
// the text narrower than the blob window, but wider than a glyph's strokes, stays background.
void LocalBackground(Luma& l, int x0, int y0, int x1, int y1, double texel, int polarity) {
    const int r = std::max(1, std::min(kBlobRadius, int(std::ceil((3 * texel + 1) / 2))));
    // (Across, three cells beyond the line's ends: the pointer's ring over a label's end and the cell past it.)
    const int margin = int(std::ceil(kCellH * texel)) + r, across = std::max(margin, int(std::ceil(3 * kCellW * texel)) + r);
    x0 = std::max(0, x0 - across), y0 = std::max(0, y0 - margin);
    x1 = std::min(l.width - 1, x1 + across), y1 = std::min(l.height - 1, y1 + margin);
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    if (w <= 0 || h <= 0) return;
    std::vector<float> part(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float v = l.At(x0 + x, y0 + y);
            part[size_t(y) * size_t(w) + size_t(x)] = polarity > 0 ? v : 255 - v;
        }
    std::vector<float> opened = Extreme2D(Extreme2D(part, w, h, r, false), w, h, r, true);
    // A straight line longer than a cell (an edge of a picture, a frame's side) is background too: what stays of
    // it when each column, and each row, is opened along a cell's height.
    const int run = int(std::ceil(kCapitalHeight * texel)) + 1;
    std::vector<float> tmp(part.size()), along(part.size());
    RunningExtreme(part, &tmp, h, w, size_t(w), run, false);
    RunningExtreme(tmp, &along, h, w, size_t(w), run, true);
    for (size_t i = 0; i < opened.size(); ++i) opened[i] = std::max(opened[i], along[i]);
    RunningExtreme(part, &tmp, w, h, 1, run, false);
    RunningExtreme(tmp, &along, w, h, 1, run, true);
    for (size_t i = 0; i < opened.size(); ++i) opened[i] = std::max(opened[i], along[i]);
    std::vector<float>& under = l.under[polarity > 0 ? 0 : 1];
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float v = opened[size_t(y) * size_t(w) + size_t(x)];
            under[size_t(y0 + y) * size_t(l.width) + size_t(x0 + x)] = polarity > 0 ? v : 255 - v;
        }
}

// Whether a blob's ink is solid: it fills this much of the blob's box at least, as a bar's, a square's or a disc's
// does (a disc's three quarters and more), where a glyph's strokes leave room between them. The one measure of
// "a solid shape, not a glyph" (SolidShape): a blob too large for a glyph is a shape only when it is solid.
const double kSolidFill = 0.75;
bool Solid(const Blob& b) { return b.count >= kSolidFill * b.Width() * b.Height(); }

// A solid shape, not a glyph: solid, and wider and taller than a glyph's ink can be at texels of `texelX` by
// `texelY` pixels (its drawn columns across, a capital's rows down, with the filter's blur around them).
bool SolidShape(const Blob& b, double texelX, double texelY) {
    return Solid(b) && b.Width() > (kQuadW + 1.5) * texelX && b.Height() > (kCapitalHeight + 0.5) * texelY;
}

// A blob that could be (part of) a glyph, or of glyphs drawn over each other: not a long thin line, nor the
// outline of a large shape.
bool GlyphLike(const Blob& b) {
    const int w = b.Width(), h = b.Height();
    if (h > 64 || (h < 3 && w > 24) || (w < 3 && h > 24)) return false;
    // The outline of a shape (a frame, a button's edge): much larger than its ink.
    if ((w > 40 || h > 40) && b.count * 6 < w * h) return false;
    // A large blob far wider than tall: a shape's outline with what touches it (a glyph that large stands apart
    // from its neighbours).
    if (h > 40 && w > 2 * h) return false;
    // A bar: a solid shape longer than a glyph of its height could be (taken for a capital's height; the dashes are
    // one texel high, short, and read with the glyphs around them), and long.
    if (w > 12 && SolidShape(b, 2.5 * h / (kQuadW + 1.5), 0)) return false;
    return true;
}

// Where a line's cells lie: the left edge of cell 0 (picture pixels), the size of a texel across (pixels), the
// top of the cells and the size of a texel down (in the rows the picture was drawn in).
struct Geometry {
    double x0 = 0, sx = 1, y0 = 0, sy = 1;
    double Pitch() const { return kCellW * sx; }
};

// A texel's size: across and down (pixels; down in the rows as drawn). A 4:3 screen's texels are a little wider
// than high in the frame picture, a 16:9 one's (the stage over the whole frame) a quarter higher than wide.
struct Shape {
    double wide = 1, high = 1;
};

// The picture's rows as drawn: row r of the picture shows the drawn row floor(r * scale).
struct Rows {
    double scale = 1;
    int Drawn(int r) const { return int(std::floor(r * scale + 1e-7)); }
};

// What one cell's pixels say of every glyph: the pixels' brightness projected onto the texels that the linear
// filter weighs into them, and the sums that give how well each glyph (drawn in any colour over any uniform
// background) explains them. The filter's weights are a column's times a row's, so the sums over the cell's
// pixels are too.
struct Projection {
    int n = 0;              // pixels of the cell
    double varY = 0;        // their brightness's sum of squared differences from its mean
    double most = 0;        // the most ink of a pixel of the cell
    double gap = 0;         // the most of a pixel between the drawn part and the next cell, where no glyph draws
    double mean = 0;
    double w[kTexels];      // sum of (brightness - mean) x the texel's weight
    double sx[kCellW];      // sum over the columns of a texel column's weight
    double sy[kCellH];      // the same down
    double mx[kCellW][3];   // sum over the columns of a texel column's weight x its left, own, right neighbour's
    double my[kCellH][3];   // the same down
    // The texel columns and rows the cell's pixels in sight hardly show (under a quarter of their weight): the pixels
    // that would show them lie outside the picture, or under a shape drawn over the text. Only the pixels in
    // sight are counted above.
    bool hiddenX[kCellW], hiddenY[kCellH];
    bool partial = false;  // some texel hidden
};

// One pixel column's (or row's) texels under the filter: up to two, with their weights.
// Left without initialisers so that a cell's arrays of them cost nothing until used: each one used is set from
// Tap{} (all zero) first.
struct Tap {
    int at;
    bool gap;     // a column between the drawn part and the next cell
    bool hidden;  // outside the picture, or covered
    int taps;
    int t[2];
    double w[2];
};

bool ProjectSeen(const Luma& l, int polarity, const Tap* cols, int nc, const Tap* rws, int nr, Projection* p);

// The pixels of a cell in sight (its columns and rows not hidden), as a projection took them.
struct CellPixels {
    Tap cols[128], rows[128];
    int nc = 0, nr = 0;
};

// A buffer of a cell's pixels (at most 128 x 128, `each` values a pixel) kept by its thread, made at its most on first
// use: reading a picture then leaves the heap as it found it, whatever the cells it meets.
template <typename T>
std::vector<T> CellBuffer(size_t each) {
    std::vector<T> v;
    v.reserve(128 * 128 * each);
    return v;
}

// Marks the texels (of one direction) that the taps in sight weigh in by less than a quarter of the weight all the taps
// give them: what the cell's hidden pixels alone would show.
void HiddenTexels(const Tap* taps, int n, bool* hidden, int texels) {
    double all[kCellH] = {}, seen[kCellH] = {};
    for (int i = 0; i < n; ++i)
        for (int a = 0; a < taps[i].taps; ++a) {
            all[taps[i].t[a]] += taps[i].w[a];
            if (!taps[i].hidden) seen[taps[i].t[a]] += taps[i].w[a];
        }
    for (int t = 0; t < texels; ++t) hidden[t] = all[t] > 0 && seen[t] < 0.25 * all[t];
}

// Rows and columns of a cell that a shape drawn over the text covers: flat, of the shape's one colour, on a
// background that differs by ink's contrast from the text's own (the background under the rows a small letter
// takes). Such a row of the text's own colour, or a background that changes there (a panel behind the text), looks
// the same: either way, what a glyph would draw there cannot be seen, and the cell is read from the rest.
void Cover(const Luma& l, int polarity, Tap* cols, int nc, Tap* rws, int nr) {
    const std::vector<float>& under = l.Under(polarity);
    thread_local std::vector<float> body = CellBuffer<float>(1);
    body.clear();
    for (int j = 0; j < nr; ++j) {
        if (rws[j].hidden) continue;
        bool inBody = false;
        for (int a = 0; a < rws[j].taps; ++a)
            inBody = inBody || (rws[j].t[a] >= RomFont::kXHeightTop && rws[j].t[a] < kBaseline);
        if (!inBody) continue;
        for (int i = 0; i < nc; ++i)
            if (!cols[i].hidden) body.push_back(under[size_t(rws[j].at) * size_t(l.width) + size_t(cols[i].at)]);
    }
    if (body.empty()) return;
    std::nth_element(body.begin(), body.begin() + long(body.size() / 2), body.end());
    const float own = body[body.size() / 2];
    // One line of pixels (a row, or a column) across the cell's pixels in sight.
    auto covered = [&](int fixed, bool row) {
        float lowest = 1e9f, highest = -1e9f, off = 1e9f;
        const Tap* across = row ? cols : rws;
        const int count = row ? nc : nr;
        int seen = 0;
        for (int k = 0; k < count; ++k) {
            if (across[k].hidden) continue;
            const int x = row ? across[k].at : fixed, y = row ? fixed : across[k].at;
            const size_t q = size_t(y) * size_t(l.width) + size_t(x);
            lowest = std::min(lowest, l.v[q]);
            highest = std::max(highest, l.v[q]);
            off = std::min(off, std::fabs(under[q] - own));
            ++seen;
        }
        return seen > 0 && highest - lowest <= kFlat && off >= kInkContrast;
    };
    for (int j = 0; j < nr; ++j)
        if (!rws[j].hidden && covered(rws[j].at, true)) rws[j].hidden = true;
    for (int i = 0; i < nc; ++i)
        if (!cols[i].hidden && covered(cols[i].at, false)) cols[i].hidden = true;
}

// `covers`: the rows and columns a shape covers are left out too (Cover), as they are when a cell is read; the
// search for a line's place counts every pixel in the picture, lest a place that leaves more of them out fits
// better for it.
bool Project(const Luma& l, const Rows& rows, const Geometry& g, int cell, int polarity, Projection* p,
             bool covers = false, CellPixels* pixels = nullptr, const std::vector<Blob>* shapes = nullptr) {
    const double left = g.x0 + cell * g.Pitch(), right = left + g.Pitch();
    // Columns: the pixels whose centres fall in the cell's pitch; those left of the drawn part's end take texels.
    Tap cols[128], rws[128];
    int nc = 0, nr = 0;
    for (int x = int(std::floor(left)); x <= int(std::ceil(right)) && nc < 128; ++x) {
        const double cx = x + 0.5;
        if (cx < left || cx >= right) continue;
        Tap& tap = cols[nc++];
        tap = Tap{};
        tap.at = x;
        tap.hidden = x < 0 || x >= l.width;
        const double s = (cx - left) / g.sx;
        tap.gap = s >= kQuadW + 0.25 && s <= kCellW - 0.25;
        if (s < kQuadW) {
            const double fs = s - 0.5;
            const int i0 = int(std::floor(fs));
            const double wt = fs - i0;
            if (i0 >= 0 && i0 < kCellW) tap.t[tap.taps] = i0, tap.w[tap.taps++] = 1 - wt;
            if (i0 + 1 >= 0 && i0 + 1 < kCellW) tap.t[tap.taps] = i0 + 1, tap.w[tap.taps++] = wt;
        }
    }
    const double top = g.y0, bottom = g.y0 + kCellH * g.sy;
    for (int r = int(std::floor(top / rows.scale)) - 1; nr < 128; ++r) {
        const double cy = rows.Drawn(r) + 0.5;
        if (cy >= bottom) break;
        if (cy < top) continue;
        Tap& tap = rws[nr++];
        tap = Tap{};
        tap.at = r;
        tap.hidden = r < 0 || r >= l.height;
        const double ft = (cy - top) / g.sy - 0.5;
        const int j0 = int(std::floor(ft));
        const double wt = ft - j0;
        if (j0 >= 0 && j0 < kCellH) tap.t[tap.taps] = j0, tap.w[tap.taps++] = 1 - wt;
        if (j0 + 1 >= 0 && j0 + 1 < kCellH) tap.t[tap.taps] = j0 + 1, tap.w[tap.taps++] = wt;
    }
    if (nc == 0 || nr == 0) return false;
    if (covers) Cover(l, polarity, cols, nc, rws, nr);
    // The columns under a shape drawn over the line (FindCovers) show the shape.
    for (int i = 0; shapes && i < nc; ++i)
        for (const Blob& b : *shapes)
            if (cols[i].at >= b.x0 && cols[i].at <= b.x1) cols[i].hidden = true;
    // The pixels in sight: the rows and the columns left in sight, so that the sums stay a column's times a row's.
    Tap seenCols[128], seenRows[128];
    int sc = 0, sr = 0;
    for (int i = 0; i < nc; ++i)
        if (!cols[i].hidden) seenCols[sc++] = cols[i];
    for (int j = 0; j < nr; ++j)
        if (!rws[j].hidden) seenRows[sr++] = rws[j];
    if (sc == 0 || sr == 0) return false;
    if (pixels) {
        std::copy(seenCols, seenCols + sc, pixels->cols);
        std::copy(seenRows, seenRows + sr, pixels->rows);
        pixels->nc = sc;
        pixels->nr = sr;
    }
    HiddenTexels(cols, nc, p->hiddenX, kCellW);
    HiddenTexels(rws, nr, p->hiddenY, kCellH);
    p->partial = std::find(p->hiddenX, p->hiddenX + kCellW, true) != p->hiddenX + kCellW ||
                 std::find(p->hiddenY, p->hiddenY + kCellH, true) != p->hiddenY + kCellH;
    return ProjectSeen(l, polarity, seenCols, sc, seenRows, sr, p);
}

FRAMETEXT_UNTRACED bool ProjectSeen(const Luma& l, int polarity, const Tap* cols, int nc, const Tap* rws, int nr,
                                    Projection* p) {
    const std::vector<float>& under = l.Under(polarity);
    p->n = nc * nr;
    double sum = 0, sum2 = 0;
    // The ink: each pixel's brightness over the background around it, which may change within the cell (a
    // gradient, the edge of a picture behind the text). Where the background changes much, the same ink stands
    // out of it by more on one side than on the other: each pixel's ink is taken in proportion to how far the
    // text's colour (the cell's most extreme pixel's) lies from the background there.
    thread_local std::vector<double> inkBuffer(128 * 128);
    double* ink = inkBuffer.data();
    double lowest = 1e9, highest = -1e9, extreme = polarity > 0 ? -1e9 : 1e9;
    for (int j = 0; j < nr; ++j) {
        const size_t at = size_t(rws[j].at) * size_t(l.width);
        for (int i = 0; i < nc; ++i) {
            const size_t q = at + size_t(cols[i].at);
            lowest = std::min(lowest, double(under[q]));
            highest = std::max(highest, double(under[q]));
            extreme = polarity > 0 ? std::max(extreme, double(l.v[q])) : std::min(extreme, double(l.v[q]));
            ink[j * nc + i] = l.v[q] - under[q];
        }
    }
    if (highest - lowest > 10) {
        double mean = 0;
        for (int j = 0; j < nr; ++j)
            for (int i = 0; i < nc; ++i)
                mean += (extreme - under[size_t(rws[j].at) * size_t(l.width) + size_t(cols[i].at)]) * polarity;
        mean /= p->n;
        for (int j = 0; j < nr; ++j)
            for (int i = 0; i < nc; ++i) {
                const double e = (extreme - under[size_t(rws[j].at) * size_t(l.width) + size_t(cols[i].at)]) * polarity;
                ink[j * nc + i] *= mean / std::max(e, mean / 4);
            }
    }
    p->most = p->gap = 0;
    for (int j = 0, k = 0; j < nr; ++j)
        for (int i = 0; i < nc; ++i, ++k) {
            sum += ink[k];
            sum2 += ink[k] * ink[k];
            p->most = std::max(p->most, ink[k] * polarity);
            if (cols[i].gap) p->gap = std::max(p->gap, ink[k] * polarity);
        }
    p->mean = sum / p->n;
    p->varY = std::max(0.0, sum2 - sum * p->mean);
    std::fill(p->w, p->w + kTexels, 0.0);
    std::fill(p->sx, p->sx + kCellW, 0.0);
    std::fill(p->sy, p->sy + kCellH, 0.0);
    std::fill(&p->mx[0][0], &p->mx[0][0] + kCellW * 3, 0.0);
    std::fill(&p->my[0][0], &p->my[0][0] + kCellH * 3, 0.0);
    auto sums = [](const Tap& tap, double* s, double (*m)[3]) {
        for (int a = 0; a < tap.taps; ++a) {
            s[tap.t[a]] += tap.w[a];
            for (int b = 0; b < tap.taps; ++b) m[tap.t[a]][tap.t[b] - tap.t[a] + 1] += tap.w[a] * tap.w[b];
        }
    };
    for (int i = 0; i < nc; ++i) sums(cols[i], p->sx, p->mx);
    for (int j = 0; j < nr; ++j) sums(rws[j], p->sy, p->my);
    double across[kCellW];
    for (int j = 0; j < nr; ++j) {
        const Tap& ry = rws[j];
        if (!ry.taps) continue;
        std::fill(across, across + kCellW, 0.0);
        for (int i = 0; i < nc; ++i) {
            const Tap& cx = cols[i];
            const double v = ink[j * nc + i] - p->mean;
            for (int a = 0; a < cx.taps; ++a) across[cx.t[a]] += v * cx.w[a];
        }
        for (int a = 0; a < ry.taps; ++a) {
            double* w = &p->w[ry.t[a] * kCellW];
            for (int x = 0; x < kCellW; ++x) w[x] += across[x] * ry.w[a];
        }
    }
    return true;
}

// How well one glyph explains a cell: its pixels as background + contrast x the glyph's coverage, by least
// squares; the squared error left, and the contrast (positive: the ink is lighter).
struct Fit {
    double error = 0, contrast = 0;
};

// The filter's weight of each texel of a cell, and of each texel with each neighbour, as FitGlyph sums them for a
// glyph's ink: made once for a cell that every glyph is fitted to (the same products, summed in the same order).
struct Weights {
    double texel[kTexels];
    double pair[kTexels * 9];
};

FRAMETEXT_UNTRACED void WeightsOf(const Projection& p, Weights* w) {
    for (int t = 0; t < kTexels; ++t) {
        const int x = t % kCellW, y = t / kCellW;
        w->texel[t] = p.sx[x] * p.sy[y];
        for (int dy = 0; dy < 3; ++dy)
            for (int dx = 0; dx < 3; ++dx) w->pair[t * 9 + dy * 3 + dx] = p.mx[x][dx] * p.my[y][dy];
    }
}

// What a fit has to come under to change what a search decides: the cell's best error so far, and `enough` for the
// sum of a line's cells, `total` before this cell (LineError).
struct Cut {
    double best = 1e300, total = 0, enough = 1e300;
    bool Reached(double error) const { return error >= best || total + error >= enough; }
};

// A glyph whose ink falls where the cell is of the other polarity (the fit's contrast would have the wrong sign)
// is left unfitted: its error is the cell's own. `weights`: the cell's (WeightsOf), when made.
// With the weights and a `cut`, a glyph whose fit cannot come under the cut is left unfitted too (the cell's own
// error, no contrast) once its ink's own weights show it: the fit with those alone in place of the sum over its
// pairs of texels (each pair adds a weight of no less than zero, and the rounded sums, difference and quotients
// below keep the order of what they are made from) has no more error than the whole fit.
FRAMETEXT_UNTRACED Fit FitGlyph(const Projection& p, const Glyph& g, int polarity = 0, const Weights* weights = nullptr,
                                const Cut* cut = nullptr) {
    double dot = 0, sumA = 0, sumA2 = 0;
    Fit f;
    auto wrongPolarity = [&]() {
        f.error = p.varY;
        f.contrast = polarity < 0 ? 1 : -1;
        return f;
    };
    if (weights) {
        // The three sums over the ink in one pass, each in the ink's order.
        double own = 0;
        for (const int t : g.ink) {
            dot += p.w[t];
            sumA += weights->texel[t];
            own += weights->pair[t * 9 + 4];
        }
        if (dot * polarity < 0) return wrongPolarity();
        if (cut) {
            const double varA = own - sumA * sumA / p.n;
            if (varA > 1e-9 && cut->Reached(std::max(0.0, p.varY - dot * dot / varA))) {
                f.error = p.varY;
                return f;
            }
        }
        for (const int at : g.pairAt) sumA2 += weights->pair[at];
    } else {
        for (const int t : g.ink) dot += p.w[t];
        if (dot * polarity < 0) return wrongPolarity();
        for (const int t : g.ink) sumA += p.sx[t % kCellW] * p.sy[t / kCellW];
        for (const Glyph::Pair& q : g.pairs) sumA2 += p.mx[q.x][q.dx] * p.my[q.y][q.dy];
    }
    const double varA = sumA2 - sumA * sumA / p.n;
    if (varA <= 1e-9) {
        f.error = p.varY;
        return f;
    }
    f.contrast = dot / varA;
    f.error = std::max(0.0, p.varY - dot * dot / varA);
    return f;
}

// Whether the ink of a glyph fitted to a cell (its contrast `contrast`) shows at each of its texels: near none is
// the ink the pixels show (weighed as the filter weighs them) under kInkShown of what the glyph drawn there gives,
// as it is where ink the glyph draws is missing (hidden under a shape of the background's colour: a "g" whose tail
// is covered fits a "q" best, but the "q"'s tail is not there either). The least squares weigh a texel so against
// the whole cell's pixels; a background that changes under the text (the text's contrast less on one side) leaves
// some of a glyph's ink fainter, never gone.
bool InkShowsWhole(const Projection& p, const Glyph& g, double contrast) {
    bool inkAt[kTexels] = {};
    double sumA = 0;
    for (const int t : g.ink) {
        inkAt[t] = true;
        sumA += p.sx[t % kCellW] * p.sy[t / kCellW];
    }
    const double meanA = sumA / p.n;
    for (const int t : g.ink) {
        const int x = t % kCellW, y = t / kCellW;
        const double weight = p.sx[x] * p.sy[y];
        if (weight < kTexelSeen) continue;
        // The glyph's coverage as the texel's pixels weigh it (its own ink and its neighbours'), and the ink
        // they show in the same measure.
        double covered = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = x + dx, ny = y + dy;
                if (nx >= 0 && ny >= 0 && nx < kCellW && ny < kCellH && inkAt[ny * kCellW + nx])
                    covered += p.mx[x][dx + 1] * p.my[y][dy + 1];
            }
        const double shown = p.w[t] / contrast + meanA * weight;
        if (shown < kInkShown * covered) return false;
    }
    return true;
}

// A pixel's colour as the graphics stand-in's frame buffer holds it (Y, U, V of the studio range, BT.601): its
// pictures keep each pixel's brightness, and one colour for each two pixels side by side from an even column (the
// mean of theirs), so the ink's colour is found from the pairs and its brightness from the pixels.
void YuvOf(const uint8_t* p, double* yuv) {
    yuv[0] = (66.0 * p[0] + 129.0 * p[1] + 25.0 * p[2]) / 256 + 16;
    yuv[1] = (-38.0 * p[0] - 74.0 * p[1] + 112.0 * p[2]) / 256 + 128;
    yuv[2] = (112.0 * p[0] - 94.0 * p[1] - 18.0 * p[2]) / 256 + 128;
}

uint32_t RgbOf(const double* yuv) {
    const double c = 298 * (yuv[0] - 16), d = yuv[1] - 128, e = yuv[2] - 128;
    auto channel = [](double v) { return uint32_t(std::lround(std::min(255.0, std::max(0.0, v / 256)))); };
    return channel(c + 409 * e) << 16 | channel(c - 100 * d - 208 * e) << 8 | channel(c + 516 * d);
}

// The colours of one cell that shows a glyph: each pixel is the background's colour and the ink's mixed by the part
// of it the glyph's ink covers (the filter's weights of its texels with ink). The background is the pixels' that no
// texel of the ink reaches (their median); the ink, the least squares fit of the others, kept as its sums so that a
// run's cells give one ink together.
struct CellColour {
    bool measured = false;
    double ink[3] = {};   // Y, U, V: the sums of coverage x (pixel - background x (1 - coverage))
    double weight[2] = {};  // the sums of coverage squared: of the pixels (Y), of the pairs (U and V)
    double background[3] = {};
};

CellColour MeasureColours(const Luma& l, const CellPixels& px, const Glyph& glyph) {
    CellColour out;
    if (!l.rgb) return out;
    bool inkAt[kTexels] = {};
    for (const int t : glyph.ink) inkAt[t] = true;
    thread_local std::vector<double> cover = CellBuffer<double>(1), yuv = CellBuffer<double>(3);
    cover.assign(size_t(px.nc) * size_t(px.nr), 0.0);
    yuv.assign(cover.size() * 3, 0.0);
    for (int j = 0; j < px.nr; ++j)
        for (int i = 0; i < px.nc; ++i) {
            const Tap &r = px.rows[j], &c = px.cols[i];
            double a = 0;
            for (int b = 0; b < r.taps; ++b)
                for (int k = 0; k < c.taps; ++k)
                    if (inkAt[r.t[b] * kCellW + c.t[k]]) a += r.w[b] * c.w[k];
            const size_t at = size_t(j) * size_t(px.nc) + size_t(i);
            cover[at] = a;
            YuvOf(l.rgb + (size_t(r.at) * size_t(l.width) + size_t(c.at)) * 3, &yuv[at * 3]);
        }
    // The pairs of pixels that share a colour: an even column and the next, both in sight.
    auto pairs = [&px](int i) { return i + 1 < px.nc && px.cols[i].at % 2 == 0 && px.cols[i + 1].at == px.cols[i].at + 1; };
    std::vector<double> under[3];
    for (size_t k = 0; k < cover.size(); ++k)
        if (cover[k] == 0) under[0].push_back(yuv[k * 3]);
    for (int j = 0; j < px.nr; ++j)
        for (int i = 0; i + 1 < px.nc; ++i) {
            const size_t k = size_t(j) * size_t(px.nc) + size_t(i);
            if (!pairs(i) || cover[k] != 0 || cover[k + 1] != 0) continue;
            for (int ch = 1; ch < 3; ++ch) under[ch].push_back((yuv[k * 3 + size_t(ch)] + yuv[(k + 1) * 3 + size_t(ch)]) / 2);
        }
    // (No pair wholly of the background: each pixel's own colour.)
    if (under[1].empty())
        for (size_t k = 0; k < cover.size(); ++k)
            if (cover[k] == 0)
                for (int ch = 1; ch < 3; ++ch) under[ch].push_back(yuv[k * 3 + size_t(ch)]);
    if (under[0].empty()) return out;
    for (int ch = 0; ch < 3; ++ch) out.background[ch] = Median(under[ch]);
    for (size_t k = 0; k < cover.size(); ++k) {
        const double a = cover[k];
        if (a <= 0) continue;
        out.ink[0] += a * (yuv[k * 3] - out.background[0] * (1 - a));
        out.weight[0] += a * a;
    }
    auto fitColour = [&](double a, const double* c) {
        if (a <= 0) return;
        for (int ch = 1; ch < 3; ++ch) out.ink[ch] += a * (c[ch] - out.background[ch] * (1 - a));
        out.weight[1] += a * a;
    };
    for (int j = 0; j < px.nr; ++j)
        for (int i = 0; i + 1 < px.nc; ++i) {
            if (!pairs(i)) continue;
            const size_t k = size_t(j) * size_t(px.nc) + size_t(i);
            double c[3];
            for (int ch = 1; ch < 3; ++ch) c[ch] = (yuv[k * 3 + size_t(ch)] + yuv[(k + 1) * 3 + size_t(ch)]) / 2;
            fitColour((cover[k] + cover[k + 1]) / 2, c);
        }
    if (out.weight[1] <= 0)
        for (size_t k = 0; k < cover.size(); ++k) fitColour(cover[k], &yuv[k * 3]);
    out.measured = out.weight[0] > 0 && out.weight[1] > 0;
    return out;
}

// What one cell shows.
struct CellRead {
    enum Kind { Blank, Character, Unreadable, Outside } kind = Outside;
    const Glyph* glyph = nullptr;
    double error = 0, second = 0, contrast = 0, rms = 0;
    std::vector<const Glyph*> alternatives;  // an unreadable cell: the glyphs it may show, when it names them
    CellColour colour;  // a cell read, or naming what it may show: its colours as its (first) glyph explains them
    bool covered = false;  // under a shape drawn over the line, and not read (Outside)
    // Under the pointer's ring (a background of its own behind a few cells): its colours are the ring's, not the
    // text's background. `hidden`: a cell at the line's end that shows the line's ink there, a cell of the text the
    // ring hides (Outside, covered).
    bool underRing = false, hidden = false;
};

// The cell's glyph: the one whose fit leaves the least error with ink of the line's polarity, when that error
// is small for the ink's contrast and clearly smaller than any other glyph's; blank when the cell's pixels are
// as even as the background's noise.
CellRead ReadCell(const Luma& l, const Rows& rows, const Geometry& g, int cell, int polarity,
                  const std::vector<Blob>& shapes) {
    CellRead out;
    Projection p;
    CellPixels pixels;
    if (!Project(l, rows, g, cell, polarity, &p, true, &pixels, &shapes)) return out;
    out.rms = std::sqrt(p.varY / p.n);
    // Ink where no glyph draws: the cell is part of a shape (a bar, a disc, a frame) beside or across the text,
    // or of a text on another grid; no glyph is read from it.
    if (p.gap >= kInkContrast && p.gap > 0.35 * p.most) return out;
    double best = 1e300, second = 1e300;
    const Glyph* bestGlyph = nullptr;
    double contrast = 0;
    for (const Glyph& glyph : Glyphs()) {
        const Fit f = FitGlyph(p, glyph, polarity);
        if (f.contrast * polarity <= 0) continue;
        if (f.error < best) {
            second = best;
            best = f.error;
            bestGlyph = &glyph;
            contrast = f.contrast;
        } else if (f.error < second) {
            second = f.error;
        }
    }
    out.error = best;
    out.second = second;
    out.contrast = std::fabs(contrast);
    out.glyph = bestGlyph;
    if (out.rms <= 4.0 || !bestGlyph || out.contrast < kInkContrast) {
        out.kind = out.rms <= std::max(4.0, 0.06 * out.contrast) || !bestGlyph ? CellRead::Blank : CellRead::Unreadable;
        return out;
    }
    // Good: the pixels differ from the glyph by little for its contrast. Clear: any other glyph leaves as much
    // error again as the best one does, and more than the picture's rounding of each pixel's brightness would
    // (half a level squared, three times over).
    const double tolerance = std::max(3.0, 0.09 * out.contrast);
    const bool good = best <= tolerance * tolerance * p.n;
    const double bar = 2 * best + 1.5 * p.n;
    // A cell partly hidden (cut by the picture's edge, or under a shape drawn over it) is read from what shows
    // only when what is hidden cannot change the reading: neither its glyph nor any other that explains what
    // shows nearly as well draws ink there. Otherwise it cannot be read whole, and names nothing.
    if (p.partial) {
        auto drawsHidden = [&p](const Glyph& glyph) {
            for (const int t : glyph.ink)
                if (p.hiddenX[t % kCellW] || p.hiddenY[t / kCellW]) return true;
            return false;
        };
        bool whole = !drawsHidden(*bestGlyph);
        for (const Glyph& glyph : Glyphs()) {
            if (!whole) break;
            if (&glyph == bestGlyph || !drawsHidden(glyph)) continue;
            const Fit f = FitGlyph(p, glyph, polarity);
            whole = !(f.contrast * polarity > 0 && f.error < bar);
        }
        if (!whole) {
            out.kind = CellRead::Unreadable;
            return out;
        }
    }
    out.kind = good && second >= bar ? CellRead::Character : CellRead::Unreadable;
    if (out.kind == CellRead::Character && !InkShowsWhole(p, *bestGlyph, contrast)) {
        out.kind = CellRead::Unreadable;
        return out;
    }
    // A cell whose pixels a glyph explains well but others nearly as well (too few pixels to tell them apart)
    // names them all.
    if (out.kind == CellRead::Unreadable && good) {
        for (const Glyph& glyph : Glyphs()) {
            const Fit f = FitGlyph(p, glyph, polarity);
            if (f.contrast * polarity > 0 && f.error < bar) out.alternatives.push_back(&glyph);
        }
    }
    if (out.kind == CellRead::Character || !out.alternatives.empty()) out.colour = MeasureColours(l, pixels, *bestGlyph);
    return out;
}

// The sum over cells of the error of each cell's best glyph among its candidates (all glyphs when it has none),
// the geometry's measure in its search; a cell outside the picture makes the geometry impossible.
// (The columns under `shapes`, drawn over the line, are left out.) The search asks only whether a place beats the
// best it has: once the sum reaches `enough` the rest of the cells, whose errors only add to it, are not looked at,
// and what is returned is no less than `enough`.
double LineError(const Luma& l, const Rows& rows, const Geometry& g, const std::vector<int>& cells, int polarity,
                 const std::vector<std::vector<const Glyph*>>* candidates, const std::vector<Blob>* shapes = nullptr,
                 double enough = 1e300) {
    double total = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (total >= enough) return total;
        Projection p;
        if (!Project(l, rows, g, cells[i], polarity, &p, false, nullptr, shapes)) return 1e300;
        double best = p.varY;
        // A glyph that cannot better the cell's best, or whose error would bring the sum to `enough`, is cut off:
        // either way what is returned compares with `enough` as it would have.
        Cut cut;
        cut.total = total;
        cut.enough = enough;
        auto consider = [&](const Glyph& glyph, const Weights* weights) {
            cut.best = best;
            const Fit f = FitGlyph(p, glyph, polarity, weights, &cut);
            if (f.contrast * polarity > 0) best = std::min(best, f.error);
        };
        if (candidates && !(*candidates)[i].empty()) {
            for (const Glyph* glyph : (*candidates)[i]) consider(*glyph, nullptr);
        } else {
            Weights weights;
            WeightsOf(p, &weights);
            for (const Glyph& glyph : Glyphs()) consider(glyph, &weights);
        }
        total += best;
    }
    return total;
}

// The few glyphs that explain a cell best (with ink of the polarity), for the fine search.
std::vector<const Glyph*> Candidates(const Luma& l, const Rows& rows, const Geometry& g, int cell, int polarity,
                                     const std::vector<Blob>* shapes) {
    std::vector<const Glyph*> out;
    Projection p;
    if (!Project(l, rows, g, cell, polarity, &p, false, nullptr, shapes)) return out;
    std::vector<std::pair<double, const Glyph*>> fits;
    Weights weights;
    WeightsOf(p, &weights);
    for (const Glyph& glyph : Glyphs()) {
        const Fit f = FitGlyph(p, glyph, polarity, &weights);
        if (f.contrast * polarity > 0) fits.push_back({f.error, &glyph});
    }
    const size_t keep = std::min<size_t>(4, fits.size());
    std::partial_sort(fits.begin(), fits.begin() + long(keep), fits.end(),
                      [](const std::pair<double, const Glyph*>& a, const std::pair<double, const Glyph*>& b) {
                          return a.first < b.first;
                      });
    for (size_t i = 0; i < keep; ++i) out.push_back(fits[i].second);
    return out;
}

// A line of blobs: their bounds, polarity, and those that look like whole glyphs.
struct Line {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int polarity = 1;
    std::vector<Blob> blobs;
    // The lines of marks beside it read with it (GroupLines), each read on its own when it reads as no text.
    std::vector<Line> marks;
    // The shapes drawn over the line (Covers): blobs of no line of its, larger than its glyphs, across its rows.
    std::vector<Blob> covers;
    // Whether a cell (from `left` to `right`, picture pixels) lies under one of them, a quarter of it at least.
    bool Covered(double left, double right) const {
        for (const Blob& b : covers)
            if (std::min(right, b.x1 + 1.0) - std::max(left, double(b.x0)) >= 0.25 * (right - left)) return true;
        return false;
    }
    // The pointer's ring drawn over the line in the other ink (FindCovers): the glyphs show through its disc, but
    // the pieces of its rim join those it touches.
    std::vector<Blob> rings;
    // Whether a blob of the line meets one of them or a ring (or stands next to it): what it shows may be cut, or
    // hold a piece of the ring.
    bool Meets(const Blob& glyph) const { return Meets(glyph, covers) || Meets(glyph, rings); }
    static bool Meets(const Blob& glyph, const std::vector<Blob>& shapes) {
        for (const Blob& b : shapes)
            if (b.x0 <= glyph.x1 + 1 && glyph.x0 <= b.x1 + 1) return true;
        return false;
    }
    // A blob of the line: its bounds grow to hold it.
    void Take(const Blob& b) {
        if (blobs.empty()) x0 = b.x0, y0 = b.y0, x1 = b.x1, y1 = b.y1;
        x0 = std::min(x0, b.x0), y0 = std::min(y0, b.y0);
        x1 = std::max(x1, b.x1), y1 = std::max(y1, b.y1);
        blobs.push_back(b);
    }
};

// A blob larger every way than the glyphs of a line (their usual height and width, and the usual pixels of one),
// taller and wider than any of them and with several times their ink, yet of their order of size: a shape drawn over the text
// or beside it (the pointer's ring with the pieces of the glyphs it covers), no glyph nor glyphs joined side by
// side, which are no taller, nor a panel or a picture the text lies on.
bool Covering(const Blob& b, double usualHeight, double usualWidth, double usualCount) {
    return b.Height() > 1.4 * usualHeight + 1 && b.Width() > 1.4 * usualWidth + 1 && b.count > 2 * usualCount &&
           b.Height() <= 4 * usualHeight + 2 && b.Width() <= 6 * usualWidth + 2;
}

std::vector<Line> GroupLines(std::vector<Blob> blobs) {
    std::vector<Blob> main, small;
    for (const Blob& b : blobs) {
        if (!GlyphLike(b)) continue;
        (b.Height() >= 3 ? main : small).push_back(b);
    }
    // Blobs join when they share most of their rows, lie near each other and are of a size.
    const size_t n = main.size();
    std::vector<int> parent(n);
    for (size_t i = 0; i < n; ++i) parent[i] = int(i);
    std::function<int(int)> root = [&](int i) {
        return parent[size_t(i)] == i ? i : parent[size_t(i)] = root(parent[size_t(i)]);
    };
    std::sort(main.begin(), main.end(), [](const Blob& a, const Blob& b) { return a.x0 < b.x0; });
    int tallest = 0;
    for (const Blob& b : main) tallest = std::max(tallest, b.Height());
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j) {
            const Blob &a = main[i], &b = main[j];
            if (b.x0 - a.x1 > 2 * tallest + 4) break;
            const int h = std::max(a.Height(), b.Height());
            const int lower = std::min(a.Height(), b.Height());
            // Within two glyphs' heights, the smaller glyph's when one is far taller (a shape beside a glyph).
            const int reach = h > 2 * lower ? lower : h;
            if (a.polarity != b.polarity || b.x0 - a.x1 > 2 * reach + 4) continue;
            const int overlap = std::min(a.y1, b.y1) - std::max(a.y0, b.y0) + 1;
            if (overlap * 2 < lower || lower * 3 < h) continue;
            parent[size_t(root(int(i)))] = root(int(j));
        }
    // A blob far taller than most of its line's, or much taller and wider or solid at once (a shape the text
    // stands beside or under, as the pointer's ring or a marker bar), is a line of its own.
    std::vector<std::vector<double>> heights(n), widths(n), counts(n);
    for (size_t i = 0; i < n; ++i) {
        heights[size_t(root(int(i)))].push_back(main[i].Height());
        widths[size_t(root(int(i)))].push_back(main[i].Width());
        counts[size_t(root(int(i)))].push_back(main[i].count);
    }
    std::vector<double> typical(n, 0), typicalWidth(n, 0), typicalCount(n, 0);
    for (size_t i = 0; i < n; ++i)
        if (heights[i].size() >= 4)
            typical[i] = Median(heights[i]), typicalWidth[i] = Median(widths[i]), typicalCount[i] = Median(counts[i]);
    std::vector<Line> lines;
    std::vector<int> lineOf(n, -1);
    for (size_t i = 0; i < n; ++i) {
        const double usual = typical[size_t(root(int(i)))];
        int alone = -1;
        const Blob& b = main[i];
        const bool solid = Solid(b);
        const bool shape = usual > 0 && (b.Height() > 2 * usual + 2 ||
                                         (b.Height() > 1.6 * usual + 2 && (b.Width() > 1.6 * usual || solid)) ||
                                         Covering(b, usual, typicalWidth[size_t(root(int(i)))],
                                                  typicalCount[size_t(root(int(i)))]));
        int& at = shape ? alone : lineOf[size_t(root(int(i)))];
        if (at < 0) {
            at = int(lines.size());
            Line line;
            line.polarity = main[i].polarity;
            lines.push_back(line);
        }
        lines[size_t(at)].Take(main[i]);
    }
    // What lies beside a taller line, in the rows its accents and descenders take (dots, accents, commas,
    // quotes, dashes, and lines of them), widens that line and is read with it; a line of many more blobs than
    // the taller one, or of glyphs beside one tall blob, is a text of its own beside a shape (a smaller text
    // beside the pointer's ring or a marker line).
    auto beside = [](const Line& line, int x0, int y0, int x1, int y1, int polarity) {
        const int h = line.y1 - line.y0 + 1;
        return polarity == line.polarity && y0 >= line.y0 - h * 7 / 10 && y1 <= line.y1 + h / 2 &&
               x1 >= line.x0 - 5 * h && x0 <= line.x1 + 5 * h;
    };
    std::sort(lines.begin(), lines.end(),
              [](const Line& a, const Line& b) { return a.y1 - a.y0 > b.y1 - b.y0; });
    std::vector<Line> kept;
    for (const Line& line : lines) {
        bool merged = false;
        for (Line& taller : kept) {
            if ((line.y1 - line.y0 + 1) * 2 > taller.y1 - taller.y0 + 1 ||
                line.blobs.size() > 2 * taller.blobs.size() ||
                !beside(taller, line.x0, line.y0, line.x1, line.y1, line.polarity))
                continue;
            // Beside a single blob, only marks less than half its size either way (an accent, a full stop).
            bool marks = true;
            if (taller.blobs.size() == 1)
                for (const Blob& b : line.blobs)
                    marks = marks && b.Width() * 2 <= taller.blobs[0].Width() && b.Height() * 2 <= taller.blobs[0].Height();
            if (!marks) continue;
            taller.x0 = std::min(taller.x0, line.x0);
            taller.x1 = std::max(taller.x1, line.x1);
            taller.marks.push_back(line);
            merged = true;
            break;
        }
        if (!merged) kept.push_back(line);
    }
    for (const Blob& b : small)
        for (Line& line : kept)
            if (beside(line, b.x0, b.y0, b.x1, b.y1, b.polarity)) {
                line.x0 = std::min(line.x0, b.x0);
                line.x1 = std::max(line.x1, b.x1);
                break;
            }
    return kept;
}

// The shapes drawn over a line (the pointer's ring over a label): its own blobs larger every way than its glyphs
// (Covering), taken out of it, and the blobs of its ink's polarity that are as large and lie across its rows,
// between its ends; and the ring drawn in the other ink (`rings`), with the pieces of its rim it holds. Its glyphs
// alone give its place and size; the cells under such a shape are read as what shows of them.
void FindCovers(const Luma& l, const std::vector<Blob>& all, Line* line) {
    line->covers.clear();
    line->rings.clear();
    if (line->blobs.size() < 3) return;
    // (Its blobs are glyphs, or glyphs joined side by side, no taller than one: whatever their ink, a blob as tall as
    // a shape is one.)
    std::vector<double> heights, widths;
    for (const Blob& b : line->blobs) heights.push_back(b.Height()), widths.push_back(b.Width());
    const double usualHeight = Median(heights), usualWidth = Median(widths), usualCount = 0;
    std::vector<Blob> glyphs;
    for (const Blob& b : line->blobs) (Covering(b, usualHeight, usualWidth, usualCount) ? line->covers : glyphs).push_back(b);
    // The pointer's ring drawn over the line in the other ink (its dark edge round a light label): a blob of that ink
    // as large, reaching above the line's rows and below them, its edge there as wide as the ring. Its ink in the
    // line's rows joins the gaps between the glyphs, so the ring is taken as wide as it shows above and below. The
    // bright rim inside the edge leaves pieces of the glyphs' size in the line (a thin stroke at each side, an arc
    // under the baseline, joined to the glyphs it touches): those the ring holds whole are taken out with it.
    for (const Blob& b : all) {
        if (b.polarity == line->polarity || b.x1 < line->x0 || b.x0 > line->x1 || b.y0 >= line->y0 || b.y1 <= line->y1 ||
            b.Height() <= 1.4 * usualHeight + 1 || b.Height() > 4 * usualHeight + 2)
            continue;
        const std::vector<float>& under = l.Under(b.polarity);
        int from[2] = {b.x1 + 1, b.x1 + 1}, to[2] = {b.x0 - 1, b.x0 - 1};
        const int near = std::max(1, int(usualHeight / 4));
        for (int y = std::max(b.y0, line->y0 - near); y <= std::min(b.y1, line->y1 + near); ++y) {
            if (y >= line->y0 && y <= line->y1) continue;
            const int side = y > line->y1;
            for (int x = b.x0; x <= b.x1; ++x) {
                const size_t q = size_t(y) * size_t(l.width) + size_t(x);
                if ((l.v[q] - under[q]) * b.polarity < kInkContrast) continue;
                from[side] = std::min(from[side], x), to[side] = std::max(to[side], x);
            }
        }
        // (Round: its edge centred alike above and below, no wider than a few glyphs.)
        if (from[0] > to[0] || from[1] > to[1] || std::abs(from[0] + to[0] - from[1] - to[1]) > 3 ||
            std::max(to[0] - from[0], to[1] - from[1]) + 1 > 3.5 * usualWidth + 2)
            continue;
        Blob ring = b;
        ring.x0 = std::min(from[0], from[1]), ring.x1 = std::max(to[0], to[1]);
        ring.polarity = line->polarity;
        if (!Covering(ring, usualHeight, usualWidth, usualCount)) continue;
        std::vector<Blob> left;
        for (const Blob& g : glyphs)
            if (g.x0 < ring.x0 || g.x1 > ring.x1) left.push_back(g);
        if (left.size() < 2) continue;
        glyphs.swap(left);
        line->rings.push_back(ring);
    }
    if (glyphs.size() < 2) {
        line->covers.clear();
        line->rings.clear();
        return;
    }
    if (!line->covers.empty() || !line->rings.empty()) {
        Line bare;
        bare.polarity = line->polarity;
        for (const Blob& b : glyphs) bare.Take(b);
        for (const Line& m : line->marks) bare.x0 = std::min(bare.x0, m.x0), bare.x1 = std::max(bare.x1, m.x1);
        line->x0 = bare.x0, line->y0 = bare.y0, line->x1 = bare.x1, line->y1 = bare.y1;
        line->blobs = glyphs;
    }
    const int h = line->y1 - line->y0 + 1;
    for (const Blob& b : all) {
        if (b.polarity != line->polarity || b.x1 < line->x0 || b.x0 > line->x1 || !Covering(b, usualHeight, usualWidth, usualCount))
            continue;
        const int rows = std::min(b.y1, line->y1) - std::max(b.y0, line->y0) + 1;
        if (rows * 2 < h) continue;
        bool own = false;
        for (const Blob& c : line->covers) own = own || (c.x0 == b.x0 && c.y0 == b.y0 && c.x1 == b.x1 && c.y1 == b.y1);
        if (!own) line->covers.push_back(b);
    }
}

// The geometry a line's search reaches from a set of texel shapes (`shapes`): the shape that fits the line's
// first cells best, placed on the line's baseline `base` (in the rows as drawn), then fitted to more and more cells
// to the line's end; and the error it leaves there.
bool FollowShapes(const Luma& l, const Rows& rows, const Line& line, const std::vector<Blob>& blobs, double base,
                  const std::vector<Shape>& shapes, Geometry* out, double* quality);

// The geometry of a line of blobs. The texel's size comes from the distances between the glyphs (or from the
// tallest blob's height when there are too few), the cells' top from the line's baseline. A glyph drawn a
// fraction of a texel away from where it is looked for leaves a large error, so the search goes in steps: places
// around the guess a half texel apart across and a quarter down, each cell matched against every glyph; then,
// with each cell's few best glyphs, each of the four values in turn in smaller and smaller steps.
// `aspect` is the texel's width over its height (in the rows as drawn) to start from (0: not known yet, when the
// search starts both from square texels and from texels as high as the line's tallest glyphs make them); the
// search finds each size on its own. `known`: the texels of the texts read on the picture so far.
bool FitGeometry(const Luma& l, const Rows& rows, const Line& line, double aspect, const std::vector<Shape>& known,
                 Geometry* out, double* quality) {
    std::vector<Blob> blobs = line.blobs;
    std::sort(blobs.begin(), blobs.end(), [](const Blob& a, const Blob& b) { return a.x0 < b.x0; });
    // The glyphs' height and baseline from those the ring's rim does not touch (a piece of its rim joined to a glyph
    // reaches above it, or below the baseline), when there are such.
    std::vector<Blob> clear;
    for (const Blob& b : blobs)
        if (!Line::Meets(b, line.rings)) clear.push_back(b);
    const std::vector<Blob>& sized = clear.empty() ? blobs : clear;
    double tallest = 0;
    for (const Blob& b : sized) tallest = std::max(tallest, double(b.Height()));
    const double fromHeight = std::max(0.4, (tallest - 0.5) * rows.scale / kCapitalHeight);
    // Across, as wide as the shape of the texts read so far makes a texel that high.
    const double wideFromHeight = aspect > 0 ? fromHeight * aspect : fromHeight;
    // The pitch is measured on the blobs of a glyph's size (a full stop's, or the piece of a glyph a shape left,
    // starts anywhere in its cell).
    std::vector<double> heights;
    for (const Blob& b : blobs) heights.push_back(b.Height());
    const double usual = Median(heights);
    // (A blob the picture's edge cuts starts or ends anywhere in its cell too.)
    // (So does one a shape drawn over the line covers in part.)
    std::vector<Blob> spaced;
    for (const Blob& b : blobs)
        if (b.Height() >= 0.6 * usual && b.x0 > 0 && b.x1 < l.width - 1 && !line.Meets(b))
            spaced.push_back(b);
    // The pitch: from the distances between neighbouring blobs, then from ever longer ones (where a glyph's
    // ink starting a texel or two into its cell matters less), each counted in pitches by the last estimate.
    std::vector<double> pitches;
    for (size_t i = 1; i < spaced.size(); ++i) {
        const double d = spaced[i].x0 - spaced[i - 1].x0;
        const double k = std::round(d / (kCellW * wideFromHeight));
        if (k >= 1 && k <= 6) pitches.push_back(d / k);
    }
    // Each start is a set of texel shapes to search from: the one of them that fits the line's first cells best is
    // followed to the line's end (FollowShapes).
    std::vector<std::vector<Shape>> starts;
    bool pitchKnown = pitches.size() >= 2;
    if (pitchKnown) {
        // Many glyphs: the pitch that puts neighbouring blobs nearest whole numbers of pitches apart (counted in
        // pitches: half the pitch, or twice it, leaves them further off), from well below the glyphs' height's
        // guess to well above it (tiny glyphs tell their height too roughly to count the distances by it), the
        // nearer that guess the better when pieces of glyphs (under a shape) leave the count in doubt.
        const double guess = kCellW * wideFromHeight;
        double pitch = Median(pitches), bestOff = 1e300;
        for (double p = 0.5 * guess; spaced.size() >= 6 && p <= 2.5 * guess; p *= 1.01) {
            double off = 1.5 * std::fabs(std::log(p / guess));
            for (size_t i = 1; i < spaced.size(); ++i) {
                const double k = (spaced[i].x0 - spaced[i - 1].x0) / p;
                off += std::fabs(k - std::max(1.0, std::round(k)));
            }
            if (off < bestOff) bestOff = off, pitch = p;
        }
        for (int most = 4; most < 512; most *= 2) {
            std::vector<double> longer;
            for (size_t from = 0; from < std::min<size_t>(8, spaced.size()); ++from)
                for (size_t i = from + 1; i < spaced.size(); ++i) {
                    const double k = std::round((spaced[i].x0 - spaced[from].x0) / pitch);
                    if (k > most / 2 && k <= most) longer.push_back((spaced[i].x0 - spaced[from].x0) / k);
                }
            if (longer.size() < 2) break;
            pitch = Median(longer);
        }
        // A few glyphs tell the pitch only roughly: sizes around it are tried too.
        std::vector<double> texels;
        if (spaced.size() >= 6) {
            texels.push_back(pitch / kCellW);
        } else {
            for (double k : {0.94, 0.97, 1.0, 1.03, 1.06}) texels.push_back(k * pitch / kCellW);
        }
        // Down, as the shape read so far makes them; with none read yet, square, and as high as the line's tallest
        // glyphs make them (what the search then finds of the height from a square start falls short of a 16:9
        // screen's).
        std::vector<Shape> shaped, high;
        for (double texel : texels) {
            shaped.push_back({texel, aspect > 0 ? texel / aspect : texel});
            high.push_back({texel, fromHeight});
        }
        starts.push_back(shaped);
        if (aspect <= 0) starts.push_back(high);
    } else {
        // A capital's or a digit's rows, or a small letter's, with a pixel of the filter's blur, across as wide as
        // the shape read so far makes such a texel; and the texels of the texts read on the picture so far that
        // such a height allows (a screen's buttons share theirs), each once (one within a few hundredths of
        // another's sizes fits as it does).
        starts.emplace_back();
        auto add = [&starts](const Shape& shape) {
            for (const Shape& start : starts[0])
                if (std::fabs(start.wide / shape.wide - 1) < 0.03 && std::fabs(start.high / shape.high - 1) < 0.03)
                    return;
            starts[0].push_back(shape);
        };
        auto fromRows = [&](double high) {
            high = std::max(0.4, high);
            add({aspect > 0 ? high * aspect : high, high});
        };
        for (double rows7 : {0.95, 1.05}) fromRows(rows7 * (tallest - 1) * rows.scale / kCapitalHeight);
        fromRows((tallest - 1) * rows.scale / kXHeight);
        for (const Shape& shape : known)
            if (shape.high > 0.85 * (tallest - 1) * rows.scale / kCapitalHeight &&
                shape.high < 1.15 * (tallest - 1) * rows.scale / kXHeight)
                add(shape);
    }
    // The baseline: the bottom most blobs share (descenders reach a texel lower, dots end higher).
    std::vector<int> bottoms;
    for (const Blob& b : sized) bottoms.push_back(b.y1 + 1);
    int mode = bottoms[0], most = 0;
    for (int b : bottoms) {
        const int n = int(std::count(bottoms.begin(), bottoms.end(), b));
        if (n > most || (n == most && b > mode)) mode = b, most = n;
    }
    const double base = mode * rows.scale;

    // Each start is followed to the line's end, and the one that leaves the least error there is kept.
    bool found = false;
    for (const std::vector<Shape>& start : starts) {
        Geometry g;
        double left = 0;
        if (!FollowShapes(l, rows, line, blobs, base, start, &g, &left) || (found && left >= *quality)) continue;
        found = true;
        *out = g;
        *quality = left;
    }
    return found;
}

bool FollowShapes(const Luma& l, const Rows& rows, const Line& line, const std::vector<Blob>& blobs, double base,
                  const std::vector<Shape>& shapes, Geometry* out, double* quality) {
    double bestError = 1e300;
    Geometry best;
    const std::vector<Blob>* covers = line.covers.empty() ? nullptr : &line.covers;
    for (const Shape& shape : shapes) {
        const double texel = shape.wide;
        Geometry g;
        g.sx = shape.wide;
        g.sy = shape.high;
        // The first cells that hold a blob.
        std::vector<int> first;
        for (const Blob& b : blobs) {
            if (line.Meets(b) && blobs.size() > 2) continue;
            const int c = int((b.x0 - line.x0) / g.Pitch() + 0.3);
            if (std::find(first.begin(), first.end(), c) == first.end() && first.size() < 2) first.push_back(c);
        }
        // A capital stands on the cell's baseline, and most glyphs' ink starts in the cell's first
        // column: down in quarter texels around there, across in quarters, down again in eighths.
        Geometry at = g;
        at.x0 = line.x0 - 0.25 * texel;
        at.y0 = base - kBaseline * g.sy;
        double atError = 1e300;
        auto scan = [&](int axis, int from, int to, double step) {
            const Geometry around = at;
            for (int k = from; k <= to; ++k) {
                Geometry t = around;
                (axis == 0 ? t.x0 : t.y0) += k * step * (axis == 0 ? t.sx : t.sy);
                const double e = LineError(l, rows, t, first, line.polarity, nullptr, covers, atError);
                if (e < atError) {
                    atError = e;
                    at = t;
                }
            }
        };
        scan(1, -6, 6, 0.25);
        // A line that begins at the picture's left edge may begin with a cell the edge cuts: its first cell's
        // place is looked for across a whole cell.
        scan(0, line.x0 <= 0 ? -4 * kCellW : -3, 3, 0.25);
        scan(1, -2, 2, 0.125);
        scan(0, -2, 2, 0.125);
        if (atError < bestError) {
            bestError = atError;
            best = at;
        }
    }
    if (bestError >= 1e299) return false;
    const int cells = std::max(1, int(std::ceil((line.x1 + 1 - best.x0) / best.Pitch())));
    std::vector<int> span;
    std::vector<std::vector<const Glyph*>> candidates;
    double error = 1e300;
    auto reread = [&]() {
        candidates.resize(span.size());
        for (size_t i = 0; i < span.size(); ++i) candidates[i] = Candidates(l, rows, best, span[i], line.polarity, covers);
        error = LineError(l, rows, best, span, line.polarity, &candidates, covers);
    };
    // Both places at once on a grid (what is read across and down depend on each other), then each size alone.
    auto grid = [&](double reach, double step) {
        const Geometry around = best;
        const int n = int(std::lround(reach / step));
        for (int j = -n; j <= n; ++j)
            for (int i = -n; i <= n; ++i) {
                Geometry t = around;
                t.x0 += i * step * around.sx;
                t.y0 += j * step * around.sy;
                const double e = LineError(l, rows, t, span, line.polarity, &candidates, covers, error);
                if (e < error) {
                    error = e;
                    best = t;
                }
            }
    };
    auto sizes = [&](double reach, double step) {
        for (int param = 0; param < 2; ++param) {
            const Geometry around = best;
            const int n = int(std::lround(reach / step));
            for (int k = -n; k <= n; ++k) {
                Geometry t = around;
                // The size changes what the span's last cell sees by `step` texels a count; down, the glyphs
                // grow about their middle (a capital's), where the place found holds best, and the place
                // is tried again a little above and below, left and right.
                if (param == 0) t.sx *= 1 + k * step / (kCellW * double(span.back() + 1));
                if (param == 1) t.sy *= 1 + k * step / kCellH;
                // Across, the span grows about its middle too.
                const double middle = kCellW * double(span.back() + 1) / 2;
                t.x0 = around.x0 + middle * (around.sx - t.sx);
                t.y0 = around.y0 + (kCapitalTop + kCapitalHeight / 2.0) * (around.sy - t.sy);
                for (int d = -1; d <= 1; ++d)
                    for (int a = -1; a <= 1; ++a) {
                        // Across for a width, down for a height.
                        if ((param == 0 && d != 0) || (param == 1 && a != 0)) continue;
                        Geometry u = t;
                        u.y0 += d * 0.1 * t.sy;
                        u.x0 += a * 0.15 * t.sx;
                        const double e = LineError(l, rows, u, span, line.polarity, &candidates, covers, error);
                        if (e < error) {
                            error = e;
                            best = u;
                        }
                    }
            }
        }
    };
    // The first cells, then twice as many each time, to the line's end: the pitch found on a few cells puts the
    // next ones within reach of the search.
    for (int reach = 4;; reach *= 2) {
        // At most a dozen cells, spread over the span to its last.
        const int n = std::min(reach, cells);
        span.clear();
        // (Cells under a shape drawn over the line are left out: what they show is the shape's.)
        std::vector<int> open;
        for (int c = 0; c < n; ++c)
            if (!line.Covered(best.x0 + c * best.Pitch(), best.x0 + (c + 1) * best.Pitch())) open.push_back(c);
        if (open.empty())
            for (int c = 0; c < n; ++c) open.push_back(c);
        const int m = int(open.size());
        for (int k = 0, most = std::min(m, 12); k < most; ++k) {
            const int c = open[size_t(most == 1 ? 0 : std::lround(double(k) * (m - 1) / (most - 1)))];
            if (span.empty() || span.back() != c) span.push_back(c);
        }
        reread();
        if (reach == 4) {
            grid(0.5, 0.25);
            grid(0.2, 0.1);
            reread();
            sizes(1.5, 0.1);
            grid(0.15, 0.03);
        } else {
            // The first cells placed the line: the pitch alone is what more cells tell better.
            sizes(0.6, 0.1);
            grid(0.1, 0.05);
        }
        reread();
        sizes(0.1, 0.02);
        grid(0.02, 0.01);
        if (n == cells) break;
    }
    *out = best;
    *quality = error;
    return true;
}

std::string Utf8(uint32_t c) {
    std::string out;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    return out;
}

const char* const kNoCharacter = "\xEF\xBF\xBD";

// A line's cells as read at its geometry.
struct LineText {
    Line line;
    Geometry g;
    std::vector<CellRead> cells;
    int readable = 0, unreadable = 0;
    double misfit = 0;  // the error its glyphs leave, over the variation of their cells' pixels
    // Its cells from `from` to `to` alone.
    void Keep(size_t from, size_t to) {
        cells.erase(cells.begin() + long(to), cells.end());
        cells.erase(cells.begin(), cells.begin() + long(from));
        g.x0 += double(from) * g.Pitch();
        Count();
    }
    // Its cells read, unreadable, and the misfit, counted again.
    void Count() {
        readable = unreadable = 0;
        misfit = 0;
        for (const CellRead& r : cells) {
            readable += r.kind == CellRead::Character;
            unreadable += r.kind == CellRead::Unreadable;
            if (r.kind == CellRead::Character) misfit += r.error / std::max(1.0, r.rms * r.rms);
        }
    }
    // A line whose cells that are not blank are mostly unreadable is no text (blobs of a picture, the gaps
    // inside a text's strokes taken for ink of the other polarity); nor is one that reads only glyphs of a few
    // texels of ink (a stroke, a dot, a comma alone: a piece of a shape matches them as well).
    bool IsText() const {
        bool shaped = false;
        for (const CellRead& r : cells) shaped = shaped || (r.kind == CellRead::Character && r.glyph->ink.size() >= 8);
        return shaped && readable * 3 >= (readable + unreadable) * 2;
    }
};

LineText ReadLine(const Luma& l, const Rows& rows, const Line& line, const Geometry& g) {
    LineText t;
    t.line = line;
    t.g = g;
    // A solid shape at the line's size is drawn beside or over the text, not a glyph: its cells are read as no
    // text.
    std::vector<std::pair<double, double>> shapes;
    std::vector<bool> shape(line.blobs.size(), false);
    for (size_t i = 0; i < line.blobs.size(); ++i) {
        const Blob& b = line.blobs[i];
        shape[i] = SolidShape(b, g.sx, g.sy / rows.scale);
        if (shape[i]) shapes.push_back({double(b.x0), double(b.x1 + 1)});
    }
    auto read = [&](int c) {
        CellRead r = ReadCell(l, rows, g, c, line.polarity, line.covers);
        const double left = g.x0 + c * g.Pitch(), right = left + g.Pitch();
        for (const auto& shape : shapes)
            if (shape.first < right && left < shape.second) r.kind = CellRead::Outside;
        return r;
    };
    const int cells = int(std::ceil((line.x1 + 1 - g.x0) / g.Pitch()));
    for (int c = 0; c < cells; ++c) t.cells.push_back(read(c));
    // The pointer's ring (a translucent disc wider than the blob window, its inside taken for background) is a
    // background of its own behind a few cells: most of their rows of a small letter's body differ by ink's
    // contrast from the line's own there, and the cells on both sides of them do not. Its cells, at either end of
    // the line or amid it, are crossed as a shape's are, and their colours are not the text's background.
    const std::vector<float>& under = l.Under(line.polarity);
    auto body = [&](int c, std::vector<float>* values) {
        const double left = g.x0 + c * g.Pitch();
        for (int x = int(std::ceil(left - 0.5)); x + 0.5 < left + RomFont::kDrawnWidth * g.sx; ++x)
            for (int y = std::max(0, int(std::floor(g.y0 / rows.scale)) - 1); y < l.height; ++y) {
                const double cy = rows.Drawn(y) + 0.5;
                if (cy < g.y0 + RomFont::kXHeightTop * g.sy) continue;
                if (cy >= g.y0 + kBaseline * g.sy) break;
                if (x >= 0 && x < l.width) values->push_back(under[size_t(y) * size_t(l.width) + size_t(x)]);
            }
    };
    std::vector<float> all;
    for (int c = 0; c < cells; ++c) body(c, &all);
    const float own = all.empty() ? 0 : float(Median(std::vector<double>(all.begin(), all.end())));
    auto apart = [&](int c, size_t part) {
        std::vector<float> cell;
        body(c, &cell);
        size_t off = 0;
        for (const float v : cell) off += std::fabs(v - own) >= kInkContrast;
        return !cell.empty() && part * off >= cell.size();
    };
    // (A few cells: the pointer's ring over a label covers four at most; more are a panel or a picture.)
    const int kRingCells = 4;
    // A cell's pixels where a glyph draws (its drawn columns, a capital's top to the baseline).
    auto glyphPixels = [&](int c, std::vector<size_t>* at = nullptr) {
        std::vector<size_t> none;
        if (!at) at = &none;
        const double left = g.x0 + c * g.Pitch();
        for (int x = int(std::ceil(left - 0.5)); x + 0.5 < left + RomFont::kDrawnWidth * g.sx; ++x)
            for (int y = std::max(0, int(std::floor(g.y0 / rows.scale)) - 1); y < l.height; ++y) {
                const double cy = rows.Drawn(y) + 0.5;
                if (cy < g.y0 + kCapitalTop * g.sy) continue;
                if (cy >= g.y0 + kBaseline * g.sy) break;
                if (x >= 0 && x < l.width) at->push_back(size_t(y) * size_t(l.width) + size_t(x));
            }
        return at->size();
    };
    // The pixels of a cell's glyph that show ink of the line's polarity beyond the ring's disc (of brightness `disc`
    // as background): a glyph under the ring shows through the disc, lighter (or darker) than it, and around it as
    // anywhere, where the disc's edge is no lighter than the disc.
    auto inkBeyondRing = [&](int c, double disc) {
        std::vector<size_t> at;
        glyphPixels(c, &at);
        int n = 0;
        for (const size_t q : at)
            n += (l.v[q] - under[q]) * line.polarity >= kInkContrast && (l.v[q] - disc) * line.polarity >= kInkContrast / 2;
        return n;
    };
    // The background under the ring's disc over a cell: where it differs from the line's own by ink's contrast.
    auto discUnder = [&](int c, std::vector<double>* disc) {
        std::vector<size_t> at;
        glyphPixels(c, &at);
        for (const size_t q : at)
            if (std::fabs(under[q] - own) >= kInkContrast) disc->push_back(under[q]);
    };
    // `part`: the part of a cell's body the disc takes, one over it (the disc's edge: a quarter; most: a half).
    auto ring = [&](int c, size_t part = 4) {
        // (Where its dark edge round a light label was found (FindCovers), the cells it lies over by the part.)
        const double left = g.x0 + c * g.Pitch();
        for (const Blob& b : line.rings)
            if (part * (std::min(left + g.Pitch(), b.x1 + 1.0) - std::max(left, double(b.x0))) >= g.Pitch()) return true;
        if (!apart(c, part)) return false;
        int from = c, to = c;
        while (c - from < kRingCells && apart(from - 1, part)) --from;
        while (to - c < kRingCells && apart(to + 1, part)) ++to;
        return to - from + 1 <= kRingCells;
    };
    // Beyond the blobs' ends, on to the first cell that reads as no glyph, across the spaces of a run (up to
    // kMostSpaces blank cells before a glyph): a glyph that no blob of the line took (joined to a shape beside
    // the text, or past a dash or a low quote too small to join the line's blobs) is read with it.
    // (So is one past a shape drawn over the line: its cells are crossed as they are.)
    // (So are the cells under the pointer's ring; where the line ends under it, the cells next to the text that show
    // ink of the line's polarity there, through the disc, are the text's, hidden: `hidden`.)
    // The share of a glyph's pixels that must show its ink through the disc: a fifth; a tenth where the ring was
    // found by its edge (FindCovers), the cells beside the text under it then known to lie under the disc.
    const int share = line.rings.empty() ? 5 : 10;
    const auto shaded = [&](int c) { return line.Covered(g.x0 + c * g.Pitch(), g.x0 + (c + 1) * g.Pitch()) || ring(c); };
    // Outward from the text, cell `from` on, `step` a cell: the cells read, added at that end.
    auto extend = [&](int from, int step) {
        std::vector<CellRead> pending;
        int blanks = 0;
        auto add = [&](const CellRead& r) {
            if (step > 0) {
                t.cells.push_back(r);
            } else {
                t.cells.insert(t.cells.begin(), r);
                t.g.x0 -= g.Pitch();
            }
        };
        for (int c = from; c != from + 64 * step; c += step) {
            CellRead r = read(c);
            r.underRing = ring(c);
            if ((r.kind == CellRead::Blank && blanks < kMostSpaces) || (r.kind != CellRead::Character && shaded(c))) {
                blanks += r.kind == CellRead::Blank && !shaded(c);
                pending.push_back(r);
                continue;
            }
            if (r.kind != CellRead::Character) break;
            for (const CellRead& p : pending) add(p);
            pending.clear();
            blanks = 0;
            add(r);
        }
        // The disc's brightness: the background's under it, over its cells (the text's ones too).
        std::vector<double> disc;
        for (int c = from - kRingCells * step; c != from + int(pending.size()) * step; c += step)
            if (ring(c)) discUnder(c, &disc);
        size_t keep = 0;
        for (size_t k = 0; k < pending.size() && pending[k].underRing; ++k)
            if (share * inkBeyondRing(from + int(k) * step, Median(disc)) >= int(glyphPixels(from + int(k) * step))) keep = k + 1;
        for (size_t k = 0; k < keep; ++k) {
            CellRead r = pending[k];
            if (r.kind != CellRead::Character) r.kind = CellRead::Outside, r.covered = r.hidden = true;
            add(r);
        }
    };
    extend(cells, 1);
    extend(-1, -1);
    // Every blob of the line is ink its cells explain: it lies where the filter draws the ink of the glyphs read
    // (up to half a texel around their texels), give or take half a texel of the place found and a pixel. A blob
    // reaching beyond is ink no glyph read accounts for: a glyph fitted to a piece of something else (the top
    // rows of a text a shape covers, sized as if they were whole glyphs), and the cells it crosses read as no
    // character. An unreadable cell may hold any ink; a shape's blob is read as no text already.
    for (size_t i = 0; i < line.blobs.size(); ++i) {
        if (shape[i]) continue;
        const Blob& b = line.blobs[i];
        const double bx0 = b.x0 + 0.5, bx1 = b.x1 + 0.5;
        const double by0 = rows.Drawn(b.y0) + 0.5, by1 = rows.Drawn(b.y1) + 0.5;
        double ex0 = 1e300, ex1 = -1e300, ey0 = 1e300, ey1 = -1e300;
        std::vector<size_t> crossed;
        for (size_t c = 0; c < t.cells.size(); ++c) {
            const CellRead& r = t.cells[c];
            const double left = t.g.x0 + double(c) * t.g.Pitch();
            if (left - t.g.Pitch() > bx1 || left + 2 * t.g.Pitch() < bx0) continue;
            if (left <= bx1 && left + t.g.Pitch() > bx0 && r.kind == CellRead::Character) crossed.push_back(c);
            double x0, x1, y0, y1;
            if (r.kind == CellRead::Character) {
                x0 = left + (r.glyph->left - 1) * t.g.sx, x1 = left + (r.glyph->right + 2) * t.g.sx;
                y0 = t.g.y0 + (r.glyph->top - 1) * t.g.sy, y1 = t.g.y0 + (r.glyph->bottom + 2) * t.g.sy;
            } else if (r.kind == CellRead::Unreadable) {
                x0 = left - t.g.sx, x1 = left + t.g.Pitch() + t.g.sx;
                y0 = t.g.y0 - t.g.sy, y1 = t.g.y0 + (kCellH + 1) * t.g.sy;
            } else {
                continue;
            }
            ex0 = std::min(ex0, x0 - 1), ex1 = std::max(ex1, x1 + 1);
            ey0 = std::min(ey0, y0 - rows.scale), ey1 = std::max(ey1, y1 + rows.scale);
        }
        if (bx0 >= ex0 && bx1 <= ex1 && by0 >= ey0 && by1 <= ey1) continue;
        for (const size_t c : crossed) {
            t.cells[c].kind = CellRead::Unreadable;
            t.cells[c].alternatives.clear();
        }
    }
    // A cell under a shape drawn over the line that reads as no character shows the shape, not what lies under it:
    // nothing of the line (a blank there may hide a glyph, a glyph's pieces may be all that shows of it). The
    // shape is a blob larger than the glyphs (FindCovers), or the pointer's ring (above).
    const int first = int(std::lround((t.g.x0 - g.x0) / g.Pitch()));
    for (size_t c = 0; c < t.cells.size(); ++c) t.cells[c].underRing = ring(first + int(c));
    for (size_t c = 0; c < t.cells.size(); ++c) {
        CellRead& r = t.cells[c];
        const double left = t.g.x0 + double(c) * t.g.Pitch();
        if (r.kind == CellRead::Character || (r.kind == CellRead::Unreadable && !r.alternatives.empty()) ||
            !(ring(first + int(c), 2) || line.Covered(left, left + t.g.Pitch())))
            continue;
        r.kind = CellRead::Outside;
        r.covered = true;
        r.alternatives.clear();
    }
    // (The cells at the text's ends under a ring found by its edge that show the line's ink through the disc are the
    // text's, hidden, as those read on past its ends are.)
    if (!line.rings.empty()) {
        std::vector<double> disc;
        for (size_t c = 0; c < t.cells.size(); ++c)
            if (t.cells[c].underRing) discUnder(first + int(c), &disc);
        auto shows = [&](size_t c) {
            const CellRead& r = t.cells[c];
            return r.kind == CellRead::Outside && r.underRing && !disc.empty() &&
                   share * inkBeyondRing(first + int(c), Median(disc)) >= int(glyphPixels(first + int(c)));
        };
        for (size_t c = 0; c < t.cells.size() && shows(c); ++c) t.cells[c].covered = t.cells[c].hidden = true;
        for (size_t c = t.cells.size(); c > 0 && shows(c - 1); --c) t.cells[c - 1].covered = t.cells[c - 1].hidden = true;
    }
    t.Count();
    return t;
}

// The runs of a line of text: its cells from each one that holds a character to the last before more than one
// blank one (a line holding texts of two inks was read as its parts, PartsOf).
void RunsOf(const LineText& line, const Rows& rows, std::vector<Run>* runs) {
    // A shape whose cells touch the text's on both sides, with no blank cell between, lies over the text (the
    // pointer's ring on a button's label), not beside it: the cells it hides are cells of the run that cannot be
    // seen, marked where they are, rather than the end of one run and the start of another.
    // So are the cells a shape drawn over the line hides (FindCovers) with a space between them and the text on
    // either side: a label's words, the ring over the second.
    LineText t = line;
    for (size_t c = 0; c < t.cells.size();) {
        size_t end = c;
        bool covered = false;
        for (; end < t.cells.size() && t.cells[end].kind == CellRead::Outside; ++end)
            if (t.cells[end].covered) covered = true;
        const auto text = [&t](size_t i) {
            return t.cells[i].kind == CellRead::Character || t.cells[i].kind == CellRead::Unreadable;
        };
        // The text next to the cells from `from` on, stepping `step`, across a blank cell under a shape.
        const auto textBeside = [&](long from, long step) {
            for (long i = from, blanks = 0; i >= 0 && i < long(t.cells.size()); i += step) {
                if (text(size_t(i))) return true;
                if (t.cells[size_t(i)].kind != CellRead::Blank || !covered || ++blanks > 1) return false;
            }
            return false;
        };
        // (Cells at the line's end that show its ink under the pointer's ring are the text's, hidden, with the text on
        // their one side.)
        bool hidden = false;
        for (size_t i = c; i < end; ++i) hidden = hidden || t.cells[i].hidden;
        const bool before = textBeside(long(c) - 1, -1), after = textBeside(long(end), 1);
        if (end > c && ((before && after) || (hidden && ((c == 0 && after) || (end == t.cells.size() && before)))))
            for (size_t i = c; i < end; ++i) {
                t.cells[i].kind = CellRead::Unreadable;
                t.cells[i].alternatives.clear();
            }
        c = std::max(end, c + 1);
    }
    Run run;
    int blanks = 0;
    // The colours of the run's cells measured: one ink for them all, each its own background.
    std::vector<const CellColour*> colours;
    auto measure = [&]() {
        double ink[3] = {}, weight[2] = {};
        for (const CellColour* c : colours) {
            for (int ch = 0; ch < 3; ++ch) ink[ch] += c->ink[ch];
            weight[0] += c->weight[0], weight[1] += c->weight[1];
        }
        if (colours.empty()) return;
        const double yuv[3] = {ink[0] / weight[0], ink[1] / weight[1], ink[2] / weight[1]};
        run.ink = RgbOf(yuv);
        run.contrast = 1e9;
        for (const CellColour* c : colours) {
            const uint32_t background = RgbOf(c->background);
            const double ratio = ContrastRatio(run.ink, background);
            if (ratio < run.contrast) run.contrast = ratio, run.background = background;
        }
    };
    // A run holds a character read, or a cell naming those it may show: cells that read as no glyph at all,
    // alone, are a shape beside the text.
    auto flush = [&]() {
        measure();
        if (!run.text.empty() && (run.read > 0 || run.named > 0)) runs->push_back(run);
        run = Run();
        blanks = 0;
        colours.clear();
    };
    for (size_t c = 0; c < t.cells.size(); ++c) {
        const CellRead& r = t.cells[c];
        // A cell of no text ends the run; blank cells are its spaces, up to a few.
        if (r.kind == CellRead::Outside) {
            flush();
            continue;
        }
        if (r.kind == CellRead::Blank) {
            if (!run.text.empty() && ++blanks > kMostSpaces) flush();
            continue;
        }
        if (run.text.empty()) {
            run.x = t.g.x0 + double(c) * t.g.Pitch();
            run.y = t.g.y0 / rows.scale;
            run.cellWidth = t.g.Pitch();
            run.cellHeight = kCellH * t.g.sy / rows.scale;
        }
        run.text.append(size_t(blanks), ' ');
        blanks = 0;
        if (r.colour.measured && !r.underRing && (r.kind == CellRead::Character || !r.alternatives.empty()))
            colours.push_back(&r.colour);
        if (r.kind == CellRead::Unreadable) {
            run.text += kNoCharacter;
            ++run.unreadable;
            std::string may;
            for (const Glyph* g : r.alternatives) may += g->character ? Utf8(g->character) : kNoCharacter;
            run.alternatives.push_back(may);
            run.named += !may.empty();
        } else if (r.glyph->character == 0) {
            run.text += kNoCharacter;
            ++run.placeholders;
            ++run.read;
        } else {
            run.text += Utf8(r.glyph->character);
            ++run.read;
        }
    }
    flush();
}

// The parts of a line reading that are texts of their own, as ranges of its cells: its words (cells between blank
// ones) apart by more than a space, or of another ink than the word before (two fields side by side, a score and
// its label in two colours). Each is read on its own: the glyphs of two texts need not share one grid.
std::vector<std::pair<size_t, size_t>> PartsOf(const LineText& t) {
    std::vector<std::pair<size_t, size_t>> parts;
    // The ink of the characters from `from` to `to`, in Y, U and V (false when too little of it to tell).
    auto inkOf = [&t](size_t from, size_t to, double* yuv) {
        double sums[3] = {}, weight[2] = {};
        for (size_t c = from; c < to; ++c) {
            const CellRead& r = t.cells[c];
            if (r.kind != CellRead::Character || !r.colour.measured) continue;
            for (int ch = 0; ch < 3; ++ch) sums[ch] += r.colour.ink[ch];
            weight[0] += r.colour.weight[0], weight[1] += r.colour.weight[1];
        }
        if (weight[0] < 3 || weight[1] < 1.5) return false;
        yuv[0] = sums[0] / weight[0], yuv[1] = sums[1] / weight[1], yuv[2] = sums[2] / weight[1];
        return true;
    };
    size_t from = 0, wordFrom = 0;
    double before[3] = {};
    bool inked = false;
    for (size_t c = 0; c < t.cells.size();) {
        if (t.cells[c].kind == CellRead::Blank) {
            ++c;
            continue;
        }
        size_t end = c;
        while (end < t.cells.size() && t.cells[end].kind != CellRead::Blank) ++end;
        // The word from c to end, after `blanks` blank cells.
        size_t blanks = 0;
        for (size_t k = c; k > wordFrom && t.cells[k - 1].kind == CellRead::Blank; --k) ++blanks;
        double ink[3];
        const bool has = inkOf(c, end, ink);
        bool other = false;
        if (has && inked) {
            const uint32_t a = RgbOf(ink), b = RgbOf(before);
            for (int shift = 0; shift < 24; shift += 8)
                other = other || std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 48;
        }
        if (c > 0 && (int(blanks) > kMostSpaces || other) && wordFrom < c) {
            parts.push_back({from, c - blanks});
            from = c;
        }
        if (has) std::copy(ink, ink + 3, before), inked = true;
        wordFrom = end;
        c = end;
    }
    if (from < t.cells.size()) parts.push_back({from, t.cells.size()});
    return parts;
}

// Whether two line readings have cells that hold ink on the same pixels.
bool Overlap(const LineText& a, const LineText& b) {
    // A glyph's ink: the cell's first columns that most glyphs take, from a capital's top to the baseline (the
    // accents above and the cedilla below may reach into the next line's cells).
    auto box = [](const LineText& t, size_t c, double* x0, double* y0, double* x1, double* y1) {
        *x0 = t.g.x0 + double(c) * t.g.Pitch();
        *x1 = *x0 + RomFont::kInkWidth * t.g.sx;
        *y0 = t.g.y0 + kCapitalTop * t.g.sy;
        *y1 = t.g.y0 + kBaseline * t.g.sy;
    };
    for (size_t i = 0; i < a.cells.size(); ++i) {
        if (a.cells[i].kind != CellRead::Character && a.cells[i].kind != CellRead::Unreadable) continue;
        double ax0, ay0, ax1, ay1;
        box(a, i, &ax0, &ay0, &ax1, &ay1);
        for (size_t j = 0; j < b.cells.size(); ++j) {
            if (b.cells[j].kind != CellRead::Character && b.cells[j].kind != CellRead::Unreadable) continue;
            double bx0, by0, bx1, by1;
            box(b, j, &bx0, &by0, &bx1, &by1);
            if (ax0 < bx1 && bx0 < ax1 && ay0 < by1 && by0 < ay1) return true;
        }
    }
    return false;
}

}  // namespace

std::vector<Run> ReadTexts(const PngProbe::Picture& picture, const Options& options) {
    std::vector<Run> runs;
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgb.size() < size_t(picture.width) * size_t(picture.height) * 3)
        return runs;
    Luma l = LumaOf(picture);
    std::vector<Blob> blobs;
    FindBlobs(l, 1, &blobs);
    FindBlobs(l, -1, &blobs);
    std::vector<Line> lines = GroupLines(blobs);
    // (Blobs of shapes that may lie over the lines: those that can be no glyph's.)
    std::vector<Blob> large;
    for (const Blob& b : blobs)
        if (b.Height() >= 6 && b.Width() >= 6 && b.count >= 12) large.push_back(b);
    std::sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.blobs.size() > b.blobs.size(); });
    const Rows rows{double(options.drawnRows > 0 ? options.drawnRows : picture.height) / picture.height};
    // The texels' shape (width over height): a line of many glyphs tells its own; one of a few takes the shape
    // the long lines read so far had (the same movie's, most likely), or finds its own when there were none.
    std::vector<double> shapes;
    auto aspectNow = [&shapes]() {
        if (shapes.empty()) return 0.0;
        std::vector<double> v = shapes;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    // Each line, the ones with the most blobs first; a line that lies where a text was read already is the gaps
    // inside that text's strokes, or a piece of it, and is not read again. A line on the same rows as one read
    // already, a few cells away, of the same size, is read with it as one line when that reads as well (the
    // pieces of one text whose glyphs stood too far apart to be one line of blobs, with what lies between).
    std::vector<LineText> texts;
    std::vector<Shape> known;  // the texels of the texts read
    const size_t mostLines = MostLines(picture.width, picture.height);
    for (size_t i = 0; i < lines.size() && i < mostLines; ++i) {
        Line line = lines[i];
        // A line that reads as no text (a picture's blobs) took in, as its marks, lines that may be texts beside
        // it: each is read on its own then.
        auto marksAlone = [&lines, &line]() { lines.insert(lines.end(), line.marks.begin(), line.marks.end()); };
        bool covered = false;
        for (const LineText& t : texts) {
            // The text's blobs, in the rows of its cells (a shape read with it reaches further).
            const Line& a = t.line;
            const int top = std::max(a.y0, int(std::floor(t.g.y0 / rows.scale)));
            const int bottom = std::min(a.y1, int(std::ceil((t.g.y0 + kCellH * t.g.sy) / rows.scale)));
            const int w = std::min(a.x1, line.x1) - std::max(a.x0, line.x0) + 1;
            const int h = std::min(bottom, line.y1) - std::max(top, line.y0) + 1;
            covered = covered || (w > 0 && h > 0 && 2 * w * h >= (line.x1 - line.x0 + 1) * (line.y1 - line.y0 + 1));
        }
        if (covered) continue;
        FindCovers(l, large, &line);
        Geometry g;
        double quality = 0;
        double tallest = 0;
        for (const Blob& b : line.blobs) tallest = std::max(tallest, double(b.Height()));
        LocalBackground(l, line.x0, line.y0, line.x1, line.y1, std::max(0.4, (tallest - 1) * rows.scale / kCapitalHeight),
                        line.polarity);
        const bool many = line.blobs.size() >= 6;
        const double aspect = aspectNow();
        if (!FitGeometry(l, rows, line, aspect, known, &g, &quality)) {
            marksAlone();
            continue;
        }
        // Texels drawn smaller than half a pixel leave too little of each glyph to tell them apart.
        if (g.sx < 0.45 || g.sy < 0.45) {
            marksAlone();
            continue;
        }
        LineText own = ReadLine(l, rows, line, g);
        // A line of many glyphs that reads as no text at the shape read so far is fitted again finding its own
        // (the search started from another shape may settle on a place a texel off).
        if (many && aspect > 0 && !own.IsText()) {
            Geometry mine;
            double fit = 0;
            if (FitGeometry(l, rows, line, 0, known, &mine, &fit) && mine.sx >= 0.45 && mine.sy >= 0.45) {
                LineText again = ReadLine(l, rows, line, mine);
                if (again.IsText()) own = again, g = mine, quality = fit;
            }
        }
        // Texts of their own read as one line (PartsOf) are read again apart, each with its own blobs.
        // (They are read next, the one of most blobs first, before the lines of fewer blobs than theirs.)
        if (own.IsText()) {
            const std::vector<std::pair<size_t, size_t>> parts = PartsOf(own);
            std::vector<Line> pieces;
            for (size_t k = 0; parts.size() > 1 && k < parts.size(); ++k) {
                const double from = own.g.x0 + double(parts[k].first) * own.g.Pitch();
                const double to = own.g.x0 + double(parts[k].second) * own.g.Pitch();
                Line piece;
                piece.polarity = line.polarity;
                for (const Blob& b : line.blobs)
                    if ((b.x0 + b.x1 + 1) / 2.0 >= from && (b.x0 + b.x1 + 1) / 2.0 < to) piece.Take(b);
                if (piece.blobs.empty() || piece.blobs.size() >= line.blobs.size()) continue;
                pieces.push_back(piece);
            }
            std::stable_sort(pieces.begin(), pieces.end(),
                             [](const Line& a, const Line& b) { return a.blobs.size() > b.blobs.size(); });
            lines.insert(lines.begin() + long(i) + 1, pieces.begin(), pieces.end());
            if (!pieces.empty()) continue;
            // All its blobs in one part: the others were read on past its ends (ReadLine), and are left to be read
            // as lines of their own.
            if (parts.size() > 1) {
                for (const auto& part : parts) {
                    const double from = own.g.x0 + double(part.first) * own.g.Pitch();
                    const double to = own.g.x0 + double(part.second) * own.g.Pitch();
                    if ((line.x0 + line.x1 + 1) / 2.0 >= from && (line.x0 + line.x1 + 1) / 2.0 < to) {
                        own.Keep(part.first, part.second);
                        break;
                    }
                }
            }
        }
        if (many && own.IsText()) shapes.push_back(g.sx / g.sy);
        if (own.IsText()) known.push_back({g.sx, g.sy});
        // (A piece that reads no character of its own is no piece of a text: a shape beside it.)
        bool joined = false;
        for (LineText& t : texts) {
            if (own.readable == 0) break;
            const Line& a = t.line;
            const double pitch = t.g.Pitch();
            if (a.polarity != line.polarity || std::max(a.y0, line.y0) > std::min(a.y1, line.y1) ||
                (line.blobs.size() > 2 && std::fabs(g.sy - t.g.sy) > 0.1 * t.g.sy) ||
                std::min(std::fabs(line.x0 - a.x1), std::fabs(a.x0 - line.x1)) > 6 * pitch)
                continue;
            Line both = a;
            both.x0 = std::min(a.x0, line.x0);
            both.x1 = std::max(a.x1, line.x1);
            both.y0 = std::min(a.y0, line.y0);
            both.y1 = std::max(a.y1, line.y1);
            both.blobs.insert(both.blobs.end(), line.blobs.begin(), line.blobs.end());
            FindCovers(l, large, &both);
            // Read as one, as many cells as each piece read (pieces may share cells) and no more unreadable: at
            // the grid found for both, or else at the grid of the piece read first, carried on across.
            // (Unreadable cells beyond the text's first and last characters, a shape beside it, do not count.)
            auto inside = [](const LineText& x) {
                size_t first = x.cells.size(), last = 0;
                for (size_t c = 0; c < x.cells.size(); ++c)
                    if (x.cells[c].kind == CellRead::Character) first = std::min(first, c), last = c;
                int n = 0;
                for (size_t c = first; c < last; ++c) n += x.cells[c].kind == CellRead::Unreadable;
                return n;
            };
            // The characters both pieces read (at the same place) count once.
            int shared = 0;
            for (size_t c = 0; c < own.cells.size(); ++c) {
                if (own.cells[c].kind != CellRead::Character) continue;
                const double x = own.g.x0 + double(c) * own.g.Pitch();
                for (size_t j = 0; j < t.cells.size(); ++j)
                    if (t.cells[j].kind == CellRead::Character &&
                        std::fabs(t.g.x0 + double(j) * t.g.Pitch() - x) < 0.5 * t.g.Pitch())
                        ++shared;
            }
            // (Pieces apart by more than a space, or of two inks, are texts of their own: PartsOf.)
            auto reads = [&](const LineText& one) {
                return one.readable >= t.readable + own.readable - shared && inside(one) <= inside(t) + inside(own) &&
                       PartsOf(one).size() <= 1;
            };
            Geometry bg;
            LineText one;
            if (FitGeometry(l, rows, both, aspect, known, &bg, &quality)) one = ReadLine(l, rows, both, bg);
            if (!reads(one)) {
                Geometry carried = t.g;
                carried.x0 -= std::ceil((carried.x0 - both.x0) / carried.Pitch()) * carried.Pitch();
                one = ReadLine(l, rows, both, carried);
                if (!reads(one)) continue;
            }
            t = one;
            joined = true;
            break;
        }
        if (!own.IsText()) {
            marksAlone();
            // A few glyphs beside a solid shape taller than they are (a disc or a square marking a number): the
            // shape gave the line its size, and the glyphs are read again without it, at the size of the shortest.
            const int shortest = std::min_element(line.blobs.begin(), line.blobs.end(), [](const Blob& a, const Blob& b) {
                                     return a.Height() < b.Height();
                                 })->Height();
            Line rest;
            rest.polarity = line.polarity;
            for (const Blob& b : line.blobs) {
                const double texel = (shortest - 1.0) / kCapitalHeight;
                if (b.Height() > shortest && SolidShape(b, texel, texel)) continue;
                rest.Take(b);
            }
            if (!rest.blobs.empty() && rest.blobs.size() < line.blobs.size()) lines.push_back(rest);
            // Marks a few cells off its glyphs (pieces of the pointer's ring beside a short label) widened the line
            // to them and gave it a size its glyphs do not have: its glyphs are read again without them.
            if (!line.marks.empty()) {
                Line bare;
                bare.polarity = line.polarity;
                for (const Blob& b : line.blobs) bare.Take(b);
                // (Marks within the glyphs' own reach changed nothing of the line: it would read the same.)
                if (bare.x0 != line.x0 || bare.x1 != line.x1) lines.push_back(bare);
            }
        }
        if (joined || !own.IsText()) continue;
        // Two readings of the same pixels (a glyph taken at another size, the other polarity): the one whose
        // glyphs explain their cells better stays.
        bool better = true;
        for (auto t = texts.begin(); t != texts.end();) {
            if (!Overlap(*t, own)) {
                ++t;
                continue;
            }
            if (t->misfit / std::max(1, t->readable) <= own.misfit / std::max(1, own.readable)) {
                better = false;
                break;
            }
            t = texts.erase(t);
        }
        if (better) texts.push_back(own);
    }
    for (const LineText& t : texts)
        if (t.IsText()) RunsOf(t, rows, &runs);
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) {
        const long ay = std::lround(a.y), by = std::lround(b.y);
        return ay != by ? ay < by : a.x < b.x;
    });
    return runs;
}

double ContrastRatio(uint32_t a, uint32_t b) {
    auto luminance = [](uint32_t rgb) {
        auto linear = [](uint32_t v) {
            const double c = v / 255.0;
            return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(rgb >> 16 & 0xFF) + 0.7152 * linear(rgb >> 8 & 0xFF) + 0.0722 * linear(rgb & 0xFF);
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::string RunLine(const Run& run, bool colours) {
    char head[96];
    std::snprintf(head, sizeof head, "%.1f %.1f %.1fx%.1f \"", run.x, run.y, run.cellWidth, run.cellHeight);
    std::string out = head + run.text + "\"";
    if (run.unreadable) {
        out += " (" + std::to_string(run.unreadable) + " unreadable:";
        for (const std::string& may : run.alternatives) {
            out += " [";
            for (char c : may) {
                if (c == ']' || c == '\\') out += '\\';
                out += c;
            }
            out += "]";
        }
        out += ")";
    }
    if (run.placeholders) out += " (" + std::to_string(run.placeholders) + " not in the font)";
    if (colours) {
        char measured[64];
        if (run.contrast > 0)
            // (Cut to two decimals, never rounded up: a ratio printed as 4.50 is 4.5 at least.)
            std::snprintf(measured, sizeof measured, " (ink #%06x on #%06x, contrast %.2f:1)", unsigned(run.ink),
                          unsigned(run.background), std::floor(run.contrast * 100 + 1e-9) / 100);
        else
            std::snprintf(measured, sizeof measured, " (ink unmeasured)");
        out += measured;
    }
    return out;
}

}  // namespace FrameText
