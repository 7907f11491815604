// Graphics processor stand-in: records every call, simulates the command FIFO with its breakpoint, the
// draw-sync tokens and the display copies, and can draw flat and textured primitives in software.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include "ConsoleSdk/GXHost.h"
#include "ConsoleSdk/Host.h"

namespace {

const int kEfbWidth = 640;
const int kEfbHeight = 528;
const uint32_t kCommandBytes = 8;

struct Pending {
    uint64_t position;  // FIFO position just past the command
    bool isCopy;
    uint16_t token;
    void* dest;
    std::vector<uint32_t> image;  // copies: the source rectangle as it was when the copy was queued
    int width, height, lines;
};

struct GX {
    std::recursive_mutex mutex;
    GXFifoObj fifo = {};
    uint64_t writePos = 0;
    uint64_t readPos = 0;
    bool breakEnabled = false;
    uint64_t breakPos = 0;
    std::deque<Pending> pending;
    uint16_t drawSyncToken = 0;
    GXDrawSyncCallback drawSyncCallback = nullptr;
    GXHost::State state;
    std::vector<std::string> calls;
    std::vector<GXHost::Primitive> primitives;
    std::vector<GXHost::DisplayCopy> copies;
    std::vector<uint16_t> passedTokens;
    bool inBegin = false;
    GXHost::Primitive current;
    GXHost::Vertex vertex;
    int attrsSeen = 0;
    bool rasterize = false;
    std::vector<uint32_t> efb;
    const void* shownXfb = nullptr;
    int shownWidth = 0, shownHeight = 0;

    GX() {
        rasterize = !Host::Setting("FRAME_PNG").empty();
        ResetState();
    }

    void ResetState() {
        std::memset(&state, 0, sizeof(state));
        for (int i = 0; i < 10; ++i) {
            PSMTXIdentity(state.posMtx[i]);
            PSMTXIdentity(state.texMtx[i]);
        }
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) state.projection[r][c] = (r == c) ? 1.0f : 0.0f;
        state.projectionType = GX_ORTHOGRAPHIC;
        state.viewport[2] = kEfbWidth;
        state.viewport[3] = kEfbHeight;
        state.viewport[5] = 1.0f;
        state.scissor[2] = kEfbWidth;
        state.scissor[3] = kEfbHeight;
        state.colourUpdate = GX_TRUE;
        state.matColour = {255, 255, 255, 255};
        state.tevMode = GX_PASSCLR;
        state.tevMap = GX_TEXMAP_NULL;
        state.texGenMtx = GX_IDENTITY;
        state.copyYScale = 1.0f;
        state.copyClearZ = 0xFFFFFF;
        efb.assign(kEfbWidth * kEfbHeight, 0x000000FFu);
    }

    void Call(const char* name) { calls.emplace_back(name); }

    void Write(uint32_t bytes) { writePos += bytes; }

    uint64_t Limit() const { return breakEnabled ? std::min(writePos, breakPos) : writePos; }

    // Runs every queued command the processor may reach.
    void Process() {
        const uint64_t limit = Limit();
        while (!pending.empty() && pending.front().position <= limit) {
            Pending p = std::move(pending.front());
            pending.pop_front();
            readPos = std::max(readPos, p.position);
            if (p.isCopy) {
                ExecuteCopy(p);
            } else {
                drawSyncToken = p.token;
                passedTokens.push_back(p.token);
                if (drawSyncCallback) drawSyncCallback(p.token);
            }
        }
        readPos = std::max(readPos, limit);
    }

    void ExecuteCopy(const Pending& p) {
        for (auto& c : copies)
            if (c.dest == p.dest && !c.executed) {
                c.executed = true;
                break;
            }
        if (!p.dest || p.width <= 0) return;
        const int stride = ((p.width + 15) / 16) * 16;
        uint8_t* out = static_cast<uint8_t*>(p.dest);
        for (int line = 0; line < p.lines; ++line) {
            int sy = p.lines > 0 ? static_cast<int>((static_cast<int64_t>(line) * p.height) / p.lines) : 0;
            sy = std::min(sy, p.height - 1);
            for (int x = 0; x + 1 < p.width + 1; x += 2) {
                uint32_t a = p.image[sy * p.width + x];
                uint32_t b = p.image[sy * p.width + std::min(x + 1, p.width - 1)];
                auto yuv = [](uint32_t c, int& y, int& u, int& v) {
                    const int r = c >> 24, g = (c >> 16) & 0xFF, bl = (c >> 8) & 0xFF;
                    y = static_cast<int>(std::lround(0.257 * r + 0.504 * g + 0.098 * bl + 16));
                    u = static_cast<int>(std::lround(-0.148 * r - 0.291 * g + 0.439 * bl + 128));
                    v = static_cast<int>(std::lround(0.439 * r - 0.368 * g - 0.071 * bl + 128));
                };
                int y0, u0, v0, y1, u1, v1;
                yuv(a, y0, u0, v0);
                yuv(b, y1, u1, v1);
                uint8_t* q = out + (static_cast<size_t>(line) * stride + x) * 2;
                q[0] = static_cast<uint8_t>(std::clamp(y0, 0, 255));
                q[1] = static_cast<uint8_t>(std::clamp((u0 + u1) / 2, 0, 255));
                q[2] = static_cast<uint8_t>(std::clamp(y1, 0, 255));
                q[3] = static_cast<uint8_t>(std::clamp((v0 + v1) / 2, 0, 255));
            }
        }
    }

