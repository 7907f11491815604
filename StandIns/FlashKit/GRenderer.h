#pragma once
// Flash player kit stand-in: the renderer interface the kit draws through, its textures, render targets and
// images. The platform implements GRenderer; the kit tessellates shapes into 16-bit triangle lists (twips,
// host byte order), strokes hairlines as line strips and draws text and images as textured quads.
#include "FlashKit/GMemory.h"
#include "FlashKit/GTypes.h"

class GRenderer;

// A link of a renderer's list of live textures or render targets.
class GRendererNode {
public:
    GRendererNode* pPrev;
    GRendererNode* pNext;
    GRendererNode() : pPrev(nullptr), pNext(nullptr) {}
};

// Pixel data the kit hands to a texture.
class GImageBase {
public:
    enum ImageFormat {
        Image_None = 0,
        Image_ARGB_8888 = 1,
        Image_RGB_888 = 2,
        Image_L_8 = 8,
        Image_A_8 = 9,
        Image_DXT1 = 10,  // blocks of 4x4 pixels, 8 bytes each
        Image_DXT3 = 11,
        Image_DXT5 = 12,
    };
    ImageFormat Format;
    UInt32 Width, Height;
    UInt32 Pitch;
    UByte* pData;
    UPInt DataSize;
    UInt MipMapCount;

    GImageBase() : Format(Image_None), Width(0), Height(0), Pitch(0), pData(nullptr), DataSize(0), MipMapCount(0) {}
    virtual ~GImageBase() {}
    static UInt32 GetBytesPerPixel(ImageFormat format);
    UByte* GetScanline(UInt32 y) const { return pData + UPInt(y) * Pitch; }
};

// An image on the kit's heap, reference counted. Owns its pixels unless they were handed over by pointer
// (SetDataExternal); ClearData then forgets them without freeing.
class GImage : public GRefCountBase, public GImageBase {
public:
    GImage() : ownsData_(false) {}
    // Pixels allocated on the kit heap (rows of width * bytes per pixel, 4-byte aligned).
    GImage(ImageFormat format, UInt32 width, UInt32 height);
    ~GImage() override;
    void SetDataExternal(ImageFormat format, UInt32 width, UInt32 height, UInt32 pitch, UByte* data,
                         UPInt dataSize, UInt mipMaps);
    void ClearData() {
        pData = nullptr;
        DataSize = 0;
        ownsData_ = false;
    }
    // Decodes a PNG file (libpng) into an ARGB_8888 image; null when it cannot. The file is read from the host.
    static GImage* ReadPng(const char* path, GMemoryHeap* heap = nullptr);

private:
    bool ownsData_;
};

class GTexture : public GRefCountBase {
public:
    class ChangeHandler {
    public:
        enum EventType { Event_DataChange = 0, Event_DataLost = 1, Event_RendererReleased = 2 };
        virtual ~ChangeHandler() {}
        virtual void OnChange(GRenderer* renderer, EventType changeType) = 0;
    };
    struct UpdateRect {
        GRect<SInt> Source;
        GPoint<SInt> Dest;
    };
    enum MapFlags { Map_KeepOld = 1 };
    struct MapInfo {
        UByte* pData;
        UPInt Pitch;
    };
    ~GTexture() override {}
    virtual bool InitTexture(GImageBase* image, UInt usage = 0) = 0;
    virtual bool InitDynamicTexture(SInt width, SInt height, GImageBase::ImageFormat format, SInt mipmaps, UInt usage) = 0;
    virtual void Update(SInt level, SInt n, const UpdateRect* rects, const GImageBase* image) = 0;
    virtual SInt Map(SInt level, SInt n, MapInfo* info, SInt flags) = 0;
    virtual bool Unmap(SInt level, SInt n, MapInfo* info, SInt flags) = 0;
    virtual GRenderer* GetRenderer() const = 0;
    virtual bool IsDataValid() const = 0;
    virtual void* GetUserData() const = 0;
    virtual void SetUserData(void* data) = 0;
    virtual void AddChangeHandler(ChangeHandler* handler) = 0;
    virtual void RemoveChangeHandler(ChangeHandler* handler) = 0;
};

