#include "ConsoleSdk/GXRasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace GXInternal {

GXRasterizer::ScreenVertex GXRasterizer::ToScreen(const GXHost::State& st, const GXHost::Vertex& v) {
    ScreenVertex out = {};
    Vec p = {v.pos[0], v.pos[1], v.pos[2]};
    Vec e;
    PSMTXMultVec(st.posMtx[std::min<uint32_t>(st.currentMtx / 3, 9)], &p, &e);
    const Mtx44& P = st.projection;
    float cx = P[0][0] * e.x + P[0][1] * e.y + P[0][2] * e.z + P[0][3];
    float cy = P[1][0] * e.x + P[1][1] * e.y + P[1][2] * e.z + P[1][3];
    float cz = P[2][0] * e.x + P[2][1] * e.y + P[2][2] * e.z + P[2][3];
    float cw = P[3][0] * e.x + P[3][1] * e.y + P[3][2] * e.z + P[3][3];
    if (cw <= 0.0f) return out;
    cx /= cw;
    cy /= cw;
    cz /= cw;
    out.x = st.viewport[0] + (cx + 1.0f) * 0.5f * st.viewport[2];
    out.y = st.viewport[1] + (1.0f - cy) * 0.5f * st.viewport[3];
    // The projections put the near plane at -1 and the far one at 0.
    out.z = std::clamp(st.viewport[4] + (1.0f + cz) * (st.viewport[5] - st.viewport[4]), 0.0f, 1.0f);
    for (int ch = 0; ch < 2; ++ch) {
        const GXHost::Channel& chan = st.chan[ch];
        const uint8_t* vc = ch == 0 ? v.colour : v.colour1;
        const bool hasVc = ch == 0 ? v.hasColour : v.hasColour1;
        const uint8_t reg[4] = {chan.mat.r, chan.mat.g, chan.mat.b, chan.mat.a};
        const uint8_t* from = (chan.matSrc == GX_SRC_VTX && hasVc) ? vc : reg;
        for (int i = 0; i < 4; ++i) out.c[ch][i] = from[i];
    }
    for (int i = 0; i < st.combiner.numTexGens && i < GX_MAX_TEXCOORD; ++i) {
        const GXHost::TexGen& g = st.combiner.texGen[i];
        float in[3] = {0.0f, 0.0f, 0.0f};
        if (g.src == GX_TG_POS) {
            in[0] = v.pos[0], in[1] = v.pos[1], in[2] = v.pos[2];
        } else {
            const int k = g.src >= GX_TG_TEX0 ? int(g.src) - int(GX_TG_TEX0) : 0;
            in[0] = v.texAll[k & 7][0], in[1] = v.texAll[k & 7][1];
        }
        float s = in[0], t = in[1];
        if (g.mtx != GX_IDENTITY && g.mtx >= GX_TEXMTX0 && (g.mtx - GX_TEXMTX0) / 3 < 10) {
            const Mtx& m = st.texMtx[(g.mtx - GX_TEXMTX0) / 3];
            s = m[0][0] * in[0] + m[0][1] * in[1] + m[0][2] * in[2] + m[0][3];
            t = m[1][0] * in[0] + m[1][1] * in[1] + m[1][2] * in[2] + m[1][3];
        }
        out.tc[i][0] = s;
        out.tc[i][1] = t;
    }
    out.valid = true;
    return out;
}

int GXRasterizer::Factor(GXBlendFactor f, bool isSource, const int src[4], const int dst[4], int ch) {
    switch (f) {
        case GX_BL_ZERO:
            return 0;
        case GX_BL_ONE:
            return 255;
        case GX_BL_SRCCLR:  // the destination colour as a source factor, the source colour as a destination one
            return isSource ? dst[ch] : src[ch];
        case GX_BL_INVSRCCLR:
            return 255 - (isSource ? dst[ch] : src[ch]);
        case GX_BL_SRCALPHA:
            return src[3];
        case GX_BL_INVSRCALPHA:
            return 255 - src[3];
        case GX_BL_DSTALPHA:
            return dst[3];
        case GX_BL_INVDSTALPHA:
            return 255 - dst[3];
    }
    return 255;
}

bool GXRasterizer::DepthPasses(GXCompare f, uint32_t in, uint32_t have) {
    switch (f) {
        case GX_NEVER:
            return false;
        case GX_LESS:
            return in < have;
        case GX_EQUAL:
            return in == have;
        case GX_LEQUAL:
            return in <= have;
        case GX_GREATER:
            return in > have;
        case GX_NEQUAL:
            return in != have;
        case GX_GEQUAL:
            return in >= have;
        default:
            return true;
    }
}

