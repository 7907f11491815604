/*
 * Feeds a live camera picture to the Flash movies as a memory image. The constructor registers a
 * listener under a fixed key and creates the bitmap, Tick copies each new camera frame into it,
 * and LoadImageLoaderImage hands that same bitmap out. The loader owns the bitmap but only borrows
 * the camera and the Flash loader, which may both be null.
 */
#include "App/Main/CameraBitmapLoader.h"

#include "App/Main/Globals.h"
#include "Core/CrossPlat/Core/IPlatApp.h"
#include "Core/CrossPlat/Graphics/IBitmap.h"
#include "Core/CrossPlat/Graphics/IGraphics.h"
#include "Core/CrossPlat/Input/ICamera.h"
#include "Core/CrossPlat/Scaleform/Loader.h"

namespace Game {

namespace {

QZCore::Graphics::IGraphics* Graphics() { return Globals::App() != nullptr ? Globals::App()->GetGraphics() : nullptr; }

}  // namespace

CameraBitmapLoader::CameraBitmapLoader(QZCore::Scaleform::Loader* scaleformLoader, QZCore::Input::ICamera* camera,
                                       u32 width, u32 height)
    : bitmapWidth_(width),
      bitmapHeight_(height),
      camera_(camera),
      scaleformLoader_(scaleformLoader),
      cameraBitmap_(nullptr),
      listenerKey_("img://camera_feed") {
    if (scaleformLoader_ != nullptr) scaleformLoader_->RegisterImageLoaderListener(listenerKey_, this);
    if (QZCore::Graphics::IGraphics* graphics = Graphics()) {
        cameraBitmap_ = graphics->CreateBitmap(static_cast<int>(width), static_cast<int>(height),
                                               QZCore::Graphics::PIXELFORMAT_R8G8B8X8_CAMERA,
                                               QZCore::Graphics::MEMORYLOCATION_DEFAULT);
    }
}

// Unregisters before the bitmap goes, so no image request can reach a loader that is half torn
// down.
CameraBitmapLoader::~CameraBitmapLoader() {
    if (scaleformLoader_ != nullptr) scaleformLoader_->UnregisterImageLoaderListener(this);
    QZCore::Graphics::IGraphics* graphics = Graphics();
    if (cameraBitmap_ != nullptr && graphics != nullptr) graphics->DestroyBitmap(cameraBitmap_);
}

void CameraBitmapLoader::Tick() {
    if (camera_ == nullptr || !camera_->IsNewFrameAvailable()) return;
    const QZCore::Input::CameraBufferStore* buffers = camera_->AcquireCameraBuffers();
    if (buffers == nullptr) return;
    CopyFrame(buffers->bufferRGB, cameraBitmap_);
    // CopyFrame's result is ignored, so the buffers go back to the camera even when the copy
    // failed.
    camera_->ReleaseCameraBuffers(buffers);
}

bool CameraBitmapLoader::CopyFrame(const QZCore::Input::CameraRGBBuffer* rgb, QZCore::Graphics::IBitmap* bitmap) {
    // Lock is tested last, so a false return never leaves the bitmap locked.
    if (rgb == nullptr || rgb->buffer.buffer_ == nullptr || bitmap == nullptr ||
        !bitmap->Lock(QZCore::Graphics::LockMode_WriteNew))
        return false;
    QZCore::Graphics::BufferDef def;
    def.width = rgb->buffer.width_;
    def.height = rgb->buffer.height_;
    // Four bytes a pixel with no row padding: a 640 pixel wide frame has a pitch of 2560.
    def.pitch = rgb->buffer.width_ * 4;
    def.bpp = 4;
    def.red_index = rgb->rgbOffsets[0];
    def.green_index = rgb->rgbOffsets[1];
    def.blue_index = rgb->rgbOffsets[2];
    def.alpha_index = rgb->rgbOffsets[3];
    def.flags = 0;
    bitmap->FromBuffer(reinterpret_cast<const unsigned char*>(rgb->buffer.buffer_), def);
    bitmap->Unlock();
    return true;
}

bool CameraBitmapLoader::LoadImageLoaderImage(const std::string&, ImageInfo& info) {
    info.isMemoryImage_ = true;
    info.isScaleformImage_ = false;
    info.memImage_ = cameraBitmap_;
    info.targetWidth_ = bitmapWidth_;
    info.targetHeight_ = bitmapHeight_;
    return true;
}

}  // namespace Game
