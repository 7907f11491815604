/*
 * Draws 2D shapes and bitmaps by writing vertices straight to GX, without batching. Begin sends
 * the projection and fixed state that the draws rely on, so it has to come first. Colour and blend
 * changes go to the hardware at once, while style, bitmap, texture coordinates and filter wait in
 * fields until a draw reads them. Each draw first picks the textured or untextured vertex set-up,
 * which is sent again only when it differs from the last one.
 */
#include "Core/Plat/Graphics/Wii/WiiRenderer2D.h"

#include <vector>

#include "ConsoleSdk/GX.h"
#include "ConsoleSdk/MTX.h"
#include "Core/Plat/Graphics/Wii/GXBlend.h"
#include "Core/Plat/Graphics/Wii/WiiBitmap.h"

namespace QZCore {
namespace Graphics {

// The starting texture coordinates cover the whole bitmap, unrotated.
WiiRenderer2D::WiiRenderer2D(u32 width, u32 height)
    : displayWidth_(width),
      displayHeight_(height),
      isInBeginEnd_(false),
      colour_(Colour::White),
      style_(STYLE_SOLID),
      bitmap_(nullptr),
      vtxWithTexture_(false),
      uAdjust_(0.0f),
      vAdjust_(0.0f),
      u0_(0),
      u1_(1),
      u2_(0),
      u3_(1),
      v0_(0),
      v1_(0),
      v2_(1),
      v3_(1),
      filtered_(false) {}

void WiiRenderer2D::Begin() {
    isInBeginEnd_ = true;
    Mtx44 projection;
    // Top is 0 and bottom is the display height, so one unit is one pixel and y grows downwards
    // from the top left corner.
    C_MTXOrtho(projection, 0.0f, static_cast<float>(displayHeight_), 0.0f, static_cast<float>(displayWidth_), 0.0f,
               -1000.0f);
    GXSetProjection(projection, GX_ORTHOGRAPHIC);
    Mtx identity;
    PSMTXIdentity(identity);
    GXLoadPosMtxImm(identity, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    GXSetViewport(0.0f, 0.0f, static_cast<float>(displayWidth_), static_cast<float>(displayHeight_), 0.0f, 1.0f);
    GXSetScissor(0, 0, displayWidth_, displayHeight_);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_NOOP);
    GXSetCullMode(GX_CULL_NONE);
    GXSetClipMode(GX_CLIP_ENABLE);
    // With no depth test or depth writes, later draws cover earlier ones.
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    GXSetNumChans(1);
    // Lighting is off and the material colour comes from the register, which is why the vertices
    // sent below carry no colour of their own.
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    vtxWithTexture_ = true;  // forces the untextured set-up to be sent
    UseUntextured();
    style_ = STYLE_SOLID;
    bitmap_ = nullptr;
    uAdjust_ = vAdjust_ = 0.0f;
    filtered_ = false;
    // The register is written directly because SetColour returns early when the colour is
    // unchanged, and would then leave whatever value another user of the register had put there.
    colour_ = Colour::White;
    GXSetChanMatColor(GX_COLOR0A0, ToGXColor(colour_));
}

void WiiRenderer2D::SetColour(const Colour& colour) {
    // The cached colour stands for the register's content, so this shortcut holds only while
    // nothing else has written the register since Begin.
    if (colour == colour_) return;
    colour_ = colour;
    GXSetChanMatColor(GX_COLOR0A0, ToGXColor(colour_));
}

// The bitmap must be a WiiBitmap, as the cast is unchecked, and the unit is ignored. Only the
// pointer is kept, so the bitmap must stay alive while it is set. Null makes DrawRectangle fill
// with plain colour.
void WiiRenderer2D::SetBitmap(const IBitmap* bitmap, u32) {
    const WiiBitmap* wiiBitmap = static_cast<const WiiBitmap*>(bitmap);
    if (wiiBitmap == bitmap_) return;
    bitmap_ = wiiBitmap;
    if (bitmap_) {
        const Math::Point2<u32> size = bitmap_->GetSize();
        // Half a texel as a fraction of the bitmap: a width of 64 gives 0.5 / 64 = 0.0078125. A
        // zero size gives no offset instead of a division by zero.
        uAdjust_ = size.x ? 0.5f / size.x : 0.0f;
        vAdjust_ = size.y ? 0.5f / size.y : 0.0f;
    } else {
        uAdjust_ = vAdjust_ = 0.0f;
    }
}

// Corners 0 to 3 are top left, top right, bottom left and bottom right on screen. Rotation is
// clockwise in degrees: at 90 the top right corner gets (x0, y0), the source's top left. Other
// angles leave the previous coordinates in place. The coordinates last until the next call, even
// across Begin.
void WiiRenderer2D::SetTextureCoords(const Math::Point2<float>& p0, const Math::Point2<float>& p1, int rotation) {
    const float x0 = p0.x, y0 = p0.y, x1 = p1.x, y1 = p1.y;
    switch (rotation) {
        case 0:
            u0_ = x0, v0_ = y0, u1_ = x1, v1_ = y0, u2_ = x0, v2_ = y1, u3_ = x1, v3_ = y1;
            break;
        case 90:
            u0_ = x0, v0_ = y1, u1_ = x0, v1_ = y0, u2_ = x1, v2_ = y1, u3_ = x1, v3_ = y0;
            break;
        case 180:
            u0_ = x1, v0_ = y1, u1_ = x0, v1_ = y1, u2_ = x1, v2_ = y0, u3_ = x0, v3_ = y0;
            break;
        case 270:
            u0_ = x1, v0_ = y0, u1_ = x1, v1_ = y1, u2_ = x0, v2_ = y0, u3_ = x0, v3_ = y1;
            break;
        default:
            break;
    }
}

// The flag mirrors the vertex set-up held by GX. Code that changes the descriptors or format 6
// elsewhere, as WiiRenderer3D::Flush does, makes it stale, so Begin must run again before more 2D
// drawing.
void WiiRenderer2D::UseUntextured() {
    if (!vtxWithTexture_) return;
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT6, GX_VA_POS, GX_POS_XY, GX_F32, 0);
    GXSetNumTexGens(0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0_RAS);
    // The output is the channel colour alone, with no texture lookup.
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    vtxWithTexture_ = false;
}

void WiiRenderer2D::UseTextured() {
    if (vtxWithTexture_) return;
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT6, GX_VA_POS, GX_POS_XY, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT6, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetNumTexGens(1);
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0_RAS);
    // The texel is multiplied by the channel colour, so SetColour tints a bitmap and white leaves
    // it as it is.
    GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
    vtxWithTexture_ = true;
}

