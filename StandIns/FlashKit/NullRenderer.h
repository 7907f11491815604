#pragma once
// A renderer that draws nothing, and its textures: for benchmarks, fuzzing and tests that need a renderer
// but not a picture. Subclasses look at what they are interested in.
#include "FlashKit/GRenderer.h"

class NullTexture : public GTexture {
public:
    explicit NullTexture(GRenderer* renderer) : renderer_(renderer) {}
    bool InitTexture(GImageBase* image, UInt) override { return image != nullptr; }
    bool InitDynamicTexture(SInt, SInt, GImageBase::ImageFormat, SInt, UInt) override { return false; }
    void Update(SInt, SInt, const UpdateRect*, const GImageBase*) override {}
    SInt Map(SInt, SInt, MapInfo*, SInt) override { return 0; }
    bool Unmap(SInt, SInt, MapInfo*, SInt) override { return false; }
    GRenderer* GetRenderer() const override { return renderer_; }
    bool IsDataValid() const override { return true; }
    void* GetUserData() const override { return nullptr; }
    void SetUserData(void*) override {}
    void AddChangeHandler(ChangeHandler*) override {}
    void RemoveChangeHandler(ChangeHandler*) override {}

private:
    GRenderer* renderer_;
};

class NullRenderer : public GRenderer {
public:
    int triangles = 0;
    bool GetRenderCaps(RenderCaps*) override { return true; }
    GTexture* CreateTexture() override { return new NullTexture(this); }
    void BeginDisplay(GColor, const GViewport&, Float, Float, Float, Float) override {}
    void EndDisplay() override {}
    void SetMatrix(const GMatrix2D&) override {}
    void SetUserMatrix(const GMatrix2D&) override {}
    void SetCxform(const Cxform&) override {}
    void PushBlendMode(BlendType) override {}
    void PopBlendMode() override {}
    void SetVertexData(const void*, int, VertexFormat, CacheProvider*) override {}
    void SetIndexData(const void*, int, IndexFormat, CacheProvider*) override {}
    void DrawIndexedTriList(int, int, int, int, int count) override { triangles += count; }
    void DrawLineStrip(int, int) override {}
    void LineStyleDisable() override {}
    void LineStyleColor(GColor) override {}
    void FillStyleDisable() override {}
    void FillStyleColor(GColor) override {}
    void FillStyleBitmap(const FillTexture*) override {}
    void DrawBitmaps(BitmapDesc*, int, int, int, const GTexture*, const GMatrix2D&, CacheProvider*) override {}
    void BeginSubmitMask(SubmitMaskMode) override {}
    void EndSubmitMask() override {}
    void DisableMask() override {}
};
