// The console renderer's core: construction and release, the per-movie display set-up, matrices and
// projections, blend modes, target activation, capabilities and statistics.
#include "Core/Plat/Scaleform/Wii/GRendererWiiImpl.h"

#include <cstring>

#include "ConsoleSdk/VI.h"

namespace {

// {GX mode, source factor, destination factor, logic operation} per blend type; row 15 is mask drawing.
struct BlendRow {
    GXBlendMode mode;
    GXBlendFactor src, dst;
    GXLogicOp op;
};
// Indexed by the BlendType value, so the rows must stay in the enum's order. GX ignores the
// factors under GX_BM_NONE, which writes the source straight over the target, and under
// GX_BM_SUBTRACT, which takes the source away from it. Multiply gives source x target + target x
// (1 - alpha): at alpha 1, 0.5 over 0.8 leaves 0.4.
const BlendRow kBlendModes[16] = {
    {GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY},  // None
    {GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY},  // Normal
    {GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY},  // Layer
    {GX_BM_BLEND, GX_BL_DSTCLR, GX_BL_INVSRCALPHA, GX_LO_COPY},    // Multiply
    {GX_BM_NONE, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY},   // Screen
    {GX_BM_NONE, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY},   // Lighten
    {GX_BM_NONE, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY},   // Darken
    {GX_BM_NONE, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY},   // Difference
    {GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_ONE, GX_LO_COPY},          // Add
    {GX_BM_SUBTRACT, GX_BL_ONE, GX_BL_ONE, GX_LO_COPY},            // Subtract
    {GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY},  // Invert
    {GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY},  // Alpha
    {GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY},  // Erase
    {GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY},  // Overlay
    {GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY},  // HardLight
    {GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY},               // mask drawing
};

const GXColor kWhite = {255, 255, 255, 255};

// Uses slot GX_PNMTX2 so that the shape matrix ApplyMatrix keeps in GX_PNMTX0 is not overwritten.
// Under the 2D projection an identity lets vertices be given directly in the -1 to 1 range, which
// FullViewportQuad relies on.
void LoadIdentityAt6() {
    Mtx m;
    PSMTXIdentity(m);
    GXLoadPosMtxImm(m, GX_PNMTX2);
    GXSetCurrentMtx(GX_PNMTX2);
}

// A quad over the whole viewport in the material colour of channel 0, through one stage.
void FullViewportQuad(GXColor colour) {
    // The caller must have made the identity matrix and the 2D projection current, or the corners
    // below miss the viewport's edges. The channel, stage and vertex set-up made here stays in GX
    // afterwards.
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    GXSetChanMatColor(GX_COLOR0A0, colour);
    GXSetNumTexGens(0);
    GXSetNumTevStages(1);
    // GX_PASSCLR passes the rasterised colour through, so the stage needs neither a coordinate nor
    // a texture.
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0_RAS);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    // GX_VTXFMT1 is the two-float position format set in BeginDisplay. The count must equal the
    // positions sent before GXEnd, as GX would otherwise read the following commands as vertex
    // data.
    GXBegin(GX_QUADS, GX_VTXFMT1, 4);
    GXPosition2f32(1.0f, 1.0f);
    GXPosition2f32(1.0f, -1.0f);
    GXPosition2f32(-1.0f, -1.0f);
    GXPosition2f32(-1.0f, 1.0f);
    GXEnd();
}

}  // namespace

GRendererWii* GRendererWii::CreateRenderer() { return new GRendererWiiImpl(); }

GRendererWiiImpl::GRendererWiiImpl()
    : EnableAntialias(false),
      ModeSet(false),
      RenderMode(0),
      ProjMatrixSet(0),
      pWorldMatrix(nullptr),
      TextureVMem(0),
      BufferVMem(0),
      TextureUploadCnt(0),
      TextureUpdateCnt(0),
      DPLineCnt(0),
      DPTriangleCnt(0),
      LineCnt(0),
      TriangleCnt(0),
      MaskCnt(0),
      FilterCnt(0),
      pIndexData(nullptr),
      pVertexData(nullptr),
      IndexBufferSize(0),
      VertexBufferSize(0),
      VertexFmt(Vertex_None),
      IndexFmt(Index_None),
      StencilCounter(0),
      MaskOverflow(0),
      DrawingMasks(0),
      BlendMode(Blend_None),
      pCurRenderTarget(nullptr),
      CurRenderTargetSet(false),
      pRmode(nullptr),
      pRenderSync(nullptr) {
    OSInitMutex(&TexturesLock);
    // The arguments run top, bottom, left, right, near, far: top is -1 and bottom 1, so y grows
    // downwards as in the movie. The depth range of 255 holds the mask levels that ApplyMatrix
    // spaces 10 apart.
    C_MTXOrtho(ProjMatrix2D, -1.0f, 1.0f, -1.0f, 1.0f, 0.0f, 255.0f);
}

