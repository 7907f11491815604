/*
 * Declares the 2D renderer, which draws at once, so calls appear in the order they are made and a
 * setter affects only later draws. Begin must come before drawing because it sends the state the
 * draws build on; End sends nothing and only clears a flag.
 */
#pragma once
#include "Core/CrossPlat/Graphics/IRenderer2D.h"

namespace QZCore {
namespace Graphics {

class WiiBitmap;

// Points, lines, rectangles and bitmaps in screen pixels, sent straight into the command stream.
class WiiRenderer2D : public IRenderer2D {
public:
    WiiRenderer2D(u32 width, u32 height);
    ~WiiRenderer2D() override {}

    u32 GetScreenWidth() const override { return displayWidth_; }
    u32 GetScreenHeight() const override { return displayHeight_; }
    Math::Rectangle<u32> GetScreenRectangle() const override {
        return Math::Rectangle<u32>(0, 0, displayWidth_, displayHeight_);
    }
    void Begin() override;
    void End() override { isInBeginEnd_ = false; }
    void SetColour(const Colour& colour) override;
    void SetStyle(RenderStyle style) override { style_ = style; }
    void SetBitmap(const IBitmap* bitmap, u32 unit) override;
    void SetTextureCoords(const Math::Point2<float>& p0, const Math::Point2<float>& p1, int rotation) override;
    void DrawPoint(const Math::Point2<s32>& p) override { DrawPointList(&p, 1); }
    void DrawPointList(const Math::Point2<s32>* points, int count) override;
    void DrawLine(const Math::Point2<s32>& a, const Math::Point2<s32>& b) override;
    void DrawLineList(const Math::Point2<s32>* points, int count) override;
    void DrawLineStrip(const Math::Point2<s32>* points, int count, bool closed) override;
    void DrawRectangle(const Math::Rectangle<u32>& rect) override;
    void DrawBitmap(const Math::Point2<s32>& position) override;
    void DrawBitmap(const Math::Rectangle<u32>& destination) override;
    void DrawBitmap(const Math::Rectangle<u32>& destination, const Math::Rectangle<u32>& source) override;
    bool IsInBeginEnd() const override { return isInBeginEnd_; }
    void SetAlphaBlend(BlendMode mode) override;
    void SetTextureFilterMode(u32 unit, PlatEffect::TextureFilterMode mode) override;

    const Colour& GetColour() const { return colour_; }
    RenderStyle GetStyle() const { return style_; }

private:
    void UseUntextured();
    void UseTextured();
    void SendLine(const Math::Point2<s32>& a, const Math::Point2<s32>& b);

    u32 displayWidth_;
    u32 displayHeight_;
    // Only reported to callers: no draw tests it, so calling Begin first is the caller's duty.
    bool isInBeginEnd_;
    Colour colour_;
    RenderStyle style_;
    // Not owned. Null means that solid rectangles are filled with the colour alone.
    const WiiBitmap* bitmap_;
    // Tells which vertex set-up was last sent, so that it is sent again only on a change.
    bool vtxWithTexture_;
    // Half a texel in texture units, added to each corner's coordinates when a bitmap is drawn.
    float uAdjust_, vAdjust_;
    // Indexed by screen corner: top left, top right, bottom left, bottom right.
    float u0_, u1_, u2_, u3_;
    float v0_, v1_, v2_, v3_;
    bool filtered_;
};

}  // namespace Graphics
}  // namespace QZCore
