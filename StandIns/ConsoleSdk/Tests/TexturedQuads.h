#pragma once
// Graphics state for drawing textured quads on a 640 x 528 screen (tests and benchmarks of the graphics
// stand-in's texturing): texture map 0 through one stage's texture coordinate 0, replacing the colour, with
// 2D float positions and texture coordinates sent directly. The blender is the caller's.
#include "ConsoleSdk/GX.h"

inline void SetUpTexturedQuads() {
    Mtx44 projection;
    C_MTXOrtho(projection, 0, 528, 0, 640, 0, 1);
    GXSetProjection(projection, GX_ORTHOGRAPHIC);
    GXSetNumChans(0);
    GXSetNumTexGens(1);
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XY, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
}
