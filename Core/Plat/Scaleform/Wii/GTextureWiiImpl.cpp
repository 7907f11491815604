// The console renderer's textures: the kit's images converted into the GPU's tiles (RGBA8, I8, CMPR), with
// power-of-two resizing and mip levels, dynamic textures with rectangle updates and mapping, and wrapped GPU
// texture descriptors.
#include <algorithm>
#include <cstring>

#include "Core/Plat/Scaleform/Wii/GRendererWiiImpl.h"

namespace {

// Converts images into the tiled layouts the GPU samples and keeps each texture's memory, size and
// descriptor in step. InitTexture takes an image through format choice, sizing, a check of the
// source bytes, allocation and tiling, then sets up the descriptor and flushes the data cache.
// InitDynamicTexture allocates a blank texture that Update or Map and Unmap fill later. All levels
// sit one after another in a single block, so GxLevelSize, the tile writers and LevelData must
// agree on level sizes. LastUse holds the fence that Update and Map wait for before the memory is
// touched.
const SInt kMaxTextureSide = 1024;
// Value of LastUse when there is no fence to wait for.
const UInt32 kNoFence = 0xFFFFFFFFu;

// Stops at 1, so a level chain carries on when one side runs out first: 4 by 1, 2 by 1, 1 by 1.
SInt Half(SInt v) { return v > 1 ? v / 2 : 1; }

// The smallest power of two not below v, doubling from 1 and stopping once above 512 (never above 1024).
SInt PowerOfTwo(SInt v) {
    // For example 300 gives 512, 513 gives 1024, and 2000 also gives 1024, so larger images are
    // scaled down.
    SInt p = 1;
    while (p < v && p <= 512) p *= 2;
    return p;
}

// The texel of an image as a host word 0xAARRGGBB (A_8: the byte as alpha, white colour).
UInt32 ImageTexel(const GImageBase& img, UInt x, UInt y) {
    const UByte* row = img.pData + UPInt(y) * img.Pitch;
    switch (img.Format) {
        case GImageBase::Image_ARGB_8888: {
            UInt32 w;
            // The copy reads the word without requiring the row to be aligned for it.
            std::memcpy(&w, row + UPInt(x) * 4, 4);
            return w;
        }
        case GImageBase::Image_RGB_888: {
            const UByte* p = row + UPInt(x) * 3;
            // Source bytes run red, green, blue, and alpha is filled in as opaque.
            return 0xFF000000u | (UInt32(p[0]) << 16) | (UInt32(p[1]) << 8) | p[2];
        }
        case GImageBase::Image_A_8:
            return (UInt32(row[x]) << 24) | 0x00FFFFFFu;
        default:
            return 0;
    }
}

// Writes one texel into a level in tile order.
void StoreTexel(UByte* level, GXTexFmt format, SInt width, SInt x, SInt y, UInt32 argb, bool keepAlpha) {
    if (format == GX_TF_I8) {
        const SInt w8 = (width + 7) / 8 * 8;
        // I8 tiles are 8 by 4 texels in 32 bytes. At width 20, padded to 24, texel (9, 5) lies at
        // 96 for the tile row, plus 32 for the tile, plus 8 for the row inside it, plus 1: byte
        // 137.
        level[UPInt(y / 4) * 4 * w8 + UPInt(x / 8) * 32 + (y % 4) * 8 + x % 8] = UByte(argb >> 24);
        return;
    }
    const SInt w4 = (width + 3) / 4 * 4;
    // RGBA8 tiles are 4 by 4 texels in 64 bytes: 32 bytes of alpha and red pairs, then 32 of green
    // and blue. At width 10, padded to 12, texel (5, 6) has its tile at 256 and i = 18, so its
    // bytes are 274, 275, 306 and 307.
    UByte* tile = level + UPInt(y / 4) * 16 * w4 + UPInt(x / 4) * 64;
    const int i = ((y % 4) * 4 + x % 4) * 2;
    // Images without alpha leave the stored alpha as it was; InitDynamicTexture fills RGB_888
    // textures with 0xFF, so they stay opaque.
    if (!keepAlpha) tile[i] = UByte(argb >> 24);
    tile[i + 1] = UByte(argb >> 16);
    tile[32 + i] = UByte(argb >> 8);
    tile[32 + i + 1] = UByte(argb);
}

}  // namespace

