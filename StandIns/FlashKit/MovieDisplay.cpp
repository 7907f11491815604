// Flash kit stand-in: drawing a view through the program's renderer. Shapes were tessellated when the movie was
// read; bitmaps and gradients become textures here, on the main thread, the first time they are drawn; text
// is drawn in the console's ROM font from a 512x512 A_8 glyph cache of the movie's, as textured quads. All of
// it is made in the movie's heap (the view's Display is in its scope): a texture its heap has no room for is
// not made, and what needed it is drawn without it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

#include "ConsoleSdk/GXHost.h"
#include "ConsoleSdk/OSFont.h"
#include "FlashKit/GFxViewImpl.h"
#include "FlashKit/TextLayout.h"

namespace GFxKitInternal {

// The text trace (FlashKitHost.cpp): whether it is on, and a field's text as drawn.
bool TracingTexts();
void NoteDrawnText(const ViewImpl& view, const DisplayObject& field, const std::string& drawn, const GString& text,
                   FieldCut cut, const std::string& notInFont, bool onStage);
// A field drew a text (`drawn`, as the trace says it) where it drew none the display before: a picture of the
// screen is asked for, unless the same text in the same field of the movie asked for one already.
void NoteNewText(const ViewImpl& view, const DisplayObject& field, const std::string& drawn);
// A field drew its text (while screen pictures are asked for): the picture says which of the texts that asked for
// it were drawn into it (true when this one did), and where on the display (pixels) their characters were drawn.
bool NoteTextDrawn(const DisplayObject& field);
void NoteTextPlace(const DisplayObject& field, Float x0, Float y0, Float x1, Float y1);
// Weighs the program's sends to the view since its last display against what it draws now (FlashKitHost.cpp).
void WeighSends(ViewImpl& view);
// Whether a screen picture waits for the display copy drawn now and the view's movie is one whose drawing the
// pictures place (TAVIMO_SCREEN_PNG_PLACES); a root clip drawn into that copy, where on the display (pixels), and
// the pixels it changed there with the colours it left them (0xRRGGBBAA): said with the picture where they still
// show in it.
bool PlacesThisDisplay(const ViewImpl& view);
void NotePlaced(const ViewImpl& view, const std::string& clip, Float x0, Float y0, Float x1, Float y1,
                Host::HostVector<PlacedPixel>&& pixels);

namespace {

const UInt32 kCacheSide = 512;
const int kCellW = kGlyphCellW, kCellH = kGlyphCellH;
// A glyph's quad covers the first columns of its cell that glyphs draw in (6): the ink is no wider and the rest of the cell is
// blank, so a texture filter that weighs the texels around a pixel (the renderer asks for a linear one) never
// reaches the next cell's glyph. Above and below, the cells lie kCellPitchH rows apart in the cache, the glyph's
// 12 rows in the middle: the accents of capitals reach a cell's first row and the cedillas its last, and the
// blank rows between keep the filter from blending them into the cell above or below.
const int kQuadW = RomFont::kDrawnWidth;
const int kCellPitchH = 16, kCellTop = 2;

GTexture* MakeTexture(GRenderer* r, GImage* img) {
    GTexture* t = r->CreateTexture();
    if (t && !t->InitTexture(img)) {
        t->Release();
        t = nullptr;
    }
    img->Release();
    return t;
}

// A texture made for the movie, or its absence (null) when it was not made: either is kept, so a texture its
// heap had no room for is not tried again each frame. `bytes`: about what it takes, to tell whether the heap
// was short of them.
GTexture* Keep(MovieData& movie, UInt32 key, GTexture* t, const char* what, UPInt bytes) {
    movie.textures[key] = t;
    if (!t && !movie.HasRoom(bytes)) movie.TellNoRoom(what);
    return t;
}

// The ROM font's 256 cells (by the font's code, GlyphOf) laid out in rows in one A_8 texture, made once per movie like its other textures
// (so it goes with the movie, never outliving what it was made for).
GTexture* GlyphTexture(MovieData& movie, GRenderer* r) {
    const UInt32 key = 0xFFFFFFFFu;
    std::lock_guard<std::mutex> lock(movie.textureMutex);
    auto it = movie.textures.find(key);
    if (it != movie.textures.end()) return it->second;
    // The cache's texels, and as many again for the texture made of them.
    const UPInt bytes = 2 * kCacheSide * kCacheSide;
    if (!movie.HasRoom(bytes)) return Keep(movie, key, nullptr, "its text", bytes);
    GImage* img = new GImage(GImageBase::Image_A_8, kCacheSide, kCacheSide);
    for (int code = 0; code < 256; ++code) {
        int cx = (code % 64) * kCellW, cy = (code / 64) * kCellPitchH + kCellTop;
        for (int y = 0; y < kCellH; ++y)
            for (int x = 0; x < kCellW; ++x)
                img->GetScanline(UInt32(cy + y))[cx + x] = OSFontHost::GlyphTexel(UByte(code), x, y);
    }
    return Keep(movie, key, MakeTexture(r, img), "its text", bytes);
}

GTexture* BitmapTexture(MovieData& movie, GRenderer* r, UInt16 id, UInt32* w, UInt32* h) {
    const Character* c = movie.Find(id);
    if (!c || c->kind != Character::Bitmap) return nullptr;
    const BitmapChar* b = static_cast<const BitmapChar*>(c);
    *w = b->width;
    *h = b->height;
    std::lock_guard<std::mutex> lock(movie.textureMutex);
    auto it = movie.textures.find(id);
    if (it != movie.textures.end()) return it->second;
    // The texture is made from the bitmap's own pixels, not from a copy.
    GImage* img = new GImage();
    img->SetDataExternal(GImageBase::Image_ARGB_8888, b->width, b->height, b->width * 4,
                         reinterpret_cast<UByte*>(const_cast<UInt32*>(b->pixels.data())), b->pixels.size() * 4, 0);
    return Keep(movie, id, MakeTexture(r, img), "its bitmaps", b->pixels.size() * 4);
}

GColor Lerp(GColor a, GColor b, Float t) {
    auto mix = [t](UByte x, UByte y) { return UByte(x + (Float(y) - x) * t + 0.5f); };
    return GColor(mix(a.GetRed(), b.GetRed()), mix(a.GetGreen(), b.GetGreen()), mix(a.GetBlue(), b.GetBlue()),
                  mix(a.GetAlpha(), b.GetAlpha()));
}

GColor GradientAt(const FillStyle& f, Float ratio) {
    if (f.gradient.empty()) return GColor(0, 0, 0, 0);
    if (ratio <= f.gradient.front().ratio) return f.gradient.front().color;
    for (size_t i = 1; i < f.gradient.size(); ++i)
        if (ratio <= f.gradient[i].ratio) {
            Float span = Float(f.gradient[i].ratio) - f.gradient[i - 1].ratio;
            return Lerp(f.gradient[i - 1].color, f.gradient[i].color, span > 0 ? (ratio - f.gradient[i - 1].ratio) / span : 1);
        }
    return f.gradient.back().color;
}

GTexture* GradientTexture(MovieData& movie, GRenderer* r, UInt32 key, const FillStyle& f) {
    std::lock_guard<std::mutex> lock(movie.textureMutex);
    auto it = movie.textures.find(key);
    if (it != movie.textures.end()) return it->second;
    bool radial = f.type != 0x10;
    UInt32 side = radial ? 64 : 256;
    const UPInt bytes = 2 * 4 * UPInt(side) * (radial ? side : 1);
    if (!movie.HasRoom(bytes)) return Keep(movie, key, nullptr, "its gradients", bytes);
    GImage* img = new GImage(GImageBase::Image_ARGB_8888, side, radial ? side : 1);
    for (UInt32 y = 0; y < img->Height; ++y)
        for (UInt32 x = 0; x < side; ++x) {
            Float ratio;
            if (radial) {
                Float u = (x + 0.5f) / side * 2 - 1, v = (y + 0.5f) / side * 2 - 1;
                ratio = std::fmin(1.0f, std::sqrt(u * u + v * v)) * 255;
            } else {
                ratio = (x + 0.5f) / side * 255;
            }
            reinterpret_cast<UInt32*>(img->GetScanline(y))[x] = GradientAt(f, ratio).Raw;
        }
    return Keep(movie, key, MakeTexture(r, img), "its gradients", bytes);
}

// What a drawing draws, folded into one number (FNV-1a over the bytes of each thing drawn).
class Digest {
public:
    void Add(const void* data, size_t n) {
        const UByte* p = static_cast<const UByte*>(data);
        for (size_t i = 0; i < n; ++i) value_ = (value_ ^ p[i]) * 0x100000001B3ull;
    }
    template <class T>
    void Add(const T& v) {
        Add(&v, sizeof v);
    }
    // A thing drawn through `m` with the colour transform `cx`, under a tag of its kind; false (nothing added)
    // when it draws nothing visible: squashed to no area, or fully transparent.
    bool Drawn(char kind, const GMatrix2D& m, const GRenderer::Cxform& cx) {
        if (m.M_[0][0] * m.M_[1][1] - m.M_[0][1] * m.M_[1][0] == 0) return false;
        if (cx.M_[3][0] <= 0 && cx.M_[3][1] <= 0) return false;
        Add(kind);
        Add(m.M_);
        Add(cx.M_);
        return true;
    }
    UInt64 Value() const { return value_; }

private:
    UInt64 value_ = 0xCBF29CE484222325ull;
};

GRenderer::BlendType BlendOf(UByte b) {
    // The file's numbering (0 and 1 normal, 2 layer, ...) is the renderer's.
    return b <= 1 ? GRenderer::Blend_None : b <= 14 ? GRenderer::BlendType(b) : GRenderer::Blend_None;
}

// Draws a view's display list through the renderer, or, given a digest instead, adds to it what it would draw.
void ShownStage(const ViewImpl& view, Float* x0, Float* x1, Float* y0, Float* y1, GColor* background);

// A box of the stage (twips) on the display (pixels), within the view's viewport and the display (what the
// renderer draws outside them is cut off); false when nothing of it is there.
bool OnDisplay(const ViewImpl& view, const GRectF& twips, GRectF* out) {
    Float x0, x1, y0, y1;
    GColor bg;
    ShownStage(view, &x0, &x1, &y0, &y1, &bg);
    const GViewport& vp = view.viewport;
    const Float sx = Float(vp.Width) / std::fmax(x1 - x0, 1.0f), sy = Float(vp.Height) / std::fmax(y1 - y0, 1.0f);
    out->Left = std::fmax(vp.Left + (twips.Left - x0) * sx, std::fmax(Float(vp.Left), 0.0f));
    out->Right =
        std::fmin(vp.Left + (twips.Right - x0) * sx, std::fmin(Float(vp.Left + vp.Width), Float(vp.BufferWidth)));
    out->Top = std::fmax(vp.Top + (twips.Top - y0) * sy, std::fmax(Float(vp.Top), 0.0f));
    out->Bottom =
        std::fmin(vp.Top + (twips.Bottom - y0) * sy, std::fmin(Float(vp.Top + vp.Height), Float(vp.BufferHeight)));
    return out->Left < out->Right && out->Top < out->Bottom;
}

class Drawer {
public:
    Drawer(ViewImpl& v, GRenderer* r) : view_(v), r_(r) {}
    Drawer(ViewImpl& v, Digest* digest) : view_(v), r_(nullptr), digest_(digest) {}

