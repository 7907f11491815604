#pragma once
#include "Core/CrossPlat/Graphics/IGraphics.h"
#include "Core/CrossPlat/Thread/IScheduler.h"

namespace QZCore {
namespace Sound {
class IDevice;
}
namespace Display {
class WiiDevice;
}
namespace Graphics {

class WiiRenderer2D;

// The console's graphics service: bitmaps, the 2D renderer and the bitmap video players.
class WiiGraphics : public IGraphics {
public:
    WiiGraphics(Display::WiiDevice& device, Sound::IDevice* soundDevice, Thread::IScheduler& scheduler);
    ~WiiGraphics() override {}
    WiiGraphics(const WiiGraphics&) = delete;
    WiiGraphics& operator=(const WiiGraphics&) = delete;

    // The memory location is ignored: textures always live in graphics memory.
    IBitmap* CreateBitmap(int width, int height, PixelFormat format, MemoryLocation location) override;
    void DestroyBitmap(IBitmap* bitmap) override;
    // A bitmap video player on the primary display and the sound device; the caller owns it.
    IBinkToBitmapPlayer* CreateBinkToBitmapPlayer(Thread::Priority priority, u32 cpuNumber) override;
    void DestroyBinkToBitmapPlayer(IBinkToBitmapPlayer* player) override;
    IRenderTarget* CreateRenderTarget(int, int, PixelFormat) override { return nullptr; }
    void DestroyRenderTarget(IRenderTarget*) override {}
    u32 ColourToRGBA(const Colour& colour) const override;
    Colour ColourFromRGBA(u32 rgba) const override;
    Display::IDevice* GetDevice() const override;

    WiiRenderer2D* CreateRenderer2D(u32 width, u32 height);
    void DestroyRenderer2D(WiiRenderer2D* renderer);

    Display::WiiDevice& GetWiiDevice() const { return device_; }
    Sound::IDevice* GetSoundDevice() const { return soundDevice_; }
    Thread::IScheduler& GetScheduler() const { return threadScheduler_; }

private:
    Display::WiiDevice& device_;
    Sound::IDevice* soundDevice_;
    Thread::IScheduler& threadScheduler_;
};

}  // namespace Graphics
}  // namespace QZCore
