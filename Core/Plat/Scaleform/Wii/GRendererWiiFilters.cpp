// The console renderer's filters: box blurs of up to eight samples per pass (with the drop-shadow and glow
// composition), and colour matrices.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Core/Plat/Scaleform/Wii/GRendererWiiImpl.h"

namespace {

// One pass's kernel: samples at -bx, -bx + 1, ..., bx (and the same in y) with bx = floor(BlurX - 1) / 2,
// (1 + 2 bx) x (1 + 2 by) of them; an even blur size puts them between texels.
struct Kernel {
    float bx, by;
    int nx, ny, n;
};

// Sizes below 2 clamp to a single centred sample, so a blur of 0 or 1 leaves that axis untouched.
// A 2.5 x 3 blur gives fx = 1 and fy = 2: x offsets -0.5 and 0.5, y offsets -1, 0 and 1, six
// samples in all.
Kernel KernelOf(const GRenderer::BlurFilterParams& p) {
    Kernel k;
    const int fx = std::max(0, int(std::floor(p.BlurX - 1.0f))), fy = std::max(0, int(std::floor(p.BlurY - 1.0f)));
    k.bx = 0.5f * float(fx);
    k.by = 0.5f * float(fy);
    k.nx = 1 + fx;
    k.ny = 1 + fy;
    k.n = k.nx * k.ny;
    return k;
}

// The comparison is bitwise, so 0.0 and -0.0 count as different; the only cost here is a colour
// transform stage that changes nothing.
bool SameCxform(const GRenderer::Cxform& a, const GRenderer::Cxform& b) {
    return std::memcmp(a.M_, b.M_, sizeof(a.M_)) == 0;
}

// Sets up one TEV stage that computes d + (1 - c) * a + c * b, or d minus the blend for
// GX_TEV_SUB, then applies the scale. Colour and alpha share op, scale and clamp. The result goes
// to GX_TEVPREV, where the next stage reads it as CPREV and APREV, so stages must be numbered in
// the order they depend on each other. Without clamp the signed 10-bit range is kept, which lets
// sums exceed 255 between stages.
void Stage(int s, GXTexCoordID coord, GXTexMapID map, GXTevColorArg ca, GXTevColorArg cb, GXTevColorArg cc,
           GXTevColorArg cd, GXTevAlphaArg aa, GXTevAlphaArg ab, GXTevAlphaArg ac, GXTevAlphaArg ad, bool clamp,
           GXTevScale scale = GX_CS_SCALE_1, GXTevOp op = GX_TEV_ADD) {
    const GXTevStageID id = GXTevStageID(s);
    GXSetTevOrder(id, coord, map, GX_COLOR_NULL);
    GXSetTevColorIn(id, ca, cb, cc, cd);
    GXSetTevAlphaIn(id, aa, ab, ac, ad);
    GXSetTevColorOp(id, op, GX_TB_ZERO, scale, clamp, GX_TEVPREV);
    GXSetTevAlphaOp(id, op, GX_TB_ZERO, scale, clamp, GX_TEVPREV);
}

// Multiplies the colour so far by the alpha so far and passes alpha through the d input unchanged.
// It has to follow every stage that still alters alpha.
void PremultiplyStage(int s) {
    Stage(s, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_CC_ZERO, GX_CC_CPREV, GX_CC_APREV, GX_CC_ZERO, GX_CA_ZERO, GX_CA_ZERO,
          GX_CA_ZERO, GX_CA_APREV, false);
}

}  // namespace

// Composition needs one more texture coordinate for the unblurred object, and GX has eight. A 4 x
// 2 blur therefore returns 1 on its own, but 3 once Mode has bit 2, because that makes nine.
UInt GRendererWiiImpl::CheckFilterSupport(const BlurFilterParams& params) {
    const int n = KernelOf(params).n + ((params.Mode & 2) ? 1 : 0);
    return (n > 8 || params.Passes > 1) ? 3u : 1u;
}