class GRenderTarget : public GRefCountBase {
public:
    ~GRenderTarget() override {}
    virtual bool InitRenderTarget(GTexture* target) = 0;
    virtual GRenderer* GetRenderer() const = 0;
    virtual void* GetUserData() const = 0;
    virtual void SetUserData(void* data) = 0;
    virtual void AddChangeHandler(GTexture::ChangeHandler* handler) = 0;
    virtual void RemoveChangeHandler(GTexture::ChangeHandler* handler) = 0;
};

class GRenderer : public GRefCountBase {
public:
    // A colour transform: colour' = colour * M_[i][0] + M_[i][1] (the add in 0..255 units), rows r, g, b, a.
    class Cxform {
    public:
        Float M_[4][2];
        static const Cxform Identity;
        Cxform() { SetIdentity(); }
        void SetIdentity() {
            for (int i = 0; i < 4; ++i) {
                M_[i][0] = 1.0f;
                M_[i][1] = 0.0f;
            }
        }
        // this = c applied after this.
        void Concatenate(const Cxform& c);
        GColor Transform(GColor in) const;
        bool IsIdentity() const;
    };

    enum BlendType {
        Blend_None = 0,
        Blend_Normal = 1,
        Blend_Layer = 2,
        Blend_Multiply = 3,
        Blend_Screen = 4,
        Blend_Lighten = 5,
        Blend_Darken = 6,
        Blend_Difference = 7,
        Blend_Add = 8,
        Blend_Subtract = 9,
        Blend_Invert = 10,
        Blend_Alpha = 11,
        Blend_Erase = 12,
        Blend_Overlay = 13,
        Blend_HardLight = 14,
    };
    enum VertexFormat { Vertex_None = 0, Vertex_XY16i = 1, Vertex_XY32f = 2, Vertex_XY16iC32 = 3, Vertex_XY16iCF32 = 4 };
    enum IndexFormat { Index_None = 0, Index_16 = 1, Index_32 = 2 };
    enum BitmapWrapMode { Wrap_Repeat = 0, Wrap_Clamp = 1 };
    enum BitmapSampleMode { Sample_Point = 0, Sample_Linear = 1 };
    enum SubmitMaskMode { Mask_Clear = 0, Mask_Increment = 1, Mask_Decrement = 2 };
    enum GouraudFillType { GFill_Color = 0, GFill_1TextureColor, GFill_1Texture, GFill_2TextureColor, GFill_2Texture, GFill_3Texture };

    struct FillTexture {
        GTexture* pTexture;
        GMatrix2D TextureMatrix;  // shape coordinates to texture coordinates 0..1
        BitmapWrapMode WrapMode;
        BitmapSampleMode SampleMode;
        FillTexture() : pTexture(nullptr), WrapMode(Wrap_Repeat), SampleMode(Sample_Linear) {}
    };
    struct BitmapDesc {
        GRectF Coords;
        GRectF TextureCoords;
        GColor Color;
    };
    struct RenderCaps {
        UInt CapBits;
        UInt BlendModes;
        UInt VertexFormats;
        UInt MaxTextureSize;
        RenderCaps() : CapBits(0), BlendModes(0), VertexFormats(0), MaxTextureSize(0) {}
    };
    struct Stats {
        UInt Triangles, Lines, Primitives, Masks, Filters;
        Stats() : Triangles(0), Lines(0), Primitives(0), Masks(0), Filters(0) {}
    };
    struct UserData {
        const char* pString;
        Float* pFloat;
        UInt FloatSize;
        UserData() : pString(nullptr), pFloat(nullptr), FloatSize(0) {}
    };
    class CacheProvider;
    class CachedData;
    enum CachedDataType { Cached_Vertex = 1, Cached_Index = 2, Cached_BitmapList = 3 };
    struct BlurFilterParams {
        UInt Mode;
        UInt Passes;
        Float BlurX, BlurY;
        GPointF Offset;  // shadow offset in texels
        GColor Color;
        GColor Color2;
        Float Strength;
        Cxform cxform;
        BlurFilterParams() : Mode(0), Passes(1), BlurX(1.0f), BlurY(1.0f), Strength(1.0f) {}
    };