    // Where each root clip draws, in stage twips: the bounds of the shapes, glyphs and images it draws (one
    // with nothing visible drawn is not there).
    struct Placed {
        const DisplayObject* clip;
        GRectF bounds;
    };
    void PlaceRootClips(KVector<Placed>* placed) { placed_ = placed; }

    // What the walk knows of a parent's matrix and colour transform: the identity (a child's own is then its
    // whole, with no product to make).
    enum : UByte { kPlainMatrix = 1, kPlainCxform = 2 };

    void DrawChildren(const DisplayObject* clip, const GMatrix2D& parent, const GRenderer::Cxform& parentCx, int level,
                      UByte plain = 0) {
        // Masks: a clip depth draws into the mask and covers the depths up to it.
        UInt16 maskEnd = 0;
        // A child's products, made only where one is needed.
        std::optional<GMatrix2D> product;
        std::optional<GRenderer::Cxform> concatenated;
        for (auto& c : clip->children) {
            const DisplayObject* o = c.second;
            if (maskEnd && o->depth > maskEnd) {
                Mask('d');
                maskEnd = 0;
            }
            if (!o->clipDepth && !o->visible) continue;
            UByte childPlain = 0;
            const GMatrix2D* m = Under(o->matrix, parent, plain & kPlainMatrix, kPlainMatrix, &childPlain, product,
                                       [](GMatrix2D& own, const GMatrix2D& p) { own.Append(p); });
            const GRenderer::Cxform* cx =
                Under(o->cxform, parentCx, plain & kPlainCxform, kPlainCxform, &childPlain, concatenated,
                      [](GRenderer::Cxform& own, const GRenderer::Cxform& p) { own.Concatenate(p); });
            if (o->clipDepth) {
                Mask('b');
                DrawObject(o, *m, *cx, level, childPlain);
                Mask('e');
                maskEnd = o->clipDepth;
                continue;
            }
            GRenderer::BlendType blend = BlendOf(o->blend);
            if (blend != GRenderer::Blend_None) Blend(true, blend);
            const bool placing = placed_ && level == 0;
            if (placing) drewAny_ = false;
            DrawObject(o, *m, *cx, level, childPlain);
            if (placing && drewAny_) placed_->push_back({o, drew_});
            if (blend != GRenderer::Blend_None) Blend(false, blend);
        }
        if (maskEnd) Mask('d');
    }

