/*
 * Declares the 3D renderer, whose draw calls store vertices that reach the hardware only when the
 * batch is flushed. A flush comes from End, a full batch, a change of primitive or batch state, or
 * a direct call, so anything a waiting batch refers to must stay valid until then.
 */
#pragma once
#include "Core/CrossPlat/Graphics/IRenderer3D.h"

namespace QZCore {
namespace Graphics {

class WiiBitmap;

// Batches up to kMaxVertices coloured, textured vertices of one primitive type and sends them with the
// caller's model-view and projection matrices.
class WiiRenderer3D : public IRenderer3D {
public:
    // Must be at least 3, since the triangle check subtracts 3 from this unsigned value, and must
    // fit the 16-bit count of GXBegin.
    static const u32 kMaxVertices = 1000;

    struct VertexPosColorTexture {
        Math::Vector3<float> pos_;
        Math::Vector2<float> uv_;
        Colour colour_;
    };

    WiiRenderer3D(u32 width, u32 height);
    ~WiiRenderer3D() override {}

    u32 GetScreenWidth() const override { return displayWidth_; }
    u32 GetScreenHeight() const override { return displayHeight_; }
    Math::Rectangle<u32> GetScreenRectangle() const override { return displayRect_; }
    void Begin() override;
    void End() override;
    // No flush is needed, as vertices already waiting hold their own copy of the colour.
    void SetColour(const Colour& colour) override { colour_ = colour; }
    void SetStyle(RenderStyle style) override;
    void SetBitmap(const IBitmap* bitmap, u32 unit) override;
    void SetModelView(const Math::Matrix& matrix) override;
    void SetProjection(const Math::ProjectionMatrix& matrix) override;
    void DrawPoint(const Math::Vector3<float>& p) override { DrawPointList(&p, 1); }
    void DrawPointList(const Math::Vector3<float>* points, u32 count) override;
    void DrawLine(const Math::Vector3<float>& a, const Math::Vector3<float>& b) override;
    void DrawLineList(const Math::Vector3<float>* points, u32 count) override;
    void DrawLineStrip(const Math::Vector3<float>* points, u32 count, bool closed) override;
    void DrawTriangle(const Math::Vector3<float>& a, const Math::Vector3<float>& b,
                      const Math::Vector3<float>& c) override;
    void DrawTriangleList(const Vertex* vertices, u32 count) override;
    void SetTextureFilterMode(u32 unit, PlatEffect::TextureFilterMode mode) override;
    void SetAlphaBlend(BlendMode mode) override;
    void Flush() override;

    // Vertices waiting in the current batch, not a total of those drawn; it is 0 after a flush.
    u32 GetVertexCount() const { return nVertices_; }
    bool IsInBeginEnd() const { return inBeginEnd_; }

private:
    void SetPrimitive(int primType);
    void Add(const Math::Vector3<float>& pos, const Math::Vector2<float>& uv, const Colour& colour);
    void AddPosition(const Math::Vector3<float>& pos) { Add(pos, Math::Vector2<float>(0.0f, 0.0f), colour_); }

    u32 displayWidth_;
    u32 displayHeight_;
    Math::Rectangle<u32> displayRect_;
    bool inBeginEnd_;
    Colour colour_;
    BlendMode blendmode_;
    RenderStyle style_;
    // Holds a GXPrimitive value, which Flush casts back.
    int primType_;
    // Not owned; bound only when a batch is sent.
    const WiiBitmap* pBitmaps_[4];
    bool filtered_[4];
    VertexPosColorTexture vertexList_[kMaxVertices];
    // Also the index of the next free slot, from 0 to kMaxVertices.
    u32 nVertices_;
    // Loaded into GX by Flush, not by the setters.
    Math::Matrix modelView_;
    Math::ProjectionMatrix proj_;
};

}  // namespace Graphics
}  // namespace QZCore