// Rounds both sides up to whole tiles, so small levels still take a full one. A 10 by 10 level
// takes 576 bytes as RGBA8, 192 as I8 and 128 as CMPR; other formats give 0.
UInt GxLevelSize(GXTexFmt format, UInt width, UInt height) {
    switch (format) {
        case GX_TF_RGBA8:
            return 4 * ((width + 3) / 4 * 4) * ((height + 3) / 4 * 4);
        case GX_TF_I8:
            return ((width + 7) / 8 * 8) * ((height + 3) / 4 * 4);
        case GX_TF_CMPR:
            return 32 * ((width + 7) / 8) * ((height + 7) / 8);
        default:
            return 0;
    }
}

// Tiles one level from linear rows that lie pitch bytes apart: kind 4 reads 4-byte words, any
// other kind single bytes. The layout is the one StoreTexel writes, so the two must change
// together. Returns the address just past the level's last tile, where the next level begins.
// Padding texels in partly filled tiles are not written.
UByte* LoadTextureTile(UByte* dst, const UByte* src, UInt width, UInt height, int kind, int pitch) {
    if (kind == 4) {
        const UInt tilesPerRow = (width + 3) / 4;
        for (UInt y = 0; y < height; ++y)
            for (UInt x = 0; x < width; ++x) {
                UInt32 c;
                std::memcpy(&c, src + UPInt(y) * pitch + UPInt(x) * 4, 4);
                UByte* tile = dst + (UPInt(y / 4) * tilesPerRow + x / 4) * 64;
                const int i = int((y % 4) * 4 + x % 4) * 2;
                tile[i] = UByte(c >> 24);
                tile[i + 1] = UByte(c >> 16);
                tile[32 + i] = UByte(c >> 8);
                tile[32 + i + 1] = UByte(c);
            }
        return dst + UPInt(tilesPerRow) * ((height + 3) / 4) * 64;
    }
    const UInt tilesPerRow = (width + 7) / 8;
    for (UInt y = 0; y < height; ++y)
        for (UInt x = 0; x < width; ++x)
            dst[(UPInt(y / 4) * tilesPerRow + x / 8) * 32 + (y % 4) * 8 + x % 8] = src[UPInt(y) * pitch + x];
    return dst + UPInt(tilesPerRow) * ((height + 3) / 4) * 32;
}

// Regroups DXT1 blocks of 4 by 4 texels, stored row by row, into CMPR tiles of 2 by 2 blocks. A 12
// by 4 image has three blocks and two tiles: the first tile takes blocks 0 and 1, the second takes
// block 2. Returns the address past the last tile.
UByte* LoadTextureDxt(UByte* dst, const UByte* src, UInt width, UInt height) {
    const UInt blocksX = (width + 3) / 4, blocksY = (height + 3) / 4;
    const UInt tilesX = (width + 7) / 8, tilesY = (height + 7) / 8;
    for (UInt ty = 0; ty < tilesY; ++ty)
        for (UInt tx = 0; tx < tilesX; ++tx)
            for (UInt b = 0; b < 4; ++b) {
                // b runs through the tile's blocks as top left, top right, bottom left, bottom
                // right.
                const UInt bx = tx * 2 + (b & 1), by = ty * 2 + (b >> 1);
                UByte* out = dst + (UPInt(ty) * tilesX + tx) * 32 + b * 8;
                // Blocks past the image's edge have no source; their bytes keep what the
                // destination held, which is zero when InitTexture calls.
                if (bx >= blocksX || by >= blocksY) continue;
                const UByte* in = src + (UPInt(by) * blocksX + bx) * 8;
                // The two 16-bit end colours change byte order, with their sequence kept.
                out[0] = in[1], out[1] = in[0], out[2] = in[3], out[3] = in[2];
                for (int i = 4; i < 8; ++i) {
                    const UByte v = in[i];
                    // Each byte holds four 2-bit indices whose order is reversed for the GPU:
                    // 0x1B, or 00 01 10 11, becomes 0xE4, or 11 10 01 00.
                    out[i] = UByte(((v & 0x03) << 6) | ((v & 0x0C) << 2) | ((v & 0x30) >> 2) | ((v & 0xC0) >> 6));
                }
            }
    return dst + UPInt(tilesX) * tilesY * 32;
}

