#pragma once
#include "ConsoleSdk/GX.h"
#include "Core/CrossPlat/Graphics/IBitmap.h"

namespace QZCore {
namespace Graphics {

class WiiGraphics;

// A bitmap kept as a texture in the processor's tiled layout (RGBA8 tiles for colour, 8-bit colour-indexed
// tiles with a grey palette for L8). Pixels are written through a lock: a linear staging buffer that the
// unlock re-tiles into the texture.
class WiiBitmap : public IBitmap {
public:
    explicit WiiBitmap(WiiGraphics& graphics);
    ~WiiBitmap() override;
    WiiBitmap(const WiiBitmap&) = delete;
    WiiBitmap& operator=(const WiiBitmap&) = delete;

    bool Create(int width, int height, PixelFormat format);

    Math::Point2<u32> GetSize() const override { return Math::Point2<u32>(lockData_.width, lockData_.height); }
    PixelFormat GetFormat() const override { return format_; }
    bool Lock(LockMode mode) override;
    BitmapLockData GetLockData() override { return lockData_; }
    void Unlock() override;
    bool IsLocked() const override { return isLocked_; }
    void Clear(const Colour& colour) override;
    void Clear(const Math::Rectangle<u32>& rect, const Colour& colour) override;
    void SetPixel(int x, int y, const Colour& colour) override;
    Colour GetPixel(int x, int y) const override;
    bool ToBuffer(unsigned char*, const BufferDef&) const override { return false; }
    bool FromBuffer(const unsigned char* buffer, const BufferDef& def) override;
    bool ToBuffer(float*, const BufferDef&) const override { return false; }
    bool FromBuffer(const float*, const BufferDef&) override { return false; }
    bool Downsample(u32, IBitmap**) const override { return false; }

    // Loads the texture into texture map 0 (and the grey palette for L8).
    void Bind(bool filtered) const;
    void* TextureBuffer() const { return textureBuffer_; }
    GXTexObj* TexObj() const { return texObj_; }
    u32 GetBufferWidth() const { return bufferWidth_; }
    u32 GetBufferHeight() const { return bufferHeight_; }
    u32 GetBufferSize() const { return bufferSize_; }
    u32 GetStagingSize() const { return lockData_.pitch * bufferHeight_; }

    // Re-tiling between a linear staging buffer and the texture layouts, and back.
    static void SwizzleTexture(u8* texture, const u8* staging, u32 width, u32 height, u32 bufferWidth,
                               u32 bufferHeight, PixelFormat format);
    static void UnswizzleTexture(u8* staging, const u8* texture, u32 width, u32 height, u32 bufferWidth,
                                 u32 bufferHeight, PixelFormat format);

private:
    void FreeAll();

    WiiGraphics& graphics_;
    PixelFormat format_;
    bool isLocked_;
    LockMode lockMode_;
    BitmapLockData lockData_;
    u32 bufferWidth_;
    u32 bufferHeight_;
    u32 bufferSize_;
    u8* textureBuffer_;
    u8* lutBuffer_;
    GXTexObj* texObj_;
    GXTlutObj* tlutObj_;
};

}  // namespace Graphics
}  // namespace QZCore