// The texel a coordinate in texels falls on. The processor takes coordinates in fixed point: one that the
// interpolation leaves a hair below a texel's edge (16.99999 for 17) lands on that texel.
int GXRasterizer::TexelIndex(float texels) { return static_cast<int>(std::floor(texels + 1.0f / 512.0f)); }

// The texel offset an indirect stage gives a combiner stage: its texture's 8-bit components (S from
// alpha, T from blue, U from green), biased by -128 where asked, through one of the three offset matrices
// scaled by two to its exponent. Only what the game sets is drawn: 8-bit offsets, the static matrices, no
// coordinate wrap and no adding of the previous stage's offset.
void GXRasterizer::IndirectOffset(const GXHost::State& st, const GXHost::TevStage& ts,
                                  const float tc[GX_MAX_TEXCOORD][2], float offset[2]) const {
    const GXHost::Combiner& cb = st.combiner;
    if (ts.indStage >= cb.numIndStages || ts.indStage >= GX_MAX_INDTEXSTAGE || ts.indFormat != GX_ITF_8) return;
    if (ts.indMtx < GX_ITM_0 || ts.indMtx > GX_ITM_2) return;
    const GXHost::IndStage& ind = cb.ind[ts.indStage];
    if (ind.map >= GX_MAX_TEXMAP || !st.texMapLoaded[ind.map]) return;
    const GXTexObj& t = st.texMap[ind.map];
    const int coord = ind.coord < GX_MAX_TEXCOORD ? ind.coord : 0;
    const float s = tc[coord][0] * t.width / static_cast<float>(1 << ind.scaleS);
    const float u = tc[coord][1] * t.height / static_cast<float>(1 << ind.scaleT);
    const uint32_t c = GXHost::SampleTexel(t, TexelIndex(s), TexelIndex(u));
    float v[3] = {static_cast<float>(c & 0xFF), static_cast<float>((c >> 8) & 0xFF),
                  static_cast<float>((c >> 16) & 0xFF)};
    if (ts.indBias == GX_ITB_S || ts.indBias == GX_ITB_ST) v[0] -= 128.0f;
    if (ts.indBias == GX_ITB_T || ts.indBias == GX_ITB_ST) v[1] -= 128.0f;
    const GXHost::IndMtx& m = cb.indMtx[ts.indMtx - GX_ITM_0];
    const float scale = std::ldexp(1.0f, m.scaleExp);
    for (int r = 0; r < 2; ++r)
        offset[r] = scale * (m.offset[r][0] * v[0] + m.offset[r][1] * v[1] + m.offset[r][2] * v[2]);
}

