// The console renderer's masks (built in the depth buffer, one depth per nesting level) and render targets
// (drawn in the embedded frame buffer, copied out into their textures when popped), with the temporary
// targets kept for reuse.
#include <algorithm>

#include "Core/Plat/Scaleform/Wii/GRendererWiiImpl.h"

namespace {

// Builds nested masks in the depth buffer and redirects drawing into textures through a stack of
// saved render states. A mask runs from BeginSubmitMask through its shapes to EndSubmitMask, while
// StencilCounter and MaskOverflow hold the nesting until DisableMask clears them. PushRenderTarget
// saves the current target, matrices, viewport and render mode; PopRenderTarget copies the picture
// out and puts them back, so the two calls must pair up. PushTempRenderTarget feeds the same path
// from a pool in which a texture's reference count tells whether a target is free.
UInt NextPowerOfTwo(UInt v) {
    UInt p = 1;
    while (p < v) p *= 2;
    return p;
}

// Joins the neighbours to each other before clearing the node's own links. A missing neighbour is
// skipped, so a node at the end of a list, or one already unlinked, is fine.
void UnlinkNode(GRendererNode* node) {
    if (node->pPrev) node->pPrev->pNext = node->pNext;
    if (node->pNext) node->pNext->pPrev = node->pPrev;
    node->pPrev = node->pNext = nullptr;
}

}  // namespace

// ---- masks -----------------------------------------------------------------------------------------------

void GRendererWiiImpl::BeginSubmitMask(SubmitMaskMode mode) {
    ForgetSentFill();
    if (!ModeSet) return;
    CheckRenderTarget();
    // With colour and alpha writes off, mask shapes leave their mark in the depth buffer alone;
    // EndSubmitMask turns the writes back on.
    GXSetColorUpdate(GX_FALSE);
    GXSetAlphaUpdate(GX_FALSE);
    switch (mode) {
        case Mask_Clear: {
            // The quad must replace whatever depth earlier masks left, so the test passes for any
            // stored value and depth is written.
            GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
            if (ProjMatrixSet != 2) LoadProjection2D();
            Mtx m;
            PSMTXIdentity(m);
            GXLoadPosMtxImm(m, GX_PNMTX2);
            GXSetCurrentMtx(GX_PNMTX2);
            GXSetNumTevStages(1);
            GXSetNumTexGens(0);
            GXSetNumChans(1);
            GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_1);
            GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0_RAS);
            GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ONE);
            GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
            GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_FALSE, GX_TEVPREV);
            GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_FALSE, GX_TEVPREV);
            GXClearVtxDesc();
            GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
            GXBegin(GX_QUADS, GX_VTXFMT6, 4);
            GXPosition3s16(-1, -1, -254);
            GXPosition3s16(1, -1, -254);
            GXPosition3s16(1, 1, -254);
            GXPosition3s16(-1, 1, -254);
            GXEnd();
            GXSetDstAlpha(GX_FALSE, 0);
            BlendMode = BlendType(15);
            // Nesting restarts at 1, not 0: shapes drawn after this clear, still under the
            // always-passing test, make up the first level.
            StencilCounter = 1;
            MaskOverflow = 0;
            break;
        }
        case Mask_Increment:
            // A nested level lands only where its depth is greater than the stored one.
            GXSetZMode(GX_TRUE, GX_GREATER, GX_TRUE);
            // Beyond the last level whose depth stays in front of the cleared depth, the level stops; the
            // increments past it are counted so the matching decrements leave it in place.
            if (StencilCounter < kMaxMaskLevel) ++StencilCounter;
            else ++MaskOverflow;
            if (ProjMatrixSet != 2) ProjMatrixSet = 0;
            break;
        case Mask_Decrement:
            // Stepping back writes a depth that GX_GREATER would refuse over the level being left,
            // hence the always-passing test.
            GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
            // Overflow is paid back first: two increments past kMaxMaskLevel leave MaskOverflow at
            // 2, the next two decrements bring it to 0, and the third lowers StencilCounter.
            // Neither count goes below 0.
            if (MaskOverflow > 0) --MaskOverflow;
            else if (StencilCounter > 0) --StencilCounter;
            if (ProjMatrixSet != 2) ProjMatrixSet = 0;
            break;
    }
    DrawingMasks = 1;
    RenderStats.Masks += 1;
    MaskCnt += 1;
}

