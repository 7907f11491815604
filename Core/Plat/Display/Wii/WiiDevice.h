#pragma once
#include "ConsoleSdk/GX.h"
#include "Core/CrossPlat/Display/IDevice.h"
#include "Core/CrossPlat/Thread/IScheduler.h"
#include "Core/Plat/Display/Wii/FrameBuffer.h"
#include "Core/Plat/Display/Wii/WiiDisplayConfig.h"
#include "Core/Plat/Display/Wii/WiiGPSyncQueue.h"

namespace QZCore {
namespace Bink {
class IBink;
}
namespace Scaleform {
class WiiScaleform;
class WiiRenderer;
}  // namespace Scaleform
namespace Graphics {
class WiiGraphics;
class WiiRenderer2D;
class WiiRenderer3D;
class DebugText;
}  // namespace Graphics
namespace Display {

// The console's display: the video mode chosen at start-up, the command FIFO, the frame buffers, the GPU
// sync queue and the renderers that draw into the frame.
class WiiDevice : public IDevice {
public:
    // The embedded frame buffer's whole size. The video renderer draws into all of it and pictures are copied
    // out of it at this size, whatever part of it the video mode shows (456 or 480 rows; 528 on 50 Hz).
    static constexpr u32 kEFBWidth = 640;
    static constexpr u32 kEFBHeight = 528;

    WiiDevice(const WiiDisplayConfig& config, Thread::IScheduler& scheduler);
    ~WiiDevice() override;
    WiiDevice(const WiiDevice&) = delete;
    WiiDevice& operator=(const WiiDevice&) = delete;

    u32 GetWidth() const override { return renderMode_.fbWidth; }
    u32 GetHeight() const override { return renderMode_.efbHeight; }
    bool IsWidescreen() const override { return isWidescreen_; }
    float GetRefreshRate() const override { return refreshRate_; }
    float GetPixelAspect() const override { return pixelAspect_; }
    Math::Rectangle<float> GetSafeArea() const override { return safeArea_; }
    IGPSyncQueue* GetGPSyncQueue() const override { return syncQueue_; }
    void AcquireOwnership() const override {}
    void ReleaseOwnership() const override {}
    Scaleform::IRenderer* GetScaleformRenderer() const override;
    Bink::IRenderer* GetBinkRenderer() const override { return binkRenderer_; }
    Graphics::IRenderer2D* GetRenderer2D() const override;
    Graphics::IRenderer3D* GetRenderer3D() const override;
    void DebugDrawText(u32 x, u32 y, u32 colour, const char* format, ...) const override
        __attribute__((format(printf, 5, 6)));
    IEmergencyExceptionHandler* CreateEmergencyExceptionHandler() const override;
    void DestroyEmergencyExceptionHandler(IEmergencyExceptionHandler* handler) const override;
    bool GetBackBuffer(Graphics::IBitmap&) const override { return false; }

    float GetDeltaT() const { return frameBuffer_->GetCurrentDeltaT(); }
    u32 GetReferenceHeight() const { return referenceHeight_; }
    FrameBuffer* GetFrameBuffer() const { return frameBuffer_; }
    const GXRenderModeObj& GetRenderMode() const { return renderMode_; }
    WiiGPSyncQueue* GetWiiGPSyncQueue() const { return syncQueue_; }

    // The Flash renderer holder, made by the platform's Flash service with the display's video mode; null
    // before it is made and after it is destroyed.
    void CreateScaleformRenderer(Scaleform::WiiScaleform& scaleform);
    void DestroyScaleformRenderer(Scaleform::WiiScaleform& scaleform);
    // The video renderer, made by the platform's video service for the whole embedded frame buffer.
    void CreateBinkRenderer(Bink::IBink& bink);
    void DestroyBinkRenderer(Bink::IBink& bink);
    void CreateRenderer2D(Graphics::WiiGraphics& graphics);
    void DestroyRenderer2D(Graphics::WiiGraphics& graphics);

    void Present() { frameBuffer_->Present(); }

    // The mode for the console's settings; a fatal assertion when none fits.
    static const GXRenderModeObj* PickDefaultMode(u32 supportedVideoModes);

private:
    GXRenderModeObj renderMode_;
    bool isWidescreen_;
    float refreshRate_;
    float pixelAspect_;
    Math::Rectangle<float> safeArea_;
    u32 referenceHeight_;
    void* gxFifoBuffer_;
    GXFifoObj* gxFifoObj_;
    WiiGPSyncQueue* syncQueue_;
    FrameBuffer* frameBuffer_;
    Scaleform::WiiRenderer* scaleformRenderer_;
    Bink::IRenderer* binkRenderer_;
    Graphics::WiiRenderer2D* renderer2D_;
    Graphics::DebugText* debugText_;
    Graphics::WiiRenderer3D* renderer3D_;
};

}  // namespace Display
}  // namespace QZCore