GRendererWiiImpl::~GRendererWiiImpl() {
    ReleaseResources();
    // Drops the renderer's own references to its temporary targets before the walk below, which
    // then deals with whatever is still linked.
    TempRenderTargets.clear();
    RenderTargetStack.clear();
    BlendModeStack.clear();
    // Targets the kit still holds outlive the renderer: they forget it.
    for (GRendererNode* n = RenderTargets.pNext; n; n = n->pNext)
        static_cast<GRenderTargetWiiImpl*>(static_cast<GRenderTargetImplNode*>(n))->pRenderer = nullptr;
}

// Keeps both pointers without copying what they point to, so the mode and the sync object must
// stay valid while the renderer uses them. Either may be null: a null mode means the plain
// viewport, a null sync means no frame calls.
bool GRendererWiiImpl::SetDependentVideoMode(GXRenderModeObj* rmode, GRenderSyncWii* sync, int, int) {
    ForgetSentFill();
    pRmode = rmode;
    pRenderSync = sync;
    ModeSet = true;
    return true;
}

bool GRendererWiiImpl::ResetVideoMode() {
    ForgetSentFill();
    // Afterwards BeginDisplay returns without drawing and GetRenderCaps fails, until a mode is set
    // again. Calling this with no mode set changes nothing but the remembered fill.
    if (ModeSet) {
        pRmode = nullptr;
        ModeSet = false;
    }
    return true;
}

void GRendererWiiImpl::BeginFrame() {
    ForgetSentFill();
    if (pRenderSync) pRenderSync->BeginFrame();
}

void GRendererWiiImpl::EndFrame() {
    ForgetSentFill();
    if (pRenderSync) pRenderSync->EndFrame();
    GRenderer::EndFrame();
}

bool GRendererWiiImpl::GetRenderCaps(RenderCaps* caps) {
    if (!ModeSet || !caps) return false;
    caps->CapBits = 0x330D | 0x800000 | 0xC0;
    if (!pRenderSync) caps->CapBits |= 0x40000;
    caps->VertexFormats = (1u << Vertex_None) | (1u << Vertex_XY16i) | (1u << Vertex_XY16iC32) | (1u << Vertex_XY16iCF32);
    // Only these modes are reported, although kBlendModes has a row for the others and
    // ApplyBlendMode accepts them.
    caps->BlendModes = (1u << Blend_None) | (1u << Blend_Normal) | (1u << Blend_Multiply) | (1u << Blend_Add) |
                       (1u << Blend_Subtract);
    caps->MaxTextureSize = 1024;
    return true;
}

void GRendererWiiImpl::GetRenderStats(Stats* out, bool reset) {
    // Copied before the reset, so one call can read the counters and start them afresh; a null
    // `out` just clears them.
    if (out) *out = RenderStats;
    if (reset) RenderStats = Stats();
}

GTexture* GRendererWiiImpl::CreateTexture() {
    LockTextures();
    GTextureWiiImpl* t = new GTextureWiiImpl(this);
    UnlockTextures();
    return t;
}

