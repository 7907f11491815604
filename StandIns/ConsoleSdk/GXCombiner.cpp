// Graphics processor stand-in: the colour combiner's arithmetic, one pixel through its stages.
#include <algorithm>

#include "ConsoleSdk/GXHost.h"

// The stages' arithmetic on each pixel drawn in software: a few values on the stack a pixel, no memory of its
// own, and the stages read from the drawing's own copy of them (CombinePixel's callers take it once a primitive,
// where the sanitizers check the state it comes from); the sanitizers' checks are left out of it, which made each
// pixel cost several times as much (ThreadSanitizer's some five times, on a few reads of the copy a stage).
#define TAVIMO_PIXEL_WORK __attribute__((no_sanitize("address", "undefined", "thread")))

namespace GXHost {

namespace {

// std::clamp is not inlined into a function built without the sanitizers' checks (it is built with them): each
// use was a call.
TAVIMO_PIXEL_WORK inline int Clamp(int v, int low, int high) { return v < low ? low : (v > high ? high : v); }

TAVIMO_PIXEL_WORK int ColourArg(GXTevColorArg arg, int ch, const int prev[4], int regs[][4], const GXColor& tex, const GXColor& ras,
              const GXColor& konst) {
    const uint8_t t[4] = {tex.r, tex.g, tex.b, tex.a}, r[4] = {ras.r, ras.g, ras.b, ras.a};
    const uint8_t k[4] = {konst.r, konst.g, konst.b, konst.a};
    switch (arg) {
        case GX_CC_CPREV:
            return prev[ch];
        case GX_CC_APREV:
            return prev[3];
        case GX_CC_C0:
            return regs[0][ch];
        case GX_CC_A0:
            return regs[0][3];
        case GX_CC_C1:
            return regs[1][ch];
        case GX_CC_A1:
            return regs[1][3];
        case GX_CC_C2:
            return regs[2][ch];
        case GX_CC_A2:
            return regs[2][3];
        case GX_CC_TEXC:
            return t[ch];
        case GX_CC_TEXA:
            return t[3];
        case GX_CC_RASC:
            return r[ch];
        case GX_CC_RASA:
            return r[3];
        case GX_CC_ONE:
            return 255;
        case GX_CC_HALF:
            return 128;
        case GX_CC_KONST:
            return k[ch];
        default:
            return 0;
    }
}

TAVIMO_PIXEL_WORK int AlphaArg(GXTevAlphaArg arg, const int prev[4], int regs[][4], const GXColor& tex, const GXColor& ras, int konst) {
    switch (arg) {
        case GX_CA_APREV:
            return prev[3];
        case GX_CA_A0:
            return regs[0][3];
        case GX_CA_A1:
            return regs[1][3];
        case GX_CA_A2:
            return regs[2][3];
        case GX_CA_TEXA:
            return tex.a;
        case GX_CA_RASA:
            return ras.a;
        case GX_CA_KONST:
            return konst;
        default:
            return 0;
    }
}

// One channel of a stage: d +/- the blend of a and b by c (a, b, c 8-bit, 255 as 1), bias, scale, clamp.
TAVIMO_PIXEL_WORK int Combine(int a, int b, int c, int d, GXTevOp op, GXTevBias bias, GXTevScale scale, bool clamp) {
    a &= 0xFF, b &= 0xFF, c &= 0xFF;
    const int c1 = c + (c >> 7);
    const int lerp = ((256 - c1) * a + c1 * b + 128) >> 8;
    int v = op == GX_TEV_SUB ? d - lerp : d + lerp;
    if (bias == GX_TB_ADDHALF) v += 128;
    if (bias == GX_TB_SUBHALF) v -= 128;
    switch (scale) {
        case GX_CS_SCALE_2:
            v *= 2;
            break;
        case GX_CS_SCALE_4:
            v *= 4;
            break;
        case GX_CS_DIVIDE_2:
            v /= 2;
            break;
        default:
            break;
    }
    return clamp ? Clamp(v, 0, 255) : Clamp(v, -1024, 1023);
}

TAVIMO_PIXEL_WORK GXColor KonstColour(const Combiner& cb, GXTevKColorSel sel) {
    if (sel >= GX_TEV_KCSEL_K0 && sel <= GX_TEV_KCSEL_K3) return cb.kColor[sel - GX_TEV_KCSEL_K0];
    return GXColor{255, 255, 255, 255};
}

TAVIMO_PIXEL_WORK int KonstAlpha(const Combiner& cb, GXTevKAlphaSel sel) {
    if (sel >= GX_TEV_KASEL_K0_A && sel <= GX_TEV_KASEL_K3_A) return cb.kColor[sel - GX_TEV_KASEL_K0_A].a;
    return 255;
}

}  // namespace

TAVIMO_PIXEL_WORK GXColor CombinePixel(const Combiner& cb, const GXColor* texel, const GXColor* ras) {
    int regs[4][4];
    for (int r = 0; r < 4; ++r) {
        const GXColorS10& c = cb.reg[r];
        regs[r][0] = c.r, regs[r][1] = c.g, regs[r][2] = c.b, regs[r][3] = c.a;
    }
    for (int s = 0; s < cb.numTevStages && s < GX_MAX_TEVSTAGE; ++s) {
        const TevStage& st = cb.stage[s];
        // The swap tables pick which input channel lands in each position.
        const GXTevColorChan* ts = cb.swapTable[st.texSwap & 3];
        const GXTevColorChan* rs = cb.swapTable[st.rasSwap & 3];
        const uint8_t t0[4] = {texel[s].r, texel[s].g, texel[s].b, texel[s].a};
        const uint8_t r0[4] = {ras[s].r, ras[s].g, ras[s].b, ras[s].a};
        const GXColor tex = {t0[ts[0]], t0[ts[1]], t0[ts[2]], t0[ts[3]]};
        const GXColor rc = {r0[rs[0]], r0[rs[1]], r0[rs[2]], r0[rs[3]]};
        const GXColor konst = KonstColour(cb, st.kcsel);
        const int* prev = regs[0];
        int out[4];
        for (int ch = 0; ch < 3; ++ch) {
            int in[4];
            for (int i = 0; i < 4; ++i) in[i] = ColourArg(st.colorIn[i], ch, prev, &regs[1], tex, rc, konst);
            out[ch] = Combine(in[0], in[1], in[2], in[3], st.colorOp, st.colorBias, st.colorScale, st.colorClamp);
        }
        int in[4];
        for (int i = 0; i < 4; ++i) in[i] = AlphaArg(st.alphaIn[i], prev, &regs[1], tex, rc, KonstAlpha(cb, st.kasel));
        out[3] = Combine(in[0], in[1], in[2], in[3], st.alphaOp, st.alphaBias, st.alphaScale, st.alphaClamp);
        for (int ch = 0; ch < 3; ++ch) regs[st.colorOut][ch] = out[ch];
        regs[st.alphaOut][3] = out[3];
    }
    return GXColor{static_cast<uint8_t>(Clamp(regs[0][0], 0, 255)), static_cast<uint8_t>(Clamp(regs[0][1], 0, 255)),
                   static_cast<uint8_t>(Clamp(regs[0][2], 0, 255)), static_cast<uint8_t>(Clamp(regs[0][3], 0, 255))};
}

GXColor CombineStages(const Combiner& stages, const GXColor texel[GX_MAX_TEXMAP], GXColor ras) {
    const Combiner cb = stages;  // CombinePixel reads a copy of its own
    GXColor tex[GX_MAX_TEVSTAGE], rc[GX_MAX_TEVSTAGE];
    const GXColor none = {255, 255, 255, 255};
    for (int s = 0; s < GX_MAX_TEVSTAGE; ++s) {
        tex[s] = cb.stage[s].map < GX_MAX_TEXMAP ? texel[cb.stage[s].map] : none;
        rc[s] = ras;
    }
    return CombinePixel(cb, tex, rc);
}
}  // namespace GXHost
