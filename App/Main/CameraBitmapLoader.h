#pragma once
// Serves the live camera picture to the player photo screen as "img://camera_feed". This console has no
// camera: the provider serves its bitmap, which no camera frame ever fills.
#include <string>

#include "Core/CrossPlat/Scaleform/ImageLoader.h"
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Graphics {
class IBitmap;
}
namespace Input {
class ICamera;
struct CameraRGBBuffer;
}  // namespace Input
namespace Scaleform {
class Loader;
}
}  // namespace QZCore

namespace Game {

class CameraBitmapLoader : public QZCore::Scaleform::ImageLoader {
public:
    // Registers with the Flash loader (when there is one) and makes the width x height camera bitmap. The
    // photo screen passes the input devices' camera (none here) and 640 x 480.
    CameraBitmapLoader(QZCore::Scaleform::Loader* scaleformLoader, QZCore::Input::ICamera* camera, u32 width,
                       u32 height);
    ~CameraBitmapLoader() override;
    CameraBitmapLoader(const CameraBitmapLoader&) = delete;
    CameraBitmapLoader& operator=(const CameraBitmapLoader&) = delete;

    // Copies the newest camera frame into the bitmap, when there is a camera and it has one.
    void Tick();
    // Always the bitmap, at width x height.
    bool LoadImageLoaderImage(const std::string& url, ImageInfo& info) override;

    QZCore::Graphics::IBitmap* GetBitmap() const { return cameraBitmap_; }
    // Writes a camera picture into the bitmap (scaled to it); false with no picture or a bitmap that cannot be
    // written.
    static bool CopyFrame(const QZCore::Input::CameraRGBBuffer* rgb, QZCore::Graphics::IBitmap* bitmap);

private:
    u32 bitmapWidth_;
    u32 bitmapHeight_;
    QZCore::Input::ICamera* camera_;
    QZCore::Scaleform::Loader* scaleformLoader_;
    QZCore::Graphics::IBitmap* cameraBitmap_;
    std::string listenerKey_;
};

}  // namespace Game