// Runs the planned passes, each reading the result of the one before through input and src. All
// but the last draw into a temporary target; the last draws to destRect with the caller's matrix
// and blend mode, and it alone applies the offset, the composition and the colour transform.
void GRendererWiiImpl::DrawBlurRect(GTexture* source, const GRectF& sourceRect, const GRectF& destRect,
                                    const BlurFilterParams& params, bool) {
    ForgetSentFill();
    if (!ModeSet || !source) return;
    // The texture cache does not follow writes to main memory, so a source that was rendered to
    // since it was last sampled could otherwise give stale texels.
    GXInvalidateTexAll();
    GPtr<GTextureWiiImpl> input = static_cast<GTextureWiiImpl*>(source);
    // Composition needs the unblurred picture after input has moved on to a pass result, so a
    // second reference is held for the whole call.
    GPtr<GTextureWiiImpl> object = static_cast<GTextureWiiImpl*>(source);
    const bool withCxform = !SameCxform(params.cxform, Cxform::Identity);

    // The pass plan: large blurs are split into a horizontal and a vertical pass, composition happens last.
    UInt passes = params.Passes ? params.Passes : 1;
    BlurFilterParams p0 = params, p1 = params, p2 = params;
    // The split replaces x * y samples by x + y. A 5 x 5 blur with one pass becomes two: p0
    // samples 5 x 1, then p2, as the last pass, samples 1 x 5. With Passes = 2 the order is p0,
    // p1, p0, p2, so the axes still alternate.
    if (params.BlurX * params.BlurY > 8.0f) {
        passes *= 2;
        // Clearing bit 2 keeps composition out of the intermediate passes; otherwise the object
        // would be merged in and then blurred again.
        p0.Mode = (params.Mode & ~2u) | 1u;
        p1.Mode = p0.Mode;
        p0.BlurY = 1.0f;
        p1.BlurX = 1.0f;
        p2.BlurX = 1.0f;
    } else if (params.Mode & 2) {
        p0.Mode = (params.Mode & ~2u) | 1u;
        p1.Mode = p0.Mode;
    }
    // The vertical half may still need more than eight samples. Then p1 takes it over and a
    // further pass with a single sample does the composition. A 16 x 16 blur runs 16 x 1, 1 x 16
    // and 1 x 1, three passes.
    if (p2.BlurX * p2.BlurY > 8.0f) {
        passes += 1;
        p2.BlurX = p2.BlurY = 1.0f;
    }
    // Only p2 keeps the offset, so the picture is shifted once however many passes run.
    p0.Offset = p1.Offset = GPointF(0, 0);

    // Rounded up so that a fractional source rectangle still fits: 100.5 x 20 gets a 101 x 20
    // target. All intermediate passes use this size.
    const UInt w = UInt(std::ceil(sourceRect.Width())), h = UInt(std::ceil(sourceRect.Height()));
    // Where the input lies in its texture: the source rectangle, then, after an intermediate pass, the origin
    // of the temporary texture the pass drew into. The object stays where it was.
    GRectF src = sourceRect;
    const GRectF objectRect = sourceRect;
    for (UInt pass = 0; pass < passes; ++pass) {
        const bool last = pass + 1 == passes;
        const BlurFilterParams& set = last ? p2 : ((pass % 2) == 0 ? p0 : p1);
        GRectF quad;
        GTexture* passTexture = nullptr;
        if (!last) {
            // The target's frame is -1 to 1 on both axes, so with the identity matrix the quad set
            // below covers it exactly.
            passTexture = PushTempRenderTarget(GRectF(-1, -1, 1, 1), w, h);
            CheckRenderTarget();
            ApplyMatrix(GMatrix2D::Identity);
            quad = GRectF(-1, -1, 1, 1);
        } else {
            CheckRenderTarget();
            ApplyMatrix(CurrentMatrix);
            quad = destRect;
        }
        const Kernel k = KernelOf(set);
        const int batches = (k.n + 7) / 8;
        // The weight is a byte, so it is stored two or four times too large and the stages halve
        // the sum once or twice. For 8 samples 510 / 8 = 63, and 8 * 63 / 2 = 252, whereas 255 / 8
        // = 31 would reach only 248. The quotient fits a byte because 510 is used from n = 2 up
        // and 1020 only from n = 13 up, where it is at most 78.
        const int w8 = k.n == 1 ? 255 : (k.n > 12 ? 1020 / k.n : 510 / k.n);
        GXSetTevColor(GX_TEVREG0, GXColor{UByte(w8), UByte(w8), UByte(w8), UByte(w8)});
        GXLoadTexObj(&input->Tex, GX_TEXMAP0);
        if (batches > 1) {
            // Each batch holds only part of the weighted sum, so the batches must be added
            // together in the target.
            GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_COPY);
        } else if (last) {
            ApplyBlendMode(BlendMode);
        } else {
            GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_INVSRCALPHA, GX_LO_COPY);
        }
        const bool compose = (set.Mode & 2) != 0;
        // Offsets of the kernel, row by row; the last batch takes only the samples left.
        std::vector<GPointF> offsets;
        // The offset is subtracted because moving the sampling point left moves the picture right:
        // with an offset of (4, 4) a pixel shows the texel 4 to the left and 4 above. The object's
        // own coordinates do not get this shift.
        for (int yi = 0; yi < k.ny; ++yi)
            for (int xi = 0; xi < k.nx; ++xi)
                offsets.push_back(GPointF(-k.bx + float(xi) - set.Offset.x, -k.by + float(yi) - set.Offset.y));

        for (int b = 0; b < batches; ++b) {
            const int s = std::min(8, k.n - b * 8);
            // The set-up depends only on the sample count, so it is repeated only when that
            // changes. With 20 samples the batches are 8, 8 and 4, and it runs for the first and
            // the third.
            if (b == 0 || s != std::min(8, k.n - (b - 1) * 8)) {
                // Stage set-up and vertex description for this batch's sample count.
                GXClearVtxDesc();
                GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
                int stage = 0;
                for (int i = 0; i < s; ++i) {
                    GXSetVtxDesc(GXAttr(GX_VA_TEX0 + i), GX_DIRECT);
                    GXSetTexCoordGen2(GXTexCoordID(i), GX_TG_MTX2x4, GXTexGenSrc(GX_TG_TEX0 + i), GX_IDENTITY,
                                      GX_FALSE, GX_PTIDENTITY);
                    // The manual scale of 1 makes the hardware take coordinates as texels instead
                    // of multiplying them by the texture size. The rectangles and kernel offsets
                    // here are all in texels.
                    GXSetTexCoordScaleManual(GXTexCoordID(i), GX_TRUE, 1, 1);
                    // Adds sample * weight to the running sum; the first stage has no sum yet and
                    // starts from zero. The last sample's stage halves the whole sum, not just its
                    // own share.
                    Stage(stage, GXTexCoordID(i), GX_TEXMAP0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_C0,
                          i == 0 ? GX_CC_ZERO : GX_CC_CPREV, GX_CA_ZERO, GX_CA_TEXA, GX_CA_A0,
                          i == 0 ? GX_CA_ZERO : GX_CA_APREV, false,
                          (i == s - 1 && k.n > 1) ? GX_CS_DIVIDE_2 : GX_CS_SCALE_1);
                    ++stage;
                }
                // Second halving, for weights made from 1020. With 13 samples the weight is 78:
                // the batch of 8 gives 624 / 4 = 156, the batch of 5 about 97, together close to
                // 255.
                if (k.n > 12) {
                    Stage(stage++, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV,
                          GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV, false, GX_CS_DIVIDE_2);
                }
                int texGens = s;
                if (compose) {
                    // The object takes the first coordinate after the samples, and its vertex data
                    // must therefore be sent last.
                    const GXTexCoordID c = GXTexCoordID(s);
                    GXSetVtxDesc(GXAttr(GX_VA_TEX0 + s), GX_DIRECT);
                    GXSetTexCoordGen2(c, GX_TG_MTX2x4, GXTexGenSrc(GX_TG_TEX0 + s), GX_IDENTITY, GX_FALSE,
                                      GX_PTIDENTITY);
                    GXSetTexCoordScaleManual(c, GX_TRUE, 1, 1);
                    GXLoadTexObj(&object->Tex, GX_TEXMAP1);
                    GXSetTevColor(GX_TEVREG1, GXColor{set.Color.GetRed(), set.Color.GetGreen(), set.Color.GetBlue(),
                                                      set.Color.GetAlpha()});
                    if (set.Mode & 0x200) {
                        // Blends from the filter colour to the object as blurred alpha rises, so
                        // the colour shows where the blur is thin. The next stage multiplies by
                        // the object's alpha, which confines the effect to its shape.
                        Stage(stage++, c, GX_TEXMAP1, GX_CC_C1, GX_CC_TEXC, GX_CC_APREV, GX_CC_ZERO, GX_CA_A1,
                              GX_CA_TEXA, GX_CA_APREV, GX_CA_ZERO, false);
                        Stage(stage++, c, GX_TEXMAP1, GX_CC_ZERO, GX_CC_CPREV, GX_CC_TEXA, GX_CC_ZERO, GX_CA_ZERO,
                              GX_CA_APREV, GX_CA_TEXA, GX_CA_ZERO, false);
                    } else {
                        // Only the blurred alpha is used: it scales the filter colour into a soft
                        // silhouette. Unless bit 0x400 is set, the object is then laid over it as
                        // object + silhouette * (1 - object alpha).
                        Stage(stage++, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_CC_ZERO, GX_CC_C1, GX_CC_APREV, GX_CC_ZERO,
                              GX_CA_ZERO, GX_CA_A1, GX_CA_APREV, GX_CA_ZERO, false);
                        if (!(params.Mode & 0x400))
                            Stage(stage++, c, GX_TEXMAP1, GX_CC_CPREV, GX_CC_ZERO, GX_CC_TEXA, GX_CC_TEXC, GX_CA_APREV,
                                  GX_CA_ZERO, GX_CA_TEXA, GX_CA_TEXA, false);
                    }
                    // Multiplies the result by 1 - object alpha, so whatever lies under opaque
                    // parts of the object disappears.
                    if (set.Mode & 0x100)
                        Stage(stage++, c, GX_TEXMAP1, GX_CC_CPREV, GX_CC_ZERO, GX_CC_TEXA, GX_CC_ZERO, GX_CA_APREV,
                              GX_CA_ZERO, GX_CA_TEXA, GX_CA_ZERO, false);
                    ++texGens;
                }
                if (last && withCxform) {
                    // Addends are limited to the signed 10-bit range of a TEV register.
                    // Multipliers become bytes, so those above 1 act as 1 and negative ones as 0.
                    auto add = [](Float v) { return int16_t(std::clamp(int(v), -1024, 1023)); };
                    auto mul = [](Float v) { return UByte(std::clamp(int(v * 255.0f), 0, 255)); };
                    const Cxform& cx = params.cxform;
                    GXSetTevColorS10(GX_TEVREG2,
                                     GXColorS10{add(cx.M_[0][1]), add(cx.M_[1][1]), add(cx.M_[2][1]), add(cx.M_[3][1])});
                    GXSetTevKColor(GX_KCOLOR3, GXColor{mul(cx.M_[0][0]), mul(cx.M_[1][0]), mul(cx.M_[2][0]),
                                                       mul(cx.M_[3][0])});
                    // The constant selectors belong to a stage number, so they must be set before
                    // stage is incremented. With a multiplier of 0.5 (127) and an addend of 20, a
                    // channel at 200 comes out near 120; this stage clamps to 0 to 255.
                    GXSetTevKColorSel(GXTevStageID(stage), GX_TEV_KCSEL_K3);
                    GXSetTevKAlphaSel(GXTevStageID(stage), GX_TEV_KASEL_K3_A);
                    Stage(stage++, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_CC_ZERO, GX_CC_CPREV, GX_CC_KONST, GX_CC_C2,
                          GX_CA_ZERO, GX_CA_APREV, GX_CA_KONST, GX_CA_A2, true);
                }
                if (last && (BlendMode == Blend_Multiply || BlendMode == Blend_Darken)) PremultiplyStage(stage++);
                GXSetNumChans(0);
                GXSetNumTexGens(uint8_t(texGens));
                GXSetNumTevStages(uint8_t(stage));
            }
            // One quad per batch; corners (left, top), (right, top), (right, bottom), (left, bottom).
            const Float qx[4] = {quad.Left, quad.Right, quad.Right, quad.Left};
            const Float qy[4] = {quad.Top, quad.Top, quad.Bottom, quad.Bottom};
            const Float tx[4] = {src.Left, src.Right, src.Right, src.Left};
            const Float ty[4] = {src.Top, src.Top, src.Bottom, src.Bottom};
            const Float ox[4] = {objectRect.Left, objectRect.Right, objectRect.Right, objectRect.Left};
            const Float oy[4] = {objectRect.Top, objectRect.Top, objectRect.Bottom, objectRect.Bottom};
            // The data per vertex must match the descriptor exactly: position, s sample
            // coordinates, then the object's coordinate if composing. A mismatch would make the
            // graphics FIFO misread what follows.
            GXBegin(GX_QUADS, GX_VTXFMT5, 4);
            for (int corner = 0; corner < 4; ++corner) {
                GXPosition2f32(qx[corner], qy[corner]);
                for (int i = 0; i < s; ++i) {
                    const GPointF& o = offsets[size_t(b * 8 + i)];
                    GXTexCoord2f32(tx[corner] + o.x, ty[corner] + o.y);
                }
                if (compose) GXTexCoord2f32(ox[corner], oy[corner]);
            }
            GXEnd();
        }
        if (!last) {
            // The target is popped before its texture becomes the next pass's input, so a pass
            // does not sample the surface it draws into.
            PopRenderTarget();
            // The pass's result lies at the origin of the temporary texture.
            if (passTexture) input = static_cast<GTextureWiiImpl*>(passTexture);
            src = GRectF(0, 0, Float(w), Float(h));
        }
    }
    // Manual scaling stays in force on a coordinate until it is switched off, and
    // DrawColorMatrixRect relies on normalised coordinates.
    for (int i = 0; i < 8; ++i) GXSetTexCoordScaleManual(GXTexCoordID(i), GX_FALSE, 0, 0);
    ApplyBlendMode(BlendMode);
    RenderStats.Filters += passes;
    FilterCnt += passes;
}

