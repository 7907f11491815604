/*
 * Declares the drawing interface for flat primitives and bitmaps. Colour, style, bitmap, texture
 * coordinates and blend mode are set by separate calls rather than passed to the draw calls, so
 * what a draw produces depends on the setters called before it. IsInBeginEnd lets code that is
 * handed a renderer find out whether a Begin is already open.
 */
#pragma once
#include "Core/CrossPlat/Graphics/Colour.h"
#include "Core/CrossPlat/Graphics/IRendererBase.h"
#include "Core/CrossPlat/Math/Rectangle.h"
#include "Core/CrossPlat/Math/Vector.h"
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Graphics {

class IBitmap;

// Immediate 2D drawing in screen pixels between Begin and End.
class IRenderer2D : public IRendererBase {
public:
    virtual ~IRenderer2D() {}
    virtual u32 GetScreenWidth() const = 0;
    virtual u32 GetScreenHeight() const = 0;
    virtual Math::Rectangle<u32> GetScreenRectangle() const = 0;
    virtual void Begin() = 0;
    virtual void End() = 0;
    // Does nothing unless overridden, so a caller cannot count on the origin moving with every
    // renderer.
    virtual void SetOrigin(const Math::Point2<s32>&) {}
    virtual void SetColour(const Colour& colour) = 0;
    virtual void SetStyle(RenderStyle style) = 0;
    virtual void SetBitmap(const IBitmap* bitmap, u32 unit) = 0;
    virtual void SetTextureCoords(const Math::Point2<float>& p0, const Math::Point2<float>& p1, int rotation) = 0;
    virtual void DrawPoint(const Math::Point2<s32>& p) = 0;
    virtual void DrawPointList(const Math::Point2<s32>* points, int count) = 0;
    virtual void DrawLine(const Math::Point2<s32>& a, const Math::Point2<s32>& b) = 0;
    // points holds 2 * count entries, taken in pairs.
    virtual void DrawLineList(const Math::Point2<s32>* points, int count) = 0;
    virtual void DrawLineStrip(const Math::Point2<s32>* points, int count, bool closed) = 0;
    // Rectangles are unsigned while points are signed: a shape that starts left of or above the
    // origin can be given as points but not as a rectangle.
    virtual void DrawRectangle(const Math::Rectangle<u32>& rect) = 0;
    virtual void DrawBitmap(const Math::Point2<s32>& position) = 0;
    virtual void DrawBitmap(const Math::Rectangle<u32>& destination) = 0;
    virtual void DrawBitmap(const Math::Rectangle<u32>& destination, const Math::Rectangle<u32>& source) = 0;
    virtual bool IsInBeginEnd() const = 0;
    virtual void SetAlphaBlend(BlendMode mode) = 0;
    virtual void SetDefaultEffect() {}
    virtual void SetCustomEffect(PlatEffect*, int) {}
    virtual void SetTextureFilterMode(u32 unit, PlatEffect::TextureFilterMode mode) = 0;
    virtual void SetTextureWrapMode(u32, PlatEffect::TextureWrapMode) {}
};

}  // namespace Graphics
}  // namespace QZCore
