#pragma once
// The console renderer of Flash movies on GX, its textures and render targets. Used on the main thread only;
// the texture list is guarded by TexturesLock.
#include <vector>

#include "ConsoleSdk/OS.h"
#include "Core/Plat/Scaleform/Wii/GRendererWii.h"

class GRendererWiiImpl;

template <class T>
using GArray = std::vector<T, GHeapAllocator<T>>;

class GTextureWiiImpl : public GTextureWii {
public:
    explicit GTextureWiiImpl(GRendererWiiImpl* renderer);
    ~GTextureWiiImpl() override;

    bool InitTexture(GImageBase* image, UInt usage = 0) override;
    bool InitTexture(GXTexObj* obj, bool alpha) override;
    bool InitDynamicTexture(SInt width, SInt height, GImageBase::ImageFormat format, SInt mipmaps, UInt usage) override;
    void Update(SInt level, SInt n, const UpdateRect* rects, const GImageBase* image) override;
    SInt Map(SInt level, SInt n, MapInfo* info, SInt flags) override;
    bool Unmap(SInt level, SInt n, MapInfo* info, SInt flags) override;
    GRenderer* GetRenderer() const override;
    bool IsDataValid() const override { return TexWidth != 0; }
    GXTexObj* GetNativeTexture() override { return &Tex; }

    // Frees the texels and forgets the sizes (the renderer's release, or a new initialisation).
    void ReleaseData();
    // The start of a level's texels; null when the texture has none or the level is beyond its levels.
    UByte* LevelData(SInt level, SInt* width, SInt* height) const;

    GRendererWiiImpl* pRenderer;
    UByte* pTexData;
    SInt TexWidth, TexHeight;
    SInt TexSize;
    GXTexObj Tex;
    UInt32 LastUse;
    bool IsAlpha;
    SInt Levels;  // levels held in pTexData
    GXTexFmt Format;
};

class GRenderTargetWiiImpl : public GRenderTargetWii {
public:
    explicit GRenderTargetWiiImpl(GRendererWiiImpl* renderer);
    ~GRenderTargetWiiImpl() override;
    bool InitRenderTarget(GTexture* texture) override;
    bool InitRenderTarget(const WiiRenderTargetParams& params) override;
    GRenderer* GetRenderer() const override;

    UInt TargetWidth, TargetHeight;
    GRendererWiiImpl* pRenderer;
    GPtr<GTextureWiiImpl> pTexture;
    GXPixelFmt FbMode;
    GXZFmt16 FbZMode;
    GXRenderModeObj* pRMode;
};

class GRendererWiiImpl : public GRendererWii {
public:
    enum FillMode { FM_None, FM_Color, FM_Bitmap, FM_Gouraud, FM_BitmapText };

    struct GFxFillStyle {
        FillMode Mode;
        GouraudFillType GouraudType;
        GColor Color;
        FillTexture Fill;
        FillTexture Fill2;
        Cxform BitmapColorTransform;
        GMatrix2D BitmapMatrix;

        GFxFillStyle() : Mode(FM_None), GouraudType(GFill_Color), Color(0xFFFFFFFFu) {}
        void SetBitmapText(GTexture* texture, const Cxform& cx);
        void Apply(GRendererWiiImpl* renderer, const GMatrix2D& m) const;
        // A plain colour fill whose set-up GX holds already (the last one sent, under the same blend).
        bool AlreadySent(const GRendererWiiImpl* renderer) const;
    };

    struct RTState {
        GRenderTargetWiiImpl* pRT;
        GMatrix2D ViewMatrix;
        GMatrix3D ViewMatrix3D;
        GMatrix3D PerspMatrix3D;
        const GMatrix3D* pWorldMatrix3D;
        GViewport ViewRect;
        int RenderMode;
    };

    // Mask levels whose depth stays in front of the cleared depth (10 x (level + 1) below 254).
    static constexpr int kMaxMaskLevel = 24;

    GRendererWiiImpl();
    ~GRendererWiiImpl() override;