GTextureWiiImpl::GTextureWiiImpl(GRendererWiiImpl* renderer)
    : GTextureWii(&renderer->Textures),
      pRenderer(renderer),
      pTexData(nullptr),
      TexWidth(0),
      TexHeight(0),
      TexSize(0),
      Tex(),
      LastUse(kNoFence),
      IsAlpha(false),
      Levels(0),
      Format(GX_TF_RGBA8) {}

// Frees the texels, then leaves the renderer's texture list under its lock, because that list is
// shared with the renderer's other textures.
GTextureWiiImpl::~GTextureWiiImpl() {
    ReleaseData();
    if (pRenderer) {
        pRenderer->LockTextures();
        GRendererNode* node = this;
        if (node->pNext || node->pPrev) {
            if (node->pPrev) node->pPrev->pNext = node->pNext;
            if (node->pNext) node->pNext->pPrev = node->pPrev;
            node->pPrev = node->pNext = nullptr;
        }
        pRenderer->UnlockTextures();
    }
}

GRenderer* GTextureWiiImpl::GetRenderer() const { return pRenderer; }

// Zeroing the level count along with the pointer makes LevelData return null, so a later Update
// writes nothing and Map hands out a null pointer.
void GTextureWiiImpl::ReleaseData() {
    if (pTexData) GMemory::Free(pTexData);
    pTexData = nullptr;
    TexSize = TexWidth = TexHeight = 0;
    Levels = 0;
}

// Adds up the sizes of the levels before the wanted one. For a 16 by 8 RGBA8 texture, level 2
// starts at 512 + 128 = 640 and measures 4 by 2. On null, width and height are left untouched.
UByte* GTextureWiiImpl::LevelData(SInt level, SInt* width, SInt* height) const {
    if (!pTexData || level < 0 || level >= Levels) return nullptr;
    SInt w = TexWidth, h = TexHeight;
    UByte* p = pTexData;
    for (SInt i = 0; i < level; ++i) {
        p += GxLevelSize(Format, UInt(w), UInt(h));
        w = Half(w);
        h = Half(h);
    }
    *width = w;
    *height = h;
    return p;
}

// Wraps a descriptor set up elsewhere. Its texels are not owned or freed here, and with no levels
// of its own the texture cannot be changed through Update.
bool GTextureWiiImpl::InitTexture(GXTexObj* obj, bool alpha) {
    ReleaseData();
    if (obj) Tex = *obj;
    TexWidth = TexHeight = 1;
    TexSize = 0;
    IsAlpha = alpha;
    CallHandlers(ChangeHandler::Event_DataChange);
    return true;
}