// One pixel: the combiner over the interpolated inputs, the depth test, the blender and the updates.
void GXRasterizer::Shade(const GXHost::State& st, int x, int y, const float colour[2][4],
                         const float tc[GX_MAX_TEXCOORD][2], uint32_t depth) {
    if (x < 0 || y < 0 || x >= kEfbWidth || y >= kEfbHeight) return;
    const int sx = static_cast<int>(st.scissor[0]), sy = static_cast<int>(st.scissor[1]);
    if (x < sx || y < sy || x >= sx + static_cast<int>(st.scissor[2]) || y >= sy + static_cast<int>(st.scissor[3]))
        return;
    const size_t at = static_cast<size_t>(y) * kEfbWidth + x;
    if (st.zCompare && !DepthPasses(st.zFunc, depth, zbuf[at])) return;
    const GXHost::Combiner& cb = st.combiner;
    const int stages = std::min<int>(cb.numTevStages, GX_MAX_TEVSTAGE);
    GXColor tex[GX_MAX_TEVSTAGE], ras[GX_MAX_TEVSTAGE];
    for (int s = 0; s < stages; ++s) {
        const GXHost::TevStage& ts = cb.stage[s];
        tex[s] = GXColor{255, 255, 255, 255};
        if (ts.map < GX_MAX_TEXMAP && st.texMapLoaded[ts.map]) {
            const GXTexObj& t = st.texMap[ts.map];
            const int coord = ts.coord < GX_MAX_TEXCOORD ? ts.coord : 0;
            float scaleS = t.width, scaleT = t.height;
            if (st.texScaleManual[coord]) scaleS = st.texScale[coord][0], scaleT = st.texScale[coord][1];
            float offset[2] = {0.0f, 0.0f};
            if (ts.indirect) IndirectOffset(st, ts, tc, offset);
            const GXHost::TexSamplePoint sp = {tc[coord][0] * scaleS + offset[0], tc[coord][1] * scaleT + offset[1],
                                               tcStep_[coord][0][0] * scaleS,     tcStep_[coord][0][1] * scaleT,
                                               tcStep_[coord][1][0] * scaleS,     tcStep_[coord][1][1] * scaleT};
            const uint32_t c = GXHost::SampleFiltered(t, sp);
            tex[s] = GXColor{uint8_t(c >> 24), uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
        }
        ras[s] = GXColor{0, 0, 0, 0};
        if (ts.channel == GX_COLOR0A0_RAS || ts.channel == GX_COLOR1A1_RAS) {
            const float* c = colour[ts.channel == GX_COLOR1A1_RAS ? 1 : 0];
            auto u8 = [](float v) { return uint8_t(std::clamp(static_cast<int>(v + 0.5f), 0, 255)); };
            ras[s] = GXColor{u8(c[0]), u8(c[1]), u8(c[2]), u8(c[3])};
        }
    }
    const GXColor out = stages > 0 ? GXHost::CombinePixel(stages_, tex, ras) : GXColor{0, 0, 0, 0};
    if (st.zCompare && st.zUpdate) zbuf[at] = depth;
    uint32_t& px = efb[at];
    const int src[4] = {out.r, out.g, out.b, out.a};
    const int dst[4] = {int(px >> 24), int((px >> 16) & 0xFF), int((px >> 8) & 0xFF), int(px & 0xFF)};
    int res[4];
    for (int i = 0; i < 4; ++i) {
        switch (st.blend) {
            case GX_BM_BLEND: {
                const int fs = Factor(st.blendSrc, true, src, dst, i), fd = Factor(st.blendDst, false, src, dst, i);
                res[i] = std::min(255, (src[i] * fs + dst[i] * fd + 127) / 255);
                break;
            }
            case GX_BM_SUBTRACT:
                res[i] = std::max(0, dst[i] - src[i]);
                break;
            default:
                res[i] = src[i];
                break;
        }
    }
    if (st.dstAlphaEnable) res[3] = st.dstAlpha;
    if (!st.alphaUpdate) res[3] = dst[3];
    if (!st.colourUpdate) res[0] = dst[0], res[1] = dst[1], res[2] = dst[2];
    px = (uint32_t(res[0]) << 24) | (uint32_t(res[1]) << 16) | (uint32_t(res[2]) << 8) | uint32_t(res[3]);
}

uint32_t GXRasterizer::DepthBits(float z) const { return static_cast<uint32_t>(z * 16777215.0f + 0.5f); }

void GXRasterizer::Triangle(const GXHost::State& st, const ScreenVertex& a, const ScreenVertex& b,
                            const ScreenVertex& c) {
    if (!a.valid || !b.valid || !c.valid) return;
    const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (area == 0.0f) return;
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
    const int x1 = std::min(kEfbWidth - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
    const int y1 = std::min(kEfbHeight - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
    const int texGens = std::min<int>(st.combiner.numTexGens, GX_MAX_TEXCOORD);
    // A pixel centre on an edge belongs to the triangle whose inside lies to its right (or below it, for a
    // level edge): two triangles sharing an edge never both draw it.
    const ScreenVertex* pts[3] = {&a, &b, &c};
    bool owns[3];
    for (int i = 0; i < 3; ++i) {
        const ScreenVertex& j = *pts[(i + 1) % 3];
        const ScreenVertex& k = *pts[(i + 2) % 3];
        float nx = -(k.y - j.y), ny = k.x - j.x;
        if (nx * (pts[i]->x - j.x) + ny * (pts[i]->y - j.y) < 0.0f) nx = -nx, ny = -ny;
        owns[i] = nx > 0.0f || (nx == 0.0f && ny > 0.0f);
    }
    // A flat primitive keeps its depth exactly, so equal depths compare equal.
    const bool flat = a.z == b.z && b.z == c.z;
    const uint32_t flatDepth = DepthBits(a.z);
    // How far the texture coordinates move one pixel right and one down (they are interpolated linearly
    // over the screen, so the steps hold over the whole triangle): the texture unit's level of detail.
    for (int i = 0; i < texGens; ++i)
        for (int k = 0; k < 2; ++k) {
            const float e1 = b.tc[i][k] - a.tc[i][k], e2 = c.tc[i][k] - a.tc[i][k];
            tcStep_[i][0][k] = (e1 * (c.y - a.y) - e2 * (b.y - a.y)) / area;
            tcStep_[i][1][k] = (e2 * (b.x - a.x) - e1 * (c.x - a.x)) / area;
        }
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            float w0 = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) / area;
            float w1 = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area;
            float w2 = 1.0f - w0 - w1;
            const float eps = 1e-5f;
            if (w0 < -eps || w1 < -eps || w2 < -eps) continue;
            if ((w0 <= eps && !owns[0]) || (w1 <= eps && !owns[1]) || (w2 <= eps && !owns[2])) continue;
            float col[2][4];
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 4; ++i) col[ch][i] = w0 * a.c[ch][i] + w1 * b.c[ch][i] + w2 * c.c[ch][i];
            const uint32_t depth = flat ? flatDepth : DepthBits(w0 * a.z + w1 * b.z + w2 * c.z);
            // Texture coordinates are taken at the pixel's top-left corner, as the processor does.
            const float qx = static_cast<float>(x), qy = static_cast<float>(y);
            w0 = ((b.x - qx) * (c.y - qy) - (b.y - qy) * (c.x - qx)) / area;
            w1 = ((c.x - qx) * (a.y - qy) - (c.y - qy) * (a.x - qx)) / area;
            w2 = 1.0f - w0 - w1;
            float tc[GX_MAX_TEXCOORD][2] = {};
            for (int i = 0; i < texGens; ++i)
                for (int k = 0; k < 2; ++k) tc[i][k] = w0 * a.tc[i][k] + w1 * b.tc[i][k] + w2 * c.tc[i][k];
            Shade(st, x, y, col, tc, depth);
        }
    }
}

