#pragma once
#include "ConsoleSdk/GX.h"
#include "Core/CrossPlat/Bink/IBink.h"
#include "Core/CrossPlat/Display/GPFenceManager.h"

namespace QZCore {
namespace Display {
class FrameBuffer;
}
namespace Bink {

// The GPU textures of one buffer set: one 8-bit intensity texture per plane.
struct BINKFRAMETEXTURES {
    GXTexObj Ytexture;
    GXTexObj cRtexture;
    GXTexObj cBtexture;
    GXTexObj Atexture;
};

// The frame buffers the kit decodes into, as textures, with the lookup textures, the per-set fences and the
// split rectangles.
struct BINKTEXTURESET {
    BINKFRAMEBUFFERS bink_buffers;
    BINKFRAMETEXTURES textures[BINKMAXFRAMEBUFFERS];
    u8* base_ptr;
    u32 framesize;
    u32 YAdeswizzle_width, YAdeswizzle_height;
    u32 cRcBdeswizzle_width, cRcBdeswizzle_height;
    GXTexObj YAdeswizzle;
    GXTexObj cRcBdeswizzle;
    int drawing[BINKMAXFRAMEBUFFERS];
    u32 fence[BINKMAXFRAMEBUFFERS];
    Display::GPFenceManager* fenceManager;
    bool bufferInRAM;
    BINKFRAMETEXTURES* subTextures[BINKMAXFRAMEBUFFERS];
    Math::Rectangle<float>* splitRects;
    Math::Rectangle<float>* splitRects2;
    u32 splitCount;
    bool hasFrameTextures;  // false above 1024 texels: split rectangles only
};

// One playing movie's frame buffers on the console's GPU. The planes stay in the decoder's row-major layout;
// the GPU samples them through lookup textures (the GPU addresses 8-bit textures in 8 x 4 tiles) and turns
// YCbCr into RGB in the texture combiner. Frames are drawn in 32 x 32 pixel quads, or copied through the
// embedded frame buffer into a caller's RGBA8 texture (split rectangles cut one packed frame into several).
class WiiTextureSet : public ITextureSet {
public:
    // The lookup texture of a plane of pitch `width`: n x 4 two-channel texels.
    static u32 LookupWidth(u32 width);
    // False for planes too wide for the lookup textures: their offsets must fit a byte and their table the
    // 2048-byte scratch area.
    static bool LookupFits(u32 width);
    static bool SupportsLayout(const BINKFRAMEBUFFERS& frameBuffers);
    // The lookup table of a plane of pitch `width`, row-major: texel (j, i) at 2 (i n + j).
    static void FillOffsetBuffer(u8* table, u32 width);

    WiiTextureSet(u32 binkWidth, u32 binkHeight, const BINKFRAMEBUFFERS& frameBuffers, u32 deviceWidth,
                  u32 deviceHeight, Display::IGPSyncQueue* syncQueue, Display::FrameBuffer* frameBuffer);
    ~WiiTextureSet() override;
    WiiTextureSet(const WiiTextureSet&) = delete;
    WiiTextureSet& operator=(const WiiTextureSet&) = delete;

    BINKFRAMEBUFFERS* GetBinkFrameBuffers() override { return &textureSet_.bink_buffers; }
    void LockTextures() override {}
    void UnlockTextures(HBINK) override {}
    void WaitFence() override;
    void PrepareTexture(u32 textureNum, bool doFilter) override;
    void Render(const Math::Rectangle<float>& rect, bool flipX, bool flipY, bool alpha, float r, float g, float b,
                float a) override;
    void RenderRectIndex(u32 index, const Math::Rectangle<float>& rect, bool flipX, bool flipY, bool alpha, float r,
                         float g, float b, float a) override;
    void CopyRectIndexToTexture(u32 reserved, u32 index, void* destination) override;
    void SetupSplitTextures(u32 count, const Math::Rectangle<float>* rects) override;

    const BINKTEXTURESET& GetTextureSet() const { return textureSet_; }
    u32 GetTextureNum() const { return textureNum_; }
    const u8* GetLookupTexels(bool chroma) const;

private:
    struct Geometry;
    void SetDeviceProjection();
    void DrawFrame(u32 num, const BINKFRAMETEXTURES& tex, const Geometry& g);
    void DrawFilteredTexture(const Math::Rectangle<float>& rect, bool flipX, bool flipY, bool alpha, u8 r, u8 g, u8 b,
                             u8 a);
    void CopyBinkFrameToFilteredTexture();
    void FreeFilteredTexture();
    void WaitForAll();

    BINKTEXTURESET textureSet_;
    void* planeBlock_;  // the allocation base_ptr lies in
    u32 textureNum_;
    Display::GPFenceManager* fenceManager_;
    u32 texFence_;
    u32 binkWidth_, binkHeight_;
    u32 deviceWidth_, deviceHeight_;
    Display::FrameBuffer* frameBuffer_;
    bool doFilter_;
    u8* texData_;
    u32 texWidth_, texHeight_;
    GXTexObj texObj_;
    bool texDrawing_;
    Math::Rectangle<float>* splitRects_;
};

}  // namespace Bink
}  // namespace QZCore
