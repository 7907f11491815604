// Graphics processor stand-in: the texture unit, what a texture gives at a point (its formats' tiles, wrap and
// clamp, the filters and the mipmap levels).
#include <algorithm>
#include <cmath>

#include "ConsoleSdk/GXProcessor.h"

using namespace GXInternal;

namespace GXHost {

namespace {

// RGB565 to 8 bits a channel.
void Rgb565(uint16_t c, int out[3]) {
    const int r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    out[0] = (r << 3) | (r >> 2), out[1] = (g << 2) | (g >> 4), out[2] = (b << 3) | (b >> 2);
}

int Wrap(int v, int size, GXTexWrapMode mode) {
    if (mode == GX_REPEAT) return ((v % size) + size) % size;
    if (mode == GX_MIRROR) {
        const int period = 2 * size, m = ((v % period) + period) % period;
        return m < size ? m : period - 1 - m;
    }
    return std::clamp(v, 0, size - 1);
}

}  // namespace

uint32_t SampleTexel(const GXTexObj& tex, int x, int y) {
    if (!tex.image || tex.width == 0 || tex.height == 0) return 0xFFFFFFFFu;
    x = Wrap(x, tex.width, tex.wrapS);
    y = Wrap(y, tex.height, tex.wrapT);
    const uint8_t* img = static_cast<const uint8_t*>(tex.image);
    switch (tex.format) {
        case GX_TF_RGBA8: {
            const int tilesPerRow = (tex.width + 3) / 4;
            const uint8_t* tile = img + (static_cast<size_t>(y / 4) * tilesPerRow + x / 4) * 64;
            const int i = (y % 4) * 4 + (x % 4);
            return (uint32_t(tile[i * 2 + 1]) << 24) | (uint32_t(tile[32 + i * 2]) << 16) |
                   (uint32_t(tile[32 + i * 2 + 1]) << 8) | tile[i * 2];
        }
        case GX_TF_I8:
        case GX_TF_C8: {
            const int tilesPerRow = (tex.width + 7) / 8;
            const uint8_t v = img[(static_cast<size_t>(y / 4) * tilesPerRow + x / 8) * 32 + (y % 4) * 8 + x % 8];
            if (tex.format == GX_TF_I8) return (uint32_t(v) * 0x01010101u);
            const GXTlutObj& lut = G().state.tlut[tex.tlutName % GX_MAX_TLUT];
            if (!lut.lut || v >= lut.numEntries) return 0;
            const uint8_t* e = static_cast<const uint8_t*>(lut.lut) + v * 2;
            return (uint32_t(e[1]) << 24) | (uint32_t(e[1]) << 16) | (uint32_t(e[1]) << 8) | e[0];
        }
        case GX_TF_IA8: {
            // 4 x 4 tiles of 32 bytes, each texel its alpha then its intensity.
            const int tilesPerRow = (tex.width + 3) / 4;
            const uint8_t* tile = img + (static_cast<size_t>(y / 4) * tilesPerRow + x / 4) * 32;
            const int i = (y % 4) * 4 + (x % 4);
            return uint32_t(tile[i * 2 + 1]) * 0x01010100u | tile[i * 2];
        }
        case GX_TF_I4: {
            const int tilesPerRow = (tex.width + 7) / 8;
            const uint8_t b = img[(static_cast<size_t>(y / 8) * tilesPerRow + x / 8) * 32 + (y % 8) * 4 + (x % 8) / 2];
            const uint8_t v = (x % 2) ? (b & 0x0F) : (b >> 4);
            return uint32_t(v * 17) * 0x01010101u;
        }
        case GX_TF_CMPR: {
            // 8 x 8 tiles of four DXT1 blocks (top-left, top-right, bottom-left, bottom-right), end points
            // big-endian, the 2-bit indices of a row from the top bits down.
            const int tilesPerRow = (tex.width + 7) / 8;
            const int sub = ((y % 8) / 4) * 2 + (x % 8) / 4;
            const uint8_t* block = img + (static_cast<size_t>(y / 8) * tilesPerRow + x / 8) * 32 + sub * 8;
            const uint16_t c0 = uint16_t((block[0] << 8) | block[1]), c1 = uint16_t((block[2] << 8) | block[3]);
            const int index = (block[4 + y % 4] >> (6 - 2 * (x % 4))) & 3;
            int a[3], b[3], c[3];
            Rgb565(c0, a);
            Rgb565(c1, b);
            int alpha = 255;
            switch (index) {
                case 0:
                    std::copy(a, a + 3, c);
                    break;
                case 1:
                    std::copy(b, b + 3, c);
                    break;
                case 2:
                    for (int i = 0; i < 3; ++i) c[i] = c0 > c1 ? (2 * a[i] + b[i]) / 3 : (a[i] + b[i]) / 2;
                    break;
                default:
                    for (int i = 0; i < 3; ++i) c[i] = c0 > c1 ? (a[i] + 2 * b[i]) / 3 : 0;
                    if (c0 <= c1) alpha = 0;
                    break;
            }
            return (uint32_t(c[0]) << 24) | (uint32_t(c[1]) << 16) | (uint32_t(c[2]) << 8) | uint32_t(alpha);
        }
        default:
            return 0xFFFFFFFFu;
    }
}

namespace {

// Texture level `level` of a mipmapped texture: the levels follow each other in the texture's memory, each half
// the one before (never below one texel).
GXTexObj Level(const GXTexObj& tex, int level) {
    GXTexObj out = tex;
    uint8_t* at = static_cast<uint8_t*>(tex.image);
    uint16_t w = tex.width, h = tex.height;
    for (int i = 0; i < level; ++i) {
        at += GXGetTexBufferSize(w, h, tex.format, GX_FALSE, 0);
        w = uint16_t(std::max(1, w / 2));
        h = uint16_t(std::max(1, h / 2));
    }
    out.image = at;
    out.width = w;
    out.height = h;
    return out;
}

// One level sampled at (s, t) in its texels: the nearest texel, or the four around the point weighed by
// their distance from it.
uint32_t SampleLevel(const GXTexObj& tex, float s, float t, bool linear, float nearS, float nearT) {
    if (!linear)
        return SampleTexel(tex, static_cast<int>(std::floor(nearS + 1.0f / 512.0f)),
                           static_cast<int>(std::floor(nearT + 1.0f / 512.0f)));
    const float fs = s - 0.5f, ft = t - 0.5f;
    const int x = static_cast<int>(std::floor(fs)), y = static_cast<int>(std::floor(ft));
    // Weights in 1/128ths, as the unit's fixed point keeps them.
    const int ws = std::clamp(static_cast<int>((fs - x) * 128.0f + 0.5f), 0, 128);
    const int wt = std::clamp(static_cast<int>((ft - y) * 128.0f + 0.5f), 0, 128);
    const uint32_t c00 = SampleTexel(tex, x, y), c10 = SampleTexel(tex, x + 1, y);
    const uint32_t c01 = SampleTexel(tex, x, y + 1), c11 = SampleTexel(tex, x + 1, y + 1);
    uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) {
        const int top = int((c00 >> sh) & 0xFF) * (128 - ws) + int((c10 >> sh) & 0xFF) * ws;
        const int bottom = int((c01 >> sh) & 0xFF) * (128 - ws) + int((c11 >> sh) & 0xFF) * ws;
        out |= uint32_t((top * (128 - wt) + bottom * wt + 8192) >> 14) << sh;
    }
    return out;
}

uint32_t Mix(uint32_t a, uint32_t b, int w) {
    uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8)
        out |= uint32_t((int((a >> sh) & 0xFF) * (256 - w) + int((b >> sh) & 0xFF) * w + 128) >> 8) << sh;
    return out;
}

}  // namespace