void GRendererWiiImpl::EndSubmitMask() {
    ForgetSentFill();
    if (!ModeSet) return;
    CheckRenderTarget();
    DrawingMasks = 0;
    // The blend mode in force before the mask is not restored: drawing goes on in Blend_None.
    BlendMode = Blend_None;
    ApplyBlendMode(BlendMode);
    // From here content shows only where its depth equals the mask's. Depth writes stay off so
    // that drawing the content cannot alter the mask.
    GXSetZMode(GX_TRUE, GX_EQUAL, GX_FALSE);
    GXSetColorUpdate(GX_TRUE);
    // Alpha is written only in RenderMode 2, which PushRenderTarget picks for GX_PF_RGBA6_Z24, the
    // pixel format with alpha.
    GXSetAlphaUpdate(RenderMode == 2 ? GX_TRUE : GX_FALSE);
}

void GRendererWiiImpl::DisableMask() {
    ForgetSentFill();
    if (!ModeSet) return;
    StencilCounter = 0;
    MaskOverflow = 0;
    // Turning the depth test off is enough to end masking; the old mask depths stay in the buffer
    // until the next Mask_Clear overwrites them.
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    GXSetColorUpdate(GX_TRUE);
    GXSetAlphaUpdate(RenderMode == 2 ? GX_TRUE : GX_FALSE);
}

// ---- render targets --------------------------------------------------------------------------------------

GRenderTargetWiiImpl::GRenderTargetWiiImpl(GRendererWiiImpl* renderer)
    : GRenderTargetWii(&renderer->RenderTargets),
      TargetWidth(0),
      TargetHeight(0),
      pRenderer(renderer),
      FbMode(GX_PF_RGB8_Z24),
      FbZMode(GX_ZC_LINEAR),
      pRMode(nullptr) {}

// The constructor hands the target to the renderer's RenderTargets list, so it leaves that list
// under the texture lock.
GRenderTargetWiiImpl::~GRenderTargetWiiImpl() {
    if (pRenderer) {
        pRenderer->LockTextures();
        UnlinkNode(this);
        pRenderer->UnlockTextures();
    }
    pTexture = nullptr;
}

GRenderer* GRenderTargetWiiImpl::GetRenderer() const { return pRenderer; }

// Takes the size from the texture, or 0 by 0 for null, so the texture must be initialised first.
// The format with alpha is what later puts PushRenderTarget into RenderMode 2.
bool GRenderTargetWiiImpl::InitRenderTarget(GTexture* texture) {
    pTexture = static_cast<GTextureWiiImpl*>(texture);
    TargetWidth = pTexture ? UInt(pTexture->TexWidth) : 0;
    TargetHeight = pTexture ? UInt(pTexture->TexHeight) : 0;
    FbMode = GX_PF_RGBA6_Z24;
    FbZMode = GX_ZC_LINEAR;
    pRMode = nullptr;
    return true;
}

bool GRenderTargetWiiImpl::InitRenderTarget(const WiiRenderTargetParams& params) {
    pTexture = nullptr;
    FbMode = params.FbMode;
    FbZMode = params.FbZMode;
    pRMode = params.pRMode;
    return true;
}

// The lock covers construction because the constructor is given the shared RenderTargets list. The
// caller owns the reference that comes with the new target; PushTempRenderTarget adopts it with
// Attach.
GRenderTarget* GRendererWiiImpl::CreateRenderTarget() {
    LockTextures();
    GRenderTargetWiiImpl* t = new GRenderTargetWiiImpl(this);
    UnlockTextures();
    return t;
}

// Replaces the current target without saving the old one, so it has no matching pop. The pixel
// format is sent only when setState asks for it, yet CurRenderTargetSet becomes true either way,
// whereas a push or pop leaves it false.
void GRendererWiiImpl::SetDisplayRenderTarget(GRenderTarget* target, bool setState) {
    ForgetSentFill();
    pCurRenderTarget = static_cast<GRenderTargetWiiImpl*>(target);
    pRmode = pCurRenderTarget ? pCurRenderTarget->pRMode : nullptr;
    if (setState && pCurRenderTarget) SetTargetPixelFormat(*pCurRenderTarget);
    CurRenderTargetSet = true;
}