// Lines cover the pixels whose centres lie between the ends along the longer axis.
void GXRasterizer::Line(const GXHost::State& st, const ScreenVertex& a, const ScreenVertex& b) {
    if (!a.valid || !b.valid) return;
    std::memset(tcStep_, 0, sizeof(tcStep_));
    const float dx = b.x - a.x, dy = b.y - a.y;
    const bool xMajor = std::fabs(dx) >= std::fabs(dy);
    const float from = xMajor ? std::min(a.x, b.x) : std::min(a.y, b.y);
    const float to = xMajor ? std::max(a.x, b.x) : std::max(a.y, b.y);
    const uint32_t depth = DepthBits(a.z);
    for (int i = static_cast<int>(std::ceil(from - 0.5f)); i + 0.5f < to; ++i) {
        const float c = i + 0.5f;
        if (xMajor) {
            const float y = dx != 0.0f ? a.y + dy * (c - a.x) / dx : a.y;
            Shade(st, i, static_cast<int>(std::floor(y)), a.c, a.tc, depth);
        } else {
            const float x = dy != 0.0f ? a.x + dx * (c - a.y) / dy : a.x;
            Shade(st, static_cast<int>(std::floor(x)), i, a.c, a.tc, depth);
        }
    }
}

void GXRasterizer::Draw(const GXHost::State& st, const GXHost::Primitive& prim) {
    stages_ = st.combiner;
    std::vector<ScreenVertex> v;
    v.reserve(prim.vertices.size());
    for (const auto& vert : prim.vertices) v.push_back(ToScreen(st, vert));
    const size_t n = v.size();
    switch (prim.type) {
        case GX_POINTS:
            std::memset(tcStep_, 0, sizeof(tcStep_));
            for (const auto& p : v)
                if (p.valid)
                    Shade(st, static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)), p.c, p.tc,
                          DepthBits(p.z));
            break;
        case GX_LINES:
            for (size_t i = 0; i + 1 < n; i += 2) Line(st, v[i], v[i + 1]);
            break;
        case GX_LINESTRIP:
            for (size_t i = 0; i + 1 < n; ++i) Line(st, v[i], v[i + 1]);
            break;
        case GX_TRIANGLES:
            for (size_t i = 0; i + 2 < n; i += 3) Triangle(st, v[i], v[i + 1], v[i + 2]);
            break;
        case GX_TRIANGLESTRIP:
            for (size_t i = 0; i + 2 < n; ++i) Triangle(st, v[i], v[i + 1], v[i + 2]);
            break;
        case GX_TRIANGLEFAN:
            for (size_t i = 1; i + 1 < n; ++i) Triangle(st, v[0], v[i], v[i + 1]);
            break;
        case GX_QUADS:
            for (size_t i = 0; i + 3 < n; i += 4) {
                Triangle(st, v[i], v[i + 1], v[i + 2]);
                Triangle(st, v[i], v[i + 2], v[i + 3]);
            }
            break;
    }
}
}  // namespace GXInternal
