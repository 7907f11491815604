#pragma once
#include "Core/CrossPlat/Bink/IBink.h"
#include "Core/CrossPlat/Display/IGPSyncQueue.h"

namespace QZCore {
namespace Display {
class FrameBuffer;
}
namespace Bink {

// The console's video service: routes the video kit's memory to the graphics memory and makes the renderer
// the display owns.
class WiiBink : public IBink {
public:
    WiiBink();
    ~WiiBink() override;
    WiiBink(const WiiBink&) = delete;
    WiiBink& operator=(const WiiBink&) = delete;

    IRenderer* CreateRenderer(u32 deviceWidth, u32 deviceHeight, Display::IGPSyncQueue* syncQueue,
                              Display::FrameBuffer* frameBuffer) override;
    void DestroyRenderer(IRenderer* renderer) override;

    // The kit's allocator: graphics memory.
    static void* GfxAlloc(u32 bytes);
    static void GfxFree(void* block);
};

// Makes one texture set per playing movie, for a device of the given size (the embedded frame buffer).
class WiiRenderer : public IRenderer {
public:
    WiiRenderer(u32 deviceWidth, u32 deviceHeight, Display::IGPSyncQueue* syncQueue, Display::FrameBuffer* frameBuffer);
    ~WiiRenderer() override {}

    // Null for a layout whose planes are too wide for the lookup textures (see WiiTextureSet::SupportsLayout).
    ITextureSet* CreateTextureSet(u32 binkWidth, u32 binkHeight, const BINKFRAMEBUFFERS& frameBuffers,
                                  Thread::IScheduler& scheduler) override;
    void DestroyTextureSet(ITextureSet* set) override;
    void SplitTextures(ITextureSet* set, u32 count, const Math::Rectangle<float>* rects) override;

private:
    u32 deviceWidth_;
    u32 deviceHeight_;
    Display::IGPSyncQueue* gpSyncQueue_;
    Display::FrameBuffer* frameBuffer_;
};

}  // namespace Bink
}  // namespace QZCore
