// Graphics processor stand-in: the calls that queue commands, set the transform, raster and vertex state, put
// primitives together and load textures. The processor is in GXProcessor.h, the combiner's stages in
// GXTevStages.cpp, the copies in GXCopies.cpp, what tests see in GXHost.cpp.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "ConsoleSdk/GXCall.h"

using namespace GXInternal;

namespace {

// Most calls here change one shared GX object, reached through G(), under its lock or through
// helpers such as StateCall. State setters store their arguments in g.state. GXBegin copies what a
// primitive needs into g.current, the position, colour and texture calls feed g.vertex, and GXEnd
// draws or records the result, so vertex calls belong between those two. A plain run leaves early
// in GXBegin and GXEnd and skips all of that. The FIFO is modelled by two running positions,
// writePos and readPos, whose difference is the amount queued.
const uint8_t kDefaultPattern[12][2] = {{6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6},
                                        {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}};

// Builds one render mode. Width, horizontal origin and sample pattern are the same for each mode;
// the caller chooses the heights, the vertical origin and the field handling. The progressive flag
// does nothing but pick the vertical filter.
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
    // Each filter's seven weights add up to 64 (8+8+10+12+10+8+8 and 21+22+21), so the two differ
    // in how far they spread a line over its neighbours, not in total weight. Keep that sum when
    // changing a weight.
    const uint8_t deflicker[7] = {8, 8, 10, 12, 10, 8, 8};
    const uint8_t sharp[7] = {0, 0, 21, 22, 21, 0, 0};
    std::memcpy(m.vfilter, progressive ? sharp : deflicker, 7);
    return m;
}

}  // namespace

// These are writable globals filled by a function call at start-up, so static initialisers in
// other source files should not count on finding them filled.
GXRenderModeObj GXNtsc480IntDf = MakeMode(VI_TVMODE_NTSC_INT, 480, 480, 0, 480, VI_XFBMODE_DF, 0, false);
GXRenderModeObj GXNtsc480Prog = MakeMode(VI_TVMODE_NTSC_PROG, 480, 480, 0, 480, VI_XFBMODE_SF, 0, true);
GXRenderModeObj GXPal528IntDf = MakeMode(VI_TVMODE_PAL_INT, 528, 528, 23, 528, VI_XFBMODE_DF, 0, false);
GXRenderModeObj GXEurgb60Hz480IntDf = MakeMode(VI_TVMODE_EURGB60_INT, 480, 480, 0, 480, VI_XFBMODE_DF, 0, false);
GXRenderModeObj GXEurgb60Hz480Prog = MakeMode(VI_TVMODE_EURGB60_PROG, 480, 480, 0, 480, VI_XFBMODE_SF, 0, true);

extern "C" {

// Restarts the FIFO on the caller's buffer, which is kept by pointer and not copied. The high mark
// lies 16384 bytes below the ring's end, or halfway for a ring of 16384 bytes or less: 65536 gives
// 49152, and 16384 gives 8192. The returned object is the shared one that GXGetCPUFifo also
// returns.
GXFifoObj* GXInit(void* base, uint32_t size) {
    GX_LOCK;
    GX& g = G();
    g.fifo.base = static_cast<uint8_t*>(base);
    g.fifo.size = size;
    g.fifo.hiWatermark = size > 16384 ? size - 16384 : size / 2;
    g.writePos = g.readPos = 0;
    g.breakEnabled = false;
    g.ResetState();
    g.Call("GXInit");
    return &g.fifo;
}

GXFifoObj* GXGetCPUFifo(void) { return &G().fifo; }

// Positions are running totals, so the remainder by the ring's size gives the offset: with a size
// of 65536, position 70000 is offset 4464. The totals come from the shared GX whichever FIFO is
// passed. A null FIFO counts as size 1, which makes the offset 0 and the pointers null; a null
// output is skipped.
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
    // Steps back from the write position by the distance to the wanted offset. With size 1000,
    // writePos 2300 and offset 100 the distance is (300 + 1000 - 100) % 1000 = 200, giving 2100;
    // offset 400 gives 900 and so 1400. Adding size first keeps the unsigned subtraction from
    // going below zero. The write position's own offset gives distance 0.
    uint64_t pos = g.writePos - ((g.writePos % size + size - offset) % size);
    g.breakEnabled = true;
    g.breakPos = pos;
    // Runs after both break fields are set, so the queue is processed under the new break point.
    g.Process();
}