    bool GetRenderCaps(RenderCaps* caps) override;
    GTexture* CreateTexture() override;
    GTexture* CreateTextureYUV() override { return nullptr; }
    void BeginFrame() override;
    void EndFrame() override;
    GRenderTarget* CreateRenderTarget() override;
    void SetDisplayRenderTarget(GRenderTarget* target, bool setState = true) override;
    void PushRenderTarget(const GRectF& frameRect, GRenderTarget* target) override;
    void PopRenderTarget() override;
    GTexture* PushTempRenderTarget(const GRectF& frameRect, UInt width, UInt height) override;
    void ReleaseTempRenderTargets(UInt keepArea) override;
    void BeginDisplay(GColor background, const GViewport& viewport, Float x0, Float x1, Float y0, Float y1) override;
    void EndDisplay() override { ForgetSentFill(); }
    void SetMatrix(const GMatrix2D& m) override { CurrentMatrix = m; }
    void SetUserMatrix(const GMatrix2D& m) override { UserMatrix = m; }
    void SetCxform(const Cxform& cx) override { CurrentCxform = cx; }
    void PushBlendMode(BlendType mode) override;
    void PopBlendMode() override;
    bool PushUserData(UserData* data) override;
    void PopUserData() override { usePremulitpiedAlpha_ = false; }
    void SetPerspective3D(const GMatrix3D& p) override;
    void SetView3D(const GMatrix3D& v) override;
    void SetWorld3D(const GMatrix3D* m) override { pWorldMatrix = m; }
    void SetVertexData(const void* vertices, int numVertices, VertexFormat vf, CacheProvider* cache = nullptr) override;
    void SetIndexData(const void* indices, int numIndices, IndexFormat inf, CacheProvider* cache = nullptr) override;
    void ReleaseCachedData(CachedData*, CachedDataType) override {}
    void DrawIndexedTriList(int baseVertexIndex, int minVertexIndex, int numVertices, int startIndex,
                            int triangleCount) override;
    void DrawLineStrip(int baseVertexIndex, int lineCount) override;
    void LineStyleDisable() override;
    void LineStyleColor(GColor color) override;
    void FillStyleDisable() override;
    void FillStyleColor(GColor color) override;
    void FillStyleBitmap(const FillTexture* fill) override;
    void FillStyleGouraud(GouraudFillType type, const FillTexture* t0, const FillTexture* t1,
                          const FillTexture* t2) override;
    void DrawBitmaps(BitmapDesc* bitmapList, int listSize, int startIndex, int count, const GTexture* texture,
                     const GMatrix2D& m, CacheProvider* cache = nullptr) override;
    void BeginSubmitMask(SubmitMaskMode maskMode) override;
    void EndSubmitMask() override;
    void DisableMask() override;
    UInt CheckFilterSupport(const BlurFilterParams& params) override;
    void DrawBlurRect(GTexture* source, const GRectF& sourceRect, const GRectF& destRect,
                      const BlurFilterParams& params, bool = false) override;
    void DrawColorMatrixRect(GTexture* source, const GRectF& sourceRect, const GRectF& destRect, const Float* matrix,
                             bool = false) override;
    void GetRenderStats(Stats* out, bool reset = false) override;
    void ReleaseResources() override;

    bool SetDependentVideoMode(GXRenderModeObj* rmode, GRenderSyncWii* sync, int width, int height) override;
    bool ResetVideoMode() override;
    DisplayStatus CheckDisplayStatus() const override { return ModeSet ? DisplayStatus_Ok : DisplayStatus_NoModeSet; }
    GRenderSyncWii* CreateRenderSync_DrawSync() override;
    GRenderSyncWii* CreateRenderSync_DrawDone() override { return new GRenderSyncWii_DrawDone(); }

    // Internal, shared by the drawing operations.
    void ApplyMatrix(const GMatrix2D& m);
    void ApplyBlendMode(BlendType mode);
    void CheckRenderTarget();
    // The colour-transform registers of textured fills: addends into register 0, multipliers into register 1.
    static void LoadCxformRegisters(const Cxform& cx);
    static bool IsIdentity(const Cxform& cx);
    // A plain colour fill's combiner set-up (channels, stages, swap, blend) as last sent to GX, whichever renderer
    // sent it (the GPU's state is one): a fill of the same colour under the same blend sends none of it again.
    // Whatever else sets GX state forgets it first (other fills, bitmaps, text, masks, filters, targets, blend
    // modes, the start and end of a display); code outside the renderer that sets GX state while a display is
    // drawn calls ForgetSentFill.
    struct SentColorFill {
        bool Valid = false;
        GColor Color;
        BlendType Blend = Blend_None;
        int RenderMode = 0;
        bool Premultiplied = false;
    };
    static void ForgetSentFill() { SentFill.Valid = false; }