void GRendererWiiImpl::PushRenderTarget(const GRectF& frameRect, GRenderTarget* target) {
    ForgetSentFill();
    if (!pCurRenderTarget || !target) return;
    RTState saved;
    saved.pRT = pCurRenderTarget;
    saved.ViewMatrix = ViewportMatrix;
    saved.ViewMatrix3D = UserViewMatrix;
    saved.PerspMatrix3D = ProjMatrix;
    saved.pWorldMatrix3D = pWorldMatrix;
    saved.ViewRect = Viewport;
    saved.RenderMode = RenderMode;
    {
        // The renderer's own state is the renderer's, whichever movie it draws.
        GHeapScope own(nullptr);
        RenderTargetStack.push_back(saved);
    }

    GRenderTargetWiiImpl* rt = static_cast<GRenderTargetWiiImpl*>(target);
    pCurRenderTarget = rt;
    pRmode = rt->pRMode;
    // A frame narrower or lower than one unit counts as one, which keeps the divisions below away
    // from zero.
    const Float dx = std::max(frameRect.Width(), 1.0f), dy = std::max(frameRect.Height(), 1.0f);
    if (rt->pTexture) {
        // The texture gives the buffer size and the target gives the drawn area: a 100 by 50
        // target in a 128 by 64 texture draws into a 100 by 50 corner.
        Viewport = GViewport(rt->pTexture->TexWidth, rt->pTexture->TexHeight, 0, 0, SInt(rt->TargetWidth),
                             SInt(rt->TargetHeight), GViewport::View_IsRenderTexture | GViewport::View_AlphaComposite);
    } else {
        Viewport = GViewport(64, 64, 0, 0, 64, 64, 0);
    }
    Viewport.Flags |= GViewport::View_UseScissorRect;
    Viewport.ScissorLeft = Viewport.Left;
    Viewport.ScissorTop = Viewport.Top;
    Viewport.ScissorWidth = Viewport.Width;
    Viewport.ScissorHeight = Viewport.Height;

    ViewportMatrix.SetIdentity();
    // Maps the frame onto -1 to 1 on both axes. With Left 10 and width 200 the scale is 0.01 and
    // the offset -1.1, so x = 10 gives -1 and x = 210 gives 1.
    ViewportMatrix.M_[0][0] = 2.0f / dx;
    ViewportMatrix.M_[1][1] = 2.0f / dy;
    ViewportMatrix.M_[0][2] = -1.0f - ViewportMatrix.M_[0][0] * frameRect.Left;
    ViewportMatrix.M_[1][2] = -1.0f - ViewportMatrix.M_[1][1] * frameRect.Top;

    // The kit's 3D view of the frame: the camera straight in front of it.
    GMatrix3D view, persp;
    // Moves the frame's centre to the origin: Left 10 and Right 210 give -110.
    view.M_[3][0] = -(frameRect.Left + frameRect.Right) / 2.0f;
    view.M_[3][1] = -(frameRect.Top + frameRect.Bottom) / 2.0f;
    SetView3D(view);
    SetPerspective3D(persp);
    SetWorld3D(nullptr);

    RenderMode = rt->FbMode == GX_PF_RGBA6_Z24 ? 2 : 0;
    CurRenderTargetSet = false;
}

void GRendererWiiImpl::PopRenderTarget() {
    ForgetSentFill();
    if (!pCurRenderTarget || RenderTargetStack.empty()) return;
    // Waits until the GPU has finished what was sent, so the copy below takes a complete picture.
    GXDrawDone();
    GRenderTargetWiiImpl* rt = pCurRenderTarget;
    // A target without a texture has nowhere to go.
    if (GTextureWiiImpl* tex = rt->pTexture) {
        if (tex->pTexData) {
            // The copy takes the target and its two-texel margin, but never more than the texture holds.
            const UInt w = std::min(std::max(UInt(tex->TexWidth), rt->TargetWidth + 2), UInt(tex->TexWidth));
            const UInt h = std::min(std::max(UInt(tex->TexHeight), rt->TargetHeight + 2), UInt(tex->TexHeight));
            GXSetTexCopySrc(0, 0, uint16_t(w), uint16_t(h));
            GXSetTexCopyDst(uint16_t(tex->TexWidth), uint16_t(tex->TexHeight), GX_TF_RGBA8, GX_FALSE);
            GXCopyTex(tex->pTexData, GX_FALSE);
            // Without this the GPU could go on sampling texels it cached before the copy.
            GXInvalidateTexAll();
        }
    }
    // Taken by value, because pop_back destroys the stack's own entry before its fields are read.
    RTState s = RenderTargetStack.back();
    RenderTargetStack.pop_back();
    pCurRenderTarget = s.pRT;
    ViewportMatrix = s.ViewMatrix;
    Viewport = s.ViewRect;
    RenderMode = s.RenderMode;
    pRmode = pCurRenderTarget ? pCurRenderTarget->pRMode : nullptr;
    UserViewMatrix = s.ViewMatrix3D;
    ProjMatrix = s.PerspMatrix3D;
    // The restored ProjMatrix differs from the one last in use, so the state drops to 0; a value
    // of 2 is left alone, as in BeginSubmitMask.
    if (ProjMatrixSet != 2) ProjMatrixSet = 0;
    pWorldMatrix = s.pWorldMatrix3D;
    CurRenderTargetSet = false;
}