void GXDisableBreakPt(void) {
    GX_LOCK;
    G().Call("GXDisableBreakPt");
    G().breakEnabled = false;
    // The break is cleared first, so this pass is no longer bound by it.
    G().Process();
}

void GXGetGPStatus(GXBool* overhi, GXBool* underlow, GXBool* readIdle, GXBool* cmdIdle, GXBool* brkpt) {
    GX_LOCK;
    GX& g = G();
    const uint64_t queued = g.writePos - g.readPos;
    // The comparison is strict: a queue of exactly the high mark is not yet over it.
    if (overhi) *overhi = queued > g.fifo.hiWatermark;
    // Compares with a fixed 16384 bytes, not with a mark taken from the FIFO object.
    if (underlow) *underlow = queued < 0x4000;
    if (readIdle) *readIdle = queued == 0;
    if (cmdIdle) *cmdIdle = queued == 0;
    // Reports a hit when the reader has reached the break and more has been written beyond it.
    // With a break at 2100 and the reader there, writePos 2100 gives false and 2101 gives true.
    if (brkpt) *brkpt = g.breakEnabled && g.readPos >= g.breakPos && g.writePos > g.breakPos;
}

// Queues the token at the write position reached once GX_CALL has run. The body does not set
// drawSyncToken itself, so GXReadDrawSync may still return an earlier token afterwards.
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

// Hands back the previous callback so that a caller can put it back later.
GXDrawSyncCallback GXSetDrawSyncCallback(GXDrawSyncCallback callback) {
    GX_LOCK;
    GXDrawSyncCallback old = G().drawSyncCallback;
    G().drawSyncCallback = callback;
    return old;
}

void GXSetDrawDone(void) {
    GX_QUICK(kCommandBytes);
    LongWay([] { GX_CALL("GXSetDrawDone"); });
}
// Takes the lock and returns; there is no loop or wait for the queue to empty.
void GXWaitDrawDone(void) { GX_LOCK; }
void GXDrawDone(void) {
    GX_QUICK(kCommandBytes);
    LongWay([] { GX_CALL("GXDrawDone"); });
}
void GXSetPixelFmt(GXPixelFmt pixelFmt, GXZFmt16) {
    GX_QUICK(kCommandBytes);
    LongWay([=] {
        GX_CALL("GXSetPixelFmt");
        G().state.pixelFmt = pixelFmt;
    });
}
void GXSetAlphaUpdate(GXBool update) {
    StateCall("GXSetAlphaUpdate", [=](GX& g) { g.state.alphaUpdate = update; });
}
void GXSetColorUpdate(GXBool update) {
    StateCall("GXSetColorUpdate", [=](GX& g) { g.state.colourUpdate = update; });
}
void GXSetZMode(GXBool compareEnable, GXCompare func, GXBool updateEnable) {
    StateCall("GXSetZMode", [=](GX& g) {
        g.state.zCompare = compareEnable;
        g.state.zFunc = func;
        g.state.zUpdate = updateEnable;
    });
}

