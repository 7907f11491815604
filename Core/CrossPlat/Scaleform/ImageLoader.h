#pragma once
// An image provider for Flash image addresses ("img://..."): the Flash loader hands a movie's request for
// an address to the provider registered for a wildcard pattern that matches it.
#include <string>

#include "Core/CrossPlat/Util/Types.h"

// The Flash player kit's texture.
class GTexture;

namespace QZCore {
namespace Graphics {
class IBitmap;
}
namespace Scaleform {

class ImageLoader {
public:
    // The provider's answer, with the values the loader sets before asking.
    struct ImageInfo {
        std::string pngFilename_;        // a PNG file to decode (the game's providers leave it empty)
        bool isMemoryImage_ = false;     // the answer is the engine bitmap memImage_
        bool isScaleformImage_ = false;  // the answer is the kit texture scaleformTex_
        union {
            Graphics::IBitmap* memImage_;
            GTexture* scaleformTex_;
        };
        // The size at which the movie shows the picture; 0 takes the image's own size.
        u32 targetWidth_ = 0;
        u32 targetHeight_ = 0;
        ImageInfo() : memImage_(nullptr) {}
    };

    ImageLoader() {}
    virtual ~ImageLoader() {}

    // Called on the main thread while a movie loads the image at `url` (an address matching a pattern the
    // provider registered). True with `info` filled supplies the picture; false leaves the address without.
    virtual bool LoadImageLoaderImage(const std::string& url, ImageInfo& info) = 0;
};

}  // namespace Scaleform
}  // namespace QZCore