    // A level's clip (loadMovieNum), above the root and the levels below it.
    void DrawLevel(const DisplayObject* o) {
        if (o->visible) DrawObject(o, o->matrix, o->cxform, 0, 0);
    }

private:
    // What is drawn through `m` (its own twips `r`), in the colour transform `cx`: part of the root clip placed.
    void Drew(const GMatrix2D& m, const GRectF& r, const GRenderer::Cxform& cx) {
        if (!placed_ || (cx.M_[3][0] <= 0 && cx.M_[3][1] <= 0)) return;
        const GRectF b = m.EncloseTransform(r);
        if (!drewAny_) {
            drew_ = b;
            drewAny_ = true;
            return;
        }
        drew_.Left = std::fmin(drew_.Left, b.Left);
        drew_.Top = std::fmin(drew_.Top, b.Top);
        drew_.Right = std::fmax(drew_.Right, b.Right);
        drew_.Bottom = std::fmax(drew_.Bottom, b.Bottom);
    }

    // A mask begun ('b'), its shapes ended ('e'), or let go of ('d').
    void Mask(char what) {
        if (digest_) {
            digest_->Add(what);
        } else if (what == 'b') {
            r_->BeginSubmitMask(GRenderer::Mask_Clear);
        } else if (what == 'e') {
            r_->EndSubmitMask();
        } else {
            r_->DisableMask();
        }
    }
    void Blend(bool push, GRenderer::BlendType blend) {
        if (digest_) {
            digest_->Add(push ? 'p' : 'o');
            digest_->Add(blend);
        } else if (push) {
            r_->PushBlendMode(blend);
        } else {
            r_->PopBlendMode();
        }
    }

