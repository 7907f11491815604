// The console renderer's fill styles (the colour programmes of the GPU's combiner stages) and geometry
// submission (triangle lists, line strips and bitmap quads in immediate mode).
#include <algorithm>
#include <cstring>

#include "Core/Plat/Scaleform/Wii/GRendererWiiImpl.h"

namespace {

// A primitive's vertex count goes to GXBegin as 16 bits. 15000 triangles are 45000 vertices, which
// fits; a limit above 21845 triangles would wrap the count.
const int kMaxTrianglesPerPrimitive = 15000;
const int kMaxSegmentsPerStrip = 65534;  // 65535 vertices, the most one primitive counts
// 16383 quads are 65532 vertices; one quad more would make 65536, which wraps to 0 in the 16-bit
// count.
const int kMaxQuadsPerPrimitive = 16383;

// The cast is unchecked, so the texture must be a GTextureWiiImpl. Const is dropped because
// binding rewrites the wrap mode in the texture's own descriptor and drawing stores its last fence
// there. A null pointer stays null.
GTextureWiiImpl* Native(const GTexture* t) { return const_cast<GTextureWiiImpl*>(static_cast<const GTextureWiiImpl*>(t)); }

// What one combiner stage can read: a generated texture coordinate, the texture map sampled with
// it, and a rasterised colour channel. The NULL values mark an input the stage does not use.
struct Order {
    GXTexCoordID coord;
    GXTexMapID map;
    GXRasChannel chan;
};
const Order kRas0 = {GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0_RAS};
const Order kRas1 = {GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR1A1_RAS};
const Order kNone = {GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL};

// One combiner stage: colour = d + (1 - c) a + c b, alpha likewise, added, scale 1.
void Stage(int stage, Order o, GXTevColorArg ca, GXTevColorArg cb, GXTevColorArg cc, GXTevColorArg cd, GXTevAlphaArg aa,
           GXTevAlphaArg ab, GXTevAlphaArg ac, GXTevAlphaArg ad, bool clamp) {
    const GXTevStageID s = GXTevStageID(stage);
    GXSetTevOrder(s, o.coord, o.map, o.chan);
    GXSetTevColorIn(s, ca, cb, cc, cd);
    GXSetTevAlphaIn(s, aa, ab, ac, ad);
    // The result goes to GX_TEVPREV in each stage, which is how the next stage finds it as CPREV
    // and APREV. With `clamp` it is held to 0..255; without, it keeps the register's signed range.
    GXSetTevColorOp(s, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, clamp, GX_TEVPREV);
    GXSetTevAlphaOp(s, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, clamp, GX_TEVPREV);
}

// The colour transform applied to the previous result by stage `stage`; returns the stage count after it.
int TransformStage(int stage, const GRenderer::Cxform& cx) {
    // The registers must hold this transform before the draw: the stage computes previous * C1 +
    // C0, with the multipliers in register 1 and the addends in register 0. The caller must use
    // the returned count as its next free stage, or it overwrites this one.
    GRendererWiiImpl::LoadCxformRegisters(cx);
    Stage(stage, kRas0, GX_CC_ZERO, GX_CC_CPREV, GX_CC_C1, GX_CC_C0, GX_CA_ZERO, GX_CA_APREV, GX_CA_A1, GX_CA_A0, true);
    return stage + 1;
}

// With lighting off the channel passes its material colour straight through: the one set by
// GXSetChanMatColor for GX_SRC_REG, the vertex's own colour for GX_SRC_VTX.
void Unlit(GXChannelID chan, GXColorSrc src) {
    GXSetChanCtrl(chan, GX_FALSE, src, src, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
}

// Binds a fill's texture into map `index` with its wrap mode and its texture matrix on the vertex position.
void BindFill(const GRenderer::FillTexture& f, int index) {
    GTextureWiiImpl* t = Native(f.pTexture);
    const GXTexWrapMode wrap = f.WrapMode == GRenderer::Wrap_Clamp ? GX_CLAMP : GX_REPEAT;
    // The wrap mode is part of the texture object, so it must be set before GXLoadTexObj sends the
    // object. It stays changed in the shared texture, which is why each binding sets it again.
    GXInitTexObjWrapMode(&t->Tex, wrap, wrap);
    GXLoadTexObj(&t->Tex, GXTexMapID(index));
    const GMatrix2D& m = f.TextureMatrix;
    // The 2x3 matrix keeps its translation in the third column, while GX wants it in the fourth,
    // with z in the third. A row of 0.5, 0, 3 becomes 0.5, 0, 0, 3, so a vertex at x = 10 gets s =
    // 0.5 * 10 + 3 = 8.
    Mtx tm = {{m.M_[0][0], m.M_[0][1], 0.0f, m.M_[0][2]}, {m.M_[1][0], m.M_[1][1], 0.0f, m.M_[1][2]}, {0, 0, 1, 0}};
    const uint32_t slot = index ? GX_TEXMTX1 : GX_TEXMTX0;
    GXLoadTexMtxImm(tm, slot, GX_MTX2x4);
    // The coordinate is generated from the vertex position, so shape vertices carry no texture
    // coordinates. Coordinate, map and matrix slot share `index`; two fills bound with the same
    // index would replace each other.
    GXSetTexCoordGen2(GXTexCoordID(index), GX_TG_MTX2x4, GX_TG_POS, slot, GX_FALSE, GX_PTIDENTITY);
}

// A fill without a texture answers false and is not dereferenced.
bool IsAlphaTexture(const GRenderer::FillTexture& f) { return f.pTexture && Native(f.pTexture)->IsAlpha; }

// Row 3 is alpha and column 0 the multiplier: a negative alpha multiplier becomes 0, and the other
// entries pass unchanged.
GRenderer::Cxform BitmapCxform(const GRenderer::Cxform& cx) {
    GRenderer::Cxform out = cx;
    if (out.M_[3][0] < 0.0f) out.M_[3][0] = 0.0f;
    return out;
}

// The cast keeps the low eight bits after the shift: 0x80402010 with shift 8 gives 0x20.
uint8_t ColourByte(UInt32 word, int shift) { return uint8_t(word >> shift); }

}  // namespace

// The comparison is exact. A transform that is off by the smallest amount counts as a real one and
// merely costs the textured Gouraud fills a further combiner stage.
bool GRendererWiiImpl::IsIdentity(const Cxform& cx) {
    for (int i = 0; i < 4; ++i)
        if (cx.M_[i][0] != 1.0f || cx.M_[i][1] != 0.0f) return false;
    return true;
}

void GRendererWiiImpl::LoadCxformRegisters(const Cxform& cx) {
    // Addends in colour units into the signed 10-bit register; multipliers into 8 bits, held to 0..1.
    auto add = [](Float v) { return int16_t(std::clamp(int(v), -1024, 1023)); };
    // The product is cut, not rounded: 0.5 gives 127 and 1.0 gives 255. A multiplier of 2.0 gives
    // 510 and is held to 255, so it acts like 1.0.
    auto mul = [](Float v) { return uint8_t(std::clamp(int(v * 255.0f), 0, 255)); };
    // Rows 0 to 3 are red, green, blue and alpha. The stages read these two registers as C0/A0
    // (addends) and C1/A1 (multipliers); swapping them here would swap the roles in each stage
    // that applies a transform.
    GXSetTevColorS10(GX_TEVREG0, GXColorS10{add(cx.M_[0][1]), add(cx.M_[1][1]), add(cx.M_[2][1]), add(cx.M_[3][1])});
    GXSetTevColor(GX_TEVREG1, GXColor{mul(cx.M_[0][0]), mul(cx.M_[1][0]), mul(cx.M_[2][0]), mul(cx.M_[3][0])});
}

// ---- fill styles -----------------------------------------------------------------------------------------

void GRendererWiiImpl::LineStyleDisable() {
    // CurrentStyles keeps the fill in slot 0, the line in slot 1 and the style DrawBitmaps builds
    // in slot 2, so drawing bitmaps leaves the fill and line styles as they were.
    CurrentStyles[1].Mode = FM_None;
    CurrentStyles[1].Fill.pTexture = nullptr;
}

void GRendererWiiImpl::FillStyleDisable() {
    CurrentStyles[0].Mode = FM_None;
    CurrentStyles[0].Fill.pTexture = nullptr;
}

void GRendererWiiImpl::LineStyleColor(GColor color) {
    CurrentStyles[1].Mode = FM_Color;
    CurrentStyles[1].Color = CurrentCxform.Transform(color);
}

// The colour is transformed here, on the CPU, with the transform current at this call. A later
// change of CurrentCxform does not reach a colour style already set.
void GRendererWiiImpl::FillStyleColor(GColor color) {
    CurrentStyles[0].Mode = FM_Color;
    CurrentStyles[0].Color = CurrentCxform.Transform(color);
}

// Texels can only be transformed on the GPU, so the style keeps a copy of the current transform
// and Apply loads it into the combiner registers. A null `fill` is replaced by a default
// FillTexture instead of being read.
void GRendererWiiImpl::FillStyleBitmap(const FillTexture* fill) {
    GFxFillStyle& s = CurrentStyles[0];
    s.Mode = FM_Bitmap;
    s.Color = GColor(0xFFFFFFFFu);
    s.Fill = fill ? *fill : FillTexture();
    s.BitmapColorTransform = BitmapCxform(CurrentCxform);
}

void GRendererWiiImpl::FillStyleGouraud(GouraudFillType type, const FillTexture* t0, const FillTexture* t1,
                                        const FillTexture*) {
    GFxFillStyle& s = CurrentStyles[0];
    // Only the first two textures are drawn: a call with the third alone has no texture to take.
    if (t0 || t1) {
        // With `t1` alone, the same texture ends up as both the first and the second one.
        FillStyleBitmap(t0 ? t0 : t1);
    } else {
        s.BitmapColorTransform = BitmapCxform(CurrentCxform);
        s.Fill.pTexture = nullptr;
    }
    // A second texture from an earlier call is never drawn again.
    s.Fill2 = t1 ? *t1 : FillTexture();
    // The mode must be set after FillStyleBitmap, which leaves FM_Bitmap behind.
    s.Mode = FM_Gouraud;
    s.GouraudType = type;
}

// Colour and texture coordinates come from the quad's vertices, so the fill matrix is set to
// identity and takes no part in the drawing. The transform is taken at the time of the call.
void GRendererWiiImpl::GFxFillStyle::SetBitmapText(GTexture* texture, const Cxform& cx) {
    Mode = FM_BitmapText;
    Color = GColor(0xFFFFFFFFu);
    Fill.pTexture = texture;
    Fill.TextureMatrix.SetIdentity();
    Fill.WrapMode = Wrap_Clamp;
    Fill.SampleMode = Sample_Linear;
    BitmapColorTransform = BitmapCxform(cx);
}

// One record is shared by all renderer objects, as they all write to the same GX state.
GRendererWiiImpl::SentColorFill GRendererWiiImpl::SentFill;

// Programmes GX for this style: blend mode, colour channels, texture bindings, then combiner
// stages numbered from 0. The stage and coordinate counts are sent once at the end, when the
// branches have settled them. A mask draw leaves early with its own single-stage set-up.
void GRendererWiiImpl::GFxFillStyle::Apply(GRendererWiiImpl* r, const GMatrix2D&) const {
    // A plain colour fill under the blend of the last one sent finds its set-up on GX already.
    if (AlreadySent(r)) return;
    SentColorFill& sent = SentFill;
    const bool plainColour = Mode == FM_Color && r->DrawingMasks <= 0;
    // The record is cleared before GX is touched, so after a mask, texture or Gouraud set-up the
    // next plain colour is sent in full. Only a finished plain colour set-up makes it valid again.
    sent.Valid = false;
    if (r->DrawingMasks > 0) {
        // Mask shapes: depth only; black at alpha 10, never written.
        GXSetNumChans(1);
        GXSetTevSwapMode(GX_TEVSTAGE1, GX_TEV_SWAP0, GX_TEV_SWAP0);
        GXSetNumTexGens(0);
        GXSetNumTevStages(1);
        GXSetTevColorS10(GX_TEVREG0, GXColorS10{0, 0, 0, 10});
        // All colour inputs are zero and alpha comes from the addend register alone, so neither
        // vertex colours nor textures matter to a mask.
        Stage(0, kRas0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_A0,
              false);
        return;
    }
    r->ApplyBlendMode(r->BlendMode);
    // `n` counts the combiner stages and `g` the generated texture coordinates. A branch that adds
    // a stage must raise `n`, or GX does not run that stage.
    int n = 0, g = 0;
    const bool identity = IsIdentity(BitmapColorTransform);
    switch (Mode) {
        case FM_None:
            break;
        case FM_Color:
            GXSetNumChans(1);
            // The colour comes from the channel's register, so one set-up serves vertices with or
            // without colours of their own.
            Unlit(GX_COLOR0A0, GX_SRC_REG);
            GXSetChanMatColor(GX_COLOR0A0, GXColor{Color.GetRed(), Color.GetGreen(), Color.GetBlue(), Color.GetAlpha()});
            GXSetTevSwapMode(GX_TEVSTAGE1, GX_TEV_SWAP0, GX_TEV_SWAP0);
            Stage(0, kRas0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA,
                  false);
            n = 1;
            break;
        case FM_Bitmap:
            GXSetNumChans(1);
            GXSetTevSwapMode(GX_TEVSTAGE1, GX_TEV_SWAP0, GX_TEV_SWAP0);
            if (!Fill.pTexture) break;
            LoadCxformRegisters(BitmapColorTransform);
            BindFill(Fill, 0);
            // Result = texel * multiplier + addend. An alpha texture has its colour input replaced
            // by one, leaving multiplier + addend: with multiplier 0 and addend 128 the whole
            // bitmap is grey 128, and the texels shape only the alpha.
            Stage(0, {GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL}, GX_CC_ZERO,
                  IsAlphaTexture(Fill) ? GX_CC_ONE : GX_CC_TEXC, GX_CC_C1, GX_CC_C0, GX_CA_ZERO, GX_CA_TEXA, GX_CA_A1,
                  GX_CA_A0, true);
            n = 1, g = 1;
            break;
        case FM_BitmapText:
            Unlit(GX_COLOR0A0, GX_SRC_VTX);
            GXSetNumChans(1);
            GXSetTevSwapMode(GX_TEVSTAGE1, GX_TEV_SWAP0, GX_TEV_SWAP0);
            if (!Fill.pTexture) break;
            LoadCxformRegisters(BitmapColorTransform);
            {
                GTextureWiiImpl* t = Native(Fill.pTexture);
                GXInitTexObjWrapMode(&t->Tex, GX_CLAMP, GX_CLAMP);
                GXLoadTexObj(&t->Tex, GX_TEXMAP0);
                // Bitmap quads carry their own texture coordinates, so these are passed on through
                // the identity matrix instead of being made from the position as in BindFill.
                GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
                if (t->IsAlpha) {
                    // The vertex colour is transformed first, and the second stage multiplies its
                    // alpha by the texel's. In the other order an alpha addend of 50 would show
                    // around the glyph; here a texel alpha of 0 still gives 0.
                    Stage(0, kRas0, GX_CC_ZERO, GX_CC_RASC, GX_CC_C1, GX_CC_C0, GX_CA_ZERO, GX_CA_RASA, GX_CA_A1,
                          GX_CA_A0, true);
                    Stage(1, {GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0_RAS}, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO,
                          GX_CC_CPREV, GX_CA_ZERO, GX_CA_TEXA, GX_CA_APREV, GX_CA_ZERO, true);
                    n = 2;
                } else {
                    // A texture with colours of its own replaces the vertex colour, which
                    // DrawBitmapRun leaves out of the stream for such textures.
                    Stage(0, {GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0_RAS}, GX_CC_ZERO, GX_CC_TEXC, GX_CC_C1, GX_CC_C0,
                          GX_CA_ZERO, GX_CA_TEXA, GX_CA_A1, GX_CA_A0, true);
                    n = 1;
                }
                g = 1;
            }
            break;
        case FM_Gouraud: {
            // Channel 0 carries the first vertex colour and channel 1 the second. In the branches
            // that read channel 1, its alpha scales the fill's alpha or its value weighs two
            // inputs against each other.
            Unlit(GX_COLOR0A0, GX_SRC_VTX);
            Unlit(GX_COLOR1A1, GX_SRC_VTX);
            const Order tex0ras0 = {GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0_RAS};
            if (!Fill.pTexture) {
                GXSetTevSwapMode(GX_TEVSTAGE1, GX_TEV_SWAP0, GX_TEV_SWAP0);
                LoadCxformRegisters(BitmapColorTransform);
                Stage(0, kRas0, GX_CC_ZERO, GX_CC_RASC, GX_CC_C1, GX_CC_C0, GX_CA_ZERO, GX_CA_RASA, GX_CA_A1, GX_CA_A0,
                      true);
                // This format has one colour per vertex, so there is no second channel to read.
                // Otherwise a second stage multiplies the transformed alpha by channel 1's alpha.
                if (r->VertexFmt == Vertex_XY16iC32) {
                    GXSetNumChans(1);
                    n = 1;
                } else {
                    GXSetNumChans(2);
                    Stage(1, kRas1, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV, GX_CA_ZERO, GX_CA_APREV,
                          GX_CA_RASA, GX_CA_ZERO, true);
                    n = 2;
                }
                break;
            }
            if (GouraudType == GFill_1Texture || (GouraudType == GFill_Color)) {
                GXSetNumChans(1);
                BindFill(Fill, 0);
                GXSetTevSwapMode(GX_TEVSTAGE1, GX_TEV_SWAP0, GX_TEV_SWAP0);
                // Without a transform, one stage takes the texel's colour and multiplies its alpha
                // by the vertex alpha. A transform uses up the inputs of stage 0, so the vertex
                // alpha moves to stage 1, where it also scales the alpha addend.
                if (identity) {
                    Stage(0, tex0ras0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC, GX_CA_ZERO, GX_CA_TEXA,
                          GX_CA_RASA, GX_CA_ZERO, true);
                    n = 1;
                } else {
                    LoadCxformRegisters(BitmapColorTransform);
                    Stage(0, {GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL}, GX_CC_ZERO,
                          IsAlphaTexture(Fill) ? GX_CC_ONE : GX_CC_TEXC, GX_CC_C1, GX_CC_C0, GX_CA_ZERO, GX_CA_TEXA,
                          GX_CA_A1, GX_CA_A0, true);
                    Stage(1, kRas0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV, GX_CA_ZERO, GX_CA_APREV,
                          GX_CA_RASA, GX_CA_ZERO, true);
                    n = 2;
                }
                g = 1;
            } else if (GouraudType == GFill_1TextureColor) {
                GXSetNumChans(2);
                BindFill(Fill, 0);
                Stage(0, kRas0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO,
                      GX_CA_RASA, true);
                // Stage 1 reads the rasterised colour through swap table 1 here. The setting stays
                // on GX after the draw, which is why the other branches put table 0 back.
                GXSetTevSwapMode(GX_TEVSTAGE1, GX_TEV_SWAP1, GX_TEV_SWAP0);
                // The second vertex colour weighs vertex colour against texel: with 200 from stage
                // 0 and a texel of 100, weight 0 gives 200, half gives about 150 and full gives
                // 100.
                Stage(1, {GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR1A1_RAS}, GX_CC_CPREV,
                      IsAlphaTexture(Fill) ? GX_CC_ONE : GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO, GX_CA_APREV, GX_CA_TEXA,
                      GX_CA_RASA, GX_CA_ZERO, true);
                n = 2;
                if (!identity) n = TransformStage(2, BitmapColorTransform);
                // The second channel's alpha is applied last, after any transform, so an alpha
                // addend is scaled by it too. This takes stage 2 for an identity transform, and
                // stage 3 otherwise, as `n` says.
                Stage(n, kRas1, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV, GX_CA_ZERO, GX_CA_APREV, GX_CA_RASA,
                      GX_CA_ZERO, true);
                ++n;
                g = 1;
            } else {
                // Two textures (the third is not drawn); without a second texture the second input is white.
                GXSetNumChans(2);
                GXSetTevSwapMode(GX_TEVSTAGE1, GX_TEV_SWAP1, GX_TEV_SWAP0);
                BindFill(Fill, 0);
                const bool second = Fill2.pTexture != nullptr;
                if (second) BindFill(Fill2, 1);
                Stage(0, tex0ras0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, IsAlphaTexture(Fill) ? GX_CC_ONE : GX_CC_TEXC,
                      GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA, true);
                // Stage 1 uses this constant 1 as the second input's alpha when there is no second
                // texture, so the missing texture counts as opaque white.
                GXSetTevKAlphaSel(GX_TEVSTAGE1, GX_TEV_KASEL_1);
                // The second texture is input a and the first is input b, so full weight shows the
                // first texture and weight 0 the second. This is the reverse of the
                // texture-and-colour branch, where full weight shows the texture.
                Stage(1,
                      second ? Order{GX_TEXCOORD1, GX_TEXMAP1, GX_COLOR1A1_RAS}
                             : Order{GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR1A1_RAS},
                      (second && !IsAlphaTexture(Fill2)) ? GX_CC_TEXC : GX_CC_ONE, GX_CC_CPREV, GX_CC_RASC, GX_CC_ZERO,
                      second ? GX_CA_TEXA : GX_CA_KONST, GX_CA_APREV, GX_CA_RASA, GX_CA_ZERO, true);
                n = 2;
                if (!identity) n = TransformStage(2, BitmapColorTransform);
                // The count must match the bindings: coordinate 1 is generated only when a second
                // texture was bound.
                g = second ? 2 : 1;
            }
            break;
        }
    }
    if (r->BlendMode == Blend_Multiply || r->BlendMode == Blend_Subtract || r->RenderMode == 2) {
        // A closing stage multiplies the colour by its own alpha and passes the alpha on
        // unchanged: colour 200 at alpha 128 becomes about 100, and a fully transparent pixel
        // becomes black.
        Stage(n, kRas0, GX_CC_ZERO, GX_CC_CPREV, GX_CC_APREV, GX_CC_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO,
              GX_CA_APREV, false);
        ++n;
    }
    GXSetNumTevStages(uint8_t(n));
    GXSetNumTexGens(uint8_t(g));
    // The record holds the values this set-up was made from. If the plain colour set-up comes to
    // depend on another piece of state, that must join the record, or a later fill could be
    // skipped wrongly.
    if (plainColour) sent = {true, Color, r->BlendMode, r->RenderMode, r->usePremulitpiedAlpha_};
}

// ---- geometry --------------------------------------------------------------------------------------------

void GRendererWiiImpl::SetVertexData(const void* vertices, int, VertexFormat vf, CacheProvider*) {
    // Only the pointer is kept, so the vertices must stay alive and in place until the draws that
    // use them have returned. The same holds for the indices below.
    pVertexData = vertices;
    VertexFmt = vf;
}

void GRendererWiiImpl::SetIndexData(const void* indices, int, IndexFormat inf, CacheProvider*) {
    pIndexData = indices;
    IndexFmt = inf;
}

void GRendererWiiImpl::DrawIndexedTriList(int baseVertexIndex, int minVertexIndex, int numVertices, int startIndex,
                                          int triangleCount) {
    if (!ModeSet || !pVertexData || !pIndexData || IndexFmt != Index_16 || triangleCount <= 0) return;
    if (!CurRenderTargetSet) CheckRenderTarget();
    if (triangleCount > kMaxTrianglesPerPrimitive) {
        // Too long a list is split by recursion: 40000 triangles go as 15000, 15000 and 10000, the
        // start index moving on by 45000 each time. Each part sets up its own state and adds to
        // the statistics itself.
        DrawIndexedTriList(baseVertexIndex, minVertexIndex, numVertices, startIndex, kMaxTrianglesPerPrimitive);
        DrawIndexedTriList(baseVertexIndex, minVertexIndex, numVertices, startIndex + 3 * kMaxTrianglesPerPrimitive,
                           triangleCount - kMaxTrianglesPerPrimitive);
        return;
    }
    if (!DrawingMasks && StencilCounter > 0) GXInvalidateTexAll();
    int stride;
    GXVtxFmt fmt;
    // A vertex is two 16-bit coordinates (4 bytes), then a colour word (8), then a second colour
    // word (12). An unknown format leaves here, before the style or any vertex is sent.
    switch (VertexFmt) {
        case Vertex_XY16i:
            stride = 4, fmt = GX_VTXFMT0;
            break;
        case Vertex_XY16iC32:
            stride = 8, fmt = GX_VTXFMT2;
            break;
        case Vertex_XY16iCF32:
            stride = 12, fmt = GX_VTXFMT3;
            break;
        default:
            return;
    }
    // The base is added once to the pointer, so the indices count from that vertex: with base 100
    // and stride 8, index 2 is read at byte 816.
    const UByte* vertices = static_cast<const UByte*>(pVertexData) + UPInt(baseVertexIndex) * stride;
    const UInt16* indices = static_cast<const UInt16*>(pIndexData) + startIndex;
    const GFxFillStyle& style = CurrentStyles[0];
    if (!style.AlreadySent(this)) style.Apply(this, CurrentMatrix);
    ApplyMatrix(CurrentMatrix);
    GXClearVtxDesc();
    DCFlushRange(const_cast<UByte*>(vertices), UInt32(numVertices > 0 ? numVertices * stride : 0));
    GXInvalidateVtxCache();
    // The single-texture Gouraud fill reads only channel 0, so for this format the second colour
    // word is sent in place of the first, and the vertex goes out in the one-colour format.
    const bool factorOnly =
        VertexFmt == Vertex_XY16iCF32 && style.Mode == FM_Gouraud && style.GouraudType == GFill_1Texture;
    if (factorOnly) fmt = GX_VTXFMT2;
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    if (VertexFmt != Vertex_XY16i) GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    if (VertexFmt == Vertex_XY16iCF32 && !factorOnly) GXSetVtxDesc(GX_VA_CLR1, GX_DIRECT);
    // GX expects exactly this many vertices before GXEnd, each with the attributes enabled above
    // in the order position, colour 0, colour 1. A vertex skipped in the loops below would shift
    // the rest of the stream.
    GXBegin(GX_TRIANGLES, fmt, uint16_t(3 * triangleCount));
    // Positions alone, as every shape of a movie is drawn: the format is read once, not at each vertex.
    const int count = 3 * triangleCount;
    const bool positionsOnly = VertexFmt == Vertex_XY16i;
    if (positionsOnly)
        for (const UInt16* index = indices; index != indices + count; ++index) {
            SInt16 xy[2];
            // Copying the bytes asks no alignment of the caller's vertex data.
            std::memcpy(xy, vertices + UPInt(*index) * 4, 4);
            GXPosition2s16(xy[0], xy[1]);
        }
    for (int i = 0; !positionsOnly && i < count; ++i) {
        const UByte* v = vertices + UPInt(indices[i]) * stride;
        SInt16 xy[2];
        std::memcpy(xy, v, 4);
        GXPosition2s16(xy[0], xy[1]);
        UInt32 c = 0, f = 0;
        std::memcpy(&c, v + 4, 4);
        if (VertexFmt == Vertex_XY16iCF32) std::memcpy(&f, v + 8, 4);
        const UInt32 first = factorOnly ? f : c;
        // The word reads 0xAABBGGRR.
        GXColor4u8(ColourByte(first, 0), ColourByte(first, 8), ColourByte(first, 16), ColourByte(first, 24));
        if (VertexFmt == Vertex_XY16iCF32 && !factorOnly)
            GXColor4u8(ColourByte(f, 0), ColourByte(f, 8), ColourByte(f, 16), ColourByte(f, 24));
    }
    GXEnd();
    RenderStats.Triangles += UInt(triangleCount);
    TriangleCnt += UInt(triangleCount);
    RenderStats.Primitives += 1;
    DPTriangleCnt += 1;
    // Both comparisons pass, so whatever is drawn next starts without an alpha test.
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
}

void GRendererWiiImpl::DrawLineStrip(int baseVertexIndex, int lineCount) {
    if (!ModeSet) return;
    CheckRenderTarget();
    if (!pVertexData || lineCount <= 0) return;
    if (!CurrentStyles[1].AlreadySent(this)) CurrentStyles[1].Apply(this, CurrentMatrix);
    ApplyMatrix(CurrentMatrix);
    if (VertexFmt != Vertex_XY16i) return;
    // The base counts vertices, and each has two 16-bit values, so base 10 starts at element 20.
    const SInt16* v = static_cast<const SInt16*>(pVertexData) + UPInt(baseVertexIndex) * 2;
    // Long strips go as several primitives that share their end vertices.
    for (int first = 0; first < lineCount; first += kMaxSegmentsPerStrip) {
        // 70000 lines go as 65534 segments (vertices 0 to 65534), then 4466 starting again at
        // vertex 65534. Sharing that vertex keeps the line unbroken.
        const int segments = std::min(kMaxSegmentsPerStrip, lineCount - first);
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
        GXBegin(GX_LINESTRIP, GX_VTXFMT6, uint16_t(segments + 1));
        // The loop includes its end index because a strip of `segments` lines has one vertex more.
        // The format takes three coordinates, so z is sent as 0.
        for (int i = first; i <= first + segments; ++i) GXPosition3s16(v[i * 2], v[i * 2 + 1], 0);
        GXEnd();
        RenderStats.Primitives += 1;
        DPLineCnt += 1;
    }
    RenderStats.Lines += UInt(lineCount);
    LineCnt += UInt(lineCount);
}

void GRendererWiiImpl::DrawBitmaps(BitmapDesc* list, int, int startIndex, int count, const GTexture* texture,
                                   const GMatrix2D& m, CacheProvider*) {
    if (!ModeSet || !list || !texture || count <= 0) return;
    CheckRenderTarget();
    if (!DrawingMasks && StencilCounter > 0) GXInvalidateTexAll();
    GFxFillStyle& style = CurrentStyles[2];
    style.SetBitmapText(const_cast<GTexture*>(texture), CurrentCxform);
    style.Apply(this, m);
    // The quads are placed by the caller's matrix, not by CurrentMatrix.
    ApplyMatrix(m);
    const bool alpha = Native(texture)->IsAlpha;
    // 20000 bitmaps go as runs of 16383 and 3617; the style and matrix set above serve all the
    // runs.
    for (int first = 0; first < count; first += kMaxQuadsPerPrimitive)
        DrawBitmapRun(list + startIndex + first, std::min(kMaxQuadsPerPrimitive, count - first), alpha);
    RenderStats.Triangles += UInt(2 * count);
    TriangleCnt += UInt(2 * count);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    GTextureWiiImpl* t = Native(texture);
    // The fence is set after the last quad, so waiting for it covers all the runs just sent.
    // Setting it earlier would let a texture update overtake quads still reading the texels.
    if (pRenderSync && t->pTexData) t->LastUse = pRenderSync->SetFence();
}

// Sends one primitive, so `count` must not exceed kMaxQuadsPerPrimitive. The style and matrix must
// already be set, and `alpha` must be the texture's own flag, since Apply chose by it whether the
// vertex colour is read.
void GRendererWiiImpl::DrawBitmapRun(const BitmapDesc* list, int count, bool alpha) {
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    if (alpha) GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXBegin(GX_QUADS, GX_VTXFMT4, uint16_t(4 * count));
    for (int i = 0; i < count; ++i) {
        const BitmapDesc& b = list[i];
        // The four arrays list the corners in the same order: left top, right top, right bottom,
        // left bottom. Changing one alone would twist the quad or its image.
        const Float xs[4] = {b.Coords.Left, b.Coords.Right, b.Coords.Right, b.Coords.Left};
        const Float ys[4] = {b.Coords.Top, b.Coords.Top, b.Coords.Bottom, b.Coords.Bottom};
        const Float ss[4] = {b.TextureCoords.Left, b.TextureCoords.Right, b.TextureCoords.Right, b.TextureCoords.Left};
        const Float ts[4] = {b.TextureCoords.Top, b.TextureCoords.Top, b.TextureCoords.Bottom, b.TextureCoords.Bottom};
        for (int k = 0; k < 4; ++k) {
            // Position, colour, texture coordinate is the order GX reads them in, and the colour
            // is sent under the same condition that enabled it in the descriptor.
            GXPosition2f32(xs[k], ys[k]);
            if (alpha) GXColor4u8(b.Color.GetRed(), b.Color.GetGreen(), b.Color.GetBlue(), b.Color.GetAlpha());
            GXTexCoord2f32(ss[k], ts[k]);
        }
    }
    GXEnd();
    RenderStats.Primitives += 1;
    DPTriangleCnt += 1;
}