    // ---- software drawing ----
    struct ScreenVertex {
        float x, y;
        float s, t;
        uint8_t c[4];
        bool valid;
    };

    ScreenVertex ToScreen(const GXHost::Primitive& prim, const GXHost::Vertex& v) {
        ScreenVertex out = {};
        Vec p = {v.pos[0], v.pos[1], v.pos[2]};
        Vec e;
        PSMTXMultVec(prim.posMtx, &p, &e);
        const Mtx44& P = prim.projection;
        float cx = P[0][0] * e.x + P[0][1] * e.y + P[0][2] * e.z + P[0][3];
        float cy = P[1][0] * e.x + P[1][1] * e.y + P[1][2] * e.z + P[1][3];
        float cw = P[3][0] * e.x + P[3][1] * e.y + P[3][2] * e.z + P[3][3];
        if (cw <= 0.0f) return out;
        cx /= cw;
        cy /= cw;
        out.x = state.viewport[0] + (cx + 1.0f) * 0.5f * state.viewport[2];
        out.y = state.viewport[1] + (1.0f - cy) * 0.5f * state.viewport[3];
        float s = v.tex[0], t = v.tex[1];
        if (state.texGenMtx != GX_IDENTITY && state.texGenMtx >= GX_TEXMTX0) {
            const uint32_t i = (state.texGenMtx - GX_TEXMTX0) / 3;
            if (i < 10) {
                const Mtx& m = state.texMtx[i];
                const float ss = m[0][0] * s + m[0][1] * t + m[0][3];
                const float tt = m[1][0] * s + m[1][1] * t + m[1][3];
                s = ss;
                t = tt;
            }
        }
        out.s = s;
        out.t = t;
        if (prim.matSrc == GX_SRC_VTX && v.hasColour) {
            std::memcpy(out.c, v.colour, 4);
        } else {
            out.c[0] = prim.matColour.r;
            out.c[1] = prim.matColour.g;
            out.c[2] = prim.matColour.b;
            out.c[3] = prim.matColour.a;
        }
        out.valid = true;
        return out;
    }