uint32_t SampleFiltered(const GXTexObj& tex, const TexSamplePoint& p) {
    const float rho = std::max(std::hypot(p.dsdx, p.dtdx), std::hypot(p.dsdy, p.dtdy));
    float lod = (rho > 0.0f ? std::log2(rho) : -16.0f) + tex.lodBias;
    const bool minifying = lod > 0.0f;
    const GXTexFilter filter = minifying ? tex.minFilter : tex.magFilter;
    // Where the pixel's centre falls, for the filters that weigh texels around it.
    const float cs = p.s + 0.5f * (p.dsdx + p.dsdy), ct = p.t + 0.5f * (p.dtdx + p.dtdy);
    const bool linear = filter == GX_LINEAR || filter == GX_LIN_MIP_NEAR || filter == GX_LIN_MIP_LIN;
    const bool mip = tex.mipmap && minifying && filter >= GX_NEAR_MIP_NEAR;
    if (!mip) return SampleLevel(tex, cs, ct, linear, p.s, p.t);
    lod = std::clamp(lod, std::max(0.0f, tex.minLod), std::max(0.0f, tex.maxLod));
    auto at = [&](int level) {
        const GXTexObj l = Level(tex, level);
        const float ks = float(l.width) / tex.width, kt = float(l.height) / tex.height;
        return SampleLevel(l, cs * ks, ct * kt, linear, p.s * ks, p.t * kt);
    };
    if (filter == GX_NEAR_MIP_NEAR || filter == GX_LIN_MIP_NEAR) return at(static_cast<int>(lod + 0.5f));
    const int lower = static_cast<int>(lod);
    const int w = static_cast<int>((lod - lower) * 256.0f + 0.5f);
    if (w == 0 || lower + 1 > static_cast<int>(tex.maxLod)) return at(lower);
    return Mix(at(lower), at(lower + 1), w);
}

}  // namespace GXHost
