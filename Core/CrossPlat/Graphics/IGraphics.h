/*
 * Declares the service through which callers obtain bitmaps, render targets and video players
 * without knowing the platform classes behind them. Each Create call has a matching Destroy call
 * that takes the pointer back, so objects return to the service that made them.
 */
#pragma once
#include "Core/CrossPlat/Graphics/Colour.h"
#include "Core/CrossPlat/Graphics/IBitmap.h"
#include "Core/CrossPlat/Thread/IScheduler.h"
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Display {
class IDevice;
}
namespace Graphics {

class IBinkToBitmapPlayer;
class IMovieRecorder;
class IRenderTarget;
class IShaderManager;

// The graphics service: a factory of bitmaps and bitmap video players, and the colour packing the
// renderers expect.
class IGraphics {
public:
    virtual IBitmap* CreateBitmap(int width, int height, PixelFormat format, MemoryLocation location) = 0;
    virtual void DestroyBitmap(IBitmap* bitmap) = 0;
    // Movie recording is optional: a platform that does not override this pair hands out null and
    // ignores the destroy call, so callers must check the result.
    virtual IMovieRecorder* CreateMovieRecorder() { return nullptr; }
    virtual void DestroyMovieRecorder(IMovieRecorder*) {}
    virtual IBinkToBitmapPlayer* CreateBinkToBitmapPlayer(Thread::Priority priority, u32 cpuNumber) = 0;
    virtual void DestroyBinkToBitmapPlayer(IBinkToBitmapPlayer* player) = 0;
    virtual IRenderTarget* CreateRenderTarget(int width, int height, PixelFormat format) = 0;
    virtual void DestroyRenderTarget(IRenderTarget* target) = 0;
    // Also null by default, for platforms that expose no shader manager.
    virtual IShaderManager* GetShaderManager() { return nullptr; }
    virtual u32 ColourToRGBA(const Colour& colour) const = 0;
    virtual Colour ColourFromRGBA(u32 rgba) const = 0;
    virtual Display::IDevice* GetDevice() const = 0;
    virtual ~IGraphics() {}
};

}  // namespace Graphics
}  // namespace QZCore