    uint32_t Sample(const GXTexObj& tex, float s, float t) {
        if (!tex.image || tex.width == 0 || tex.height == 0) return 0xFFFFFFFFu;
        int x = static_cast<int>(std::floor(s * tex.width));
        int y = static_cast<int>(std::floor(t * tex.height));
        x = std::clamp(x, 0, tex.width - 1);
        y = std::clamp(y, 0, tex.height - 1);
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
                const GXTlutObj& lut = state.tlut[tex.tlutName % GX_MAX_TLUT];
                if (!lut.lut || v >= lut.numEntries) return 0;
                const uint8_t* e = static_cast<const uint8_t*>(lut.lut) + v * 2;
                return (uint32_t(e[1]) << 24) | (uint32_t(e[1]) << 16) | (uint32_t(e[1]) << 8) | e[0];
            }
            case GX_TF_I4: {
                const int tilesPerRow = (tex.width + 7) / 8;
                const uint8_t b = img[(static_cast<size_t>(y / 8) * tilesPerRow + x / 8) * 32 + (y % 8) * 4 + (x % 8) / 2];
                const uint8_t v = (x % 2) ? (b & 0x0F) : (b >> 4);
                return uint32_t(v * 17) * 0x01010101u;
            }
            default:
                return 0xFFFFFFFFu;
        }
    }

    static uint8_t Factor(GXBlendFactor f, int srcA, int dstA, int channel, int src, int dst) {
        (void)channel;
        (void)src;
        (void)dst;
        switch (f) {
            case GX_BL_ZERO: return 0;
            case GX_BL_ONE: return 255;
            case GX_BL_SRCALPHA: return static_cast<uint8_t>(srcA);
            case GX_BL_INVSRCALPHA: return static_cast<uint8_t>(255 - srcA);
            case GX_BL_DSTALPHA: return static_cast<uint8_t>(dstA);
            case GX_BL_INVDSTALPHA: return static_cast<uint8_t>(255 - dstA);
            default: return 255;
        }
    }

    void Plot(const GXHost::Primitive& prim, int x, int y, const uint8_t colour[4], float s, float t) {
        if (x < 0 || y < 0 || x >= kEfbWidth || y >= kEfbHeight) return;
        const int sx = static_cast<int>(state.scissor[0]), sy = static_cast<int>(state.scissor[1]);
        if (x < sx || y < sy || x >= sx + static_cast<int>(state.scissor[2]) ||
            y >= sy + static_cast<int>(state.scissor[3]))
            return;
        int c[4] = {colour[0], colour[1], colour[2], colour[3]};
        if (prim.textured) {
            const uint32_t texel = Sample(prim.texture, s, t);
            const int tc[4] = {int(texel >> 24), int((texel >> 16) & 0xFF), int((texel >> 8) & 0xFF),
                               int(texel & 0xFF)};
            for (int i = 0; i < 4; ++i) c[i] = (c[i] * tc[i] + 127) / 255;
        }
        uint32_t& px = efb[y * kEfbWidth + x];
        const int d[4] = {int(px >> 24), int((px >> 16) & 0xFF), int((px >> 8) & 0xFF), int(px & 0xFF)};
        int out[4];
        if (prim.blend == GX_BM_BLEND) {
            for (int i = 0; i < 4; ++i) {
                const int fs = Factor(prim.blendSrc, c[3], d[3], i, c[i], d[i]);
                const int fd = Factor(prim.blendDst, c[3], d[3], i, c[i], d[i]);
                out[i] = std::min(255, (c[i] * fs + d[i] * fd + 127) / 255);
            }
        } else {
            for (int i = 0; i < 4; ++i) out[i] = c[i];
        }
        if (!state.alphaUpdate) out[3] = d[3];
        if (!state.colourUpdate) return;
        px = (uint32_t(out[0]) << 24) | (uint32_t(out[1]) << 16) | (uint32_t(out[2]) << 8) | uint32_t(out[3]);
    }

    void Triangle(const GXHost::Primitive& prim, const ScreenVertex& a, const ScreenVertex& b,
                  const ScreenVertex& c) {
        if (!a.valid || !b.valid || !c.valid) return;
        const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        if (area == 0.0f) return;
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
        const int x1 = std::min(kEfbWidth - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
        const int y1 = std::min(kEfbHeight - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const float px = x + 0.5f, py = y + 0.5f;
                float w0 = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) / area;
                float w1 = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area;
                float w2 = 1.0f - w0 - w1;
                const float eps = -1e-5f;
                if (w0 < eps || w1 < eps || w2 < eps) continue;
                // Pixels exactly on the right or bottom edge belong to the neighbour.
                if ((w0 <= 0.0f || w1 <= 0.0f || w2 <= 0.0f) && (px >= std::max({a.x, b.x, c.x}) ||
                                                                 py >= std::max({a.y, b.y, c.y})))
                    continue;
                uint8_t col[4];
                for (int i = 0; i < 4; ++i)
                    col[i] = static_cast<uint8_t>(std::clamp(
                        static_cast<int>(std::lround(w0 * a.c[i] + w1 * b.c[i] + w2 * c.c[i])), 0, 255));
                // Texture coordinates are taken at the pixel's top-left corner, as the processor does.
                const float qx = static_cast<float>(x), qy = static_cast<float>(y);
                w0 = ((b.x - qx) * (c.y - qy) - (b.y - qy) * (c.x - qx)) / area;
                w1 = ((c.x - qx) * (a.y - qy) - (c.y - qy) * (a.x - qx)) / area;
                w2 = 1.0f - w0 - w1;
                Plot(prim, x, y, col, w0 * a.s + w1 * b.s + w2 * c.s, w0 * a.t + w1 * b.t + w2 * c.t);
            }
        }
    }

    // Lines cover the pixels whose centres lie between the ends along the longer axis.
    void Line(const GXHost::Primitive& prim, const ScreenVertex& a, const ScreenVertex& b) {
        if (!a.valid || !b.valid) return;
        const float dx = b.x - a.x, dy = b.y - a.y;
        const bool xMajor = std::fabs(dx) >= std::fabs(dy);
        const float from = xMajor ? std::min(a.x, b.x) : std::min(a.y, b.y);
        const float to = xMajor ? std::max(a.x, b.x) : std::max(a.y, b.y);
        for (int i = static_cast<int>(std::ceil(from - 0.5f)); i + 0.5f < to; ++i) {
            const float c = i + 0.5f;
            if (xMajor) {
                const float y = dx != 0.0f ? a.y + dy * (c - a.x) / dx : a.y;
                Plot(prim, i, static_cast<int>(std::floor(y)), a.c, a.s, a.t);
            } else {
                const float x = dy != 0.0f ? a.x + dx * (c - a.y) / dy : a.x;
                Plot(prim, static_cast<int>(std::floor(x)), i, a.c, a.s, a.t);
            }
        }
    }

    void Draw(const GXHost::Primitive& prim) {
        std::vector<ScreenVertex> v;
        v.reserve(prim.vertices.size());
        for (const auto& vert : prim.vertices) v.push_back(ToScreen(prim, vert));
        const size_t n = v.size();
        switch (prim.type) {
            case GX_POINTS:
                for (const auto& p : v)
                    if (p.valid)
                        Plot(prim, static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)), p.c, p.s, p.t);
                break;
            case GX_LINES:
                for (size_t i = 0; i + 1 < n; i += 2) Line(prim, v[i], v[i + 1]);
                break;
            case GX_LINESTRIP:
                for (size_t i = 0; i + 1 < n; ++i) Line(prim, v[i], v[i + 1]);
                break;
            case GX_TRIANGLES:
                for (size_t i = 0; i + 2 < n; i += 3) Triangle(prim, v[i], v[i + 1], v[i + 2]);
                break;
            case GX_TRIANGLESTRIP:
                for (size_t i = 0; i + 2 < n; ++i) Triangle(prim, v[i], v[i + 1], v[i + 2]);
                break;
            case GX_TRIANGLEFAN:
                for (size_t i = 1; i + 1 < n; ++i) Triangle(prim, v[0], v[i], v[i + 1]);
                break;
            case GX_QUADS:
                for (size_t i = 0; i + 3 < n; i += 4) {
                    Triangle(prim, v[i], v[i + 1], v[i + 2]);
                    Triangle(prim, v[i], v[i + 2], v[i + 3]);
                }
                break;
        }
    }

    void VertexDone() {
        current.vertices.push_back(vertex);
        vertex = GXHost::Vertex();
    }
};