void WiiRenderer2D::DrawPointList(const Math::Point2<s32>* points, int count) {
    // GXBegin takes a 16-bit vertex count, so a longer list is dropped whole rather than cut
    // short.
    if (!points || count <= 0 || count > 0xFFFF) return;
    UseUntextured();
    GXBegin(GX_POINTS, GX_VTXFMT6, static_cast<u16>(count));
    // Half a pixel moves the point to the pixel's centre: (10, 20) is sent as (10.5, 20.5).
    for (int i = 0; i < count; ++i) GXPosition2f32(points[i].x + 0.5f, points[i].y + 0.5f);
    GXEnd();
}

// Both ends start at pixel centres, then on each axis the larger coordinate grows by another half
// pixel so that the line reaches the far edge of its last pixel. From (2, 5) to (6, 5), x runs
// from 2.5 to 7.0 and y stays at 5.5.
void WiiRenderer2D::SendLine(const Math::Point2<s32>& a, const Math::Point2<s32>& b) {
    float ax = a.x + 0.5f, ay = a.y + 0.5f, bx = b.x + 0.5f, by = b.y + 0.5f;
    if (ax > bx)
        ax += 0.5f;
    else if (bx > ax)
        bx += 0.5f;
    if (ay > by)
        ay += 0.5f;
    else if (by > ay)
        by += 0.5f;
    GXPosition2f32(ax, ay);
    GXPosition2f32(bx, by);
}

void WiiRenderer2D::DrawLine(const Math::Point2<s32>& a, const Math::Point2<s32>& b) {
    const Math::Point2<s32> line[2] = {a, b};
    DrawLineList(line, 1);
}

void WiiRenderer2D::DrawLineList(const Math::Point2<s32>* points, int count) {
    // The count is in lines, two points each; 0x7FFF lines make 65534 vertices, the most that fits
    // the 16-bit count.
    if (!points || count <= 0 || count > 0x7FFF) return;
    if (style_ == STYLE_POINT) {
        DrawPointList(points, count * 2);
        return;
    }
    UseUntextured();
    GXBegin(GX_LINES, GX_VTXFMT6, static_cast<u16>(count * 2));
    for (int i = 0; i < count; ++i) SendLine(points[i * 2], points[i * 2 + 1]);
    GXEnd();
}

// The strip is sent as separate segments so that each one gets SendLine's end adjustment. Inner
// points are therefore sent twice.
void WiiRenderer2D::DrawLineStrip(const Math::Point2<s32>* points, int count, bool closed) {
    if (!points || count <= 0 || count > 0x7FFF) return;
    if (style_ == STYLE_POINT) {
        DrawPointList(points, count);
        return;
    }
    // A strip needs two points to make a segment.
    if (count < 2) return;
    UseUntextured();
    // Four points make three segments, or four when closed, which is eight vertices. Even a closed
    // strip of 0x7FFF points stays within 16 bits.
    const int segments = (count - 1) + (closed ? 1 : 0);
    GXBegin(GX_LINES, GX_VTXFMT6, static_cast<u16>(segments * 2));
    for (int i = 0; i + 1 < count; ++i) SendLine(points[i], points[i + 1]);
    if (closed) SendLine(points[count - 1], points[0]);
    GXEnd();
}