    // A child's matrix or colour transform under its parent's. Under the identity (`parentPlain`) a child's own is
    // its whole, and `bit` goes into *childPlain when that is the identity too; the identity leaves a parent's as
    // it is; else their product, made in `made`.
    template <class T, class Combine>
    static const T* Under(const T& own, const T& parent, bool parentPlain, UByte bit, UByte* childPlain,
                          std::optional<T>& made, Combine combine) {
        if (parentPlain) {
            if (IsIdentity(own)) *childPlain |= bit;
            return &own;
        }
        if (IsIdentity(own)) return &parent;
        made.emplace(own);
        combine(*made, parent);
        return &*made;
    }

    // The identity's bits (a compare of bytes; a -0 in place of a 0 is left to the arithmetic).
    static bool IsIdentity(const GMatrix2D& m) {
        static constexpr Float kIdentity[2][3] = {{1, 0, 0}, {0, 1, 0}};
        return std::memcmp(m.M_, kIdentity, sizeof m.M_) == 0;
    }
    static bool IsIdentity(const GRenderer::Cxform& cx) {
        static constexpr Float kIdentity[4][2] = {{1, 0}, {1, 0}, {1, 0}, {1, 0}};
        return std::memcmp(cx.M_, kIdentity, sizeof cx.M_) == 0;
    }

    void DrawObject(const DisplayObject* o, const GMatrix2D& m, const GRenderer::Cxform& cx, int level, UByte plain) {
        if (level > int(kMaxNesting)) return;
        if (o->ch) {
            switch (o->ch->kind) {
                case Character::Shape: DrawShape(o->charId, static_cast<const ShapeChar*>(o->ch), m, cx); break;
                case Character::Text: DrawStaticText(static_cast<const TextChar*>(o->ch), m, cx); break;
                case Character::EditText: DrawField(o, static_cast<const EditTextChar*>(o->ch), m, cx); break;
                default: break;
            }
        }
        if (o->image) DrawImage(o->image, m, cx);
        if (!o->children.empty()) DrawChildren(o, m, cx, level + 1, plain);
    }