GTexture* GRendererWiiImpl::PushTempRenderTarget(const GRectF& frameRect, UInt width, UInt height) {
    ForgetSentFill();
    // The renderer keeps its temporary targets for every movie it draws: they are made in its own heap.
    GHeapScope own(nullptr);
    GRenderTargetWiiImpl* chosen = nullptr;
    // A free target whose texture holds the size and the copy's two-texel margin is taken as it is.
    for (auto& t : TempRenderTargets) {
        GTextureWiiImpl* tex = t->pTexture;
        if (tex && tex->GetRefCount() <= 1 && UInt(tex->TexWidth) >= width + 2 && UInt(tex->TexHeight) >= height + 2) {
            chosen = t;
            break;
        }
    }
    if (!chosen) {
        // The margin counts before rounding: 126 gives 128, but 127 needs 129 and so gives 256.
        const SInt w = SInt(NextPowerOfTwo(width + 2)), h = SInt(NextPowerOfTwo(height + 2));
        // No free texture is large enough, so any free target is given a new size before the pool
        // is allowed to grow. A count of 1 is the target's own reference.
        for (auto& t : TempRenderTargets) {
            if (!t->pTexture || t->pTexture->GetRefCount() <= 1) {
                chosen = t;
                break;
            }
        }
        if (chosen) {
            GPtr<GTextureWiiImpl> tex = chosen->pTexture;
            if (!tex) {
                tex.Attach(static_cast<GTextureWiiImpl*>(CreateTexture()));
            }
            tex->InitDynamicTexture(w, h, GImageBase::Image_ARGB_8888, 0, 0x40);
            chosen->InitRenderTarget(tex);
        } else {
            GPtr<GTextureWiiImpl> tex;
            tex.Attach(static_cast<GTextureWiiImpl*>(CreateTexture()));
            tex->InitDynamicTexture(w, h, GImageBase::Image_ARGB_8888, 0, 0x40);
            GPtr<GRenderTargetWiiImpl> rt;
            rt.Attach(static_cast<GRenderTargetWiiImpl*>(CreateRenderTarget()));
            rt->InitRenderTarget(tex);
            TempRenderTargets.push_back(rt);
            chosen = rt;
        }
    }
    // InitRenderTarget set the size to the whole texture; the requested size must replace it
    // before PushRenderTarget derives the viewport from it.
    chosen->TargetWidth = width;
    chosen->TargetHeight = height;
    PushRenderTarget(frameRect, chosen);
    // The pool keeps its own reference. A caller that needs the picture must take another, or the
    // target counts as free for the next call.
    return chosen->pTexture;
}

void GRendererWiiImpl::ReleaseTempRenderTargets(UInt keepArea) {
    GHeapScope own(nullptr);
    GArray<GPtr<GRenderTargetWiiImpl>> kept;
    UInt budget = keepArea;
    for (auto& t : TempRenderTargets) {
        GTextureWiiImpl* tex = t->pTexture;
        const UInt area = tex ? UInt(tex->TexWidth) * UInt(tex->TexHeight) : 0;
        const bool inUse = tex && tex->GetRefCount() >= 2;
        // Targets in use stay whatever their size, but still use up the budget in list order. With
        // 20000 texels, a free 128 by 64 target leaves 11808, a free 128 by 128 one is dropped,
        // and a 64 by 64 one after it is kept.
        if (inUse || area <= budget) {
            kept.push_back(t);
            budget = area >= budget ? 0 : budget - area;
        }
    }
    // After the swap, kept holds the old list; it is destroyed before the heap scope declared
    // ahead of it, so dropped targets are released inside that scope.
    TempRenderTargets.swap(kept);
}