void GXSetProjection(const Mtx44 m, GXProjectionType type) {
    GX_CALL("GXSetProjection");
    std::memcpy(G().state.projection, m, sizeof(Mtx44));
    G().state.projectionType = type;
}
// Ids count matrix rows, three to a matrix, so id 6 is slot 2 and ids from 30 up are ignored. The
// lambda holds the caller's pointer, not the matrix, so it has to run while that matrix still
// exists.
void GXLoadPosMtxImm(const Mtx m, uint32_t id) {
    StateCall("GXLoadPosMtxImm", [=](GX& g) {
        if (id / 3 < 10) PSMTXCopy(m, g.state.posMtx[id / 3]);
    });
}
void GXLoadTexMtxImm(const Mtx m, uint32_t id, GXTexMtxType) {
    StateCall("GXLoadTexMtxImm", [=](GX& g) {
        // Texture matrix ids count from GX_TEXMTX0 in steps of three: GX_TEXMTX0 + 27 is slot 9,
        // the last. Ids below the base or past that slot leave the state as it was.
        if (id >= GX_TEXMTX0 && (id - GX_TEXMTX0) / 3 < 10) PSMTXCopy(m, g.state.texMtx[(id - GX_TEXMTX0) / 3]);
    });
}
// The id is stored unchecked; GXBegin turns it into a slot and caps it there.
void GXSetCurrentMtx(uint32_t id) {
    StateCall("GXSetCurrentMtx", [=](GX& g) { g.state.currentMtx = id; });
}
void GXSetViewport(float left, float top, float width, float height, float nearZ, float farZ) {
    GX_QUICK(kCommandBytes);
    LongWay([=] {
        GX_CALL("GXSetViewport");
        float* v = G().state.viewport;
        v[0] = left;
        v[1] = top;
        v[2] = width;
        v[3] = height;
        v[4] = nearZ;
        v[5] = farZ;
        // Clears the mark left by GXSetViewportJitter, so the flag tells which of the two calls
        // set the viewport last.
        G().state.viewportJitter = false;
    });
}
void GXSetScissor(uint32_t left, uint32_t top, uint32_t width, uint32_t height) {
    GX_QUICK(kCommandBytes);
    LongWay([=] {
        GX_CALL("GXSetScissor");
        uint32_t* s = G().state.scissor;
        s[0] = left;
        s[1] = top;
        s[2] = width;
        s[3] = height;
    });
}
void GXSetZScaleOffset(float scale, float offset) {
    GX_QUICK(kCommandBytes);
    LongWay([=] {
        GX_CALL("GXSetZScaleOffset");
        G().state.zScale = scale;
        G().state.zOffset = offset;
    });
}
// Keeps the first comparison and drops both reference values, the operator and the second
// comparison.
void GXSetAlphaCompare(GXCompare comp0, uint8_t, GXAlphaOp, GXCompare, uint8_t) {
    StateCall("GXSetAlphaCompare", [=](GX& g) { g.state.alphaComp0 = comp0; });
}
void GXSetBlendMode(GXBlendMode type, GXBlendFactor src, GXBlendFactor dst, GXLogicOp op) {
    StateCall("GXSetBlendMode", [=](GX& g) {
        g.state.blend = type;
        g.state.blendSrc = src;
        g.state.blendDst = dst;
        g.state.logicOp = op;
    });
}
void GXSetCullMode(GXCullMode mode) {
    GX_QUICK(kCommandBytes);
    LongWay([=] {
        GX_CALL("GXSetCullMode");
        G().state.cull = mode;
    });
}
void GXSetClipMode(GXClipMode mode) {
    GX_QUICK(kCommandBytes);
    LongWay([=] {
        GX_CALL("GXSetClipMode");
        G().state.clip = mode;
    });
}
void GXSetPointSize(uint8_t pointSize, uint32_t) {
    GX_QUICK(kCommandBytes);
    LongWay([=] {
        GX_CALL("GXSetPointSize");
        G().state.pointSize = pointSize;
    });
}
void GXSetLineWidth(uint8_t, uint32_t) {
    GX_QUICK(kCommandBytes);
    LongWay([] { GX_CALL("GXSetLineWidth"); });
}
// The count is held twice. GXBegin copies the combiner as a whole into recorded primitives, so the
// combiner's count must change together with the state's; GXSetNumTexGens does the same.
void GXSetNumChans(uint8_t count) {
    StateCall("GXSetNumChans", [=](GX& g) {
        g.state.numChans = count;
        g.state.combiner.numChans = count;
    });
}
// Channel ids 0/2/4 address colour channel 0 (colour, alpha, both), 1/3/5 channel 1.
static int ChannelIndex(GXChannelID chan) { return chan & 1; }