    void DrawShape(UInt16 id, const ShapeChar* s, const GMatrix2D& m, const GRenderer::Cxform& cx) {
        // A shape draws what its character holds: which one, where and in what colours.
        if (digest_) {
            if (digest_->Drawn('s', m, cx)) digest_->Add(id);
            return;
        }
        Drew(m, s->bounds, cx);
        // The vertices are in the shape's vertex space: to its twips, then where it is placed.
        if (IsIdentity(s->vertexToTwips)) r_->SetMatrix(m);
        else r_->SetMatrix(InTwips(s, m));
        r_->SetCxform(cx);
        for (const Mesh& mesh : s->meshes) {
            if (mesh.fill >= s->fills.size()) continue;
            const FillStyle& f = s->fills[mesh.fill];
            GRenderer::FillTexture ft;
            if (f.type == 0x00) {
                r_->FillStyleColor(f.color);
            } else if (f.type >= 0x40) {
                UInt32 w = 1, h = 1;
                ft.pTexture = BitmapTexture(view_.movie, r_, f.bitmapId, &w, &h);
                if (!ft.pTexture) {
                    r_->FillStyleColor(GColor(0, 0, 0, 0));
                } else {
                    // Vertices to shape twips, to bitmap pixels (the inverse of the fill matrix), then to 0..1.
                    ft.TextureMatrix = FillSpace(s, f);
                    ft.TextureMatrix.AppendScaling(1.0f / w, 1.0f / h);
                    ft.WrapMode = (f.type & 1) ? GRenderer::Wrap_Clamp : GRenderer::Wrap_Repeat;
                    ft.SampleMode = (f.type & 2) ? GRenderer::Sample_Point : GRenderer::Sample_Linear;
                    r_->FillStyleBitmap(&ft);
                }
            } else {
                ft.pTexture = GradientTexture(view_.movie, r_, (UInt32(id) << 16) | (mesh.fill & 0xFFFF) | 0x80000000u, f);
                ft.TextureMatrix = FillSpace(s, f);
                ft.TextureMatrix.AppendScaling(1.0f / 32768, 1.0f / 32768);
                ft.TextureMatrix.AppendTranslation(0.5f, 0.5f);
                ft.WrapMode = GRenderer::Wrap_Clamp;
                if (ft.pTexture) r_->FillStyleBitmap(&ft);
                else r_->FillStyleColor(f.gradient.empty() ? GColor() : f.gradient[0].color);
            }
            r_->SetVertexData(mesh.vertices.data(), int(mesh.vertices.size() / 2), GRenderer::Vertex_XY16i);
            r_->SetIndexData(mesh.indices.data(), int(mesh.indices.size()), GRenderer::Index_16);
            r_->DrawIndexedTriList(0, 0, int(mesh.vertices.size() / 2), 0, int(mesh.indices.size() / 3));
        }
        r_->FillStyleDisable();
        for (const Strip& st : s->strips) {
            if (st.line >= s->lines.size()) continue;
            r_->LineStyleColor(s->lines[st.line].color);
            r_->SetVertexData(st.vertices.data(), int(st.vertices.size() / 2), GRenderer::Vertex_XY16i);
            r_->DrawLineStrip(0, int(st.vertices.size() / 2) - 1);
        }
        r_->LineStyleDisable();
        r_->SetVertexData(nullptr, 0, GRenderer::Vertex_None);
        r_->SetIndexData(nullptr, 0, GRenderer::Index_None);
    }

    // A shape's vertices through `m`, which takes its twips somewhere: `m` itself when the vertices are twips.
    static GMatrix2D InTwips(const ShapeChar* s, const GMatrix2D& m) {
        if (s->vertexToTwips == GMatrix2D::Identity) return m;
        GMatrix2D out = s->vertexToTwips;
        out.Append(m);
        return out;
    }

    // A shape's vertices to the space of one of its fills (where the fill matrix places a bitmap or gradient).
    static GMatrix2D FillSpace(const ShapeChar* s, const FillStyle& f) {
        GMatrix2D inverse;
        inverse.SetInverse(f.matrix);
        return InTwips(s, inverse);
    }

