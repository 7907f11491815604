#pragma once
#include "Core/CrossPlat/Graphics/Colour.h"
#include "Core/CrossPlat/Graphics/IRendererBase.h"
#include "Core/CrossPlat/Math/Matrix.h"
#include "Core/CrossPlat/Math/ProjectionMatrix.h"
#include "Core/CrossPlat/Math/Rectangle.h"
#include "Core/CrossPlat/Math/Vector.h"
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Graphics {

class IBitmap;

// Batched 3D drawing with the caller's model-view and projection matrices.
class IRenderer3D : public IRendererBase {
public:
    // One vertex of a triangle list. argb holds red in its most significant byte, then green, blue and
    // alpha in the least significant byte.
    struct Vertex {
        Math::Vector3<float> xyz;
        Math::Vector2<float> uv;
        u32 argb;
    };

    virtual ~IRenderer3D() {}
    virtual u32 GetScreenWidth() const = 0;
    virtual u32 GetScreenHeight() const = 0;
    virtual Math::Rectangle<u32> GetScreenRectangle() const = 0;
    virtual void Begin() = 0;
    virtual void End() = 0;
    virtual void SetColour(const Colour& colour) = 0;
    virtual void SetStyle(RenderStyle style) = 0;
    virtual void SetBitmap(const IBitmap* bitmap, u32 unit) = 0;
    virtual void SetModelView(const Math::Matrix& matrix) = 0;
    virtual void SetProjection(const Math::ProjectionMatrix& matrix) = 0;
    virtual void DrawPoint(const Math::Vector3<float>& p) = 0;
    virtual void DrawPointList(const Math::Vector3<float>* points, u32 count) = 0;
    virtual void DrawLine(const Math::Vector3<float>& a, const Math::Vector3<float>& b) = 0;
    // points holds 2 * count entries, taken in pairs.
    virtual void DrawLineList(const Math::Vector3<float>* points, u32 count) = 0;
    virtual void DrawLineStrip(const Math::Vector3<float>* points, u32 count, bool closed) = 0;
    virtual void DrawTriangle(const Math::Vector3<float>& a, const Math::Vector3<float>& b,
                              const Math::Vector3<float>& c) = 0;
    // vertices holds 3 * count entries.
    virtual void DrawTriangleList(const Vertex* vertices, u32 count) = 0;
    virtual void SetDefaultEffect() {}
    virtual void SetCustomEffect(PlatEffect*, int) {}
    virtual void SetTextureFilterMode(u32 unit, PlatEffect::TextureFilterMode mode) = 0;
    virtual void SetTextureWrapMode(u32, PlatEffect::TextureWrapMode) {}
    virtual void SetAlphaBlend(BlendMode mode) = 0;
    virtual void Flush() = 0;
};

}  // namespace Graphics
}  // namespace QZCore
