#pragma once
// The console's Flash service: the factory of the loader (with the console's glyph-cache settings) and of the
// renderer holder that the display device keeps.
#include "ConsoleSdk/GX.h"
#include "Core/CrossPlat/Scaleform/IScaleform.h"
#include "Core/CrossPlat/Scaleform/Loader.h"
#include "Core/CrossPlat/Scaleform/ScaleformBridges.h"
#include "Core/Plat/Scaleform/Wii/GRendererWii.h"

namespace QZCore {
namespace Scaleform {

class WiiRenderer;

class WiiScaleform : public IScaleform {
public:
    WiiScaleform() {}
    Loader* CreateLoader(File::IFileSystem& fileSystem, IRenderer& renderer) const override;
    void DestroyLoader(Loader* loader) const override;
    ~WiiScaleform() override {}
    virtual WiiRenderer* CreateRenderer(GXRenderModeObj& mode) const;
    virtual void DestroyRenderer(WiiRenderer* renderer) const;
};

class WiiLoader : public Loader {
public:
    WiiLoader(File::IFileSystem& fileSystem, IRenderer& renderer);
    ~WiiLoader() override {}
};

// Owns the GX renderer with the display's video mode attached and the kit's render configuration bound to it,
// and wraps engine bitmaps as kit textures.
class WiiRenderer : public IRenderer {
public:
    explicit WiiRenderer(GXRenderModeObj& mode);
    ~WiiRenderer() override;
    WiiRenderer(const WiiRenderer&) = delete;
    WiiRenderer& operator=(const WiiRenderer&) = delete;

    GRendererWii* GetRenderer() const override { return pRenderer_; }
    GFxRenderConfig* GetRenderConfig() const override { return pRenderConfig_; }
    void Begin() override {}
    void End() override {}
    GTexture* CreateScaleformTexture() override;
    // Null for a bitmap that is not the console's: the texture refers to the bitmap's texels, which must
    // outlive it.
    GTexture* CreateScaleformTextureFromBitmap(Graphics::IBitmap* bitmap) override;
    void DestroyScaleformTexture(GTexture* texture) override;

private:
    GRendererWii* pRenderer_;
    GFxRenderConfig* pRenderConfig_;
};

}  // namespace Scaleform
}  // namespace QZCore
