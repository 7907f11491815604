/*
 * Keeps a picture in the tiled layout the graphics processor samples and lends the CPU a linear
 * copy to edit. Create allocates the texture memory and describes it to GX. Lock allocates a
 * staging buffer, the pixel methods and FromBuffer work on that buffer alone, and Unlock tiles it
 * back into the texture and frees it. Bind loads the texture for drawing, so edits show there only
 * after Unlock. The pointer lockData_.scan0 is set just while the bitmap is locked, and the pixel
 * methods test it.
 */
#include "Core/Plat/Graphics/Wii/WiiBitmap.h"

#include <algorithm>
#include <cstring>

#include "Core/CrossPlat/Memory/Policy.h"
#include "Core/Plat/Graphics/Wii/WiiGraphics.h"

namespace QZCore {
namespace Graphics {

WiiBitmap::WiiBitmap(WiiGraphics& graphics)
    : graphics_(graphics),
      format_(PIXELFORMAT_UNKNOWN),
      isLocked_(false),
      lockMode_(LockMode_ReadOnly),
      lockData_(),
      bufferWidth_(0),
      bufferHeight_(0),
      bufferSize_(0),
      textureBuffer_(nullptr),
      lutBuffer_(nullptr),
      texObj_(nullptr),
      tlutObj_(nullptr) {
    // An index of -1 stands for no palette entry chosen.
    lockData_.pixelFormat = PIXELFORMAT_UNKNOWN;
    lockData_.red_index = lockData_.green_index = lockData_.blue_index = lockData_.alpha_index = -1;
}

WiiBitmap::~WiiBitmap() { FreeAll(); }

// Also ends a lock in progress, dropping its edits. Pointers are nulled so that both Create and
// the destructor can call this in turn.
void WiiBitmap::FreeAll() {
    delete[] lockData_.scan0;
    lockData_.scan0 = nullptr;
    isLocked_ = false;
    delete texObj_;
    texObj_ = nullptr;
    delete tlutObj_;
    tlutObj_ = nullptr;
    Memory::Policy::Free(textureBuffer_);
    textureBuffer_ = nullptr;
    Memory::Policy::Free(lutBuffer_);
    lutBuffer_ = nullptr;
}

// A refused format or size returns before FreeAll, so the earlier picture survives a failed call.
// On success the old picture and any lock are gone, and the new texture starts zeroed.
bool WiiBitmap::Create(int width, int height, PixelFormat format) {
    u32 bpp;
    if (format == PIXELFORMAT_R8G8B8A8 || format == PIXELFORMAT_R8G8B8X8 || format == PIXELFORMAT_R8G8B8X8_CAMERA) {
        bpp = 4;
    } else if (format == PIXELFORMAT_L8) {
        bpp = 1;
    } else {
        return false;
    }
    // Texture objects hold 10-bit sizes.
    if (width <= 0 || height <= 0 || width > 1024 || height > 1024) return false;
    FreeAll();
    format_ = format;
    lockData_.width = static_cast<u32>(width);
    lockData_.height = static_cast<u32>(height);
    lockData_.bpp = bpp;
    lockData_.pixelFormat = format;
    // Both sides go up to a multiple of 8, which covers whole tiles of either layout (8 x 4 for
    // L8, 4 x 4 for RGBA8). A 100 x 50 RGBA picture gets 104 x 56 pixels, or 4 * 104 * 56 = 23296
    // bytes.
    bufferWidth_ = (static_cast<u32>(width) + 7u) & ~7u;
    bufferHeight_ = (static_cast<u32>(height) + 7u) & ~7u;
    bufferSize_ = bpp * bufferWidth_ * bufferHeight_;
    // Texture memory: the Graphics policy aligns it to 32 bytes, as the processor needs.
    textureBuffer_ = static_cast<u8*>(Memory::Policies::Graphics().Alloc(bufferSize_));
    std::memset(textureBuffer_, 0, bufferSize_);
    lockData_.scan0 = nullptr;
    lockData_.pitch = bufferWidth_ * bpp;
    texObj_ = new GXTexObj();
    if (format != PIXELFORMAT_L8) {
        // GX gets the true size, not the padded one, so texture coordinates span just the picture.
        GXInitTexObj(texObj_, textureBuffer_, static_cast<u16>(width), static_cast<u16>(height), GX_TF_RGBA8, GX_CLAMP,
                     GX_CLAMP, GX_FALSE);
    } else {
        GXInitTexObjCI(texObj_, textureBuffer_, static_cast<u16>(width), static_cast<u16>(height), GX_TF_C8, GX_CLAMP,
                       GX_CLAMP, GX_FALSE, GX_TLUT0);
        // An L8 texel is an index into this palette of 256 two-byte entries: alpha first, then
        // intensity. Index 128 finds FF 80, an opaque mid grey.
        lutBuffer_ = static_cast<u8*>(Memory::Policies::Graphics().Alloc(512));
        for (int i = 0; i < 256; ++i) {
            lutBuffer_[i * 2] = 0xFF;
            lutBuffer_[i * 2 + 1] = static_cast<u8>(i);
        }
        tlutObj_ = new GXTlutObj();
        GXInitTlutObj(tlutObj_, lutBuffer_, GX_TL_IA8, 256);
    }
    return true;
}

// Locks do not nest: a second call fails until Unlock. It also fails before a successful Create.
bool WiiBitmap::Lock(LockMode mode) {
    if (format_ == PIXELFORMAT_UNKNOWN) return false;
    if (isLocked_) return false;
    lockMode_ = mode;
    const u32 size = GetStagingSize();
    lockData_.scan0 = new u8[size];
    // A lock that may read or keep pixels sees the texture's contents; a new write starts from zero.
    if (mode == LockMode_WriteNew) {
        std::memset(lockData_.scan0, 0, size);
    } else {
        // Zeroed first because untiling does not reach all the padding. A picture 4 pixels wide
        // has rows of 8, and for the 4-byte formats only the first 4 are filled.
        std::memset(lockData_.scan0, 0, size);
        UnswizzleTexture(lockData_.scan0, textureBuffer_, lockData_.width, lockData_.height, bufferWidth_,
                         bufferHeight_, format_);
    }
    isLocked_ = true;
    return true;
}

// After a read-only lock the staging buffer is simply dropped, so edits made under it are lost.
void WiiBitmap::Unlock() {
    if (!isLocked_) return;
    if (lockMode_ != LockMode_ReadOnly) {
        SwizzleTexture(textureBuffer_, lockData_.scan0, lockData_.width, lockData_.height, bufferWidth_, bufferHeight_,
                       format_);
        // The graphics processor reads main memory, not the CPU cache, so the tiled bytes must be
        // written out before the texture is drawn.
        DCStoreRange(textureBuffer_, bufferSize_);
    }
    delete[] lockData_.scan0;
    lockData_.scan0 = nullptr;
    isLocked_ = false;
}

void WiiBitmap::Clear(const Colour& colour) {
    Clear(Math::Rectangle<u32>(0, 0, lockData_.width, lockData_.height), colour);
}

// Needs a lock, like SetPixel, and does nothing without one.
void WiiBitmap::Clear(const Math::Rectangle<u32>& rect, const Colour& colour) {
    if (!lockData_.scan0) return;
    // Clipped to the bitmap: sizes can come from disc data.
    const u32 x0 = std::min(rect.x, lockData_.width), y0 = std::min(rect.y, lockData_.height);
    // Limiting the width to what is left avoids overflow in x + width: in a 100-pixel row, x = 90
    // with a huge width gives 90 + 10 = 100.
    const u32 x1 = x0 + std::min(rect.width, lockData_.width - x0);
    const u32 y1 = y0 + std::min(rect.height, lockData_.height - y0);
    for (u32 y = y0; y < y1; ++y)
        for (u32 x = x0; x < x1; ++x) SetPixel(static_cast<int>(x), static_cast<int>(y), colour);
}

// Ignores positions outside the picture and calls without a lock, so callers need not clip.
void WiiBitmap::SetPixel(int x, int y, const Colour& colour) {
    if (!lockData_.scan0 || x < 0 || y < 0 || static_cast<u32>(x) >= lockData_.width ||
        static_cast<u32>(y) >= lockData_.height)
        return;
    u8* s = lockData_.scan0;
    switch (format_) {
        case PIXELFORMAT_R8G8B8A8:
        case PIXELFORMAT_R8G8B8X8_CAMERA: {
            const u32 word = graphics_.ColourToRGBA(colour);
            u8* p = s + y * lockData_.pitch + x * 4;
            p[0] = static_cast<u8>(word >> 24);
            p[1] = static_cast<u8>(word >> 16);
            p[2] = static_cast<u8>(word >> 8);
            p[3] = static_cast<u8>(word);
            break;
        }
        case PIXELFORMAT_R8G8B8X8: {
            // The staging layout of this format is packed R, G, B rows, as Unlock reads it.
            u8* p = s + y * lockData_.width * 3 + x * 3;
            p[0] = colour.R;
            p[1] = colour.G;
            p[2] = colour.B;
            break;
        }
        case PIXELFORMAT_L8:
            // Only red is kept as the grey level: colour (10, 20, 30) is stored as 10 and GetPixel
            // returns (10, 10, 10, 255).
            s[y * lockData_.pitch + x] = colour.R;
            break;
        default:
            break;
    }
}

// Returns Colour::Empty without a lock or outside the picture, so that result alone does not prove
// what the pixel holds.
Colour WiiBitmap::GetPixel(int x, int y) const {
    if (!lockData_.scan0 || x < 0 || y < 0 || static_cast<u32>(x) >= lockData_.width ||
        static_cast<u32>(y) >= lockData_.height)
        return Colour::Empty;
    const u8* s = lockData_.scan0;
    switch (format_) {
        case PIXELFORMAT_R8G8B8A8:
        case PIXELFORMAT_R8G8B8X8_CAMERA: {
            const u8* p = s + y * lockData_.pitch + x * 4;
            return graphics_.ColourFromRGBA((u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | p[3]);
        }
        case PIXELFORMAT_R8G8B8X8: {
            // Rows here are width * 3 bytes, not lockData_.pitch: a 6-pixel row takes 18 bytes,
            // while the pitch is 8 * 4 = 32.
            const u8* p = s + y * lockData_.width * 3 + x * 3;
            return Colour(p[0], p[1], p[2], 255);
        }
        case PIXELFORMAT_L8: {
            const u8 v = s[y * lockData_.pitch + x];
            return Colour(v, v, v, 255);
        }
        default:
            return Colour::Empty;
    }
}

// Copies the bytes as they are, with no conversion of rows or channels, so the source must already
// have the staging layout of this format. Needs a lock that writes for the data to reach the
// texture.
bool WiiBitmap::FromBuffer(const unsigned char* buffer, const BufferDef& def) {
    if (!lockData_.scan0 || !buffer) return false;
    // Widened before multiplying so that the size test cannot be fooled by wrapping: 65536 * 65536
    // would be 0 in 32 bits.
    const u64 bytes = static_cast<u64>(def.pitch) * def.height;
    if (bytes > GetStagingSize()) return false;
    std::memcpy(lockData_.scan0, buffer, static_cast<size_t>(bytes));
    return true;
}

// Does nothing before Create. The filter is set on each call, so one bitmap can be drawn both
// smooth and sharp.
void WiiBitmap::Bind(bool filtered) const {
    if (!texObj_) return;
    const GXTexFilter filter = filtered ? GX_LINEAR : GX_NEAR;
    GXInitTexObjLOD(texObj_, filter, filter, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_TRUE, GX_ANISO_1);
    GXLoadTexObj(texObj_, GX_TEXMAP0);
    // The palette must go to GX_TLUT0, the slot named when Create set up the texture object.
    if (format_ == PIXELFORMAT_L8 && tlutObj_) GXLoadTlut(tlutObj_, GX_TLUT0);
}

// Turns linear staging rows into tiles, the exact counterpart of UnswizzleTexture. A change to the
// tile order or row length in one must be made in the other.
void WiiBitmap::SwizzleTexture(u8* texture, const u8* staging, u32 width, u32 height, u32 bufferWidth, u32 bufferHeight,
                               PixelFormat format) {
    switch (format) {
        case PIXELFORMAT_L8: {
            u8* out = texture;
            // Tiles are 8 x 4 pixels in 32 bytes, row after row. With a buffer 16 wide, pixel (9,
            // 5) is in the fourth tile, at 3 * 32 + 1 * 8 + 1 = 105.
            for (u32 ty = 0; ty < bufferHeight; ty += 4)
                for (u32 tx = 0; tx < bufferWidth; tx += 8)
                    for (u32 r = 0; r < 4; ++r, out += 8) std::memcpy(out, staging + (ty + r) * bufferWidth + tx, 8);
            break;
        }
        case PIXELFORMAT_R8G8B8A8:
        case PIXELFORMAT_R8G8B8X8:
        case PIXELFORMAT_R8G8B8X8_CAMERA: {
            const bool packed = format == PIXELFORMAT_R8G8B8X8;
            // Camera pictures are 4-byte pixels whose fourth byte is not an alpha: they are opaque.
            const bool opaque = format == PIXELFORMAT_R8G8B8X8_CAMERA;
            // Staging rows are padded for the 4-byte formats but not for the packed one. At width
            // 100 that is 416 bytes against 300.
            const u32 pitch = packed ? width * 3 : bufferWidth * 4;
            u8* out = texture;
            // Stepping over the true size writes as many tiles per row as GX expects: 25 at width
            // 100, though the padded row could hold 26.
            for (u32 ty = 0; ty < height; ty += 4) {
                for (u32 tx = 0; tx < width; tx += 4, out += 64) {
                    for (u32 i = 0; i < 16; ++i) {
                        const u32 x = tx + i % 4, y = ty + i / 4;
                        u8 a = 0, r = 0, g = 0, b = 0;
                        if (packed) {
                            // Pixels past the image in its last tiles have no packed data behind them.
                            if (x < width && y < height) {
                                const u8* p = staging + y * pitch + x * 3;
                                a = 255;
                                r = p[0];
                                g = p[1];
                                b = p[2];
                            }
                        } else {
                            // May read past the picture in its last tiles, but x and y stay within
                            // the padded size, which is a multiple of 8.
                            const u8* p = staging + y * pitch + x * 4;
                            a = opaque ? 255 : p[0];
                            r = p[1];
                            g = p[2];
                            b = p[3];
                        }
                        // Each 64-byte tile holds 16 alpha and red pairs, then 16 green and blue
                        // pairs. Pixel (5, 2) of an 8-wide picture is i = 9 in the second tile:
                        // alpha at 64 + 18 = 82, red at 83, green at 114, blue at 115.
                        out[i * 2] = a;
                        out[i * 2 + 1] = r;
                        out[32 + i * 2] = g;
                        out[32 + i * 2 + 1] = b;
                    }
                }
            }
            break;
        }
        default:
            break;
    }
}

// Fills staging from the tiles for Lock. The tile walk is the same as in SwizzleTexture, so a lock
// and unlock without edits gives the same picture back.
void WiiBitmap::UnswizzleTexture(u8* staging, const u8* texture, u32 width, u32 height, u32 bufferWidth,
                                 u32 bufferHeight, PixelFormat format) {
    switch (format) {
        case PIXELFORMAT_L8: {
            const u8* in = texture;
            for (u32 ty = 0; ty < bufferHeight; ty += 4)
                for (u32 tx = 0; tx < bufferWidth; tx += 8)
                    for (u32 r = 0; r < 4; ++r, in += 8) std::memcpy(staging + (ty + r) * bufferWidth + tx, in, 8);
            break;
        }
        case PIXELFORMAT_R8G8B8A8:
        case PIXELFORMAT_R8G8B8X8:
        case PIXELFORMAT_R8G8B8X8_CAMERA: {
            const bool packed = format == PIXELFORMAT_R8G8B8X8;
            const u32 pitch = packed ? width * 3 : bufferWidth * 4;
            const u8* in = texture;
            for (u32 ty = 0; ty < height; ty += 4) {
                for (u32 tx = 0; tx < width; tx += 4, in += 64) {
                    for (u32 i = 0; i < 16; ++i) {
                        const u32 x = tx + i % 4, y = ty + i / 4;
                        if (packed) {
                            // Skips tile padding: a packed row has no room for it, and writing
                            // there would spill into the next row or past the end. The input still
                            // moves on by whole tiles.
                            if (x >= width || y >= height) continue;
                            u8* p = staging + y * pitch + x * 3;
                            // Starts at the second byte of the pair because packed pixels have no
                            // alpha; SwizzleTexture puts 255 there on the way back.
                            p[0] = in[i * 2 + 1];
                            p[1] = in[32 + i * 2];
                            p[2] = in[32 + i * 2 + 1];
                        } else {
                            u8* p = staging + y * pitch + x * 4;
                            p[0] = in[i * 2];
                            p[1] = in[i * 2 + 1];
                            p[2] = in[32 + i * 2];
                            p[3] = in[32 + i * 2 + 1];
                        }
                    }
                }
            }
            break;
        }
        default:
            break;
    }
}

}  // namespace Graphics
}  // namespace QZCore