// The old data goes first, so a refused image leaves the texture empty, and each way out tells the
// handlers about the change. A null image is a valid request for an empty texture and returns
// true.
bool GTextureWiiImpl::InitTexture(GImageBase* image, UInt usage) {
    ReleaseData();
    if (!image) {
        CallHandlers(ChangeHandler::Event_DataChange);
        return true;
    }
    // A local copy, so the pitch filled in below does not reach the caller's image.
    GImageBase img = *image;
    const bool compressed = img.Format == GImageBase::Image_DXT1;
    switch (img.Format) {
        case GImageBase::Image_ARGB_8888:
        case GImageBase::Image_RGB_888:
            Format = GX_TF_RGBA8;
            IsAlpha = false;
            break;
        case GImageBase::Image_A_8:
            Format = GX_TF_I8;
            IsAlpha = true;
            break;
        case GImageBase::Image_DXT1:
            Format = GX_TF_CMPR;
            IsAlpha = false;
            break;
        default:
            // No other format is accepted: the texture stays empty.
            CallHandlers(ChangeHandler::Event_DataChange);
            return false;
    }
    const SInt ownW = SInt(img.Width), ownH = SInt(img.Height);
    // Sizes come from disc images: a texture never exceeds what the GPU samples.
    if (ownW <= 0 || ownH <= 0 || !img.pData) {
        CallHandlers(ChangeHandler::Event_DataChange);
        return false;
    }
    const bool ownLevels = img.MipMapCount > 1;
    SInt w = ownW, h = ownH;
    // A compressed image is never resampled: it keeps its own size.
    if (!compressed && ((usage & 1) || ownLevels)) {
        w = PowerOfTwo(ownW);
        h = PowerOfTwo(ownH);
    }
    if (w > kMaxTextureSide || h > kMaxTextureSide) {
        // An image above 1024 texels on a side left at its own size cannot be sampled: refused.
        CallHandlers(ChangeHandler::Event_DataChange);
        return false;
    }
    // RGB_888 takes this path even at an unchanged size, because LoadTextureTile reads only 4-byte
    // or 1-byte texels and ImageTexel does the widening.
    const bool resample = !compressed && (w != ownW || h != ownH || img.Format == GImageBase::Image_RGB_888);
    // What the source holds: every level's bytes must be there before a texel is written.
    const UInt bpp = compressed ? 0 : GImageBase::GetBytesPerPixel(img.Format);
    // A pitch of 0 stands for rows packed without padding.
    UInt pitch = img.Pitch ? img.Pitch : (compressed ? 0 : UInt(ownW) * bpp);
    img.Pitch = pitch;
    SInt levels = 1;
    if (resample && ownLevels) {
        // A resampled image gets a full chain down to 1 by 1, built from its level 0 instead of
        // its own smaller levels: 512 by 256 gives 10 levels.
        for (SInt lw = w, lh = h; lw > 1 || lh > 1; lw = Half(lw), lh = Half(lh)) ++levels;
    } else if (ownLevels || compressed) {
        levels = ownLevels ? SInt(img.MipMapCount) : 1;
    }
    // Source bytes needed.
    UPInt needed = 0;
    {
        SInt lw = ownW, lh = ownH;
        const SInt srcLevels = (compressed || (ownLevels && !resample)) ? levels : 1;
        for (SInt i = 0; i < srcLevels; ++i) {
            // Level 0 rows are the image's pitch apart, further levels packed.
            const UPInt rowPitch = i == 0 ? pitch : UPInt(lw) * bpp;
            // The last row of the last level needs only its texels, not its padding: 10 by 4 ARGB
            // with a pitch of 64 needs 3 * 64 + 40 = 232 bytes. A 10 by 10 DXT1 level needs 3 * 3
            // * 8 = 72.
            needed += compressed ? UPInt((lw + 3) / 4) * ((lh + 3) / 4) * 8
                                 : (i + 1 < srcLevels ? UPInt(lh) * rowPitch : UPInt(lh - 1) * rowPitch + UPInt(lw) * bpp);
            lw = Half(lw);
            lh = Half(lh);
        }
        // A pitch shorter than a row would make rows overlap; the largest value makes the size
        // test below refuse it.
        if (!compressed && pitch < UInt(ownW) * bpp) needed = ~UPInt(0);
    }
    // A DataSize of 0 means the size is not given and skips the test, so such an image must really
    // hold the bytes counted here.
    if (img.DataSize && needed > img.DataSize) {
        CallHandlers(ChangeHandler::Event_DataChange);
        return false;
    }
    UPInt total = 0;
    for (SInt i = 0, lw = w, lh = h; i < levels; ++i, lw = Half(lw), lh = Half(lh))
        total += GxLevelSize(Format, UInt(lw), UInt(lh));
    // The texels come from the heap the kit draws from (a movie's, with its limit): a texture it has no room
    // for is refused, and the kit draws without it.
    pTexData = static_cast<UByte*>(GMemory::TryAlloc(total, 32));
    if (!pTexData) {
        CallHandlers(ChangeHandler::Event_DataChange);
        return false;
    }
    // The tile writers skip padding texels and missing blocks, so clearing first gives those bytes
    // a defined value.
    std::memset(pTexData, 0, total);
    TexSize = SInt(total);
    TexWidth = w;
    TexHeight = h;
    Levels = levels;

    UByte* out = pTexData;
    if (resample) {
        // Resampled into 4-byte texels (1 for alpha images), then each further level averaged from the last.
        const UInt tb = img.Format == GImageBase::Image_A_8 ? 1 : 4;
        GArray<UByte> buf(UPInt(w) * h * tb);
        for (SInt y = 0; y < h; ++y)
            for (SInt x = 0; x < w; ++x) {
                // Picks the nearest source texel, rounding down: from 300 to 512 wide, x = 256
                // reads 150 and x = 511 reads 299, so the index stays inside the image.
                const UInt32 c = ImageTexel(img, UInt(UPInt(x) * ownW / w), UInt(UPInt(y) * ownH / h));
                if (tb == 1) buf[UPInt(y) * w + x] = UByte(c >> 24);
                else std::memcpy(&buf[(UPInt(y) * w + x) * 4], &c, 4);
            }
        SInt lw = w, lh = h;
        out = LoadTextureTile(out, buf.data(), UInt(lw), UInt(lh), int(tb), int(lw * tb));
        for (SInt i = 1; i < levels; ++i) {
            const SInt nw = Half(lw), nh = Half(lh);
            GArray<UByte> next(UPInt(nw) * nh * tb);
            for (SInt y = 0; y < nh; ++y)
                for (SInt x = 0; x < nw; ++x)
                    for (UInt ch = 0; ch < tb; ++ch) {
                        const SInt x0 = lw > 1 ? x * 2 : x, y0 = lh > 1 ? y * 2 : y;
                        const SInt x1 = lw > 1 ? x0 + 1 : x0, y1 = lh > 1 ? y0 + 1 : y0;
                        auto at = [&](SInt px, SInt py) { return UInt(buf[(UPInt(py) * lw + px) * tb + ch]); };
                        UInt sum, n;
                        // Four texels are averaged while both sides can halve; once one side is 1,
                        // only the two along the other are. Division truncates: 10, 11, 12 and 14
                        // give 47 / 4 = 11.
                        if (x1 != x0 && y1 != y0) sum = at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1), n = 4;
                        else sum = at(x0, y0) + at(x1, y1), n = 2;
                        next[(UPInt(y) * nw + x) * tb + ch] = UByte(sum / n);
                    }
            buf.swap(next);
            lw = nw;
            lh = nh;
            out = LoadTextureTile(out, buf.data(), UInt(lw), UInt(lh), int(tb), int(lw * tb));
        }
    } else if (compressed) {
        const UByte* src = img.pData;
        for (SInt i = 0, lw = w, lh = h; i < levels; ++i, lw = Half(lw), lh = Half(lh)) {
            out = LoadTextureDxt(out, src, UInt(lw), UInt(lh));
            src += UPInt((lw + 3) / 4) * ((lh + 3) / 4) * 8;
        }
    } else {
        const int kind = img.Format == GImageBase::Image_A_8 ? 1 : 4;
        const UByte* src = img.pData;
        UInt p = pitch;
        for (SInt i = 0, lw = w, lh = h; i < levels; ++i, lw = Half(lw), lh = Half(lh)) {
            out = LoadTextureTile(out, src, UInt(lw), UInt(lh), kind, int(p));
            src += UPInt(lh) * p;
            // Only level 0 uses the image's pitch; later levels are packed, so a 64 texel wide
            // ARGB image steps 128 bytes per row at level 1.
            p = UInt(Half(lw)) * bpp;
        }
    }

    const SInt lodLevels = (resample && ownLevels) || ownLevels || compressed ? levels : 0;
    if (lodLevels) {
        GXInitTexObj(&Tex, pTexData, uint16_t(w), uint16_t(h), Format, GX_CLAMP, GX_CLAMP, GX_TRUE);
        // The highest level of detail is the index of the last level, so the GPU does not read
        // past the chain.
        GXInitTexObjLOD(&Tex, GX_LIN_MIP_LIN, GX_LINEAR, 0.0f, Float(lodLevels - 1), -0.5f, GX_FALSE, GX_FALSE,
                        GX_ANISO_1);
    } else {
        GXInitTexObj(&Tex, pTexData, uint16_t(w), uint16_t(h), Format, GX_CLAMP, GX_CLAMP, GX_FALSE);
    }
    // The GPU reads main memory, so texels still in the CPU's cache must be written back after the
    // last one is stored.
    DCFlushRange(pTexData, UInt32(total));
    CallHandlers(ChangeHandler::Event_DataChange);
    return true;
}