GX& G() {
    static GX* gx = new GX();  // never destroyed: interrupt-time callers may outlive static destruction
    return *gx;
}

const uint8_t kDefaultPattern[12][2] = {{6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6},
                                        {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}};

GXRenderModeObj MakeMode(VITVMode tv, uint16_t efbHeight, uint16_t xfbHeight, uint16_t viY, uint16_t viHeight,
                         VIXFBMode xfbMode, uint8_t fieldRendering, bool progressive) {
    GXRenderModeObj m = {};
    m.viTVmode = tv;
    m.fbWidth = 640;
    m.efbHeight = efbHeight;
    m.xfbHeight = xfbHeight;
    m.viXOrigin = 40;
    m.viYOrigin = viY;
    m.viWidth = 640;
    m.viHeight = viHeight;
    m.xFBmode = xfbMode;
    m.field_rendering = fieldRendering;
    m.aa = 0;
    std::memcpy(m.sample_pattern, kDefaultPattern, sizeof(kDefaultPattern));
    const uint8_t deflicker[7] = {8, 8, 10, 12, 10, 8, 8};
    const uint8_t sharp[7] = {0, 0, 21, 22, 21, 0, 0};
    std::memcpy(m.vfilter, progressive ? sharp : deflicker, 7);
    return m;
}

}  // namespace

GXRenderModeObj GXNtsc480IntDf = MakeMode(VI_TVMODE_NTSC_INT, 480, 480, 0, 480, VI_XFBMODE_DF, 0, false);
GXRenderModeObj GXNtsc480Prog = MakeMode(VI_TVMODE_NTSC_PROG, 480, 480, 0, 480, VI_XFBMODE_SF, 0, true);
GXRenderModeObj GXPal528IntDf = MakeMode(VI_TVMODE_PAL_INT, 528, 528, 23, 528, VI_XFBMODE_DF, 0, false);
GXRenderModeObj GXEurgb60Hz480IntDf = MakeMode(VI_TVMODE_EURGB60_INT, 480, 480, 0, 480, VI_XFBMODE_DF, 0, false);
GXRenderModeObj GXEurgb60Hz480Prog = MakeMode(VI_TVMODE_EURGB60_PROG, 480, 480, 0, 480, VI_XFBMODE_SF, 0, true);

#define GX_LOCK std::lock_guard<std::recursive_mutex> lock(G().mutex)
#define GX_CALL(name) \
    GX_LOCK;          \
    G().Call(name);   \
    G().Write(kCommandBytes)

extern "C" {

GXFifoObj* GXInit(void* base, uint32_t size) {
    GX_LOCK;
    GX& g = G();
    g.fifo.base = static_cast<uint8_t*>(base);
    g.fifo.size = size;
    g.fifo.hiWatermark = size > 16384 ? size - 16384 : size / 2;
    g.writePos = g.readPos = 0;
    g.breakEnabled = false;
    g.pending.clear();
    g.ResetState();
    g.Call("GXInit");
    return &g.fifo;
}

GXFifoObj* GXGetCPUFifo(void) { return &G().fifo; }

void GXGetFifoPtrs(GXFifoObj* fifo, void** readPtr, void** writePtr) {
    GX_LOCK;
    GX& g = G();
    const uint32_t size = fifo && fifo->size ? fifo->size : 1;
    uint8_t* base = fifo ? fifo->base : nullptr;
    if (readPtr) *readPtr = base + g.readPos % size;
    if (writePtr) *writePtr = base + g.writePos % size;
}

void GXFlush(void) {
    GX_LOCK;
    G().Call("GXFlush");
    G().Process();
}

void GXEnableBreakPt(void* breakPt) {
    GX_LOCK;
    GX& g = G();
    g.Call("GXEnableBreakPt");
    // The pointer names an offset in the ring: the latest written position with that offset.
    const uint32_t size = g.fifo.size ? g.fifo.size : 1;
    const uint64_t offset = static_cast<uint64_t>(static_cast<uint8_t*>(breakPt) - g.fifo.base) % size;
    uint64_t pos = g.writePos - ((g.writePos % size + size - offset) % size);
    g.breakEnabled = true;
    g.breakPos = pos;
    g.Process();
}

void GXDisableBreakPt(void) {
    GX_LOCK;
    G().Call("GXDisableBreakPt");
    G().breakEnabled = false;
    G().Process();
}

void GXGetGPStatus(GXBool* overhi, GXBool* underlow, GXBool* readIdle, GXBool* cmdIdle, GXBool* brkpt) {
    GX_LOCK;
    GX& g = G();
    const uint64_t queued = g.writePos - g.readPos;
    if (overhi) *overhi = queued > g.fifo.hiWatermark;
    if (underlow) *underlow = queued < 0x4000;
    if (readIdle) *readIdle = queued == 0;
    if (cmdIdle) *cmdIdle = queued == 0;
    if (brkpt) *brkpt = g.breakEnabled && g.readPos >= g.breakPos && g.writePos > g.breakPos;
}

void GXSetDrawSync(uint16_t token) {
    GX_CALL("GXSetDrawSync");
    Pending p = {};
    p.position = G().writePos;
    p.isCopy = false;
    p.token = token;
    G().pending.push_back(std::move(p));
}

uint16_t GXReadDrawSync(void) {
    GX_LOCK;
    return G().drawSyncToken;
}

GXDrawSyncCallback GXSetDrawSyncCallback(GXDrawSyncCallback callback) {
    GX_LOCK;
    GXDrawSyncCallback old = G().drawSyncCallback;
    G().drawSyncCallback = callback;
    return old;
}

void GXSetDrawDone(void) { GX_CALL("GXSetDrawDone"); }
void GXWaitDrawDone(void) { GX_LOCK; }
void GXDrawDone(void) { GX_CALL("GXDrawDone"); }

float GXGetYScaleFactor(uint16_t efbHeight, uint16_t xfbHeight) {
    if (efbHeight == 0) return 1.0f;
    return static_cast<float>(xfbHeight) / static_cast<float>(efbHeight);
}

uint16_t GXGetNumXfbLines(uint16_t efbHeight, float yScale) {
    return static_cast<uint16_t>(std::floor(efbHeight * yScale + 0.5f));
}

void GXSetDispCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height) {
    GX_CALL("GXSetDispCopySrc");
    uint16_t* s = G().state.copySrc;
    s[0] = left;
    s[1] = top;
    s[2] = width;
    s[3] = height;
}

