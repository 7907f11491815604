#pragma once
// A display for video tests and benchmarks: 640 x 456 frame-buffer pixels and the console's video renderer
// with no GPU sync queue (fences pass at once, so no frame loop is needed).
#include "Core/CrossPlat/Display/IDevice.h"
#include "Core/Plat/Bink/Wii/WiiBink.h"

// The display as the video player sees it: its size and its video renderer.
class VideoDevice : public QZCore::Display::IDevice {
public:
    VideoDevice() : renderer_(640, 528, nullptr, nullptr) {}
    u32 GetWidth() const override { return 640; }
    u32 GetHeight() const override { return 456; }
    bool IsWidescreen() const override { return false; }
    float GetRefreshRate() const override { return 59.94f; }
    float GetPixelAspect() const override { return 1.0f; }
    QZCore::Math::Rectangle<float> GetSafeArea() const override { return {0, 0, 640, 456}; }
    QZCore::Display::IGPSyncQueue* GetGPSyncQueue() const override { return nullptr; }
    void AcquireOwnership() const override {}
    void ReleaseOwnership() const override {}
    QZCore::Scaleform::IRenderer* GetScaleformRenderer() const override { return nullptr; }
    QZCore::Bink::IRenderer* GetBinkRenderer() const override { return &renderer_; }
    QZCore::Graphics::IRenderer2D* GetRenderer2D() const override { return nullptr; }
    QZCore::Graphics::IRenderer3D* GetRenderer3D() const override { return nullptr; }
    void DebugDrawText(u32, u32, u32, const char*, ...) const override {}
    QZCore::Display::IEmergencyExceptionHandler* CreateEmergencyExceptionHandler() const override { return nullptr; }
    void DestroyEmergencyExceptionHandler(QZCore::Display::IEmergencyExceptionHandler*) const override {}
    bool GetBackBuffer(QZCore::Graphics::IBitmap&) const override { return false; }

private:
    mutable QZCore::Bink::WiiRenderer renderer_;
};