bool GTextureWiiImpl::InitDynamicTexture(SInt width, SInt height, GImageBase::ImageFormat format, SInt mipmaps,
                                         UInt usage) {
    // Sizes are checked before ReleaseData, so a refused call keeps the old texture and its
    // contents.
    if (width > kMaxTextureSide || height > kMaxTextureSide) return false;
    if (width <= 0 || height <= 0 || mipmaps < 0) return false;
    ReleaseData();
    if (format == GImageBase::Image_A_8) {
        Format = GX_TF_I8;
        IsAlpha = true;
    } else {
        Format = GX_TF_RGBA8;
        IsAlpha = false;
    }
    UPInt total = 0;
    SInt w = width, h = height;
    // mipmaps counts the levels after the first: 64 by 64 with 2 gives sides of 64, 32 and 16.
    for (SInt i = 0; i <= mipmaps; ++i, w = Half(w), h = Half(h)) total += GxLevelSize(Format, UInt(w), UInt(h));
    // Extra bytes after the last level, 1032 at width 128; TexSize includes them, but LevelData
    // does not.
    if (usage & 0x40) total += 8 * UPInt(width) + 8;
    pTexData = static_cast<UByte*>(GMemory::AllocAligned(total, 32));
    std::memset(pTexData, (format == GImageBase::Image_RGB_888 || (usage & 0x40)) ? 0xFF : 0, total);
    TexSize = SInt(total);
    TexWidth = width;
    TexHeight = height;
    Levels = mipmaps + 1;
    // The memory is new, so there is no earlier drawing to wait for.
    LastUse = kNoFence;
    if (mipmaps > 0) {
        GXInitTexObj(&Tex, pTexData, uint16_t(width), uint16_t(height), Format, GX_CLAMP, GX_CLAMP, GX_TRUE);
        GXInitTexObjLOD(&Tex, GX_LIN_MIP_LIN, GX_LINEAR, 0.0f, Float(mipmaps), -0.5f, GX_FALSE, GX_FALSE, GX_ANISO_1);
    } else {
        GXInitTexObj(&Tex, pTexData, uint16_t(width), uint16_t(height), Format, GX_CLAMP, GX_CLAMP, GX_FALSE);
    }
    CallHandlers(ChangeHandler::Event_DataChange);
    return true;
}