    // Glyphs of one run of text as quads of the glyph cache, each height twips high at (x, y) baseline.
    void DrawGlyphs(const KVector<TextGlyph>& glyphs, Float height, GColor color, const GMatrix2D& m,
                    const GRenderer::Cxform& cx) {
        if (digest_) {
            if (glyphs.empty() || cx.Transform(color).GetAlpha() == 0 || !digest_->Drawn('g', m, cx)) return;
            digest_->Add(height);
            digest_->Add(color.Raw);
            for (const TextGlyph& g : glyphs) {
                digest_->Add(g.code);
                digest_->Add(g.x);
                digest_->Add(g.y);
            }
            return;
        }
        GTexture* t = GlyphTexture(view_.movie, r_);
        if (!t || glyphs.empty()) return;
        // The quads go to the renderer kQuads at a time, through one buffer of the drawer's.
        if (quads_.capacity() < kQuads) quads_.reserve(kQuads);
        Float scale = height / kCellH;
        r_->SetCxform(GRenderer::Cxform::Identity);
        for (size_t first = 0; first < glyphs.size(); first += kQuads) {
            quads_.clear();
            for (size_t i = first; i < glyphs.size() && i < first + kQuads; ++i) {
                const TextGlyph& g = glyphs[i];
                const UInt16 code = g.code;
                const Float u = Float((code % 64) * kCellW) / kCacheSide;
                const Float v = Float((code / 64) * kCellPitchH + kCellTop) / kCacheSide;
                GRenderer::BitmapDesc d;
                d.Coords = GRectF(g.x, g.y - height * 0.8f, g.x + kQuadW * scale, g.y + height * 0.2f);
                d.TextureCoords = GRectF(u, v, u + Float(kQuadW) / kCacheSide, v + Float(kCellH) / kCacheSide);
                d.Color = cx.Transform(color);
                if (d.Color.GetAlpha() != 0) Drew(m, d.Coords, GRenderer::Cxform::Identity);
                quads_.push_back(d);
            }
            r_->DrawBitmaps(quads_.data(), int(quads_.size()), 0, int(quads_.size()), t, m);
        }
    }

    void DrawStaticText(const TextChar* text, const GMatrix2D& m, const GRenderer::Cxform& cx) {
        GMatrix2D tm = text->matrix;
        tm.Append(m);
        for (const TextRecord& rec : text->records) DrawGlyphs(rec.glyphs, rec.height, rec.color, tm, cx);
    }

    // The field's text laid out as its record says (TextLayout.h), as many glyphs as its movie's heap has room
    // for; the trace (when asked) says what was drawn: a character the font has no glyph for as U+FFFD, for the
    // placeholder drawn in its place, and which characters those were.
    void DrawField(const DisplayObject* o, const EditTextChar* e, const GMatrix2D& m, const GRenderer::Cxform& cx) {
        const GString& text = o->text;
        const FieldFormat format = FieldFormatOf(*o);
        const Float advance = GlyphAdvance(format.height);
        const bool pictures = !digest_ && GXHost::ScreenPictures();
        const bool tracing = !digest_ && (TracingTexts() || pictures);
        std::string drawn, notInFont;
        // The drawer's one list of a field's glyphs, kept from field to field.
        KVector<TextGlyph>& glyphs = fieldGlyphs_;
        glyphs.clear();
        FieldLines lines(format, text.c_str(), text.size());
        LaidLine line;
        bool noRoom = false;
        for (bool first = true; !noRoom && lines.Next(&line); first = false) {
            Float x = line.x;
            size_t i = line.begin;
            if (tracing && !first) drawn += '\n';
            while (i < line.end) {
                if (!GrowWithin(*GMemory::GetCurrentHeap(), glyphs, 1, kMovieHeapSlack)) {
                    view_.movie.TellNoRoom("its text");
                    noRoom = true;
                    break;
                }
                const size_t from = i;
                const UInt32 c = NextChar(text.c_str(), line.end, &i);
                UByte glyph;
                const bool inFont = GlyphOf(c, &glyph);
                glyphs.push_back({glyph, x, line.baseline});
                x += advance + (c == ' ' ? line.spaceExtra : 0);
                if (!tracing) continue;
                if (inFont) {
                    if (c == '\t') drawn += ' ';
                    else drawn.append(text.c_str() + from, i - from);
                } else {
                    drawn += "\xEF\xBF\xBD";
                    NoteNotInFont(text.c_str(), from, i, &notInFont);
                }
            }
        }
        const Stage stage = tracing ? OnStage(glyphs, format.height, m) : Stage::None;
        // Glyphs with no character to show (none, or blanks) are not off the stage.
        if (tracing)
            NoteDrawnText(view_, *o, drawn, text, noRoom ? Cut_NoRoom : lines.Cut(), notInFont, stage != Stage::Off);
        const GColor color = o->field ? o->field->style.color : e->color;
        if (pictures && NoteNewText(o, drawn, stage == Stage::On && cx.Transform(color).GetAlpha() != 0)) {
            GRectF cells, shown;
            if (CellBounds(glyphs, format.height, m, &cells) && OnDisplay(view_, cells, &shown))
                NoteTextPlace(*o, shown.Left, shown.Top, shown.Right, shown.Bottom);
        }
        DrawGlyphs(glyphs, format.height, color, m, cx);
    }