void GXSetChanCtrl(GXChannelID chan, GXBool enable, GXColorSrc ambSrc, GXColorSrc matSrc, uint32_t, GXDiffuseFn,
                   GXAttnFn) {
    StateCall("GXSetChanCtrl", [=](GX& g) {
        // The colour, alpha and combined ids of a channel share one entry, so a later call for id
        // 2 replaces what id 0 set.
        GXHost::Channel& c = g.state.chan[ChannelIndex(chan)];
        c.lighting = enable;
        c.ambSrc = ambSrc;
        c.matSrc = matSrc;
        // Channel 0 is mirrored in separate fields, and GXBegin takes the material source and
        // colour from those. A setter that updated just the chan table would leave primitives with
        // old values.
        if (ChannelIndex(chan) == 0) {
            g.state.chanLighting = enable;
            g.state.chanAmbSrc = ambSrc;
            g.state.chanMatSrc = matSrc;
        }
    });
}
void GXSetChanMatColor(GXChannelID chan, GXColor colour) {
    StateCall("GXSetChanMatColor", [=](GX& g) {
        g.state.chan[ChannelIndex(chan)].mat = colour;
        if (ChannelIndex(chan) == 0) g.state.matColour = colour;
    });
}
void GXSetChanAmbColor(GXChannelID chan, GXColor colour) {
    StateCall("GXSetChanAmbColor", [=](GX& g) {
        g.state.chan[ChannelIndex(chan)].amb = colour;
        if (ChannelIndex(chan) == 0) g.state.ambColour = colour;
    });
}
void GXSetNumTexGens(uint8_t count) {
    StateCall("GXSetNumTexGens", [=](GX& g) {
        g.state.numTexGens = count;
        g.state.combiner.numTexGens = count;
    });
}
void GXSetTexCoordGen2(GXTexCoordID dst, GXTexGenType type, GXTexGenSrc src, uint32_t mtx, GXBool, uint32_t) {
    StateCall("GXSetTexCoordGen2", [=](GX& g) {
        // The software drawing follows texture coordinate 0.
        if (dst == GX_TEXCOORD0) g.state.texGenMtx = mtx;
        // Every coordinate within range is kept for the combiner, while texGenMtx above follows
        // coordinate 0 alone.
        if (dst < GX_MAX_TEXCOORD) g.state.combiner.texGen[dst] = GXHost::TexGen{type, src, mtx};
    });
}

void GXClearVtxDesc(void) {
    StateCall("GXClearVtxDesc", [=](GX& g) {
        for (auto& d : g.state.vtxDesc) d = GX_NONE;
        // Reset together with the table, so that lastAttr does not go on naming an attribute that
        // was just removed.
        g.lastAttr = GX_VA_POS;
    });
}
void GXSetVtxDesc(GXAttr attr, GXAttrType type) {
    StateCall("GXSetVtxDesc", [=](GX& g) {
        if (attr < GX_VA_MAX_ATTR) g.DescribeAttr(attr, type);
    });
}
void GXSetVtxAttrFmt(GXVtxFmt fmt, GXAttr attr, GXCompCnt count, GXCompType type, uint8_t frac) {
    StateCall("GXSetVtxAttrFmt", [=](GX& g) {
        if (fmt < GX_MAX_VTXFMT && attr < GX_VA_MAX_ATTR) {
            // Formats are stored per format and attribute. The fraction bits are read later, by
            // GXBegin for positions and by GXTexCoord2s16 for texture coordinates, so they must be
            // set before those calls.
            g.state.attrCount[fmt][attr] = count;
            g.state.attrType[fmt][attr] = type;
            g.state.attrFrac[fmt][attr] = frac;
        }
    });
}