void GTextureWiiImpl::Update(SInt level, SInt n, const UpdateRect* rects, const GImageBase* image) {
    // The GPU may still be reading these texels for earlier drawing, so its fence must pass before
    // they are overwritten.
    if (LastUse != kNoFence && pRenderer && pRenderer->pRenderSync) pRenderer->pRenderSync->WaitFence(LastUse);
    SInt lw = 0, lh = 0;
    UByte* dst = LevelData(level, &lw, &lh);
    // Released data or a level the texture lacks: nothing to write into.
    if (!dst || !image || !rects || !image->pData || Format == GX_TF_CMPR) return;
    const GImageBase& img = *image;
    const bool alphaImage = img.Format == GImageBase::Image_A_8;
    // Alpha images go only into I8 textures and colour images only into RGBA8; a mismatch changes
    // nothing.
    if (alphaImage != (Format == GX_TF_I8)) return;
    const bool rgb = img.Format == GImageBase::Image_RGB_888;
    if (!alphaImage && !rgb && img.Format != GImageBase::Image_ARGB_8888) return;
    for (SInt r = 0; r < n; ++r) {
        // Clipped to the image and to the level: nothing is written outside either.
        GRect<SInt> src = rects[r].Source;
        SInt dx = rects[r].Dest.x, dy = rects[r].Dest.y;
        // Cutting the source also moves the destination, so texels keep their places: Left = -3
        // with dx = 5 becomes Left 0 with dx 8.
        if (src.Left < 0) dx -= src.Left, src.Left = 0;
        if (src.Top < 0) dy -= src.Top, src.Top = 0;
        src.Right = std::min<SInt>(src.Right, SInt(img.Width));
        src.Bottom = std::min<SInt>(src.Bottom, SInt(img.Height));
        // The reverse case: dx = -4 with Left = 2 becomes dx 0 with Left 6.
        if (dx < 0) src.Left -= dx, dx = 0;
        if (dy < 0) src.Top -= dy, dy = 0;
        // This follows the left and top cuts because it uses their results: with a level 64 wide
        // and dx = 60, at most 4 columns remain. A rectangle left empty runs no loop.
        src.Right = std::min<SInt>(src.Right, src.Left + (lw - dx));
        src.Bottom = std::min<SInt>(src.Bottom, src.Top + (lh - dy));
        for (SInt v = 0; v < src.Bottom - src.Top; ++v)
            for (SInt j = 0; j < src.Right - src.Left; ++j)
                StoreTexel(dst, Format, lw, dx + j, dy + v, ImageTexel(img, UInt(src.Left + j), UInt(src.Top + v)), rgb);
    }
    // The whole level is flushed once after all rectangles, then the GPU's texture cache is
    // dropped so it reads the new texels.
    DCFlushRange(dst, GxLevelSize(Format, UInt(lw), UInt(lh)));
    GXInvalidateTexAll();
    CallHandlers(ChangeHandler::Event_DataChange);
}

// Hands out the level's own memory, which is in tile order and not in linear rows, so the caller
// must write tiles. A missing level still returns 1 but with a null pData and a pitch of 0; only a
// null info returns 0.
SInt GTextureWiiImpl::Map(SInt level, SInt, MapInfo* info, SInt) {
    if (LastUse != kNoFence && pRenderer && pRenderer->pRenderSync) pRenderer->pRenderSync->WaitFence(LastUse);
    if (!info) return 0;
    SInt lw = 0, lh = 0;
    UByte* data = LevelData(level, &lw, &lh);
    info->pData = data;
    info->Pitch = data ? UPInt(IsAlpha ? 1 : 4) * lw : 0;
    return 1;
}

// Needs the same level and the info as Map filled it, since Pitch times the level's height gives
// the bytes to flush: 256 * 32 = 8192 for a 64 by 32 colour level. Unlike Update, it does not call
// the handlers.
bool GTextureWiiImpl::Unmap(SInt level, SInt, MapInfo* info, SInt) {
    SInt lw = 0, lh = 0;
    if (info && info->pData && LevelData(level, &lw, &lh)) DCFlushRange(info->pData, UInt32(UPInt(lh) * info->Pitch));
    GXInvalidateTexAll();
    return true;
}
