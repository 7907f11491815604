#pragma once
// The game's Flash loader as the image providers reach it: registration of providers for "img://"
// patterns, and textures made from block-compressed image data. The Flash layer implements it; until it
// exists there is no loader (Globals::ScaleformLoader() is null) and providers register nowhere.
#include <string>

#include "Core/CrossPlat/Util/Types.h"

class GTexture;

namespace QZCore {
namespace Scaleform {

class ImageLoader;

class Loader {
public:
    virtual ~Loader() {}

    // The provider answers every image address matching the wildcard `pattern` ('*' matches any rest).
    virtual void RegisterImageLoaderListener(std::string pattern, ImageLoader* provider) = 0;
    // Removes every pattern registered for the provider.
    virtual void UnregisterImageLoaderListener(ImageLoader* provider) = 0;
    // A Flash-renderer texture of width x height from DXT1 data (4 x 4-pixel blocks of 8 bytes), taken
    // unchanged and not kept: the caller keeps `data` and gives the texture back with
    // DestroyScaleformTexture.
    virtual GTexture* CreateScaleformTextureFromRaw(unsigned char* data, u32 width, u32 height) = 0;
    virtual void DestroyScaleformTexture(GTexture* texture) = 0;
};

}  // namespace Scaleform
}  // namespace QZCore
