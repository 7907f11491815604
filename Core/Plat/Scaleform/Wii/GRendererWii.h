#pragma once
// The console's renderer behind the Flash player kit: the abstract renderer with its factory and video-mode
// operations, its textures and render targets, and the optional GPU fence objects.
#include "ConsoleSdk/GX.h"
#include "Core/CrossPlat/Scaleform/QZCoreCommonRenderer.h"
#include "Core/CrossPlat/Scaleform/TextureNodes.h"

// A fence object: numbers the GPU passes in order, so a texture update can wait for the last draw that read it.
class GRenderSyncWii : public GNewOverrideBase {
public:
    virtual ~GRenderSyncWii() {}
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual UInt32 SetFence() = 0;
    virtual void WaitFence(UInt32 fence) = 0;
};

// Fences through the GPU's 16-bit draw-sync token, widened to 32 bits by counting its wraps.
class GRenderSyncWii_DrawSync : public GRenderSyncWii {
public:
    GRenderSyncWii_DrawSync();
    ~GRenderSyncWii_DrawSync() override;
    void BeginFrame() override;
    void EndFrame() override {}
    UInt32 SetFence() override;
    void WaitFence(UInt32 fence) override;

    // At interrupt time: the GPU reached `token`.
    static void DrawSyncHandler(uint16_t token);

    UInt32 fence;

    static bool init;
    static int count;
    static volatile unsigned waiton;
    static volatile unsigned lastv;
    static volatile unsigned lastw;
};

// Fences that wait for the whole GPU.
class GRenderSyncWii_DrawDone : public GRenderSyncWii {
public:
    void BeginFrame() override {}
    void EndFrame() override {}
    UInt32 SetFence() override { return 1; }
    void WaitFence(UInt32) override { GXDrawDone(); }
};

class GTextureWii : public GTextureImplNode {
public:
    explicit GTextureWii(GRendererNode* list) : GTextureImplNode(list) {}
    // Wraps a GPU texture descriptor whose texels the caller keeps alive.
    virtual bool InitTexture(GXTexObj* obj, bool alpha) = 0;
    virtual GXTexObj* GetNativeTexture() = 0;
    using GTextureImplNode::InitTexture;
};

class GRenderTargetWii : public GRenderTargetImplNode {
public:
    struct WiiRenderTargetParams {
        GXPixelFmt FbMode;
        GXZFmt16 FbZMode;
        GXRenderModeObj* pRMode;
    };
    explicit GRenderTargetWii(GRendererNode* list) : GRenderTargetImplNode(list) {}
    virtual bool InitRenderTarget(const WiiRenderTargetParams& params) = 0;
    using GRenderTargetImplNode::InitRenderTarget;
};

class GRendererWii : public QZCoreCommonRenderer {
public:
    enum DisplayStatus { DisplayStatus_Ok = 0, DisplayStatus_NoModeSet = 1 };

    // A new renderer on the kit's heap, or null when the heap refuses.
    static GRendererWii* CreateRenderer();

    // Attaches the video mode (and the fence object, which may be null); width and height are not used.
    virtual bool SetDependentVideoMode(GXRenderModeObj* rmode, GRenderSyncWii* sync, int width, int height) = 0;
    virtual bool ResetVideoMode() = 0;
    virtual DisplayStatus CheckDisplayStatus() const = 0;
    virtual GRenderSyncWii* CreateRenderSync_DrawSync() = 0;
    virtual GRenderSyncWii* CreateRenderSync_DrawDone() = 0;
};
