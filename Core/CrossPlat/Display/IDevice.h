#pragma once
#include "Core/CrossPlat/Math/Rectangle.h"
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Graphics {
class IBitmap;
class IRenderer2D;
class IRenderer3D;
}  // namespace Graphics
namespace Scaleform {
class IRenderer;
}
namespace Bink {
class IRenderer;
}
namespace Display {

class IGPSyncQueue;
class IEmergencyExceptionHandler;

// The display: frame size and shape, the GPU sync queue and the renderers that draw into the frame.
class IDevice {
public:
    virtual u32 GetWidth() const = 0;
    virtual u32 GetHeight() const = 0;
    virtual bool IsWidescreen() const = 0;
    virtual float GetRefreshRate() const = 0;
    virtual float GetPixelAspect() const = 0;
    // In frame-buffer pixels: x, y, width, height.
    virtual Math::Rectangle<float> GetSafeArea() const = 0;
    virtual IGPSyncQueue* GetGPSyncQueue() const = 0;
    // Bracket a render pass.
    virtual void AcquireOwnership() const = 0;
    virtual void ReleaseOwnership() const = 0;
    virtual Scaleform::IRenderer* GetScaleformRenderer() const = 0;
    virtual Bink::IRenderer* GetBinkRenderer() const = 0;
    virtual Graphics::IRenderer2D* GetRenderer2D() const = 0;
    virtual Graphics::IRenderer3D* GetRenderer3D() const = 0;
    virtual void DebugDrawText(u32 x, u32 y, u32 colour, const char* format, ...) const
        __attribute__((format(printf, 5, 6))) = 0;
    virtual IEmergencyExceptionHandler* CreateEmergencyExceptionHandler() const = 0;
    virtual void DestroyEmergencyExceptionHandler(IEmergencyExceptionHandler* handler) const = 0;
    virtual bool GetBackBuffer(Graphics::IBitmap& bitmap) const = 0;
    virtual ~IDevice() {}
};

}  // namespace Display
}  // namespace QZCore