// Outline styles ignore the bitmap and join the outermost pixels, hence the minus one: x 10 with
// width 5 has corners at 10 and 14. The filled quad uses edges instead, from 10 to 15, and covers
// the same pixels.
void WiiRenderer2D::DrawRectangle(const Math::Rectangle<u32>& rect) {
    const s32 x = static_cast<s32>(rect.x), y = static_cast<s32>(rect.y);
    const s32 w = static_cast<s32>(rect.width), h = static_cast<s32>(rect.height);
    if (style_ == STYLE_POINT || style_ == STYLE_WIREFRAME) {
        const Math::Point2<s32> corners[4] = {Math::Point2<s32>(x, y), Math::Point2<s32>(x + w - 1, y),
                                              Math::Point2<s32>(x + w - 1, y + h - 1), Math::Point2<s32>(x, y + h - 1)};
        if (style_ == STYLE_POINT)
            DrawPointList(corners, 4);
        else
            DrawLineStrip(corners, 4, true);
        return;
    }
    const float x0 = static_cast<float>(rect.x), y0 = static_cast<float>(rect.y);
    const float x1 = x0 + static_cast<float>(rect.width), y1 = y0 + static_cast<float>(rect.height);
    if (bitmap_) {
        UseTextured();
        // Binding at each draw lets a filter change take effect without setting the bitmap again.
        bitmap_->Bind(filtered_);
        GXBegin(GX_QUADS, GX_VTXFMT6, 4);
        GXPosition2f32(x0, y0);
        GXTexCoord2f32(u0_ + uAdjust_, v0_ + vAdjust_);
        GXPosition2f32(x1, y0);
        GXTexCoord2f32(u1_ + uAdjust_, v1_ + vAdjust_);
        // The quad is sent around its edge, so corner 3 comes before corner 2; sending them in
        // numeric order would cross the quad over itself.
        GXPosition2f32(x1, y1);
        GXTexCoord2f32(u3_ + uAdjust_, v3_ + vAdjust_);
        GXPosition2f32(x0, y1);
        GXTexCoord2f32(u2_ + uAdjust_, v2_ + vAdjust_);
        GXEnd();
    } else {
        UseUntextured();
        GXBegin(GX_QUADS, GX_VTXFMT6, 4);
        GXPosition2f32(x0, y0);
        GXPosition2f32(x1, y0);
        GXPosition2f32(x1, y1);
        GXPosition2f32(x0, y1);
        GXEnd();
    }
}

// Draws at one pixel per texel. With no bitmap set, the rectangle has zero size.
void WiiRenderer2D::DrawBitmap(const Math::Point2<s32>& position) {
    const Math::Point2<u32> size = bitmap_ ? bitmap_->GetSize() : Math::Point2<u32>(0, 0);
    DrawBitmap(Math::Rectangle<u32>(static_cast<u32>(position.x), static_cast<u32>(position.y), size.x, size.y));
}

// Stretches the whole bitmap over the destination. White, the solid style and the full coordinates
// remain set after the call, so a caller that needs its own values must set them again.
void WiiRenderer2D::DrawBitmap(const Math::Rectangle<u32>& destination) {
    SetColour(Colour::White);
    SetStyle(STYLE_SOLID);
    SetTextureCoords(Math::Point2<float>(0.0f, 0.0f), Math::Point2<float>(1.0f, 1.0f), 0);
    DrawRectangle(destination);
}

// The source is in texels and is divided by the bitmap size: x 16 and width 32 in a 64-wide bitmap
// give u from 0.25 to 0.75. Missing or zero sizes count as 1 to keep the division valid.
void WiiRenderer2D::DrawBitmap(const Math::Rectangle<u32>& destination, const Math::Rectangle<u32>& source) {
    SetColour(Colour::White);
    SetStyle(STYLE_SOLID);
    const Math::Point2<u32> size = bitmap_ ? bitmap_->GetSize() : Math::Point2<u32>(1, 1);
    const float w = size.x ? static_cast<float>(size.x) : 1.0f, h = size.y ? static_cast<float>(size.y) : 1.0f;
    SetTextureCoords(Math::Point2<float>(source.x / w, source.y / h),
                     Math::Point2<float>((source.x + source.width) / w, (source.y + source.height) / h), 0);
    DrawRectangle(destination);
}

// The mode is not recorded here; the next Begin puts back source-alpha blending.
void WiiRenderer2D::SetAlphaBlend(BlendMode mode) { ApplyBlendMode(mode); }

// The unit is ignored, and modes other than these two keep the current filter.
void WiiRenderer2D::SetTextureFilterMode(u32, PlatEffect::TextureFilterMode mode) {
    if (mode == PlatEffect::NEAREST)
        filtered_ = false;
    else if (mode == PlatEffect::LINEAR)
        filtered_ = true;
}

}  // namespace Graphics
}  // namespace QZCore
