/*
 * Creates bitmaps, 2D renderers and Bink players for the console and packs colours into 32-bit
 * words. Each object is handed out as a raw pointer that the caller gives back through the
 * matching Destroy method. The device and scheduler are kept by reference, so both must outlive
 * this service.
 */
#include "Core/Plat/Graphics/Wii/WiiGraphics.h"

#include "Core/Plat/Display/Wii/WiiDevice.h"
#include "Core/Plat/Graphics/Wii/WiiBinkToBitmapPlayer.h"
#include "Core/Plat/Graphics/Wii/WiiBitmap.h"
#include "Core/Plat/Graphics/Wii/WiiRenderer2D.h"

namespace QZCore {
namespace Graphics {

WiiGraphics::WiiGraphics(Display::WiiDevice& device, Sound::IDevice* soundDevice, Thread::IScheduler& scheduler)
    : device_(device), soundDevice_(soundDevice), threadScheduler_(scheduler) {}

IBitmap* WiiGraphics::CreateBitmap(int width, int height, PixelFormat format, MemoryLocation) {
    WiiBitmap* bitmap = new WiiBitmap(*this);
    // Creation has two steps; if the second fails, the half-built bitmap is deleted here and the
    // caller gets null.
    if (!bitmap->Create(width, height, format)) {
        delete bitmap;
        return nullptr;
    }
    return bitmap;
}

void WiiGraphics::DestroyBitmap(IBitmap* bitmap) { delete bitmap; }

IBinkToBitmapPlayer* WiiGraphics::CreateBinkToBitmapPlayer(Thread::Priority priority, u32 cpuNumber) {
    return new WiiBinkToBitmapPlayer(*this, device_, soundDevice_, threadScheduler_, priority, cpuNumber);
}

void WiiGraphics::DestroyBinkToBitmapPlayer(IBinkToBitmapPlayer* player) { delete player; }

// Alpha takes the top byte, then red, green and blue: R 0x11, G 0x22, B 0x33, A 0xFF gives
// 0xFF112233. ColourFromRGBA must use the same order.
u32 WiiGraphics::ColourToRGBA(const Colour& c) const {
    return (u32(c.A) << 24) | (u32(c.R) << 16) | (u32(c.G) << 8) | u32(c.B);
}

Colour WiiGraphics::ColourFromRGBA(u32 w) const {
    return Colour(static_cast<u8>(w >> 16), static_cast<u8>(w >> 8), static_cast<u8>(w), static_cast<u8>(w >> 24));
}

Display::IDevice* WiiGraphics::GetDevice() const { return &device_; }

WiiRenderer2D* WiiGraphics::CreateRenderer2D(u32 width, u32 height) { return new WiiRenderer2D(width, height); }

void WiiGraphics::DestroyRenderer2D(WiiRenderer2D* renderer) { delete renderer; }

}  // namespace Graphics
}  // namespace QZCore