    // The bounds (stage twips) of the cells of the glyphs' characters (a space's blank aside); false for none.
    static bool CellBounds(const KVector<TextGlyph>& glyphs, Float height, const GMatrix2D& m, GRectF* out) {
        bool any = false;
        for (const TextGlyph& g : glyphs) {
            if (!Shows(g)) continue;
            const GRectF cell = Cell(g, height, m);
            if (!any) *out = cell;
            out->Left = std::fmin(out->Left, cell.Left);
            out->Top = std::fmin(out->Top, cell.Top);
            out->Right = std::fmax(out->Right, cell.Right);
            out->Bottom = std::fmax(out->Bottom, cell.Bottom);
            any = true;
        }
        return any;
    }

    // Whether a glyph has a character to show (a space's blank has none); its cell on the stage (twips).
    static bool Shows(const TextGlyph& g) { return g.code != ' ' && g.code != 0xA0; }
    static GRectF Cell(const TextGlyph& g, Float height, const GMatrix2D& m) {
        const Float width = kQuadW * height / kCellH;
        return m.EncloseTransform(GRectF(g.x, g.y - height * 0.8f, g.x + width, g.y + height * 0.2f));
    }

    // Where the glyphs' characters (a space's blank aside) are: none to show, one with its whole cell on the
    // visible stage, or all off it.
    enum class Stage { None, On, Off };
    Stage OnStage(const KVector<TextGlyph>& glyphs, Float height, const GMatrix2D& m) const {
        Float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        GColor background;
        ShownStage(view_, &x0, &x1, &y0, &y1, &background);
        const Float slack = 20;
        Stage stage = Stage::None;
        for (const TextGlyph& g : glyphs) {
            if (!Shows(g)) continue;
            stage = Stage::Off;
            const GRectF cell = Cell(g, height, m);
            if (cell.Left >= x0 - slack && cell.Right <= x1 + slack && cell.Top >= y0 - slack &&
                cell.Bottom <= y1 + slack)
                return Stage::On;
        }
        return stage;
    }

    // A field that draws a character on the screen where it drew none the display before (it was empty, hidden,
    // transparent, off the screen or not there) may ask for a picture of the screen, named after its movie. A
    // character counts when its whole cell is on the visible stage (a title sliding in from above is shown once
    // it is in). True when a picture waits for the text drawn now (its place is then said with the picture).
    bool NoteNewText(const DisplayObject* o, const std::string& drawn, bool ink) {
        const bool drewBefore = o->drewText && o->drawnInDisplay + 1 == view_.displays;
        o->drawnInDisplay = view_.displays;
        o->drewText = ink;
        if (ink && !drewBefore) GFxKitInternal::NoteNewText(view_, *o, drawn);
        return ink && GFxKitInternal::NoteTextDrawn(*o);
    }

    void DrawImage(GImageInfoBase* img, const GMatrix2D& m, const GRenderer::Cxform& cx) {
        if (digest_) {
            if (!digest_->Drawn('i', m, cx)) return;
            digest_->Add(img);
            digest_->Add(img->GetWidth());
            digest_->Add(img->GetHeight());
            return;
        }
        GTexture* t = img->GetTexture(r_);
        if (!t) return;
        GRenderer::BitmapDesc d;
        d.Coords = GRectF(0, 0, img->GetWidth() * 20.0f, img->GetHeight() * 20.0f);
        d.TextureCoords = GRectF(0, 0, 1, 1);
        d.Color = cx.Transform(GColor(255, 255, 255, 255));
        Drew(m, d.Coords, cx);
        r_->SetCxform(GRenderer::Cxform::Identity);
        r_->DrawBitmaps(&d, 1, 0, 1, t, m);
    }