// Opens a primitive and takes a copy of the state it is described by, so a recorded primitive
// keeps its matrices, blending and texture even if the state changes later. The copy is skipped
// when nobody keeps primitives.
void GXBegin(GXPrimitive type, GXVtxFmt fmt, uint16_t numVertices) {
    // A plain run tallies the command and its vertices' bytes; nothing else reads them.
    if (__builtin_expect(Tallied(kCommandBytes), 1)) return;
    GX_CALL("GXBegin");
    if (g.plain) return;
    g.inBegin = true;
    // The primitive's vertices come from this thread alone, one call each: they find the lock theirs.
    if (!g.beginHolds) {
        g.mutex.lock();
        g.beginHolds = true;
    }
    // The scale is one over two to the power of the fraction bits: 8 bits give 1/256, so a raw 384
    // becomes 1.5. The mask keeps the shift below 32, and an unknown format gets scale 1.
    g.posScale = 1.0f / static_cast<float>(1u << (fmt < GX_MAX_VTXFMT ? g.state.attrFrac[fmt][GX_VA_POS] & 31 : 0));
    g.skipVertices = !g.KeepsPrimitives();
    if (g.skipVertices) {
        g.StartUnkeptVertex();
        // Nothing is kept or drawn: the primitive needs only what its vertices are read with.
        g.current.type = type;
        g.current.format = fmt;
        g.current.declaredCount = numVertices;
        return;
    }
    g.vertex = GXHost::Vertex();
    Host::HostVector<GXHost::Vertex> vertices;  // keeps its room from one primitive to the next
    vertices.swap(g.current.vertices);
    vertices.clear();
    // Resets the fields that are not filled in below, such as the combiner when nothing is
    // recorded. The vertex vector has to be swapped out beforehand, since this assignment would
    // replace it, and swapped back afterwards.
    g.current = GXHost::Primitive();
    g.current.vertices.swap(vertices);
    g.current.type = type;
    g.current.format = fmt;
    g.current.declaredCount = numVertices;
    g.current.matColour = g.state.matColour;
    g.current.matSrc = g.state.chanMatSrc;
    g.current.blend = g.state.blend;
    g.current.blendSrc = g.state.blendSrc;
    g.current.blendDst = g.state.blendDst;
    // Textured means at least one combiner stage, a mode other than GX_PASSCLR, and a stage map of
    // GX_TEXMAP0.
    g.current.textured = g.state.numTevStages > 0 && g.state.tevMode != GX_PASSCLR && g.state.tevMap == GX_TEXMAP0;
    // A map 0 that has not been loaded gives a default texture object.
    g.current.texture = g.state.texMapLoaded[0] ? g.state.texMap[0] : GXTexObj();
    g.current.projectionType = g.state.projectionType;
    std::memcpy(g.current.projection, g.state.projection, sizeof(Mtx44));
    // Id 6 selects slot 2; an id of 33 would be slot 11 and is capped at 9, the last slot.
    PSMTXCopy(g.state.posMtx[std::min<uint32_t>(g.state.currentMtx / 3, 9)], g.current.posMtx);
    // These larger copies serve recorded primitives. Drawing is handed g.state directly in GXEnd
    // and does without them.
    if (g.recording) {
        g.current.combiner = g.state.combiner;
        std::memcpy(g.current.maps, g.state.texMap, sizeof(g.current.maps));
        std::memcpy(g.current.texMtx, g.state.texMtx, sizeof(g.current.texMtx));
        g.current.pixelFmt = g.state.pixelFmt;
        g.current.alphaUpdate = g.state.alphaUpdate;
        g.current.clip = g.state.clip;
    }
}