void GXSetDispCopyDst(uint16_t width, uint16_t height) {
    GX_CALL("GXSetDispCopyDst");
    G().state.copyDst[0] = width;
    G().state.copyDst[1] = height;
}

uint32_t GXSetDispCopyYScale(float yScale) {
    GX_CALL("GXSetDispCopyYScale");
    G().state.copyYScale = yScale;
    return GXGetNumXfbLines(G().state.copySrc[3], yScale);
}

void GXSetCopyClear(GXColor clearColour, uint32_t clearZ) {
    GX_CALL("GXSetCopyClear");
    G().state.copyClear = clearColour;
    G().state.copyClearZ = clearZ;
}

void GXCopyDisp(void* dest, GXBool clear) {
    GX_CALL("GXCopyDisp");
    GX& g = G();
    g.copies.push_back({dest, clear != 0, false});
    Pending p = {};
    p.isCopy = true;
    p.dest = dest;
    const int left = g.state.copySrc[0], top = g.state.copySrc[1];
    p.width = std::min<int>(g.state.copySrc[2], kEfbWidth - left);
    p.height = std::min<int>(g.state.copySrc[3], kEfbHeight - top);
    p.lines = g.state.copyDst[1] ? g.state.copyDst[1] : GXGetNumXfbLines(p.height, g.state.copyYScale);
    p.width = std::min<int>(p.width, g.state.copyDst[0] ? g.state.copyDst[0] : p.width);
    if (p.width > 0 && p.height > 0) {
        p.image.resize(static_cast<size_t>(p.width) * p.height);
        for (int y = 0; y < p.height; ++y)
            std::memcpy(&p.image[static_cast<size_t>(y) * p.width], &g.efb[(top + y) * kEfbWidth + left],
                        sizeof(uint32_t) * p.width);
    }
    if (clear) {
        const GXColor c = g.state.copyClear;
        const uint32_t v = (uint32_t(c.r) << 24) | (uint32_t(c.g) << 16) | (uint32_t(c.b) << 8) | c.a;
        std::fill(g.efb.begin(), g.efb.end(), v);
    }
    p.position = g.writePos;
    g.pending.push_back(std::move(p));
}

void GXSetPixelFmt(GXPixelFmt pixelFmt, GXZFmt16) {
    GX_CALL("GXSetPixelFmt");
    G().state.pixelFmt = pixelFmt;
}
void GXSetAlphaUpdate(GXBool update) {
    GX_CALL("GXSetAlphaUpdate");
    G().state.alphaUpdate = update;
}
void GXSetColorUpdate(GXBool update) {
    GX_CALL("GXSetColorUpdate");
    G().state.colourUpdate = update;
}
void GXSetZMode(GXBool compareEnable, GXCompare func, GXBool updateEnable) {
    GX_CALL("GXSetZMode");
    G().state.zCompare = compareEnable;
    G().state.zFunc = func;
    G().state.zUpdate = updateEnable;
}