    // Read by tests.
    int GetMaskLevel() const { return StencilCounter; }
    BlendType GetBlendMode() const { return BlendMode; }
    const GViewport& GetViewport() const { return Viewport; }
    const GMatrix2D& GetViewportMatrix() const { return ViewportMatrix; }
    bool UsesPremultipliedAlpha() const { return usePremulitpiedAlpha_; }
    const GFxFillStyle& GetStyle(int i) const { return CurrentStyles[i]; }
    const GArray<GPtr<GRenderTargetWiiImpl>>& GetTempRenderTargets() const { return TempRenderTargets; }
    GRenderTargetWiiImpl* GetCurrentRenderTarget() const { return pCurRenderTarget; }
    void LockTextures() { OSLockMutex(&TexturesLock); }
    void UnlockTextures() { OSUnlockMutex(&TexturesLock); }

private:
    friend class GTextureWiiImpl;
    friend class GRenderTargetWiiImpl;
    friend struct GFxFillStyle;

    void DrawBitmapRun(const BitmapDesc* list, int count, bool alpha);
    void ClearTarget(GColor colour);
    // The embedded frame buffer's format of a target, with its alpha writes.
    static void SetTargetPixelFormat(const GRenderTargetWiiImpl& rt);
    void LoadProjection2D();

    [[maybe_unused]] bool EnableAntialias;
    bool ModeSet;
    int RenderMode;
    GViewport Viewport;
    GRendererNode Textures;
    GRendererNode RenderTargets;
    OSMutex TexturesLock;
    GMatrix2D UserMatrix;
    GMatrix2D CurrentMatrix;
    Cxform CurrentCxform;
    GMatrix2D ViewportMatrix;
    Mtx44 ProjMatrix2D;
    int ProjMatrixSet;
    GMatrix3D UserViewMatrix;
    GMatrix3D ProjMatrix;
    const GMatrix3D* pWorldMatrix;
    Stats RenderStats;
    [[maybe_unused]] UInt TextureVMem, BufferVMem, TextureUploadCnt, TextureUpdateCnt;
    UInt DPLineCnt, DPTriangleCnt, LineCnt, TriangleCnt, MaskCnt, FilterCnt;
    const void* pIndexData;
    const void* pVertexData;
    [[maybe_unused]] int IndexBufferSize, VertexBufferSize;
    VertexFormat VertexFmt;
    IndexFormat IndexFmt;
    int StencilCounter;
    int MaskOverflow;  // increments beyond kMaxMaskLevel, undone by the matching decrements first
    int DrawingMasks;
    BlendType BlendMode;
    GArray<BlendType> BlendModeStack;
    GRenderTargetWiiImpl* pCurRenderTarget;
    bool CurRenderTargetSet;
    GArray<RTState> RenderTargetStack;
    GArray<GPtr<GRenderTargetWiiImpl>> TempRenderTargets;
    GXRenderModeObj* pRmode;
    GRenderSyncWii* pRenderSync;
    GFxFillStyle CurrentStyles[3];
    static SentColorFill SentFill;
};

inline bool GRendererWiiImpl::GFxFillStyle::AlreadySent(const GRendererWiiImpl* r) const {
    const SentColorFill& sent = SentFill;
    return sent.Valid && Mode == FM_Color && r->DrawingMasks <= 0 && sent.Color == Color &&
           sent.Blend == r->BlendMode && sent.RenderMode == r->RenderMode &&
           sent.Premultiplied == r->usePremulitpiedAlpha_;
}

// Writes width x height texels of `src` (rows `pitch` bytes apart) in tile order: kind 4 takes host words
// 0xAARRGGBB into RGBA8 tiles, kind 1 bytes into I8 tiles. Returns the position after the last tile.
UByte* LoadTextureTile(UByte* dst, const UByte* src, UInt width, UInt height, int kind, int pitch);
// DXT1 blocks (rows of ceil(width / 4) blocks of 8 bytes, end points little-endian) into CMPR tiles.
UByte* LoadTextureDxt(UByte* dst, const UByte* src, UInt width, UInt height);
// Bytes of one level of a format (RGBA8, I8 or CMPR) in the GPU's tiles.
UInt GxLevelSize(GXTexFmt format, UInt width, UInt height);