// While nobody keeps primitives a position is not stored: only the FIFO and the vertex's end count.
void GXPosition2f32(float x, float y) {
    // The 8 is the size of two floats. SkippedVertex and Attr must be given the same size, so that
    // the short and the long way account for the same bytes; the other vertex calls follow the
    // same rule.
    if (SkippedVertex(8)) return;
    VertexCall([=](GX& g) {
        if (g.KeepsPrimitives()) {
            GXHost::Vertex& v = g.vertex;
            v.pos[0] = x;
            v.pos[1] = y;
            v.pos[2] = 0.0f;
        }
        Attr(g, GX_VA_POS, 8);
    });
}
void GXPosition3f32(float x, float y, float z) {
    if (SkippedVertex(12)) return;
    VertexCall([=](GX& g) {
        if (g.KeepsPrimitives()) {
            GXHost::Vertex& v = g.vertex;
            v.pos[0] = x;
            v.pos[1] = y;
            v.pos[2] = z;
        }
        Attr(g, GX_VA_POS, 12);
    });
}
void GXPosition3s16(int16_t x, int16_t y, int16_t z) {
    if (SkippedVertex(6)) return;
    VertexCall([=](GX& g) {
        if (g.KeepsPrimitives()) {
            // posScale was worked out by GXBegin from its format, so a change of fraction bits
            // inside a primitive has no effect on its positions.
            const float scale = g.posScale;
            g.vertex.pos[0] = x * scale;
            g.vertex.pos[1] = y * scale;
            g.vertex.pos[2] = z * scale;
        }
        Attr(g, GX_VA_POS, 6);
    });
}
void GXPosition2s16(int16_t x, int16_t y) {
    if (SkippedVertex(4)) return;
    VertexCall([=](GX& g) {
        if (g.KeepsPrimitives()) {
            const float scale = g.posScale;
            g.vertex.pos[0] = x * scale;
            g.vertex.pos[1] = y * scale;
            g.vertex.pos[2] = 0.0f;
        }
        Attr(g, GX_VA_POS, 4);
    });
}
void GXColor4u8(uint8_t r, uint8_t g_, uint8_t b, uint8_t a) {
    if (SkippedVertex(4)) return;
    VertexCall([=](GX& g) {
        GXHost::Vertex& v = g.vertex;
        // The first colour of a vertex is colour 0, a second one colour 1 (when the vertex has both).
        const bool second = v.hasColour && g.state.vtxDesc[GX_VA_CLR1] != GX_NONE;
        // Colours are stored without asking KeepsPrimitives, because hasColour is also what tells
        // a second colour from a first.
        uint8_t* to = second ? v.colour1 : v.colour;
        to[0] = r;
        to[1] = g_;
        to[2] = b;
        to[3] = a;
        (second ? v.hasColour1 : v.hasColour) = true;
        // A vertex that describes colour 1 alone has its value stored in v.colour, yet it must be
        // reported to Attr as GX_VA_CLR1, the attribute actually described.
        Attr(g, second ? GX_VA_CLR1 : (g.state.vtxDesc[GX_VA_CLR0] != GX_NONE ? GX_VA_CLR0 : GX_VA_CLR1), 4);
    });
}
void GXTexCoord2f32(float s, float t) {
    if (SkippedVertex(8)) return;
    VertexCall([=](GX& g) {
        GXHost::Vertex& v = g.vertex;
        // The mask keeps the index within eight coordinates.
        const int k = v.texCount & 7;
        if (g.KeepsPrimitives()) {
            // The first coordinate goes to tex and later ones to tex1, so a third overwrites the
            // second there; texAll keeps them apart, with the third at index 2.
            float* to = v.texCount == 0 ? v.tex : v.tex1;
            to[0] = s;
            to[1] = t;
            v.texAll[k][0] = s;
            v.texAll[k][1] = t;
            v.hasTex = true;
        }
        // Counted even when values are not kept, since the count decides which attribute the next
        // coordinate is reported as.
        ++v.texCount;
        Attr(g, GXAttr(GX_VA_TEX0 + k), 8);
    });
}
void GXTexCoord2s16(int16_t s, int16_t t) {
    if (SkippedVertex(4)) return;
    VertexCall([=](GX& g) {
        GXHost::Vertex& v = g.vertex;
        const int k = v.texCount & 7;
        if (g.KeepsPrimitives()) {
            // The format is the one given to GXBegin. With 10 fraction bits the scale is 1/1024,
            // so a raw 512 becomes 0.5.
            const float scale = 1.0f / static_cast<float>(1 << g.state.attrFrac[g.current.format][GX_VA_TEX0]);
            float* to = v.texCount == 0 ? v.tex : v.tex1;
            to[0] = s * scale;
            to[1] = t * scale;
            v.texAll[k][0] = s * scale;
            v.texAll[k][1] = t * scale;
            v.hasTex = true;
        }
        ++v.texCount;
        Attr(g, GXAttr(GX_VA_TEX0 + k), 4);
    });
}
void GXEnd(void) {
    // Looks at the tally without adding to it, so the end of a primitive costs no bytes in a plain
    // run.
    if (__builtin_expect(tTally >= 0, 1)) return;
    GX_LOCK;
    GX& g = G();
    g.Call("GXEnd");
    g.inBegin = false;
    g.skipVertices = false;
    // Gives up the hold taken in GXBegin. GX_LOCK comes before it, so that the primitive stays
    // guarded while it is drawn and recorded below.
    g.LetGoOfPrimitive();
    if (g.rasterize) {
        g.EnsureEfb();
        // Drawing uses the state as it stands now alongside the values copied by GXBegin, so a
        // state call made inside a primitive can still affect how it is drawn.
        g.Draw(g.state, g.current);
    }
    // Stores a copy. Once the limit is reached further primitives are left out of the record,
    // though they are still drawn.
    if (g.recording && g.primitives.size() < GXHost::kMaxRecordedPrimitives) g.primitives.push_back(g.current);
    // Empties the vector but keeps its memory, which the next GXBegin swaps out and reuses.
    g.current.vertices.clear();
}

