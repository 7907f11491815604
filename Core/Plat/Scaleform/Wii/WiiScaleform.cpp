/*
 * Creates and destroys the console's Flash loader and renderer holder, each pair through matching
 * calls. The loader's constructor sets up the glyph cache as soon as its base class is built. The
 * renderer holder attaches the display's video mode to a GX renderer, binds a render configuration
 * to it, and then makes every texture through that renderer.
 */
#include "Core/Plat/Scaleform/Wii/WiiScaleform.h"

#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/Plat/Graphics/Wii/WiiBitmap.h"
#include "Core/Plat/Scaleform/Wii/GRendererWii.h"

namespace QZCore {
namespace Scaleform {

Loader* WiiScaleform::CreateLoader(File::IFileSystem& fileSystem, IRenderer& renderer) const {
    return new WiiLoader(fileSystem, renderer);
}

void WiiScaleform::DestroyLoader(Loader* loader) const { delete loader; }

WiiRenderer* WiiScaleform::CreateRenderer(GXRenderModeObj& mode) const { return new WiiRenderer(mode); }

void WiiScaleform::DestroyRenderer(WiiRenderer* renderer) const { delete renderer; }

WiiLoader::WiiLoader(File::IFileSystem& fileSystem, IRenderer& renderer) : Loader(fileSystem, renderer) {
    GFxFontCacheManager* fontCache = GetGFxLoader()->GetFontCacheManager();
    // Each fetch of the manager is paired with its own Release, so the pointer is fetched again
    // before the next setting. Without a manager the settings are skipped.
    if (fontCache) {
        GFxFontCacheManager::TextureConfig config;
        config.TextureWidth = 512;
        config.TextureHeight = 512;
        config.MaxNumTextures = 1;
        config.MaxSlotHeight = 32;
        config.SlotPadding = 2;
        // One update area of 256 by 512 covers half of the single 512 by 512 texture.
        config.TexUpdWidth = 256;
        config.TexUpdHeight = 512;
        fontCache->SetTextureConfig(config);
        fontCache->Release();
    }
    fontCache = GetGFxLoader()->GetFontCacheManager();
    if (fontCache) {
        fontCache->EnableDynamicCache(true);
        fontCache->Release();
    }
    fontCache = GetGFxLoader()->GetFontCacheManager();
    if (fontCache) {
        fontCache->SetMaxRasterScale(1.0f);
        fontCache->Release();
    }
}

WiiRenderer::WiiRenderer(GXRenderModeObj& mode) : pRenderer_(nullptr), pRenderConfig_(nullptr) {
    pRenderer_ = GRendererWii::CreateRenderer();
    QZ_ASSERT_MSG(pRenderer_ != nullptr, "Flash: no renderer");
    const bool attached = pRenderer_->SetDependentVideoMode(&mode, nullptr, mode.fbWidth, mode.efbHeight);
    QZ_ASSERT_MSG(attached, "Flash: the renderer refused the video mode");
    pRenderConfig_ = new GFxRenderConfig(pRenderer_, 0);
    pRenderConfig_->SetRenderFlags(GFxRenderConfig::RF_EdgeAA);
}

WiiRenderer::~WiiRenderer() {
    // The configuration was built on the renderer, so its reference is dropped first.
    pRenderConfig_->Release();
    pRenderer_->Release();
}

GTexture* WiiRenderer::CreateScaleformTexture() { return pRenderer_->CreateTexture(); }

GTexture* WiiRenderer::CreateScaleformTextureFromBitmap(Graphics::IBitmap* bitmap) {
    Graphics::WiiBitmap* wiiBitmap = dynamic_cast<Graphics::WiiBitmap*>(bitmap);
    // A null bitmap ends here too, since dynamic_cast passes null through, as does a console
    // bitmap without a texture object.
    if (!wiiBitmap || !wiiBitmap->TexObj()) return nullptr;
    GTextureWii* texture = static_cast<GTextureWii*>(pRenderer_->CreateTexture());
    if (texture) texture->InitTexture(wiiBitmap->TexObj(), false);
    return texture;
}

void WiiRenderer::DestroyScaleformTexture(GTexture* texture) {
    if (texture) texture->Release();
}

}  // namespace Scaleform
}  // namespace QZCore
