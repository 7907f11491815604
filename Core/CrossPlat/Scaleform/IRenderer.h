#pragma once
// The renderer holder: the Flash player kit's renderer and render configuration, the textures it makes for the
// engine, and the per-frame bracket. Implemented per platform; the game reaches it through the display device.
class GRenderer;
class GFxRenderConfig;
class GTexture;

namespace QZCore {
namespace Graphics {
class IBitmap;
}
namespace Scaleform {

class IRenderer {
public:
    virtual GRenderer* GetRenderer() const = 0;
    virtual GFxRenderConfig* GetRenderConfig() const = 0;
    virtual void Begin() = 0;
    virtual void End() = 0;
    virtual GTexture* CreateScaleformTexture() = 0;
    virtual GTexture* CreateScaleformTextureFromBitmap(Graphics::IBitmap* bitmap) = 0;
    virtual void DestroyScaleformTexture(GTexture* texture) = 0;
    virtual ~IRenderer() {}

    void BeginFrame();
    void EndFrame();
};

}  // namespace Scaleform
}  // namespace QZCore
