/*
 * Draws a stored message on a black screen straight through GX. Render first sets its own
 * projection, viewport, blending, depth and colour state, so it does not rely on what earlier
 * drawing left in them, then draws the background quad and the text on top of it.
 */
#include "Core/Plat/Display/Wii/WiiEmergencyExceptionHandler.h"

#include "ConsoleSdk/GX.h"
#include "ConsoleSdk/MTX.h"

namespace QZCore {
namespace Display {

WiiEmergencyExceptionHandler::WiiEmergencyExceptionHandler(u32 width, u32 height) : width_(width), height_(height) {}

void WiiEmergencyExceptionHandler::Render() {
    const float w = static_cast<float>(width_), h = static_cast<float>(height_);
    Mtx44 projection;
    // Top is 0 and bottom is h, so one unit is one pixel and y grows downwards.
    C_MTXOrtho(projection, 0.0f, h, 0.0f, w, 0.0f, -1000.0f);
    GXSetProjection(projection, GX_ORTHOGRAPHIC);
    Mtx identity;
    PSMTXIdentity(identity);
    GXLoadPosMtxImm(identity, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    GXSetViewport(0.0f, 0.0f, w, h, 0.0f, 1.0f);
    GXSetScissor(0, 0, width_, height_);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_NOOP);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    GXSetCullMode(GX_CULL_NONE);
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);

    // Background: one untextured quad in opaque black.
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetNumTexGens(0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0_RAS);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    GXSetChanMatColor(GX_COLOR0A0, GXColor{0x00, 0x00, 0x00, 0xFF});
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    GXPosition3f32(0.0f, 0.0f, 0.0f);
    GXPosition3f32(w, 0.0f, 0.0f);
    GXPosition3f32(w, h, 0.0f);
    GXPosition3f32(0.0f, h, 0.0f);
    GXEnd();

    GXSetChanMatColor(GX_COLOR0A0, GXColor{0xFF, 0xFF, 0xFF, 0xFF});
    // Leaves 50 pixels on both sides: a width of 640 gives 540. Widths up to 100 give 0, where the
    // unsigned subtraction could otherwise wrap round.
    romFont_.Puts(50, 200, 0, message_.c_str(), width_ > 100 ? width_ - 100 : 0);
}

}  // namespace Display
}  // namespace QZCore