void GXInitTexObj(GXTexObj* obj, void* image, uint16_t width, uint16_t height, GXTexFmt format, GXTexWrapMode wrapS,
                  GXTexWrapMode wrapT, GXBool mipmap) {
    ObjectCall("GXInitTexObj");
    // Wipes whatever the object held before, including level-of-detail settings and the
    // colour-index fields, so GXInitTexObjLOD has to come after this call. The image is kept by
    // pointer and must outlive the object's use.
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
void GXInitTexObjCI(GXTexObj* obj, void* image, uint16_t width, uint16_t height, GXCITexFmt format, GXTexWrapMode wrapS,
                    GXTexWrapMode wrapT, GXBool mipmap, uint32_t tlutName) {
    // Must come first: it zeroes the object and would erase the two colour-index fields set below.
    GXInitTexObj(obj, image, width, height, static_cast<GXTexFmt>(format), wrapS, wrapT, mipmap);
    obj->isColourIndexed = GX_TRUE;
    obj->tlutName = tlutName;
}
void GXInitTexObjLOD(GXTexObj* obj, GXTexFilter minFilter, GXTexFilter magFilter, float minLod, float maxLod,
                     float lodBias, GXBool biasClamp, GXBool edgeLod, GXAnisotropy maxAniso) {
    ObjectCall("GXInitTexObjLOD");
    obj->minFilter = minFilter;
    obj->magFilter = magFilter;
    obj->minLod = minLod;
    obj->maxLod = maxLod;
    obj->lodBias = lodBias;
    obj->biasClamp = biasClamp;
    obj->edgeLod = edgeLod;
    obj->maxAniso = maxAniso;
}
void GXInitTexObjWrapMode(GXTexObj* obj, GXTexWrapMode wrapS, GXTexWrapMode wrapT) {
    ObjectCall("GXInitTexObjWrapMode");
    obj->wrapS = wrapS;
    obj->wrapT = wrapT;
}
void GXLoadTexObj(const GXTexObj* obj, GXTexMapID map) {
    StateCall("GXLoadTexObj", [=](GX& g) {
        if (map < GX_MAX_TEXMAP) {
            // Copies the object, so later edits to the caller's object have no effect on this map
            // until it is loaded again. The texels are still shared through the image pointer.
            g.state.texMap[map] = *obj;
            g.state.texMapLoaded[map] = true;
        }
    });
}
void GXInitTlutObj(GXTlutObj* obj, void* lut, GXTlutFmt format, uint16_t numEntries) {
    ObjectCall("GXInitTlutObj");
    obj->lut = lut;
    obj->format = format;
    obj->numEntries = numEntries;
}
void GXLoadTlut(const GXTlutObj* obj, uint32_t tlutName) {
    GX_QUICK(kCommandBytes);
    LongWay([=] {
        GX_CALL("GXLoadTlut");
        // Copies the palette's description, not its entries, which stay where lut points; names
        // out of range are ignored.
        if (tlutName < GX_MAX_TLUT) G().state.tlut[tlutName] = *obj;
    });
}
uint32_t GXGetTexBufferSize(uint16_t width, uint16_t height, uint32_t format, GXBool, uint8_t) {
    // Textures are stored in whole 32-byte tiles (RGBA8: pairs of them): 8x8 texels at 4 bits,
    // 8x4 at 8 bits, 4x4 at 16 and 32 bits.
    uint32_t bits = 8, tileW = 8, tileH = 4;
    // Formats matched by no branch keep the starting values of 8 bits and 8x4 tiles.
    if (format == GX_TF_RGBA8) {
        bits = 32, tileW = 4, tileH = 4;
    } else if (format == GX_TF_I4 || format == GX_TF_C4 || format == GX_TF_CMPR) {
        bits = 4, tileW = 8, tileH = 8;
    } else if (format == GX_TF_IA8 || format == GX_TF_RGB565 || format == GX_TF_RGB5A3 || format == GX_TF_C14X2) {
        bits = 16, tileW = 4, tileH = 4;
    }
    // Rounds each side up to whole tiles. A 10x5 RGB565 texture becomes 12x8, which is 12 * 8 * 16
    // / 8 = 192 bytes, or six 32-byte tiles. Mipmap arguments are ignored, so the size is that of
    // the base level.
    const uint32_t w = (width + tileW - 1) / tileW * tileW, h = (height + tileH - 1) / tileH * tileH;
    return w * h * bits / 8;
}

void GXSetGPMetric(GXPerf0, GXPerf1) {
    GX_QUICK(kCommandBytes);
    LongWay([] { GX_CALL("GXSetGPMetric"); });
}
void GXClearGPMetric(void) {
    GX_QUICK(kCommandBytes);
    LongWay([] { GX_CALL("GXClearGPMetric"); });
}
// Both counters read as 0, whatever metrics were selected; a null pointer is skipped.
void GXReadGPMetric(uint32_t* count0, uint32_t* count1) {
    if (count0) *count0 = 0;
    if (count1) *count1 = 0;
}

void DCStoreRange(void*, uint32_t) { ObjectCall("DCStoreRange"); }
void DCFlushRange(void*, uint32_t) { ObjectCall("DCFlushRange"); }
void DCInvalidateRange(void*, uint32_t) {}
void GXSetTexCoordScaleManual(GXTexCoordID coord, GXBool enable, uint16_t scaleS, uint16_t scaleT) {
    StateCall("GXSetTexCoordScaleManual", [=](GX& g) {
        if (coord >= GX_MAX_TEXCOORD) return;
        // The two scales are stored even when manual scaling is switched off, so a reader must
        // check this flag first.
        g.state.texScaleManual[coord] = enable != 0;
        g.state.texScale[coord][0] = scaleS;
        g.state.texScale[coord][1] = scaleT;
    });
}
void GXSetTexCoordCylWrap(GXTexCoordID, GXBool, GXBool) {
    StateCall("GXSetTexCoordCylWrap", [](GX&) {});
}
// Keeps the fog type and drops the distances and the colour.
void GXSetFog(GXFogType type, float, float, float, float, GXColor) {
    GX_QUICK(kCommandBytes);
    LongWay([=] {
        GX_CALL("GXSetFog");
        G().state.fog = type;
    });
}
void GXSetDstAlpha(GXBool enable, uint8_t alpha) {
    GX_QUICK(kCommandBytes);
    LongWay([=] {
        GX_CALL("GXSetDstAlpha");
        G().state.dstAlphaEnable = enable;
        G().state.dstAlpha = alpha;
    });
}
void GXSetViewportJitter(float left, float top, float width, float height, float nearZ, float farZ, uint32_t field) {
    GX_QUICK(kCommandBytes);
    LongWay([=] {
        GX_CALL("GXSetViewportJitter");
        GXHost::State& st = G().state;
        // The field below shifts the picture by half a line.
        const float shift = field == 0 ? -0.5f : 0.0f;
        // The viewport holds the shifted top, not the caller's: top 10 becomes 9.5 for field 0 and
        // stays 10 for any other. The jitter flag and field are stored beside it so that the shift
        // can be told from a plain viewport.
        st.viewport[0] = left;
        st.viewport[1] = top + shift;
        st.viewport[2] = width;
        st.viewport[3] = height;
        st.viewport[4] = nearZ;
        st.viewport[5] = farZ;
        st.viewportJitter = true;
        st.jitterField = field;
    });
}
void GXInvalidateVtxCache(void) {
    StateCall("GXInvalidateVtxCache", [](GX&) {});
}
void GXPixModeSync(void) {
    GX_QUICK(kCommandBytes);
    LongWay([] { GX_CALL("GXPixModeSync"); });
}
void GXInvalidateTexAll(void) {
    GX_QUICK(kCommandBytes);
    LongWay([] { GX_CALL("GXInvalidateTexAll"); });
}

}  // extern "C"
