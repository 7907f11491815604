/*
 * Declares the contract for reading and writing a bitmap's pixels, with the formats and buffer
 * descriptions it uses. Access is bracketed: Lock opens the staging buffer, GetLockData tells
 * where it is and how it is laid out, and Unlock ends the access. ToBuffer and FromBuffer copy
 * between the bitmap and a caller's memory described by a BufferDef. Image::ToBitmap shows the
 * order, calling FromBuffer between Lock and Unlock.
 */
#pragma once
#include "Core/CrossPlat/Graphics/Colour.h"
#include "Core/CrossPlat/Math/Rectangle.h"
#include "Core/CrossPlat/Math/Vector.h"
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Graphics {

enum PixelFormat {
    // Negative, so it lies outside the real formats; a zero-filled format field reads as
    // PIXELFORMAT_R8G8B8A8, not as unknown.
    PIXELFORMAT_UNKNOWN = -1,
    PIXELFORMAT_R8G8B8A8 = 0,
    PIXELFORMAT_R8G8B8X8 = 1,
    PIXELFORMAT_R8G8B8X8_CAMERA = 2,
    PIXELFORMAT_L8 = 3,
    PIXELFORMAT_HALF4 = 4,
    PIXELFORMAT_SINGLE4 = 5,
    PIXELFORMAT_SINGLE = 6,
    PIXELFORMAT_R8G8 = 7,
    PIXELFORMAT_DEPTH16 = 8,
};

// Where a bitmap's memory should live; the console keeps every texture in graphics memory.
enum MemoryLocation {
    MEMORYLOCATION_DEFAULT = 0,
};

enum RGBAOrdering {
    ORDERING_RGBA = 0,
    ORDERING_XRGB = 1,
    ORDERING_ARGB = 2,
    ORDERING_BGRA = 3,
};

enum LockMode {
    LockMode_ReadOnly = 0,
    LockMode_WriteNew = 1,
    LockMode_Overwrite = 2,
    LockMode_ReadWrite = 3,
};

// What a lock hands out: the staging buffer and its geometry.
struct BitmapLockData {
    u32 width;
    u32 height;
    u32 bpp;    // bytes per pixel
    u32 pitch;  // bytes per staging row
    u8* scan0;  // the staging buffer while locked, else null
    PixelFormat pixelFormat;
    int red_index;
    int green_index;
    int blue_index;
    int alpha_index;
};

// Describes a caller's pixel buffer for ToBuffer/FromBuffer.
struct BufferDef {
    u32 width;
    u32 height;
    // Byte distance between row starts. An RGB picture 37 pixels wide, as Image decodes it, has 37
    // * 3 = 111.
    u32 pitch;
    u32 bpp;
    int red_index;
    int green_index;
    int blue_index;
    // Image::ToBitmap passes -1 here for 3-byte pixels, which carry no alpha.
    int alpha_index;
    u32 flags;
};

class IBitmap {
public:
    virtual Math::Point2<u32> GetSize() const = 0;
    virtual PixelFormat GetFormat() const = 0;
    // Null unless a bitmap overrides it, so test the result before dereferencing it.
    virtual const RGBAOrdering* GetRGBAOrdering() const { return nullptr; }
    virtual void SetRGBAOrdering(const RGBAOrdering&) {}
    virtual void* GetTextureHandle() const { return nullptr; }
    virtual bool Lock(LockMode mode) = 0;
    virtual BitmapLockData GetLockData() = 0;
    virtual void Unlock() = 0;
    virtual bool IsLocked() const = 0;
    virtual void Clear(const Colour& colour) = 0;
    virtual void Clear(const Math::Rectangle<u32>& rect, const Colour& colour) = 0;
    virtual void SetPixel(int x, int y, const Colour& colour) = 0;
    virtual Colour GetPixel(int x, int y) const = 0;
    virtual void SetPixelFloat(int, int, const Math::Vector4<float>&) {}
    // The default leaves the output vector as it was, so a caller must initialise it before
    // relying on its contents.
    virtual void GetPixelFloat(int, int, Math::Vector4<float>&) const {}
    virtual bool ToBuffer(unsigned char* buffer, const BufferDef& def) const = 0;
    virtual bool FromBuffer(const unsigned char* buffer, const BufferDef& def) = 0;
    virtual bool ToBuffer(float* buffer, const BufferDef& def) const = 0;
    virtual bool FromBuffer(const float* buffer, const BufferDef& def) = 0;
    virtual bool Downsample(u32 factor, IBitmap** result) const = 0;
    virtual ~IBitmap() {}
};

}  // namespace Graphics
}  // namespace QZCore
