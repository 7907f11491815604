#include "Core/Plat/Core/Wii/WiiResetDisplay.h"

#include "ConsoleSdk/GX.h"
#include "ConsoleSdk/MTX.h"
#include "ConsoleSdk/VI.h"
#include "Core/CrossPlat/Display/IDevice.h"

namespace QZCore {
namespace Core {

u8 WiiResetDisplay::FadeAlpha(float progress) {
    if (!(progress > 0.0f)) return 0;  // also a NaN
    if (progress >= 1.0f) return 255;
    return static_cast<u8>(255.0f * progress);
}

void WiiResetDisplay::DrawFadeOut(float progress) {
    const float width = static_cast<float>(device_.GetWidth());
    const float height = static_cast<float>(device_.GetHeight());

    Mtx44 projection;
    C_MTXOrtho(projection, 0.0f, height, 0.0f, width, 0.0f, 1.0f);
    GXSetProjection(projection, GX_ORTHOGRAPHIC);
    Mtx identity;
    PSMTXIdentity(identity);
    GXLoadPosMtxImm(identity, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    GXSetViewport(0.0f, 0.0f, width, height, 0.0f, 1.0f);
    GXSetScissor(0, 0, device_.GetWidth(), device_.GetHeight());

    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    GXSetCullMode(GX_CULL_NONE);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_NOOP);
    GXSetColorUpdate(GX_TRUE);

    // Colour from the vertices, no texture.
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    GXSetNumTexGens(0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0_RAS);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XY, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);

    const u8 alpha = FadeAlpha(progress);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    GXPosition2f32(0.0f, 0.0f);
    GXColor4u8(0, 0, 0, alpha);
    GXPosition2f32(width, 0.0f);
    GXColor4u8(0, 0, 0, alpha);
    GXPosition2f32(width, height);
    GXColor4u8(0, 0, 0, alpha);
    GXPosition2f32(0.0f, height);
    GXColor4u8(0, 0, 0, alpha);
    GXEnd();
}

void WiiResetDisplay::BlackOut() {
    VISetBlack(GX_TRUE);
    VIFlush();
    VIWaitForRetrace();
}

}  // namespace Core
}  // namespace QZCore