    ~GRenderer() override {}
    virtual bool GetRenderCaps(RenderCaps* caps) = 0;
    virtual GTexture* CreateTexture() = 0;
    virtual GTexture* CreateTextureYUV() { return nullptr; }
    virtual void BeginFrame() {}
    virtual void EndFrame() {}
    virtual GRenderTarget* CreateRenderTarget() { return nullptr; }
    virtual void SetDisplayRenderTarget(GRenderTarget*, bool = true) {}
    virtual void PushRenderTarget(const GRectF&, GRenderTarget*) {}
    virtual void PopRenderTarget() {}
    virtual GTexture* PushTempRenderTarget(const GRectF&, UInt, UInt) { return nullptr; }
    virtual void ReleaseTempRenderTargets(UInt) {}
    // One movie: the viewport in frame-buffer pixels, the visible part of the stage (x0..x1, y0..y1 in twips).
    virtual void BeginDisplay(GColor backgroundColor, const GViewport& viewport, Float x0, Float x1, Float y0, Float y1) = 0;
    virtual void EndDisplay() = 0;
    virtual void SetMatrix(const GMatrix2D& m) = 0;
    virtual void SetUserMatrix(const GMatrix2D& m) = 0;
    virtual void SetCxform(const Cxform& cx) = 0;
    virtual void PushBlendMode(BlendType mode) = 0;
    virtual void PopBlendMode() = 0;
    virtual bool PushUserData(UserData*) { return false; }
    virtual void PopUserData() {}
    virtual void SetPerspective3D(const GMatrix3D&) {}
    virtual void SetView3D(const GMatrix3D&) {}
    virtual void SetWorld3D(const GMatrix3D*) {}
    virtual void SetVertexData(const void* vertices, int numVertices, VertexFormat vf, CacheProvider* cache = nullptr) = 0;
    virtual void SetIndexData(const void* indices, int numIndices, IndexFormat inf, CacheProvider* cache = nullptr) = 0;
    virtual void ReleaseCachedData(CachedData*, CachedDataType) {}
    virtual void DrawIndexedTriList(int baseVertexIndex, int minVertexIndex, int numVertices, int startIndex, int triangleCount) = 0;
    virtual void DrawLineStrip(int baseVertexIndex, int lineCount) = 0;
    virtual void LineStyleDisable() = 0;
    virtual void LineStyleColor(GColor color) = 0;
    virtual void FillStyleDisable() = 0;
    virtual void FillStyleColor(GColor color) = 0;
    virtual void FillStyleBitmap(const FillTexture* fill) = 0;
    virtual void FillStyleGouraud(GouraudFillType, const FillTexture*, const FillTexture*, const FillTexture*) {}
    virtual void DrawBitmaps(BitmapDesc* bitmapList, int listSize, int startIndex, int count, const GTexture* texture,
                             const GMatrix2D& m, CacheProvider* cache = nullptr) = 0;
    virtual void BeginSubmitMask(SubmitMaskMode maskMode) = 0;
    virtual void EndSubmitMask() = 0;
    virtual void DisableMask() = 0;
    virtual UInt CheckFilterSupport(const BlurFilterParams&) { return 0; }
    virtual void DrawBlurRect(GTexture*, const GRectF&, const GRectF&, const BlurFilterParams&, bool = false) {}
    virtual void DrawColorMatrixRect(GTexture*, const GRectF&, const GRectF&, const Float*, bool = false) {}
    virtual void GetRenderStats(Stats*, bool = false) {}
    virtual void ReleaseResources() {}
};
