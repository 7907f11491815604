/*
 * Turns renderer blend modes and colours into GX calls and values.
 */
#pragma once
#include "ConsoleSdk/GX.h"
#include "Core/CrossPlat/Graphics/Colour.h"
#include "Core/CrossPlat/Graphics/IRendererBase.h"

namespace QZCore {
namespace Graphics {

// The renderers' blend modes on the processor's blender; values outside the enumeration are ignored.
inline void ApplyBlendMode(IRendererBase::BlendMode mode) {
    switch (mode) {
        case IRendererBase::BLEND_NONE:
            GXSetBlendMode(GX_BM_NONE, GX_BL_ZERO, GX_BL_ZERO, GX_LO_NOOP);
            break;
        case IRendererBase::BLEND_ALPHA:
            GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_NOOP);
            break;
        case IRendererBase::BLEND_ADD:
            GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_ONE, GX_LO_NOOP);
            break;
        // The source colour counts as already multiplied by its alpha, so it is added in full:
        // half-covered white stored as 128 gives about 128 over black, where BLEND_ALPHA would
        // multiply again and give about 64.
        case IRendererBase::BLEND_PREMULT:
            GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_INVSRCALPHA, GX_LO_NOOP);
            break;
    }
}

inline GXColor ToGXColor(const Colour& c) { return GXColor{c.R, c.G, c.B, c.A}; }

}  // namespace Graphics
}  // namespace QZCore
