#pragma once
#include "Core/CrossPlat/Math/Rectangle.h"
#include "Core/CrossPlat/Thread/IScheduler.h"
#include "Core/CrossPlat/Util/Types.h"
#include "VideoKit/Bink.h"

namespace QZCore {
namespace Display {
class IGPSyncQueue;
class FrameBuffer;
}  // namespace Display
namespace Bink {

// The frame buffers of one playing movie as the GPU sees them: two sets of planes the video kit decodes
// into, drawn with a colour conversion on the GPU or copied into a caller's texture.
class ITextureSet {
public:
    virtual BINKFRAMEBUFFERS* GetBinkFrameBuffers() = 0;
    virtual void LockTextures() = 0;
    virtual void UnlockTextures(HBINK bink) = 0;
    // On the decode thread, before each decode: waits until the GPU no longer reads the set decoded next.
    virtual void WaitFence() = 0;
    virtual void PrepareTexture(u32 textureNum, bool doFilter) = 0;
    virtual void Render(const Math::Rectangle<float>& rect, bool flipX, bool flipY, bool alpha, float r, float g,
                        float b, float a) = 0;
    virtual void RenderRectIndex(u32 index, const Math::Rectangle<float>& rect, bool flipX, bool flipY, bool alpha,
                                 float r, float g, float b, float a) = 0;
    virtual void CopyRectIndexToTexture(u32 reserved, u32 index, void* destination) = 0;
    virtual ~ITextureSet() {}
    virtual void SetupSplitTextures(u32 count, const Math::Rectangle<float>* rects) = 0;
};

// Makes the texture sets of the movies that play.
class IRenderer {
public:
    // Null when this GPU cannot draw a movie of that layout.
    virtual ITextureSet* CreateTextureSet(u32 binkWidth, u32 binkHeight, const BINKFRAMEBUFFERS& frameBuffers,
                                          Thread::IScheduler& scheduler) = 0;
    virtual void DestroyTextureSet(ITextureSet* set) = 0;
    virtual void SplitTextures(ITextureSet* set, u32 count, const Math::Rectangle<float>* rects) = 0;
    virtual ~IRenderer() {}
};

// The platform's video service: the kit's memory and the renderer the display owns.
class IBink {
public:
    virtual ~IBink() {}
    virtual IRenderer* CreateRenderer(u32 deviceWidth, u32 deviceHeight, Display::IGPSyncQueue* syncQueue,
                                      Display::FrameBuffer* frameBuffer) = 0;
    virtual void DestroyRenderer(IRenderer* renderer) = 0;
};

}  // namespace Bink
}  // namespace QZCore