void GXSetProjection(const Mtx44 m, GXProjectionType type) {
    GX_CALL("GXSetProjection");
    std::memcpy(G().state.projection, m, sizeof(Mtx44));
    G().state.projectionType = type;
}
void GXLoadPosMtxImm(const Mtx m, uint32_t id) {
    GX_CALL("GXLoadPosMtxImm");
    if (id / 3 < 10) PSMTXCopy(m, G().state.posMtx[id / 3]);
}
void GXLoadTexMtxImm(const Mtx m, uint32_t id, GXTexMtxType) {
    GX_CALL("GXLoadTexMtxImm");
    if (id >= GX_TEXMTX0 && (id - GX_TEXMTX0) / 3 < 10) PSMTXCopy(m, G().state.texMtx[(id - GX_TEXMTX0) / 3]);
}
void GXSetCurrentMtx(uint32_t id) {
    GX_CALL("GXSetCurrentMtx");
    G().state.currentMtx = id;
}
void GXSetViewport(float left, float top, float width, float height, float nearZ, float farZ) {
    GX_CALL("GXSetViewport");
    float* v = G().state.viewport;
    v[0] = left;
    v[1] = top;
    v[2] = width;
    v[3] = height;
    v[4] = nearZ;
    v[5] = farZ;
}
void GXSetScissor(uint32_t left, uint32_t top, uint32_t width, uint32_t height) {
    GX_CALL("GXSetScissor");
    uint32_t* s = G().state.scissor;
    s[0] = left;
    s[1] = top;
    s[2] = width;
    s[3] = height;
}
void GXSetZScaleOffset(float scale, float offset) {
    GX_CALL("GXSetZScaleOffset");
    G().state.zScale = scale;
    G().state.zOffset = offset;
}
void GXSetAlphaCompare(GXCompare comp0, uint8_t, GXAlphaOp, GXCompare, uint8_t) {
    GX_CALL("GXSetAlphaCompare");
    G().state.alphaComp0 = comp0;
}
void GXSetBlendMode(GXBlendMode type, GXBlendFactor src, GXBlendFactor dst, GXLogicOp op) {
    GX_CALL("GXSetBlendMode");
    G().state.blend = type;
    G().state.blendSrc = src;
    G().state.blendDst = dst;
    G().state.logicOp = op;
}
void GXSetCullMode(GXCullMode mode) {
    GX_CALL("GXSetCullMode");
    G().state.cull = mode;
}
void GXSetClipMode(GXClipMode mode) {
    GX_CALL("GXSetClipMode");
    G().state.clip = mode;
}
void GXSetPointSize(uint8_t pointSize, uint32_t) {
    GX_CALL("GXSetPointSize");
    G().state.pointSize = pointSize;
}
void GXSetLineWidth(uint8_t, uint32_t) { GX_CALL("GXSetLineWidth"); }
void GXSetNumChans(uint8_t count) {
    GX_CALL("GXSetNumChans");
    G().state.numChans = count;
}
void GXSetChanCtrl(GXChannelID, GXBool enable, GXColorSrc ambSrc, GXColorSrc matSrc, uint32_t, GXDiffuseFn,
                   GXAttnFn) {
    GX_CALL("GXSetChanCtrl");
    G().state.chanLighting = enable;
    G().state.chanAmbSrc = ambSrc;
    G().state.chanMatSrc = matSrc;
}
void GXSetChanMatColor(GXChannelID, GXColor colour) {
    GX_CALL("GXSetChanMatColor");
    G().state.matColour = colour;
}
void GXSetChanAmbColor(GXChannelID, GXColor colour) {
    GX_CALL("GXSetChanAmbColor");
    G().state.ambColour = colour;
}
void GXSetNumTexGens(uint8_t count) {
    GX_CALL("GXSetNumTexGens");
    G().state.numTexGens = count;
}
void GXSetTexCoordGen2(GXTexCoordID, GXTexGenType, GXTexGenSrc, uint32_t mtx, GXBool, uint32_t) {
    GX_CALL("GXSetTexCoordGen2");
    G().state.texGenMtx = mtx;
}
void GXSetNumTevStages(uint8_t count) {
    GX_CALL("GXSetNumTevStages");
    G().state.numTevStages = count;
}
void GXSetTevOp(GXTevStageID, GXTevMode mode) {
    GX_CALL("GXSetTevOp");
    G().state.tevMode = mode;
}
void GXSetTevOrder(GXTevStageID, GXTexCoordID coord, GXTexMapID map, GXRasChannel) {
    GX_CALL("GXSetTevOrder");
    G().state.tevCoord = coord;
    G().state.tevMap = map;
}

void GXClearVtxDesc(void) {
    GX_CALL("GXClearVtxDesc");
    for (auto& d : G().state.vtxDesc) d = GX_NONE;
}
void GXSetVtxDesc(GXAttr attr, GXAttrType type) {
    GX_CALL("GXSetVtxDesc");
    if (attr < GX_VA_MAX_ATTR) G().state.vtxDesc[attr] = type;
}
void GXSetVtxAttrFmt(GXVtxFmt fmt, GXAttr attr, GXCompCnt count, GXCompType type, uint8_t frac) {
    GX_CALL("GXSetVtxAttrFmt");
    if (fmt < GX_MAX_VTXFMT && attr < GX_VA_MAX_ATTR) {
        G().state.attrCount[fmt][attr] = count;
        G().state.attrType[fmt][attr] = type;
        G().state.attrFrac[fmt][attr] = frac;
    }
}

void GXBegin(GXPrimitive type, GXVtxFmt fmt, uint16_t numVertices) {
    GX_CALL("GXBegin");
    GX& g = G();
    g.inBegin = true;
    g.current = GXHost::Primitive();
    g.current.type = type;
    g.current.format = fmt;
    g.current.declaredCount = numVertices;
    g.current.matColour = g.state.matColour;
    g.current.matSrc = g.state.chanMatSrc;
    g.current.blend = g.state.blend;
    g.current.blendSrc = g.state.blendSrc;
    g.current.blendDst = g.state.blendDst;
    g.current.textured = g.state.numTevStages > 0 && g.state.tevMode != GX_PASSCLR && g.state.tevMap == GX_TEXMAP0;
    g.current.texture = g.state.texMapLoaded[0] ? g.state.texMap[0] : GXTexObj();
    g.current.projectionType = g.state.projectionType;
    std::memcpy(g.current.projection, g.state.projection, sizeof(Mtx44));
    PSMTXCopy(g.state.posMtx[std::min<uint32_t>(g.state.currentMtx / 3, 9)], g.current.posMtx);
    g.vertex = GXHost::Vertex();
}

