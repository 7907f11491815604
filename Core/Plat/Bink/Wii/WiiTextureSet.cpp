/*
 * Draws decoded YCbCr video frames on the GPU without first rearranging them into its tile order.
 * The constructor puts the planes and two small lookup textures into one graphics memory block,
 * and indirect texturing uses the lookups to find the texels of a linear plane. PrepareTexture
 * picks the frame; the render and copy methods then go through DrawFrame, which converts to RGB in
 * the combiner. With filtering on, Render draws an RGBA copy made by PrepareTexture instead. Draws
 * leave fences, so that the memory they read can be waited for before it is rewritten or freed.
 */
#include "Core/Plat/Bink/Wii/WiiTextureSet.h"

#include <algorithm>
#include <cstring>

#include "ConsoleSdk/OS.h"
#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/Memory/Policy.h"
#include "Core/Plat/Bink/Wii/WiiBink.h"
#include "Core/Plat/Display/Wii/FrameBuffer.h"

namespace QZCore {
namespace Bink {

namespace {

const u32 kNoFrame = 0xFFFFFFFFu;
const u32 kMaxTextureSize = 1024;
const u32 kScratchBytes = 2048;
const int kTile = 32;

// The conversion constants (0..255 units; the combiner multiplies by c / 255, 255 being exactly 1).
const GXColorS10 reg0color = {-111, 0, -137, 68};
// These are half-scale factors: stage 2 doubles the sum, which lets a gain near 2 fit in a byte.
// Blue's gain for Cb is 255 / 255 doubled, red's for Cr 204 / 255 doubled, so 1.6. The alphas of
// color0, color1 and color3 carry green's factors.
const GXColor color0 = {0, 0, 255, 50};
const GXColor color1 = {204, 0, 0, 104};
const GXColor color2 = {255, 0, 255, 128};
const GXColor color3 = {149, 0, 149, 149};

// Gives 128 for 1 and for 128, and 0 for 0; the result also meets GX's 32-byte texture alignment.
u32 Round128(u32 n) { return (n + 127u) & ~127u; }

u32 NextPowerOfTwo(u32 n) {
    u32 p = 1;
    while (p < n) p <<= 1;
    return p;
}

// Nearest sampling is required: texels that are neighbours in the GPU's tiled view of a linear
// plane are not neighbours in the picture, so blending them would mix unrelated pixels.
void InitPlaneTexture(GXTexObj* obj, void* buffer, u32 width, u32 height) {
    GXInitTexObj(obj, buffer, static_cast<u16>(width), static_cast<u16>(height), GX_TF_I8, GX_CLAMP, GX_CLAMP,
                 GX_FALSE);
    GXInitTexObjLOD(obj, GX_NEAR, GX_NEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
}

// Clamps to 0..255 and truncates: 0.5 gives 127, and 1.0 gives exactly 255, the value DrawFrame
// tests to leave out the multiplier stage.
u8 ToByte(float v) {
    const float c = 255.0f * v;
    return static_cast<u8>(c <= 0.0f ? 0 : c >= 255.0f ? 255 : static_cast<int>(c));
}

// One stage of the conversion: what it samples, its indirect stage, its constants and inputs. The colour is
// always added; the alpha operation and the scale and clamp of both are the stage's.
struct Stage {
    GXTexCoordID coord;
    GXTexMapID map;
    GXRasChannel channel;
    bool indirect;
    GXIndTexStageID indStage;
    GXTevKColorSel kcsel;
    GXTevKAlphaSel kasel;
    // Inputs a, b, c and d: the combiner adds a x (1 - c) + b x c to d, or subtracts it. It reads
    // a, b and c as 8-bit unsigned values, while d keeps its signed 10 bits.
    GXTevColorArg colourIn[4];
    GXTevAlphaArg alphaIn[4];
    GXTevOp alphaOp;
    GXTevScale scale;
    GXBool clamp;
};

void SetStage(GXTevStageID id, const Stage& s) {
    GXSetTevOrder(id, s.coord, s.map, s.channel);
    if (s.indirect) {
        // GX_ITB_ST takes 128 off both offset bytes, undoing the bias that FillOffsetBuffer adds.
        GXSetTevIndirect(id, s.indStage, GX_ITF_8, GX_ITB_ST, GX_ITM_0, GX_ITW_OFF, GX_ITW_OFF, GX_FALSE, GX_FALSE,
                         GX_ITBA_OFF);
    } else {
        GXSetTevDirect(id);
    }
    GXSetTevKColorSel(id, s.kcsel);
    GXSetTevKAlphaSel(id, s.kasel);
    GXSetTevColorIn(id, s.colourIn[0], s.colourIn[1], s.colourIn[2], s.colourIn[3]);
    GXSetTevAlphaIn(id, s.alphaIn[0], s.alphaIn[1], s.alphaIn[2], s.alphaIn[3]);
    GXSetTevColorOp(id, GX_TEV_ADD, GX_TB_ZERO, s.scale, s.clamp, GX_TEVPREV);
    GXSetTevAlphaOp(id, s.alphaOp, GX_TB_ZERO, s.scale, s.clamp, GX_TEVPREV);
}

}  // namespace

// What one draw covers: the picture's size, where it goes and how, and for a split rectangle which.
struct WiiTextureSet::Geometry {
    u32 width, height;
    bool flipX, flipY;
    u8 r, g, b, a;
    bool premultiplied, alpha;
    float x, y, scaleX, scaleY;
    bool split;
    u32 index;
};

// One lookup texel stands for 8 plane texels: a width of 720 has 90 columns, padded to 92 for
// whole 4-texel tiles and then to 128. The power of two is needed because MakeSwizzler sets
// GX_REPEAT, which GX allows for such sizes alone.
u32 WiiTextureSet::LookupWidth(u32 width) { return NextPowerOfTwo((width / 8 + 3) & ~3u); }

// Repeats the arithmetic of FillOffsetBuffer to prove that its offsets fit in a byte, so the two
// must change together. The across offset is the tight one: at width 1360 (170 columns) the
// largest is 510 / 4 = 127, stored as 255; at 1368 it is 513 / 4 = 128, which would need 256.
bool WiiTextureSet::LookupFits(u32 width) {
    const u32 cols = width / 8, n = LookupWidth(width);
    if (n * 4 * 2 > kScratchBytes) return false;
    for (u32 i = 0; i < 4; ++i)
        for (u32 j = 0; j < cols; ++j) {
            const int k = static_cast<int>(i * cols + j);
            const int first = k / 4 - static_cast<int>(j) + 128, second = k % 4 - static_cast<int>(i) + 128;
            if (first < 0 || first > 255 || second < 0 || second > 255) return false;
        }
    return true;
}

// Must hold before a set is constructed, as the constructor does not test the frame count or the
// offset range again. Luma and alpha share one width and the chroma planes another, so two tests
// cover four planes.
bool WiiTextureSet::SupportsLayout(const BINKFRAMEBUFFERS& fb) {
    return fb.TotalFrames >= 1 && fb.TotalFrames <= BINKMAXFRAMEBUFFERS && LookupFits(fb.YABufferWidth) &&
           LookupFits(fb.cRcBBufferWidth);
}

// Maps picture order to memory order. A linear row is a run of 8-byte groups, and the GPU reads
// memory as tiles of four groups, so group k of a four-row strip lies in tile k / 4, row k % 4.
// The table stores how far that is from column j, row i, plus 128. At width 64, i = 1 and j = 2
// give k = 10, so tile 2, row 2: offsets 0 and 1, stored as 128 and 129.
void WiiTextureSet::FillOffsetBuffer(u8* table, u32 width) {
    const u32 cols = width / 8, n = LookupWidth(width);
    QZ_ASSERT(n * 4 * 2 <= kScratchBytes);
    // A byte of 128 means no offset, which keeps the padding columns from cols to n neutral.
    std::memset(table, 128, n * 4 * 2);
    for (u32 i = 0; i < 4; ++i)
        for (u32 j = 0; j < cols; ++j) {
            const u32 k = i * cols + j;
            table[2 * (i * n + j)] = static_cast<u8>(static_cast<int>(k / 4) - static_cast<int>(j) + 128);
            table[2 * (i * n + j) + 1] = static_cast<u8>(static_cast<int>(k % 4) - static_cast<int>(i) + 128);
        }
}

namespace {
// Makes a lookup texture at `texels`: the table in the GPU's two-channel tile order (4 x 4 texels, 32 bytes).
void MakeSwizzler(u8* texels, u32 width, GXTexObj* obj) {
    u8 scratch[kScratchBytes];
    WiiTextureSet::FillOffsetBuffer(scratch, width);
    const u32 n = WiiTextureSet::LookupWidth(width);
    for (u32 y = 0; y < 4; ++y)
        for (u32 x = 0; x < n; ++x) {
            // Tiles lie side by side at 32 bytes each: x = 5, y = 1 lands at 32 + (4 + 1) x 2 =
            // 42.
            u8* to = texels + (x / 4) * 32 + ((y % 4) * 4 + x % 4) * 2;
            to[0] = scratch[2 * (y * n + x)];
            to[1] = scratch[2 * (y * n + x) + 1];
        }
    // The GPU reads main memory, not the CPU cache, so the texels must be written back before a
    // draw uses them.
    DCFlushRange(texels, Round128(n * 4 * 2));
    // GX_REPEAT lets four rows serve the full height, because the pattern of offsets starts over
    // every four picture rows.
    GXInitTexObj(obj, texels, static_cast<u16>(n), 4, GX_TF_IA8, GX_REPEAT, GX_REPEAT, GX_FALSE);
    GXInitTexObjLOD(obj, GX_NEAR, GX_NEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
}
}  // namespace

// One allocation holds each frame's Y, A, cR and cB planes in turn, then the luma and the chroma
// lookup. Two frames of 640 x 480 with 320 x 240 chroma and no alpha take 460800 bytes each; the
// lookups add 1024 and 512, and 127 spare bytes allow for alignment, 923263 in total.
WiiTextureSet::WiiTextureSet(u32 binkWidth, u32 binkHeight, const BINKFRAMEBUFFERS& frameBuffers, u32 deviceWidth,
                             u32 deviceHeight, Display::IGPSyncQueue* syncQueue, Display::FrameBuffer* frameBuffer)
    : textureSet_(),
      planeBlock_(nullptr),
      textureNum_(kNoFrame),
      fenceManager_(new Display::GPFenceManager(syncQueue, nullptr)),
      texFence_(0),
      binkWidth_(binkWidth),
      binkHeight_(binkHeight),
      deviceWidth_(deviceWidth),
      deviceHeight_(deviceHeight),
      frameBuffer_(frameBuffer),
      doFilter_(false),
      texData_(nullptr),
      texWidth_(0),
      texHeight_(0),
      texObj_(),
      texDrawing_(false),
      splitRects_(nullptr) {
    BINKTEXTURESET& ts = textureSet_;
    ts.bink_buffers = frameBuffers;
    ts.fenceManager = fenceManager_;
    BINKFRAMEBUFFERS& fb = ts.bink_buffers;
    const u32 yaBytes = Round128(fb.YABufferWidth * fb.YABufferHeight);
    const u32 cBytes = Round128(fb.cRcBBufferWidth * fb.cRcBBufferHeight);
    // Frame 0 speaks for the others: framesize is counted from its planes, so each frame must ask
    // for the same ones, or the loop below would run p past the space reserved.
    const BINKFRAMEPLANESET& wants = fb.Frames[0];
    ts.framesize = (wants.YPlane.Allocate ? yaBytes : 0) + (wants.APlane.Allocate ? yaBytes : 0) +
                   (wants.cRPlane.Allocate ? cBytes : 0) + (wants.cBPlane.Allocate ? cBytes : 0);
    ts.YAdeswizzle_width = LookupWidth(fb.YABufferWidth);
    ts.YAdeswizzle_height = 4;
    ts.cRcBdeswizzle_width = LookupWidth(fb.cRcBBufferWidth);
    ts.cRcBdeswizzle_height = 4;
    const u32 yaLookup = Round128(ts.YAdeswizzle_width * 4 * 2), cLookup = Round128(ts.cRcBdeswizzle_width * 4 * 2);
    const u32 total = fb.TotalFrames * ts.framesize + yaLookup + cLookup + 127;
    planeBlock_ = WiiBink::GfxAlloc(total);
    QZ_ASSERT_MSG(planeBlock_ != nullptr, "No memory for a video's frame buffers (%u bytes)", total);
    // Data starts at the aligned address, but planeBlock_ keeps the original one, which is what
    // GfxFree must get.
    ts.base_ptr = reinterpret_cast<u8*>((reinterpret_cast<uintptr_t>(planeBlock_) + 127) & ~uintptr_t(127));
    std::memset(ts.base_ptr, 0, fb.TotalFrames * ts.framesize);
    // GX textures are at most 1024 texels a side. A larger frame gets no whole-frame textures
    // here; SetupSplitTextures makes shorter ones over bands of rows.
    ts.hasFrameTextures = fb.YABufferWidth <= kMaxTextureSize && fb.YABufferHeight <= kMaxTextureSize;
    u8* p = ts.base_ptr;
    for (int s = 0; s < fb.TotalFrames; ++s) {
        BINKFRAMEPLANESET& set = fb.Frames[s];
        BINKFRAMETEXTURES& tex = ts.textures[s];
        BINKPLANE* planes[4] = {&set.YPlane, &set.APlane, &set.cRPlane, &set.cBPlane};
        GXTexObj* objs[4] = {&tex.Ytexture, &tex.Atexture, &tex.cRtexture, &tex.cBtexture};
        for (int k = 0; k < 4; ++k) {
            BINKPLANE& plane = *planes[k];
            const bool luma = k < 2;
            if (!plane.Allocate) {
                // DrawFrame and SetupSplitTextures take a null buffer to mean that the plane is
                // absent.
                plane.Buffer = nullptr;
                continue;
            }
            plane.Buffer = p;
            // The pitch must equal the width, since the lookup arithmetic has no room for gaps
            // between rows.
            plane.BufferPitch = luma ? fb.YABufferWidth : fb.cRcBBufferWidth;
            if (ts.hasFrameTextures)
                InitPlaneTexture(objs[k], p, plane.BufferPitch, luma ? fb.YABufferHeight : fb.cRcBBufferHeight);
            p += luma ? yaBytes : cBytes;
        }
    }
    MakeSwizzler(p, fb.YABufferWidth, &ts.YAdeswizzle);
    MakeSwizzler(p + yaLookup, fb.cRcBBufferWidth, &ts.cRcBdeswizzle);
}

// The GPU may still be reading the planes, so the wait comes before the block is freed. The fence
// manager goes last because FreeFilteredTexture may wait on it too.
WiiTextureSet::~WiiTextureSet() {
    delete[] splitRects_;
    WaitForAll();
    WiiBink::GfxFree(planeBlock_);
    for (auto& sub : textureSet_.subTextures) delete[] sub;
    delete[] textureSet_.splitRects;
    delete[] textureSet_.splitRects2;
    FreeFilteredTexture();
    delete fenceManager_;
}

const u8* WiiTextureSet::GetLookupTexels(bool chroma) const {
    return static_cast<const u8*>(chroma ? textureSet_.cRcBdeswizzle.image : textureSet_.YAdeswizzle.image);
}

// A set drawing flag means that the frame's fence has not been waited for yet, so undrawn frames
// are skipped and a repeated call returns at once.
void WiiTextureSet::WaitForAll() {
    for (int s = 0; s < textureSet_.bink_buffers.TotalFrames; ++s) {
        if (textureSet_.drawing[s]) {
            fenceManager_->WaitFence(textureSet_.fence[s]);
            textureSet_.drawing[s] = 0;
        }
    }
}

// Waits for the buffer after the current one, so that it can be overwritten without disturbing a
// draw in progress. With three buffers and FrameNum 2, next becomes 3 and wraps to 0.
void WiiTextureSet::WaitFence() {
    const BINKFRAMEBUFFERS& fb = textureSet_.bink_buffers;
    u32 next = fb.FrameNum + 1;
    if (next >= static_cast<u32>(fb.TotalFrames)) next = 0;
    if (textureSet_.drawing[next]) {
        fenceManager_->WaitFence(textureSet_.fence[next]);
        textureSet_.drawing[next] = 0;
    }
}

// Call this before Render for a new frame, once its planes are decoded. With filtering the
// conversion is drawn at once, so it uses the embedded frame buffer here; without filtering the
// RGBA texture is released.
void WiiTextureSet::PrepareTexture(u32 textureNum, bool doFilter) {
    textureNum_ = textureNum;
    doFilter_ = doFilter;
    if (!doFilter) {
        FreeFilteredTexture();
    } else {
        CopyBinkFrameToFilteredTexture();
    }
}

// Makes one unit one pixel, with the origin at the top left: passing 0 as top and the height as
// bottom makes y grow downward.
void WiiTextureSet::SetDeviceProjection() {
    Mtx44 projection;
    C_MTXOrtho(projection, 0.0f, static_cast<float>(deviceHeight_), 0.0f, static_cast<float>(deviceWidth_), 0.0f,
               10000.0f);
    GXSetProjection(projection, GX_ORTHOGRAPHIC);
    Mtx identity;
    PSMTXIdentity(identity);
    GXLoadPosMtxImm(identity, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    GXSetViewport(0.0f, 0.0f, static_cast<float>(deviceWidth_), static_cast<float>(deviceHeight_), 0.0f, 1.0f);
    GXSetScissor(0, 0, deviceWidth_, deviceHeight_);
}

// Samples the planes through the lookups: a coordinate names the place in the picture, an indirect
// stage fetches the offset from there to the place in memory, and the combiner turns the Y, cR and
// cB found there into RGB. Callers set the projection and pixel format first and pass a num below
// TotalFrames. Blend, combiner and vertex state are overwritten, not restored.
void WiiTextureSet::DrawFrame(u32 num, const BINKFRAMETEXTURES& tex, const Geometry& g) {
    BINKTEXTURESET& ts = textureSet_;
    const BINKFRAMEBUFFERS& fb = ts.bink_buffers;
    // Both ways out of the method set the fence, so a frame marked here has one to wait for, even
    // when the target is empty.
    ts.drawing[num] = 1;
    const bool hasAlpha = fb.Frames[num].APlane.Buffer != nullptr;
    // Multiplying by white changes nothing, so the fifth stage is dropped; the material's alpha is
    // applied in stage 3 and does not need it.
    const bool colourStage = !(g.r == 255 && g.g == 255 && g.b == 255);
    const int dw = static_cast<int>(g.width * g.scaleX), dh = static_cast<int>(g.height * g.scaleY);
    if (dw <= 0 || dh <= 0) {
        ts.fence[num] = fenceManager_->SetFence();
        return;
    }
    // A split's textures begin at the rectangle's first row, so the row counts below come from the
    // rectangle; splitRects2 holds the same area in chroma texels.
    const Math::Rectangle<float>* rect = g.split ? &ts.splitRects[g.index] : nullptr;
    const Math::Rectangle<float>* chromaRect = g.split ? &ts.splitRects2[g.index] : nullptr;

    // Vertex format 0: s16 positions, two float texture coordinates (a colour format is declared, not sent).
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX1, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_S16, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX1, GX_TEX_ST, GX_F32, 0);

    GXLoadTexObj(&tex.Ytexture, GX_TEXMAP0);
    GXLoadTexObj(&ts.YAdeswizzle, GX_TEXMAP1);
    GXLoadTexObj(&ts.cRcBdeswizzle, GX_TEXMAP2);
    GXLoadTexObj(&tex.cRtexture, GX_TEXMAP3);
    GXLoadTexObj(&tex.cBtexture, GX_TEXMAP4);
    if (hasAlpha) GXLoadTexObj(&tex.Atexture, GX_TEXMAP5);

    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    GXSetChanMatColor(GX_COLOR0A0, GXColor{g.r, g.g, g.b, g.a});

    // Texture coordinates: 0 chroma, 1 and 2 the lookups (one lookup texel covers 8 texels across and one
    // row), 3 luma and alpha.
    const float lumaRows = rect ? rect->height : static_cast<float>(fb.YABufferHeight);
    const float chromaRows = chromaRect ? chromaRect->height : static_cast<float>(fb.cRcBBufferHeight);
    Mtx ya, crcb;
    // At width 640 there are 80 columns in a 128-wide table, so u = 1 maps to 0.625. Downward, 480
    // rows give 120, one repeat of the table for every four rows.
    PSMTXScale(ya, (fb.YABufferWidth / 8.0f) / ts.YAdeswizzle_width, lumaRows / 4.0f, 1.0f);
    PSMTXScale(crcb, (fb.cRcBBufferWidth / 8.0f) / ts.cRcBdeswizzle_width, chromaRows / 4.0f, 1.0f);
    GXLoadTexMtxImm(ya, GX_TEXMTX0, GX_MTX2x4);
    GXLoadTexMtxImm(crcb, GX_TEXMTX1, GX_MTX2x4);
    // GX scales a coordinate by the size of the texture it is used with. Each lookup therefore
    // needs its own, while cR and cB share one and Y and A another.
    GXSetNumTexGens(4);
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
    GXSetTexCoordGen2(GX_TEXCOORD1, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0, GX_FALSE, GX_PTIDENTITY);
    GXSetTexCoordGen2(GX_TEXCOORD2, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX1, GX_FALSE, GX_PTIDENTITY);
    GXSetTexCoordGen2(GX_TEXCOORD3, GX_TG_MTX2x4, GX_TG_TEX1, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);

    // Two indirect stages read the lookups: an offset moves the sampling position by 8 texels per unit
    // across and one texel per unit down.
    GXSetNumIndStages(2);
    GXSetIndTexOrder(GX_INDTEXSTAGE0, GX_TEXCOORD1, GX_TEXMAP1);
    GXSetIndTexOrder(GX_INDTEXSTAGE1, GX_TEXCOORD2, GX_TEXMAP2);
    GXSetIndTexCoordScale(GX_INDTEXSTAGE0, GX_ITS_1, GX_ITS_1);
    GXSetIndTexCoordScale(GX_INDTEXSTAGE1, GX_ITS_1, GX_ITS_1);
    // GX multiplies this matrix by 2 to the power 4, so 0.5 becomes 8 and 0.0625 becomes 1. A
    // lookup texel of 130 and 127 moves the sample 16 texels right and 1 row up.
    const float offset[2][3] = {{0.5f, 0.0f, 0.0f}, {0.0f, 0.0625f, 0.0f}};
    GXSetIndTexMtx(GX_ITM_0, offset, 4);

    // Blending.
    if (hasAlpha || g.a != 255) {
        if (g.alpha) {
            GXSetBlendMode(GX_BM_BLEND, g.premultiplied ? GX_BL_ONE : GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
        } else {
            GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
        }
    } else {
        GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    }

    // The combiner: BT.601 studio-range YCbCr to RGB.
    GXSetTevColorS10(GX_TEVREG0, reg0color);
    GXSetTevKColor(GX_KCOLOR0, color0);
    GXSetTevKColor(GX_KCOLOR1, color1);
    GXSetTevKColor(GX_KCOLOR2, color2);
    GXSetTevKColor(GX_KCOLOR3, color3);
    const u8 stages = colourStage ? 5 : 4;
    GXSetNumTevStages(stages);
    for (u8 s = 0; s < stages; ++s) GXSetTevSwapMode(static_cast<GXTevStageID>(s), GX_TEV_SWAP0, GX_TEV_SWAP0);
    // With an A plane the result is texture alpha times material alpha; without one the material's
    // alpha passes through input d.
    const GXTevAlphaArg alphaPlane[4] = {GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO};
    const GXTevAlphaArg materialAlpha[4] = {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA};
    // Take white, Y 235 with Cb and Cr 128. Stage 0 gives red -111, blue -137 + 128 = -9 and alpha
    // 68 - 25 = 43. Stage 1 gives red -111 + 102 = -9 and alpha 43 - 52 = -9. Stage 2 adds 137 and
    // doubles to about 256, clamped to 255. Stages 0 and 1 must not clamp, as their sums go below
    // zero; stage 2 must, since stage 3 reads its results through 8-bit inputs.
    const Stage conversion[5] = {
        // Stage 0: colour = reg0color + color0 x Cb; alpha = 68 - color0.a x Cb.
        {GX_TEXCOORD0,
         GX_TEXMAP4,
         GX_COLOR_NULL,
         true,
         GX_INDTEXSTAGE1,
         GX_TEV_KCSEL_K0,
         GX_TEV_KASEL_K0_A,
         {GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_C0},
         {GX_CA_ZERO, GX_CA_TEXA, GX_CA_KONST, GX_CA_A0},
         GX_TEV_SUB,
         GX_CS_SCALE_1,
         GX_FALSE},
        // Stage 1: colour += color1 x Cr; alpha -= color1.a x Cr.
        {GX_TEXCOORD0,
         GX_TEXMAP3,
         GX_COLOR_NULL,
         true,
         GX_INDTEXSTAGE1,
         GX_TEV_KCSEL_K1,
         GX_TEV_KASEL_K1_A,
         {GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_CPREV},
         {GX_CA_ZERO, GX_CA_TEXA, GX_CA_KONST, GX_CA_APREV},
         GX_TEV_SUB,
         GX_CS_SCALE_1,
         GX_FALSE},
        // Stage 2: colour = 2 (colour + color3 x Y), alpha likewise; red and blue hold R and B, alpha holds G.
        {GX_TEXCOORD3,
         GX_TEXMAP0,
         GX_COLOR_NULL,
         true,
         GX_INDTEXSTAGE0,
         GX_TEV_KCSEL_K3,
         GX_TEV_KASEL_K3_A,
         {GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_CPREV},
         {GX_CA_ZERO, GX_CA_TEXA, GX_CA_KONST, GX_CA_APREV},
         GX_TEV_ADD,
         GX_CS_SCALE_2,
         GX_TRUE},
        // Stage 3: G moves into green (color2 keeps red and blue); alpha from the A plane times the material's.
        {GX_TEXCOORD3,
         hasAlpha ? GX_TEXMAP5 : GX_TEXMAP_NULL,
         GX_COLOR0A0_RAS,
         true,
         GX_INDTEXSTAGE0,
         GX_TEV_KCSEL_K2,
         GX_TEV_KASEL_1,
         {GX_CC_APREV, GX_CC_CPREV, GX_CC_KONST, GX_CC_ZERO},
         {hasAlpha ? alphaPlane[0] : materialAlpha[0], hasAlpha ? alphaPlane[1] : materialAlpha[1],
          hasAlpha ? alphaPlane[2] : materialAlpha[2], hasAlpha ? alphaPlane[3] : materialAlpha[3]},
         GX_TEV_ADD,
         GX_CS_SCALE_1,
         GX_TRUE},
        // Stage 4: the colour multipliers.
        {GX_TEXCOORD_NULL,
         GX_TEXMAP_NULL,
         GX_COLOR0A0_RAS,
         false,
         GX_INDTEXSTAGE0,
         GX_TEV_KCSEL_1,
         GX_TEV_KASEL_1,
         {GX_CC_ZERO, GX_CC_CPREV, GX_CC_RASC, GX_CC_ZERO},
         {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV},
         GX_TEV_ADD,
         GX_CS_SCALE_1,
         GX_TRUE},
    };
    for (u8 s = 0; s < stages; ++s) SetStage(static_cast<GXTevStageID>(s), conversion[s]);

    // Geometry: quads of at most 32 x 32 pixels, column by column.
    const float umax = static_cast<float>(g.width) / fb.YABufferWidth;
    float vmax = rect ? static_cast<float>(g.height) / rect->height : static_cast<float>(g.height) / fb.YABufferHeight;
    // When 480 rows are shown on 456 lines, the bottom edge is pulled in by about half a row
    // (0.001 x 480 = 0.48).
    if (g.height == 480 && dh == 456) vmax -= 0.001f;
    // Split textures keep the full plane width, so x is reached through u: for x = 320 and width
    // 320 in a 640 buffer, u runs from 0.5 to 1.
    const float rectX = rect ? rect->x : 0.0f;
    for (int c = 0; c < dw; c += kTile) {
        // The last column and row of quads are cut short: 456 lines make 14 quads of 32 and one of
        // 8. Neighbours compute their shared edge from the same integers, so they meet without
        // gaps.
        const int tw = std::min(kTile, dw - c);
        for (int r = 0; r < dh; r += kTile) {
            const int th = std::min(kTile, dh - r);
            const int cs[4] = {c, c + tw, c + tw, c};
            const int rs[4] = {r, r, r + th, r + th};
            GXBegin(GX_QUADS, GX_VTXFMT0, 4);
            for (int k = 0; k < 4; ++k) {
                float u = umax * (cs[k] + rectX) / dw;
                float v = vmax * rs[k] / dh;
                if (g.flipX) u = umax - u;
                if (g.flipY) v = vmax - v;
                GXPosition3s16(static_cast<s16>(static_cast<int>(g.x + cs[k])),
                               static_cast<s16>(static_cast<int>(g.y + rs[k])), 0);
                // The same pair is sent twice because TEX0 feeds the chroma and lookup coordinates
                // and TEX1 the luma one.
                GXTexCoord2f32(u, v);
                GXTexCoord2f32(u, v);
            }
            GXEnd();
        }
    }

    // Back to a resting combiner.
    GXSetNumTexGens(0);
    GXSetNumTevStages(1);
    GXSetNumIndStages(0);
    // Indirect offsets belong to the stages and would shift the sampling of a later draw that
    // reuses them.
    for (int s = 0; s < GX_MAX_TEVSTAGE; ++s) {
        GXSetTevDirect(static_cast<GXTevStageID>(s));
        GXSetTevSwapMode(static_cast<GXTevStageID>(s), GX_TEV_SWAP0, GX_TEV_SWAP0);
    }
    GXClearVtxDesc();
    // The fence follows the last quad, so once it passes the GPU has finished reading this frame's
    // planes.
    ts.fence[num] = fenceManager_->SetFence();
}

// Draws the prepared frame into rect, given in device pixels. The scale is the rectangle's size
// over the movie's, which DrawFrame multiplies back into a target size.
void WiiTextureSet::Render(const Math::Rectangle<float>& rect, bool flipX, bool flipY, bool alpha, float r, float g,
                           float b, float a) {
    SetDeviceProjection();
    if (texData_ && doFilter_) {
        DrawFilteredTexture(rect, flipX, flipY, alpha, ToByte(r), ToByte(g), ToByte(b), ToByte(a));
        return;
    }
    // Nothing is drawn before a frame was prepared.
    if (textureNum_ >= static_cast<u32>(textureSet_.bink_buffers.TotalFrames)) return;
    GXSetClipMode(GX_CLIP_DISABLE);
    const Geometry geometry = {binkWidth_,
                               binkHeight_,
                               flipX,
                               flipY,
                               ToByte(r),
                               ToByte(g),
                               ToByte(b),
                               ToByte(a),
                               true,
                               alpha,
                               rect.x,
                               rect.y,
                               rect.width / binkWidth_,
                               rect.height / binkHeight_,
                               false,
                               0};
    DrawFrame(textureNum_, textureSet_.textures[textureNum_], geometry);
}

// Draws one split rectangle at its own size: rect supplies the position, and its width and height
// are not read. An index out of range or a set without a prepared frame draws nothing.
void WiiTextureSet::RenderRectIndex(u32 index, const Math::Rectangle<float>& rect, bool flipX, bool flipY, bool alpha,
                                    float r, float g, float b, float a) {
    BINKTEXTURESET& ts = textureSet_;
    if (index >= ts.splitCount || textureNum_ >= static_cast<u32>(ts.bink_buffers.TotalFrames)) return;
    SetDeviceProjection();
    const Math::Rectangle<float>& split = ts.splitRects[index];
    const Geometry geometry = {static_cast<u32>(split.width),
                               static_cast<u32>(split.height),
                               flipX,
                               flipY,
                               ToByte(r),
                               ToByte(g),
                               ToByte(b),
                               ToByte(a),
                               true,
                               alpha,
                               rect.x,
                               rect.y,
                               1.0f,
                               1.0f,
                               true,
                               index};
    DrawFrame(textureNum_, ts.subTextures[textureNum_][index], geometry);
}

// Draws the rectangle in the top left corner of the embedded frame buffer and copies it out as
// RGBA8. What was in that corner is lost, so call this before the scene is drawn there. The
// destination needs 64 bytes per 4 x 4 tile: 307200 bytes for 320 x 240.
void WiiTextureSet::CopyRectIndexToTexture(u32, u32 index, void* destination) {
    BINKTEXTURESET& ts = textureSet_;
    // Only an existing rectangle of a prepared frame, and no more than the embedded frame buffer holds.
    if (index >= ts.splitCount || textureNum_ >= static_cast<u32>(ts.bink_buffers.TotalFrames)) return;
    const Math::Rectangle<float>& split = ts.splitRects[index];
    const u32 width = std::min(static_cast<u32>(split.width), deviceWidth_);
    const u32 height = std::min(static_cast<u32>(split.height), deviceHeight_);
    // The copy takes its alpha from the frame buffer, so a pixel format with an alpha channel is
    // needed, with alpha writes on.
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    GXSetAlphaUpdate(GX_TRUE);
    SetDeviceProjection();
    const Geometry geometry = {static_cast<u32>(split.width),
                               static_cast<u32>(split.height),
                               false,
                               false,
                               255,
                               255,
                               255,
                               255,
                               true,
                               false,
                               0.0f,
                               0.0f,
                               1.0f,
                               1.0f,
                               true,
                               index};
    DrawFrame(textureNum_, ts.subTextures[textureNum_][index], geometry);
    GXSetTexCopySrc(0, 0, static_cast<u16>(width), static_cast<u16>(height));
    GXSetTexCopyDst(static_cast<u16>(width), static_cast<u16>(height), GX_TF_RGBA8, GX_FALSE);
    GXSetCopyClear(GXColor{0, 0, 0, 0}, 0xFFFFFF);
    GXCopyTex(destination, GX_TRUE);
    GXSetAlphaUpdate(GX_FALSE);
    // Lets the copy finish under this pixel format before the usual one comes back.
    GXPixModeSync();
    if (frameBuffer_) frameBuffer_->ResetPixelFormat();
}

// Makes textures for each frame and rectangle that start at the rectangle's first row and span the
// full plane width. Rectangles are in luma pixels: y = 240 in a 640 x 480 frame with 320 x 240
// chroma starts luma at 640 x 240 = 153600 and chroma at 320 x 120 = 38400. The starts must be
// multiples of 32, as GX requires of texture addresses.
void WiiTextureSet::SetupSplitTextures(u32 count, const Math::Rectangle<float>* rects) {
    OSReport("SetupSplitTextures\n");
    BINKTEXTURESET& ts = textureSet_;
    // A new collection replaces the one before (the GPU keeps what was loaded from the old one).
    for (auto& sub : ts.subTextures) {
        delete[] sub;
        sub = nullptr;
    }
    delete[] ts.splitRects;
    delete[] ts.splitRects2;
    delete[] splitRects_;
    ts.splitRects = ts.splitRects2 = splitRects_ = nullptr;
    // Zeroed before the early return and set again at the very end, so an index is accepted once
    // its textures exist. A count of 0 or null rects just removes the split.
    ts.splitCount = 0;
    if (count == 0 || !rects) return;
    splitRects_ = new Math::Rectangle<float>[count];
    ts.splitRects = new Math::Rectangle<float>[count];
    ts.splitRects2 = new Math::Rectangle<float>[count];
    const BINKFRAMEBUFFERS& fb = ts.bink_buffers;
    const float rw = static_cast<float>(fb.cRcBBufferWidth) / fb.YABufferWidth;
    const float rh = static_cast<float>(fb.cRcBBufferHeight) / fb.YABufferHeight;
    for (u32 i = 0; i < count; ++i) {
        splitRects_[i] = rects[i];
        ts.splitRects[i] = rects[i];
        // Chroma positions are cut to whole texels, since a texture can start only at a whole row:
        // at half scale, y = 121 becomes 60.
        ts.splitRects2[i] = Math::Rectangle<float>(static_cast<float>(static_cast<int>(rw * rects[i].x)),
                                                   static_cast<float>(static_cast<int>(rh * rects[i].y)),
                                                   static_cast<float>(static_cast<int>(rw * rects[i].width)),
                                                   static_cast<float>(static_cast<int>(rh * rects[i].height)));
    }
    for (int s = 0; s < fb.TotalFrames; ++s) {
        ts.subTextures[s] = new BINKFRAMETEXTURES[count]();
        const BINKFRAMEPLANESET& set = fb.Frames[s];
        for (u32 i = 0; i < count; ++i) {
            BINKFRAMETEXTURES& sub = ts.subTextures[s][i];
            const Math::Rectangle<float>& r = rects[i];
            const Math::Rectangle<float>& c = ts.splitRects2[i];
            const u32 lumaRows = static_cast<u32>(r.height), chromaRows = static_cast<u32>(rh * r.height);
            const u32 lumaStart = static_cast<u32>(fb.YABufferWidth * r.y);
            const u32 chromaStart = static_cast<u32>(fb.cRcBBufferWidth * c.y);
            auto at = [](void* plane, u32 offset) { return static_cast<u8*>(plane) + offset; };
            if (set.YPlane.Buffer)
                InitPlaneTexture(&sub.Ytexture, at(set.YPlane.Buffer, lumaStart), fb.YABufferWidth, lumaRows);
            if (set.APlane.Buffer)
                InitPlaneTexture(&sub.Atexture, at(set.APlane.Buffer, lumaStart), fb.YABufferWidth, lumaRows);
            if (set.cRPlane.Buffer)
                InitPlaneTexture(&sub.cRtexture, at(set.cRPlane.Buffer, chromaStart), fb.cRcBBufferWidth, chromaRows);
            if (set.cBPlane.Buffer)
                InitPlaneTexture(&sub.cBtexture, at(set.cBPlane.Buffer, chromaStart), fb.cRcBBufferWidth, chromaRows);
        }
    }
    ts.splitCount = count;
}

// Draws the frame into the embedded frame buffer and copies it out as an RGBA8 texture. In the
// copy, neighbouring texels are neighbours in the picture, so the linear filtering that
// GXInitTexObj sets by default can smooth it when scaled.
void WiiTextureSet::CopyBinkFrameToFilteredTexture() {
    if (textureNum_ >= static_cast<u32>(textureSet_.bink_buffers.TotalFrames)) return;
    if (!texData_) {
        // Copies from the embedded frame buffer need even sizes, so 639 becomes 640; the scale
        // below stretches the picture over the extra column or row.
        texWidth_ = (binkWidth_ + 1) & ~1u;
        texHeight_ = (binkHeight_ + 1) & ~1u;
        texData_ = static_cast<u8*>(Memory::Policies::Graphics().Alloc(
            GXGetTexBufferSize(static_cast<u16>(texWidth_), static_cast<u16>(texHeight_), GX_TF_RGBA8, GX_FALSE, 0)));
        GXInitTexObj(&texObj_, texData_, static_cast<u16>(texWidth_), static_cast<u16>(texHeight_), GX_TF_RGBA8,
                     GX_CLAMP, GX_CLAMP, GX_FALSE);
    } else if (texDrawing_) {
        // The GPU may still be drawing the previous picture from this memory, which the copy is
        // about to overwrite.
        fenceManager_->WaitFence(texFence_);
        texDrawing_ = false;
    }
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    GXSetAlphaUpdate(GX_TRUE);
    Mtx44 projection;
    C_MTXOrtho(projection, 0.0f, static_cast<float>(texHeight_), 0.0f, static_cast<float>(texWidth_), 0.0f, 10000.0f);
    GXSetProjection(projection, GX_ORTHOGRAPHIC);
    const Geometry geometry = {binkWidth_,
                               binkHeight_,
                               false,
                               false,
                               255,
                               255,
                               255,
                               255,
                               true,
                               false,
                               0.0f,
                               0.0f,
                               static_cast<float>(texWidth_) / binkWidth_,
                               static_cast<float>(texHeight_) / binkHeight_,
                               false,
                               0};
    DrawFrame(textureNum_, textureSet_.textures[textureNum_], geometry);
    GXSetTexCopySrc(0, 0, static_cast<u16>(texWidth_), static_cast<u16>(texHeight_));
    GXSetTexCopyDst(static_cast<u16>(texWidth_), static_cast<u16>(texHeight_), GX_TF_RGBA8, GX_FALSE);
    GXSetCopyClear(GXColor{0, 0, 0, 0}, 0xFFFFFF);
    GXCopyTex(texData_, GX_TRUE);
    GXPixModeSync();
    GXSetAlphaUpdate(GX_FALSE);
    if (frameBuffer_) frameBuffer_->ResetPixelFormat();
}

// Draws the RGBA copy as one quad. The conversion is already done, so a single stage multiplies
// the texture by the material's colour and alpha.
void WiiTextureSet::DrawFilteredTexture(const Math::Rectangle<float>& rect, bool flipX, bool flipY, bool alpha, u8 r,
                                        u8 g, u8 b, u8 a) {
    const bool hasAlpha = textureSet_.bink_buffers.Frames[0].APlane.Buffer != nullptr;
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    if (hasAlpha && alpha) {
        GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    } else {
        GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    }
    GXSetCullMode(GX_CULL_NONE);
    GXSetClipMode(GX_CLIP_ENABLE);
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT6, GX_VA_POS, GX_POS_XY, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT6, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXLoadTexObj(&texObj_, GX_TEXMAP0);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    GXSetChanMatColor(GX_COLOR0A0, GXColor{r, g, b, a});
    GXSetNumTexGens(1);
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0_RAS);
    GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
    const float u0 = flipX ? 1.0f : 0.0f, u1 = 1.0f - u0, v0 = flipY ? 1.0f : 0.0f, v1 = 1.0f - v0;
    GXBegin(GX_QUADS, GX_VTXFMT6, 4);
    GXPosition2f32(rect.x, rect.y);
    GXTexCoord2f32(u0, v0);
    GXPosition2f32(rect.x + rect.width, rect.y);
    GXTexCoord2f32(u1, v0);
    GXPosition2f32(rect.x + rect.width, rect.y + rect.height);
    GXTexCoord2f32(u1, v1);
    GXPosition2f32(rect.x, rect.y + rect.height);
    GXTexCoord2f32(u0, v1);
    GXEnd();
    // This fence guards texData_ alone; the planes have their own, set while the copy was made.
    texFence_ = fenceManager_->SetFence();
    texDrawing_ = true;
}

// Returns at once without a texture, so PrepareTexture can call it for every unfiltered frame. The
// null pointer left behind makes the next filtered frame allocate again.
void WiiTextureSet::FreeFilteredTexture() {
    if (!texData_) return;
    if (texDrawing_) fenceManager_->WaitFence(texFence_);
    texDrawing_ = false;
    Memory::Policy::Free(texData_);
    texData_ = nullptr;
}

}  // namespace Bink
}  // namespace QZCore