void GRendererWiiImpl::ReleaseResources() {
    LockTextures();
    // Takes the first texture again on every pass instead of stepping along the list, so handlers
    // that release other textures cannot leave the loop holding a stale node.
    while (Textures.pNext) {
        GTextureWiiImpl* t = static_cast<GTextureWiiImpl*>(static_cast<GTextureImplNode*>(Textures.pNext));
        t->pRenderer = nullptr;
        // Unlinked first, so the release below cannot find the list again.
        GRendererNode* node = t;
        // Textures is itself a node, so for the first texture this write moves Textures.pNext on;
        // the loop ends only because of it.
        if (node->pPrev) node->pPrev->pNext = node->pNext;
        if (node->pNext) node->pNext->pPrev = node->pPrev;
        node->pPrev = node->pNext = nullptr;
        // The reference taken here keeps the texture alive through ReleaseData and the handlers,
        // which may drop their own, and the Release below gives it back. If none can be taken, the
        // texture is just unlinked.
        if (t->AddRef_NotZero()) {
            t->ReleaseData();
            t->CallHandlers(GTexture::ChangeHandler::Event_RendererReleased);
            t->Release();
        }
    }
    UnlockTextures();
    // Releasing resources also drops the video mode, so SetDependentVideoMode has to be called
    // again before the next display.
    if (ModeSet) ResetVideoMode();
}

bool GRendererWiiImpl::PushUserData(UserData* data) {
    // Anything but the exact string "alpha" is refused and changes nothing. The flag reaches GX
    // the next time ApplyBlendMode runs, and it is a single flag, not a stack: one PopUserData
    // clears it however often it was pushed.
    if (!data || !data->pString || std::strcmp(data->pString, "alpha") != 0) return false;
    usePremulitpiedAlpha_ = true;
    return true;
}

// ProjMatrixSet records what GX holds: 2 for this projection, 3 for the perspective one from
// ApplyMatrix, 0 for one that must be sent again. Clearing pWorldMatrix puts ApplyMatrix back on
// its 2D path until SetWorld3D gives a new matrix.
void GRendererWiiImpl::LoadProjection2D() {
    GXSetProjection(ProjMatrix2D, GX_ORTHOGRAPHIC);
    pWorldMatrix = nullptr;
    ProjMatrixSet = 2;
}