// A vertex is complete after its last described attribute: the texture coordinate when there is one, else
// the colour when there is one, else the position.
static GXAttr LastAttr() {
    const GXHost::State& s = G().state;
    if (s.vtxDesc[GX_VA_TEX0] != GX_NONE) return GX_VA_TEX0;
    if (s.vtxDesc[GX_VA_CLR0] != GX_NONE) return GX_VA_CLR0;
    return GX_VA_POS;
}

static void Attr(GXAttr attr, uint32_t bytes) {
    GX& g = G();
    g.Write(bytes);
    if (attr == LastAttr()) g.VertexDone();
}

void GXPosition2f32(float x, float y) {
    GX_LOCK;
    GXHost::Vertex& v = G().vertex;
    v.pos[0] = x;
    v.pos[1] = y;
    v.pos[2] = 0.0f;
    Attr(GX_VA_POS, 8);
}
void GXPosition3f32(float x, float y, float z) {
    GX_LOCK;
    GXHost::Vertex& v = G().vertex;
    v.pos[0] = x;
    v.pos[1] = y;
    v.pos[2] = z;
    Attr(GX_VA_POS, 12);
}
void GXPosition3s16(int16_t x, int16_t y, int16_t z) {
    GX_LOCK;
    GX& g = G();
    const float scale = 1.0f / static_cast<float>(1 << g.state.attrFrac[g.current.format][GX_VA_POS]);
    g.vertex.pos[0] = x * scale;
    g.vertex.pos[1] = y * scale;
    g.vertex.pos[2] = z * scale;
    Attr(GX_VA_POS, 6);
}
void GXColor4u8(uint8_t r, uint8_t g_, uint8_t b, uint8_t a) {
    GX_LOCK;
    GXHost::Vertex& v = G().vertex;
    v.colour[0] = r;
    v.colour[1] = g_;
    v.colour[2] = b;
    v.colour[3] = a;
    v.hasColour = true;
    Attr(GX_VA_CLR0, 4);
}
void GXTexCoord2f32(float s, float t) {
    GX_LOCK;
    GXHost::Vertex& v = G().vertex;
    v.tex[0] = s;
    v.tex[1] = t;
    v.hasTex = true;
    Attr(GX_VA_TEX0, 8);
}
void GXTexCoord2s16(int16_t s, int16_t t) {
    GX_LOCK;
    GX& g = G();
    const float scale = 1.0f / static_cast<float>(1 << g.state.attrFrac[g.current.format][GX_VA_TEX0]);
    g.vertex.tex[0] = s * scale;
    g.vertex.tex[1] = t * scale;
    g.vertex.hasTex = true;
    Attr(GX_VA_TEX0, 4);
}
void GXEnd(void) {
    GX_LOCK;
    GX& g = G();
    g.Call("GXEnd");
    g.inBegin = false;
    if (g.rasterize) g.Draw(g.current);
    g.primitives.push_back(std::move(g.current));
    g.current = GXHost::Primitive();
}

void GXInitTexObj(GXTexObj* obj, void* image, uint16_t width, uint16_t height, GXTexFmt format,
                  GXTexWrapMode wrapS, GXTexWrapMode wrapT, GXBool mipmap) {
    GX_LOCK;
    G().Call("GXInitTexObj");
    std::memset(obj, 0, sizeof(*obj));
    obj->image = image;
    obj->width = width;
    obj->height = height;
    obj->format = format;
    obj->wrapS = wrapS;
    obj->wrapT = wrapT;
    obj->mipmap = mipmap;
    obj->minFilter = obj->magFilter = GX_LINEAR;
    obj->maxLod = 0.0f;
    obj->edgeLod = GX_FALSE;
}
void GXInitTexObjCI(GXTexObj* obj, void* image, uint16_t width, uint16_t height, GXCITexFmt format,
                    GXTexWrapMode wrapS, GXTexWrapMode wrapT, GXBool mipmap, uint32_t tlutName) {
    GXInitTexObj(obj, image, width, height, static_cast<GXTexFmt>(format), wrapS, wrapT, mipmap);
    obj->isColourIndexed = GX_TRUE;
    obj->tlutName = tlutName;
}
void GXInitTexObjLOD(GXTexObj* obj, GXTexFilter minFilter, GXTexFilter magFilter, float minLod, float maxLod,
                     float lodBias, GXBool biasClamp, GXBool edgeLod, GXAnisotropy maxAniso) {
    GX_LOCK;
    G().Call("GXInitTexObjLOD");
    obj->minFilter = minFilter;
    obj->magFilter = magFilter;
    obj->minLod = minLod;
    obj->maxLod = maxLod;
    obj->lodBias = lodBias;
    obj->biasClamp = biasClamp;
    obj->edgeLod = edgeLod;
    obj->maxAniso = maxAniso;
}
void GXLoadTexObj(const GXTexObj* obj, GXTexMapID map) {
    GX_CALL("GXLoadTexObj");
    if (map < GX_MAX_TEXMAP) {
        G().state.texMap[map] = *obj;
        G().state.texMapLoaded[map] = true;
    }
}
void GXInitTlutObj(GXTlutObj* obj, void* lut, GXTlutFmt format, uint16_t numEntries) {
    GX_LOCK;
    G().Call("GXInitTlutObj");
    obj->lut = lut;
    obj->format = format;
    obj->numEntries = numEntries;
}
void GXLoadTlut(const GXTlutObj* obj, uint32_t tlutName) {
    GX_CALL("GXLoadTlut");
    if (tlutName < GX_MAX_TLUT) G().state.tlut[tlutName] = *obj;
}
uint32_t GXGetTexBufferSize(uint16_t width, uint16_t height, uint32_t format, GXBool, uint8_t) {
    // Textures are stored in whole 32-byte tiles (RGBA8: pairs of them): 8x8 texels at 4 bits,
    // 8x4 at 8 bits, 4x4 at 16 and 32 bits.
    uint32_t bits = 8, tileW = 8, tileH = 4;
    if (format == GX_TF_RGBA8) {
        bits = 32, tileW = 4, tileH = 4;
    } else if (format == GX_TF_I4 || format == GX_TF_C4 || format == GX_TF_CMPR) {
        bits = 4, tileW = 8, tileH = 8;
    } else if (format == GX_TF_IA8 || format == GX_TF_RGB565 || format == GX_TF_RGB5A3 || format == GX_TF_C14X2) {
        bits = 16, tileW = 4, tileH = 4;
    }
    const uint32_t w = (width + tileW - 1) / tileW * tileW, h = (height + tileH - 1) / tileH * tileH;
    return w * h * bits / 8;
}