// Evaluates out[j] = sum over k of matrix[j * 4 + k] * in[k], plus matrix[16 + j], in TEV stages.
// Each stage spreads one input channel k over all four outputs, weighted by that column of the
// matrix. A null matrix gives a plain copy.
void GRendererWiiImpl::DrawColorMatrixRect(GTexture* source, const GRectF& sourceRect, const GRectF& destRect,
                                           const Float* matrix, bool) {
    ForgetSentFill();
    if (!ModeSet || !source) return;
    GTextureWiiImpl* tex = static_cast<GTextureWiiImpl*>(source);
    CheckRenderTarget();
    // Source coordinates are divided by the texture size, since automatic scaling is in force
    // here; a size of zero is replaced by 1 to avoid dividing by it.
    const Float tw = Float(tex->TexWidth ? tex->TexWidth : 1), th = Float(tex->TexHeight ? tex->TexHeight : 1);
    const Float sL = sourceRect.Left / tw, tT = sourceRect.Top / th, sR = sourceRect.Right / tw,
                tB = sourceRect.Bottom / th;
    ApplyMatrix(CurrentMatrix);
    GXLoadTexObj(&tex->Tex, GX_TEXMAP0);
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
    int stages = 0, chans = 0;
    if (!matrix) {
        Stage(0, GX_TEXCOORD0, GX_TEXMAP0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC, GX_CA_ZERO, GX_CA_ZERO,
              GX_CA_ZERO, GX_CA_TEXA, false);
        stages = 1;
    } else {
        GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_RED, GX_CH_RED, GX_CH_RED, GX_CH_RED);
        // One stage's work: the input channel, whether its product is subtracted, and its weight
        // for each of the four outputs. Weights are unsigned bytes, so a column with mixed signs
        // needs two entries.
        struct Entry {
            int channel;
            bool subtract;
            UByte c[4];
        };
        std::vector<Entry> entries;
        for (int k = 0; k < 4 && entries.size() < 8; ++k) {
            int16_t c[4];
            bool pos = false, neg = false;
            for (int j = 0; j < 4; ++j) {
                // Weights are stored at about a quarter of full scale and the last stage
                // multiplies by 4. A coefficient of 1 becomes 63 and one of 4 becomes 253, which
                // still fits a byte; -0.5 becomes -31 and is stored as 31 in a subtracting entry.
                c[j] = int16_t(std::trunc(63.25f * matrix[j * 4 + k]));
                pos |= c[j] > 0;
                neg |= c[j] < 0;
            }
            // Columns without positive weights get no adding stage. The exception at k = 3
            // guarantees at least one entry, so an all-zero matrix still has a stage to output the
            // offsets.
            if (pos || (entries.empty() && k == 3)) {
                Entry e = {k, false, {}};
                for (int j = 0; j < 4; ++j) e.c[j] = UByte(std::max<int>(c[j], 0));
                entries.push_back(e);
            }
            if (neg && entries.size() < 8) {
                Entry e = {k, true, {}};
                for (int j = 0; j < 4; ++j) e.c[j] = UByte(std::max<int>(-c[j], 0));
                entries.push_back(e);
            }
        }
        auto off = [](Float v) { return int16_t(std::clamp(int(std::trunc(63.25f * v)), -1024, 1023)); };
        // The offsets use the same quarter scale because they seed the first stage's sum and are
        // multiplied by 4 with it: 0.5 becomes 31 and ends up as 124.
        GXSetTevColorS10(GX_TEVREG2, GXColorS10{off(matrix[16]), off(matrix[17]), off(matrix[18]), off(matrix[19])});
        static const GXTevSwapSel kSwapOf[4] = {GX_TEV_SWAP1, GX_TEV_SWAP2, GX_TEV_SWAP3, GX_TEV_SWAP0};
        for (size_t i = 0; i < entries.size(); ++i) {
            const Entry& e = entries[i];
            const GXColor colour = {e.c[0], e.c[1], e.c[2], e.c[3]};
            const GXTevStageID id = GXTevStageID(i);
            GXTevColorArg mc;
            GXTevAlphaArg ma;
            GXRasChannel chan = GX_COLOR_NULL;
            // Eight entries need eight distinct constants: four from the konst registers, two from
            // TEV registers 0 and 1, and two from the rasterised channels. Register 2 is already
            // taken by the offsets.
            if (i < 4) {
                GXSetTevKColor(GXTevKColorID(i), colour);
                GXSetTevKColorSel(id, GXTevKColorSel(GX_TEV_KCSEL_K0 + i));
                GXSetTevKAlphaSel(id, GXTevKAlphaSel(GX_TEV_KASEL_K0_A + i));
                mc = GX_CC_KONST, ma = GX_CA_KONST;
            } else if (i < 6) {
                GXSetTevColor(i == 4 ? GX_TEVREG0 : GX_TEVREG1, colour);
                mc = i == 4 ? GX_CC_C0 : GX_CC_C1;
                ma = i == 4 ? GX_CA_A0 : GX_CA_A1;
            } else {
                const GXChannelID ch = i == 6 ? GX_COLOR0A0 : GX_COLOR1A1;
                // With lighting off and the material taken from its register, the channel delivers
                // a constant colour, so the vertices need none.
                GXSetChanCtrl(ch, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
                GXSetChanMatColor(ch, colour);
                chan = i == 6 ? GX_COLOR0A0_RAS : GX_COLOR1A1_RAS;
                mc = GX_CC_RASC, ma = GX_CA_RASA;
                ++chans;
            }
            const bool lastEntry = i + 1 == entries.size();
            GXSetTevOrder(id, GX_TEXCOORD0, GX_TEXMAP0, chan);
            GXSetTevColorIn(id, GX_CC_ZERO, e.channel == 3 ? GX_CC_TEXA : GX_CC_TEXC, mc, i == 0 ? GX_CC_C2 : GX_CC_CPREV);
            GXSetTevAlphaIn(id, GX_CA_ZERO, GX_CA_TEXA, ma, i == 0 ? GX_CA_A2 : GX_CA_APREV);
            GXSetTevSwapMode(id, GX_TEV_SWAP0, kSwapOf[e.channel]);
            const GXTevOp op = e.subtract ? GX_TEV_SUB : GX_TEV_ADD;
            // Only the last entry scales and clamps. Partial sums may be negative or too large
            // until later entries balance them, and clamping early would lose that.
            GXSetTevColorOp(id, op, GX_TB_ZERO, lastEntry ? GX_CS_SCALE_4 : GX_CS_SCALE_1, lastEntry, GX_TEVPREV);
            GXSetTevAlphaOp(id, op, GX_TB_ZERO, lastEntry ? GX_CS_SCALE_4 : GX_CS_SCALE_1, lastEntry, GX_TEVPREV);
        }
        stages = int(entries.size());
    }
    if (BlendMode == Blend_Multiply || BlendMode == Blend_Darken) PremultiplyStage(stages++);
    GXSetNumTevStages(uint8_t(stages));
    GXSetNumChans(uint8_t(chans));
    GXSetNumTexGens(1);
    ApplyBlendMode(BlendMode);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXBegin(GX_QUADS, GX_VTXFMT5, 4);
    GXPosition2f32(destRect.Left, destRect.Top);
    GXTexCoord2f32(sL, tT);
    GXPosition2f32(destRect.Right, destRect.Top);
    GXTexCoord2f32(sR, tT);
    GXPosition2f32(destRect.Right, destRect.Bottom);
    GXTexCoord2f32(sR, tB);
    GXPosition2f32(destRect.Left, destRect.Bottom);
    GXTexCoord2f32(sL, tB);
    GXEnd();
    if (matrix) {
        GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_BLUE);
        // Swap selections persist per stage after the draw, so every stage used here is returned
        // to table 0 for later draws.
        for (int i = 0; i < stages; ++i) GXSetTevSwapMode(GXTevStageID(i), GX_TEV_SWAP0, GX_TEV_SWAP0);
    }
    ApplyBlendMode(BlendMode);
}