    static constexpr size_t kQuads = 256;
    ViewImpl& view_;
    GRenderer* r_;
    Digest* digest_ = nullptr;
    KVector<GRenderer::BitmapDesc> quads_;
    KVector<TextGlyph> fieldGlyphs_;
    KVector<Placed>* placed_ = nullptr;
    GRectF drew_;
    bool drewAny_ = false;
};

}  // namespace

void MovieData::TellNoRoom(const char* what) {
    if (toldNoRoom) return;
    toldNoRoom = true;
    if (log)
        log->LogError("Error: movie '%s' goes without some of %s: the %lu KiB of the kit's heap it may take are spent\n",
                      url.c_str(), what, static_cast<unsigned long>(heap ? heap->GetDesc().Limit >> 10 : 0));
}

namespace {

// The part of the stage a view shows, in twips, and its background.
void ShownStage(const ViewImpl& view, Float* x0, Float* x1, Float* y0, Float* y1, GColor* background) {
    GRectF stage = view.movie.frameRect;
    GRectF visible = view.view.GetVisibleFrameRect();
    // The visible part in twips; exact fit stretches the whole stage.
    *x0 = visible.Left * 20;
    *x1 = visible.Right * 20;
    *y0 = visible.Top * 20;
    *y1 = visible.Bottom * 20;
    if (view.scaleMode == GFxMovieView::SM_ExactFit) {
        *x0 = stage.Left;
        *x1 = stage.Right;
        *y0 = stage.Top;
        *y1 = stage.Bottom;
    }
    GColor bg = view.movie.background;
    Float a = view.bgAlpha * bg.GetAlpha();
    bg.SetAlpha(UByte(a < 0 ? 0 : a > 255 ? 255 : a));
    *background = bg;
}

}  // namespace

namespace {

// The root clips placed, where they are on the display, and the pixels of the frame buffer (`before` the view
// drew, as drawn in software) that the view changed there.
void SayPlaced(const ViewImpl& view, const KVector<Drawer::Placed>& placed, const Host::HostVector<UInt32>& before,
               int width, int height) {
    Host::HostVector<UInt32> after;
    int w = 0, h = 0;
    const bool drawn = !before.empty() && GXHost::EfbColours(&after, &w, &h) && w == width && h == height;
    for (const Drawer::Placed& p : placed) {
        GRectF shown;
        if (!OnDisplay(view, p.bounds, &shown)) continue;
        Host::HostVector<PlacedPixel> pixels;
        // The pixels whose centres lie in the box.
        const int x0 = std::max(0, int(std::ceil(shown.Left - 0.5f))), x1 = std::min(w, int(std::ceil(shown.Right - 0.5f)));
        const int y0 = std::max(0, int(std::ceil(shown.Top - 0.5f))), y1 = std::min(h, int(std::ceil(shown.Bottom - 0.5f)));
        for (int y = y0; drawn && y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const size_t at = size_t(y) * size_t(w) + size_t(x);
                if (after[at] != before[at]) pixels.push_back({UInt16(x), UInt16(y), after[at]});
            }
        NotePlaced(view, p.clip->Path(), shown.Left, shown.Top, shown.Right, shown.Bottom, std::move(pixels));
    }
}

}  // namespace

void DisplayView(ViewImpl& view) {
    GFxRenderConfig* config = view.movie.renderConfig;
    GRenderer* r = config ? config->GetRenderer() : nullptr;
    if (!r || !view.started) return;
    // The program's sends since the last display are weighed against what this one draws.
    WeighSends(view);
    Float x0, x1, y0, y1;
    GColor bg;
    ShownStage(view, &x0, &x1, &y0, &y1, &bg);
    ++view.displays;
    r->BeginDisplay(bg, view.viewport, x0, x1, y0, y1);
    Drawer drawer(view, r);
    KVector<Drawer::Placed> placed;
    const bool placing = PlacesThisDisplay(view);
    // (The frame buffer as the views before this one left it: where this one's clips show is what it changed.)
    Host::HostVector<UInt32> before;
    int width = 0, height = 0;
    if (placing) {
        drawer.PlaceRootClips(&placed);
        if (!GXHost::EfbColours(&before, &width, &height)) before.clear();
    }
    drawer.DrawChildren(view.root, GMatrix2D(), GRenderer::Cxform(), 0, Drawer::kPlainMatrix | Drawer::kPlainCxform);
    for (auto& level : view.levels) drawer.DrawLevel(level.second);
    r->EndDisplay();
    if (placing) SayPlaced(view, placed, before, width, height);
}

UInt64 DrawnDigest(ViewImpl& view) {
    Digest digest;
    if (!view.started) return digest.Value();
    // The bound fields as they would be drawn: showing their variables as they are now.
    view.RefreshFields();
    Float stage[4];
    GColor bg;
    ShownStage(view, &stage[0], &stage[1], &stage[2], &stage[3], &bg);
    digest.Add(stage);
    digest.Add(bg.Raw);
    Drawer(view, &digest).DrawChildren(view.root, GMatrix2D(), GRenderer::Cxform(), 0,
                                       Drawer::kPlainMatrix | Drawer::kPlainCxform);
    return digest.Value();
}

}  // namespace GFxKitInternal