void GXSetGPMetric(GXPerf0, GXPerf1) { GX_CALL("GXSetGPMetric"); }
void GXClearGPMetric(void) { GX_CALL("GXClearGPMetric"); }
void GXReadGPMetric(uint32_t* count0, uint32_t* count1) {
    if (count0) *count0 = 0;
    if (count1) *count1 = 0;
}

void DCStoreRange(void*, uint32_t) { GX_LOCK; G().Call("DCStoreRange"); }
void DCFlushRange(void*, uint32_t) { GX_LOCK; G().Call("DCFlushRange"); }
void DCInvalidateRange(void*, uint32_t) {}

}  // extern "C"

namespace GXHost {

void Reset() {
    GX_LOCK;
    GX& g = G();
    g.calls.clear();
    g.primitives.clear();
    g.copies.clear();
    g.passedTokens.clear();
    g.pending.clear();
    g.writePos = g.readPos = 0;
    g.breakEnabled = false;
    g.drawSyncToken = 0;
    g.drawSyncCallback = nullptr;
    g.shownXfb = nullptr;
    g.ResetState();
}

State GetState() {
    GX_LOCK;
    return G().state;
}
std::vector<std::string> Calls() {
    GX_LOCK;
    return G().calls;
}
int CountCalls(const char* name) {
    GX_LOCK;
    return static_cast<int>(std::count(G().calls.begin(), G().calls.end(), std::string(name)));
}
std::vector<Primitive> Primitives() {
    GX_LOCK;
    return G().primitives;
}
void ClearRecording() {
    GX_LOCK;
    G().calls.clear();
    G().primitives.clear();
}
std::vector<DisplayCopy> DisplayCopies() {
    GX_LOCK;
    return G().copies;
}
std::vector<uint16_t> PassedDrawSyncTokens() {
    GX_LOCK;
    return G().passedTokens;
}
uint64_t WritePosition() {
    GX_LOCK;
    return G().writePos;
}
uint64_t ReadPosition() {
    GX_LOCK;
    return G().readPos;
}
bool HeldAtBreakpoint() {
    GX_LOCK;
    return G().breakEnabled && !G().pending.empty() && G().pending.front().position > G().breakPos;
}
void SetRasterize(bool on) {
    GX_LOCK;
    G().rasterize = on;
}
uint32_t EfbPixel(int x, int y) {
    GX_LOCK;
    if (x < 0 || y < 0 || x >= kEfbWidth || y >= kEfbHeight) return 0;
    return G().efb[y * kEfbWidth + x];
}

uint32_t XfbPixel(const void* xfb, int x, int y) {
    int width = 640;
    {
        GX_LOCK;
        if (G().state.copyDst[0]) width = G().state.copyDst[0];
    }
    const int stride = ((width + 15) / 16) * 16;
    const uint8_t* p = static_cast<const uint8_t*>(xfb) + (static_cast<size_t>(y) * stride + (x & ~1)) * 2;
    const int Y = (x & 1) ? p[2] : p[0];
    const int U = p[1] - 128, V = p[3] - 128;
    const double c = 1.164 * (Y - 16);
    const int r = std::clamp(static_cast<int>(std::lround(c + 1.596 * V)), 0, 255);
    const int g = std::clamp(static_cast<int>(std::lround(c - 0.392 * U - 0.813 * V)), 0, 255);
    const int b = std::clamp(static_cast<int>(std::lround(c + 2.017 * U)), 0, 255);
    return (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

void SetShownFrameImpl(const void* xfb, int width, int height);

void SetShownFrame(const void* xfb, int width, int height) {
    {
        GX_LOCK;
        G().shownXfb = xfb;
        G().shownWidth = width;
        G().shownHeight = height;
    }
    SetShownFrameImpl(xfb, width, height);
}

}  // namespace GXHost