void GRendererWiiImpl::BeginDisplay(GColor background, const GViewport& viewport, Float x0, Float x1, Float y0,
                                    Float y1) {
    ForgetSentFill();
    if (!ModeSet) return;
    // Must come before the ApplyBlendMode call below, which picks its source factor by this value.
    RenderMode = int(viewport.Flags & GViewport::View_AlphaComposite);
    Viewport = viewport;
    if (!CurRenderTargetSet) {
        GXPixModeSync();
        CurRenderTargetSet = true;
    }

    // Vertex formats, set once per display.
    for (int f = GX_VTXFMT0; f <= GX_VTXFMT6; ++f) {
        const GXVtxFmt fmt = GXVtxFmt(f);
        // Format 0 is a 16-bit XY position, 2 adds one colour and 3 two colours; 1 is a float XY
        // position, 4 adds a colour and one texture coordinate, 5 two colours and eight
        // coordinates; 6 is a 16-bit XYZ position. The zero fraction bits make the 16-bit values
        // whole units.
        const bool floatPos = fmt == GX_VTXFMT1 || fmt == GX_VTXFMT4 || fmt == GX_VTXFMT5;
        GXSetVtxAttrFmt(fmt, GX_VA_POS, fmt == GX_VTXFMT6 ? GX_POS_XYZ : GX_POS_XY, floatPos ? GX_F32 : GX_S16, 0);
        if (fmt >= GX_VTXFMT2 && fmt <= GX_VTXFMT5) GXSetVtxAttrFmt(fmt, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
        if (fmt == GX_VTXFMT3 || fmt == GX_VTXFMT5) GXSetVtxAttrFmt(fmt, GX_VA_CLR1, GX_CLR_RGBA, GX_RGBA8, 0);
        if (fmt == GX_VTXFMT4) GXSetVtxAttrFmt(fmt, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
        if (fmt == GX_VTXFMT5)
            for (int t = GX_VA_TEX0; t <= GX_VA_TEX7; ++t) GXSetVtxAttrFmt(fmt, GXAttr(t), GX_TEX_ST, GX_F32, 0);
    }
    // Stages choose among these tables to reorder channels. A texel (10, 20, 30, 40) reads
    // unchanged through table 0, as (10, 20, 30, 30) through table 1, as four 20s through table 2
    // and as four 30s through table 3.
    GXSetTevSwapModeTable(GX_TEV_SWAP0, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);
    GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_BLUE);
    GXSetTevSwapModeTable(GX_TEV_SWAP2, GX_CH_GREEN, GX_CH_GREEN, GX_CH_GREEN, GX_CH_GREEN);
    GXSetTevSwapModeTable(GX_TEV_SWAP3, GX_CH_BLUE, GX_CH_BLUE, GX_CH_BLUE, GX_CH_BLUE);

    // The viewport clipped to the buffer, the visible frame carried along.
    const Float dx = (x1 - x0) > 1.0f ? x1 - x0 : 1.0f;
    const Float dy = (y1 - y0) > 1.0f ? y1 - y0 : 1.0f;
    Float l = x0, r = x1, t = y0, b = y1;
    const GViewport& in = viewport;
    // Cuts the pixels off the left and moves the movie's edge by the same share. With Left -100,
    // Width 1000, a buffer 640 wide and x from 0 to 1000, l becomes 100 and the width 900; the
    // right-hand cut then makes r 740 and the width 640.
    if (in.Left < 0) {
        l = x0 + Float(-in.Left) * dx / Float(in.Width);
        Viewport.Width = (-in.Left >= in.Width) ? 0 : in.Width + in.Left;
        Viewport.Left = 0;
    }
    // Tests the caller's rectangle, as Viewport may have been cut on the left already, but takes
    // the new width from Viewport.Left, which is then 0.
    if (in.Left + in.Width > in.BufferWidth) {
        r = x0 + Float(in.BufferWidth - in.Left) * dx / Float(in.Width);
        Viewport.Width = in.BufferWidth - Viewport.Left;
    }
    if (in.Top < 0) {
        t = y0 + Float(-in.Top) * dy / Float(in.Height);
        Viewport.Height = (-in.Top >= in.Height) ? 0 : in.Height + in.Top;
        Viewport.Top = 0;
    }
    if (in.Top + in.Height > in.BufferHeight) {
        b = y0 + Float(in.BufferHeight - in.Top) * dy / Float(in.Height);
        Viewport.Height = in.BufferHeight - Viewport.Top;
    }
    // A viewport wholly beyond the buffer goes negative: Left 700 in a buffer of 640 gives -60.
    // Without the clamp the UInt32 casts below would turn that into a huge size.
    if (Viewport.Width < 0) Viewport.Width = 0;
    if (Viewport.Height < 0) Viewport.Height = 0;
    Float w = r - l, h = b - t;

    if (viewport.Flags & GViewport::View_UseScissorRect) {
        GViewport& v = Viewport;
        // The size shrinks by as much as the edge moves, so the far edge stays put: from 30, 100
        // wide, against a viewport starting at 50, it becomes from 50, 80 wide. The size is
        // changed first because it needs the old edge.
        if (v.ScissorLeft < v.Left) {
            v.ScissorWidth -= v.Left - v.ScissorLeft;
            v.ScissorLeft = v.Left;
        }
        if (v.ScissorTop < v.Top) {
            v.ScissorHeight -= v.Top - v.ScissorTop;
            v.ScissorTop = v.Top;
        }
        if (v.ScissorLeft + v.ScissorWidth > v.Left + v.Width) v.ScissorWidth = v.Left + v.Width - v.ScissorLeft;
        if (v.ScissorTop + v.ScissorHeight > v.Top + v.Height) v.ScissorHeight = v.Top + v.Height - v.ScissorTop;
        if (v.ScissorWidth < 0) v.ScissorWidth = 0;
        if (v.ScissorHeight < 0) v.ScissorHeight = 0;
        GXSetScissor(UInt32(v.ScissorLeft), UInt32(v.ScissorTop), UInt32(v.ScissorWidth), UInt32(v.ScissorHeight));
        if (v.Width > 0 && v.Height > 0) {
            l += Float(v.ScissorLeft - v.Left) * w / Float(v.Width);
            t += Float(v.ScissorTop - v.Top) * h / Float(v.Height);
            w = Float(v.ScissorWidth) * w / Float(v.Width);
            h = Float(v.ScissorHeight) * h / Float(v.Height);
        }
    } else {
        // Without a scissor from the caller the clipped viewport becomes one, and the flag is set
        // so that CheckRenderTarget later restores this same rectangle.
        GXSetScissor(UInt32(Viewport.Left), UInt32(Viewport.Top), UInt32(Viewport.Width), UInt32(Viewport.Height));
        Viewport.Flags |= GViewport::View_UseScissorRect;
        Viewport.ScissorLeft = Viewport.Left;
        Viewport.ScissorTop = Viewport.Top;
        Viewport.ScissorWidth = Viewport.Width;
        Viewport.ScissorHeight = Viewport.Height;
    }
    // An empty range would otherwise divide by zero in the scales below.
    if (w == 0.0f) w = 1.0f;
    if (h == 0.0f) h = 1.0f;

    ViewportMatrix.SetIdentity();
    // Maps l to -1 and l + w to 1, and likewise t and t + h. With l 200 and w 600 the scale is
    // 1/300 and the offset -1.667, so x 200 gives -1, 500 gives 0 and 800 gives 1.
    ViewportMatrix.M_[0][0] = 2.0f / w;
    ViewportMatrix.M_[1][1] = 2.0f / h;
    ViewportMatrix.M_[0][2] = -1.0f - ViewportMatrix.M_[0][0] * l;
    ViewportMatrix.M_[1][2] = -1.0f - ViewportMatrix.M_[1][1] * t;
    // The user matrix acts after the mapping, in the -1 to 1 space. It is folded in here, so a
    // later SetUserMatrix affects 2D drawing only from the next BeginDisplay.
    ViewportMatrix.Append(UserMatrix);

    LoadProjection2D();

    // With field rendering the picture is drawn for one field at a time, and the jittered viewport
    // shifts it by the half line between fields. A texture has no fields and gets the plain
    // viewport.
    if (pRmode && pRmode->field_rendering && !(viewport.Flags & GViewport::View_IsRenderTexture)) {
        GXSetViewportJitter(Float(Viewport.Left), Float(Viewport.Top), Float(Viewport.Width), Float(Viewport.Height),
                            0.0f, 1.0f, VIGetNextField());
    } else {
        GXSetViewport(Float(Viewport.Left), Float(Viewport.Top), Float(Viewport.Width), Float(Viewport.Height), 0.0f,
                      1.0f);
    }
    LoadIdentityAt6();

    // Entries left by pushes that were never popped must not reach the next movie.
    BlendModeStack.clear();
    {
        // The renderer's own state is the renderer's, whichever movie it draws.
        GHeapScope own(nullptr);
        BlendModeStack.reserve(16);
    }
    BlendMode = Blend_None;
    // Sent even if the last display ended in the same mode, as GX may have been set otherwise
    // since.
    ApplyBlendMode(BlendMode);

    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    GXSetFog(GX_FOG_NONE, 0.0f, 1.0f, 0.0f, 1.0f, GXColor{0, 0, 0, 0});
    GXSetClipMode(GX_CLIP_DISABLE);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    // A movie's matrices can mirror a shape, which reverses its winding, so neither side may be
    // culled.
    GXSetCullMode(GX_CULL_NONE);
    // Back at mask level 0, where ApplyMatrix places shapes at z -10.
    StencilCounter = 0;
    MaskOverflow = 0;
    DrawingMasks = 0;

    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    GXSetChanCtrl(GX_COLOR1A1, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    GXSetChanAmbColor(GX_COLOR0A0, kWhite);
    GXSetChanMatColor(GX_COLOR0A0, kWhite);
    GXSetChanAmbColor(GX_COLOR1A1, kWhite);
    GXSetChanMatColor(GX_COLOR1A1, kWhite);

    GXSetNumTexGens(0);
    GXSetNumIndStages(0);
    // Undoes whatever the previous drawing left in the eight stages and coordinates: no indirect
    // texturing, channels in plain order, coordinates passed through unscaled and unwrapped.
    for (int s = 0; s < 8; ++s) {
        const GXTevStageID stage = GXTevStageID(s);
        GXSetTevDirect(stage);
        GXSetTevSwapMode(stage, GX_TEV_SWAP0, GX_TEV_SWAP0);
        GXSetTexCoordGen2(GXTexCoordID(s), GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
        GXSetTexCoordScaleManual(GXTexCoordID(s), GX_FALSE, 0, 0);
        GXSetTexCoordCylWrap(GXTexCoordID(s), GX_FALSE, GX_FALSE);
    }

    // Drawn last, since the quad needs the formats, matrix and blend set above. An alpha of 0
    // leaves the target's contents as they are, and a partial alpha blends over them instead of
    // replacing them.
    if (background.GetAlpha() != 0)
        FullViewportQuad(GXColor{background.GetRed(), background.GetGreen(), background.GetBlue(), background.GetAlpha()});
}

// Sends the matrix for the next shape, along the 2D path when no world matrix is set and the 3D
// path otherwise. Either path first makes sure GX holds the matching projection, so callers may
// switch between the two freely.
void GRendererWiiImpl::ApplyMatrix(const GMatrix2D& m) {
    if (!pWorldMatrix) {
        if (ProjMatrixSet != 2) LoadProjection2D();
        // The shape's matrix, then the viewport's (GMatrix2D::Append's sums, written straight into the rows).
        const GMatrix2D& v = ViewportMatrix;
        // The shapes are flat, so z carries the mask level: level 0 lies at -10, level 1 at -20
        // and level 24 at -250. Level 25 would be at -260, past the projection's far plane at 255,
        // hence kMaxMaskLevel.
        Mtx p = {{v.M_[0][0] * m.M_[0][0] + v.M_[0][1] * m.M_[1][0], v.M_[0][0] * m.M_[0][1] + v.M_[0][1] * m.M_[1][1],
                  0.0f, v.M_[0][0] * m.M_[0][2] + v.M_[0][1] * m.M_[1][2] + v.M_[0][2]},
                 {v.M_[1][0] * m.M_[0][0] + v.M_[1][1] * m.M_[1][0], v.M_[1][0] * m.M_[0][1] + v.M_[1][1] * m.M_[1][1],
                  0.0f, v.M_[1][0] * m.M_[0][2] + v.M_[1][1] * m.M_[1][2] + v.M_[1][2]},
                 {0.0f, 0.0f, 1.0f, -10.0f * Float(StencilCounter + 1)}};
        GXLoadPosMtxImm(p, GX_PNMTX0);
        GXSetCurrentMtx(GX_PNMTX0);
        return;
    }
    if (ProjMatrixSet != 3) {
        // The rest of this row was zeroed by SetPerspective3D, so after the divide by distance the
        // depth is the same at every point of a shape: 10/255 in size at level 0, 20/255 at level
        // 1. The level is read only when the projection is sent.
        ProjMatrix.M_[2][2] = 10.0f * Float(StencilCounter + 1) / 255.0f;
        Mtx44 pm;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) pm[r][c] = ProjMatrix.M_[r][c];
        GXSetProjection(pm, GX_PERSPECTIVE);
        ProjMatrixSet = 3;
    }
    // With row vectors the leftmost matrix acts first: shape, then world, then view.
    GMatrix3D shape(m), mw, full;
    mw.SetProduct(shape, *pWorldMatrix);
    full.SetProduct(mw, UserViewMatrix);
    // Row-vector kit matrices into the console's column-vector 3 x 4 (the transpose).
    Mtx p;
    // The kit's translation row M_[3] becomes the last column, so M_[3][0] lands in p[0][3]. The
    // kit's fourth column is dropped, as a GX position matrix has no row for it.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) p[r][c] = full.M_[c][r];
    GXLoadPosMtxImm(p, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
}

void GRendererWiiImpl::SetPerspective3D(const GMatrix3D& p) {
    ProjMatrix = p;
    // The transpose must come first: only then is row 2 the one that yields depth, which is
    // cleared here for ApplyMatrix to fill in by mask level.
    ProjMatrix.Transpose();
    for (int c = 0; c < 4; ++c) ProjMatrix.M_[2][c] = 0.0f;
    // Marks a perspective projection in GX as out of date. A 2D one is still good and keeps its 2,
    // which makes ApplyMatrix send the new perspective anyway when it next draws in 3D.
    if (ProjMatrixSet != 2) ProjMatrixSet = 0;
}

void GRendererWiiImpl::SetView3D(const GMatrix3D& v) {
    // The user matrix is multiplied in at this call, so changing it later has no effect on 3D
    // drawing until SetView3D is called again.
    UserViewMatrix.SetProduct(GMatrix3D(UserMatrix), v);
}

void GRendererWiiImpl::ApplyBlendMode(BlendType mode) {
    ForgetSentFill();
    // The unsigned cast sends negative values to row 0 along with those above 15.
    const BlendRow& row = kBlendModes[unsigned(mode) < 16 ? unsigned(mode) : 0];
    GXBlendFactor src = row.src;
    if (RenderMode == 2) {
        if (src == GX_BL_SRCALPHA) src = GX_BL_ONE;
        GXSetBlendMode(row.mode, src, row.dst, row.op);
        // Adding light should leave the target's stored alpha alone, so alpha writes stop for
        // Blend_Add and resume with the next mode. While masks are drawn the setting is not
        // touched.
        if (!DrawingMasks) GXSetAlphaUpdate(mode != Blend_Add);
        return;
    }
    // Premultiplied colours already contain their alpha: a 200 at alpha 0.5 is stored as 100, and
    // multiplying by alpha again would give 50.
    if (usePremulitpiedAlpha_ && src == GX_BL_SRCALPHA) src = GX_BL_ONE;
    GXSetBlendMode(row.mode, src, row.dst, row.op);
}

void GRendererWiiImpl::PushBlendMode(BlendType mode) {
    {
        // The stack may grow here, so its memory must come from the same heap scope as the reserve
        // in BeginDisplay.
        GHeapScope own(nullptr);
        BlendModeStack.push_back(BlendMode);
    }
    // None, Normal and Layer inherit the mode in force, which relies on their coming first in the
    // enum. The stack holds the mode before the push, not the one asked for.
    if (mode > Blend_Layer && mode != BlendMode) {
        BlendMode = mode;
        ApplyBlendMode(BlendMode);
    }
}

void GRendererWiiImpl::PopBlendMode() {
    if (BlendModeStack.empty()) return;
    BlendType next = Blend_None;
    // After pushing Multiply and then Normal from None the stack is None, Multiply. The first pop
    // finds Multiply, already in force, and sends nothing; the second finds only None and applies
    // it.
    for (size_t i = BlendModeStack.size(); i-- > 0;) {
        if (BlendModeStack[i] > Blend_Layer) {
            next = BlendModeStack[i];
            break;
        }
    }
    BlendModeStack.pop_back();
    if (next != BlendMode) {
        BlendMode = next;
        ApplyBlendMode(BlendMode);
    }
}

void GRendererWiiImpl::ClearTarget(GColor colour) {
    ForgetSentFill();
    const GXColor c = {colour.GetRed(), colour.GetGreen(), colour.GetBlue(), colour.GetAlpha()};
    // Without blending, the colour and alpha replace what the target holds. BlendMode is not
    // updated, so the caller has to run ApplyBlendMode afterwards, as CheckRenderTarget does.
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
    FullViewportQuad(c);
}

void GRendererWiiImpl::SetTargetPixelFormat(const GRenderTargetWiiImpl& rt) {
    ForgetSentFill();
    GXSetPixelFmt(rt.FbMode, rt.FbZMode);
    // Of the GX pixel formats this one stores alpha. The constant destination alpha is turned off
    // so that the alpha of the drawn pixels is what gets written.
    if (rt.FbMode == GX_PF_RGBA6_Z24) {
        GXSetAlphaUpdate(GX_TRUE);
        GXSetDstAlpha(GX_FALSE, 0);
    } else {
        GXSetAlphaUpdate(GX_FALSE);
    }
}

void GRendererWiiImpl::CheckRenderTarget() {
    // Activation waits until something is about to draw, and CurRenderTargetSet makes repeated
    // calls cheap.
    if (CurRenderTargetSet || !pCurRenderTarget) return;
    ForgetSentFill();
    GRenderTargetWiiImpl* rt = pCurRenderTarget;
    // Drawing for the old target must leave the pixel pipeline before the format changes, and the
    // texture cache is emptied so that texels rewritten in memory are not read stale.
    GXPixModeSync();
    GXInvalidateTexAll();
    SetTargetPixelFormat(*rt);
    LoadProjection2D();
    if (rt->pTexture) {
        GTextureWiiImpl* tex = rt->pTexture;
        // The clear has to cover the whole texture, not just the movie's part, so its full size is
        // set first and the movie's scissor and viewport are put back below.
        GXSetViewport(0.0f, 0.0f, Float(tex->TexWidth), Float(tex->TexHeight), 0.0f, 1.0f);
        GXSetScissor(0, 0, UInt32(tex->TexWidth), UInt32(tex->TexHeight));
        LoadIdentityAt6();
        ClearTarget(GColor(0, 0, 0, 0));
    }
    if (Viewport.Flags & GViewport::View_UseScissorRect) {
        GXSetScissor(UInt32(Viewport.ScissorLeft), UInt32(Viewport.ScissorTop), UInt32(Viewport.ScissorWidth),
                     UInt32(Viewport.ScissorHeight));
    } else {
        GXSetScissor(UInt32(Viewport.Left), UInt32(Viewport.Top), UInt32(Viewport.Width), UInt32(Viewport.Height));
    }
    if (rt->pRMode) {
        // A frame (not field) mode sets the plain viewport: after a texture target the GPU still holds the
        // texture's.
        if (rt->pRMode->field_rendering && !(Viewport.Flags & GViewport::View_IsRenderTexture)) {
            GXSetViewportJitter(Float(Viewport.Left), Float(Viewport.Top), Float(Viewport.Width),
                                Float(Viewport.Height), 0.0f, 1.0f, VIGetNextField());
        } else {
            GXSetViewport(Float(Viewport.Left), Float(Viewport.Top), Float(Viewport.Width), Float(Viewport.Height),
                          0.0f, 1.0f);
        }
        GXSetCopyFilter(rt->pRMode->aa, rt->pRMode->sample_pattern, GX_TRUE, rt->pRMode->vfilter);
    } else {
        GXSetViewport(Float(Viewport.Left), Float(Viewport.Top), Float(Viewport.Width), Float(Viewport.Height), 0.0f,
                      1.0f);
        // A target without a display mode is copied with no antialiasing or vertical filter, so
        // neighbouring rows do not bleed into each other.
        GXSetCopyFilter(GX_FALSE, nullptr, GX_FALSE, nullptr);
    }
    // Comes after the clear and the pixel format, both of which change blend or alpha state behind
    // BlendMode's back.
    ApplyBlendMode(BlendMode);
    CurRenderTargetSet = true;
}

// ---- fences ----------------------------------------------------------------------------------------------

bool GRenderSyncWii_DrawSync::init = false;
int GRenderSyncWii_DrawSync::count = 0;
volatile unsigned GRenderSyncWii_DrawSync::waiton = 0;
// Written by the draw sync callback, which GX calls from an interrupt, hence volatile. Together
// with lastw, the number of wraps seen, it extends the 16-bit token to the fence's full range.
volatile unsigned GRenderSyncWii_DrawSync::lastv = 0;
volatile unsigned GRenderSyncWii_DrawSync::lastw = 0;

GRenderSyncWii* GRendererWiiImpl::CreateRenderSync_DrawSync() { return new GRenderSyncWii_DrawSync(); }

GRenderSyncWii_DrawSync::GRenderSyncWii_DrawSync() : fence(0) {
    // GX has one draw sync callback, so the handler and its counters are static and installed once
    // for all instances.
    if (!init) {
        GXSetDrawSyncCallback(&DrawSyncHandler);
        init = true;
    }
    ++count;
}

GRenderSyncWii_DrawSync::~GRenderSyncWii_DrawSync() { --count; }

void GRenderSyncWii_DrawSync::BeginFrame() {
    if (lastw != 0) fence = 0;
    lastw = 0;
}

UInt32 GRenderSyncWii_DrawSync::SetFence() {
    // GX tokens have 16 bits, so the GPU gets the low half while the caller keeps the full number:
    // fence 65537 is sent as token 1.
    GXSetDrawSync(uint16_t(fence & 0xFFFF));
    return fence++;
}

void GRenderSyncWii_DrawSync::DrawSyncHandler(uint16_t token) {
    // Tokens rise by one per fence, so a smaller one means the 16 bits wrapped: 0 after 65535
    // raises lastw to 1.
    if (token < lastv) lastw = lastw + 1;
    lastv = token;
    (void)waiton;
}

void GRenderSyncWii_DrawSync::WaitFence(UInt32 f) {
    // The stand-in's processor runs a command as soon as it is flushed: one flush reaches every fence set.
    auto pending = [f]() { return (lastw * 65536u + lastv) < f || (lastw == 0 && f >= 65536u); };
    // The limit of two flushes keeps the wait from looping forever on a fence number that was
    // never set.
    for (int tries = 0; pending() && tries < 2; ++tries) GXFlush();
}
