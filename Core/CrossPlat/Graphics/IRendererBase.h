#pragma once
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Graphics {

// A platform shader effect. Only its sampler settings are shared with the renderers.
class PlatEffect {
public:
    enum TextureFilterMode {
        NEAREST = 0,
        LINEAR = 1,
        LINEAR_GAUSSIAN = 2,
    };
    enum TextureWrapMode {
        WRAP = 0,
        CLAMP = 1,
        BORDER = 2,
    };
    virtual ~PlatEffect() {}
};

// What the 2D and 3D immediate-mode renderers have in common.
class IRendererBase {
public:
    enum RenderStyle {
        STYLE_POINT = 0,
        STYLE_WIREFRAME = 1,
        STYLE_SOLID = 2,
    };
    enum BlendMode {
        BLEND_NONE = 0,
        BLEND_ALPHA = 1,
        BLEND_ADD = 2,
        BLEND_PREMULT = 3,
    };
    virtual ~IRendererBase() {}
};

}  // namespace Graphics
}  // namespace QZCore
