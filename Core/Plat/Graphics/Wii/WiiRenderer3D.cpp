/*
 * Gathers vertices in a fixed array and sends them to GX as one batch in Flush. A batch has a
 * single primitive type, style, blend mode and pair of matrices, so changing one of these first
 * flushes the vertices already waiting. Colour is copied into each vertex and needs no flush. Draw
 * calls make room before adding a line or triangle so that it is not split between batches, and
 * End sends what is left.
 */
#include "Core/Plat/Graphics/Wii/WiiRenderer3D.h"

#include <algorithm>

#include "ConsoleSdk/GX.h"
#include "ConsoleSdk/MTX.h"
#include "Core/Plat/Graphics/Wii/GXBlend.h"
#include "Core/Plat/Graphics/Wii/WiiBitmap.h"

namespace QZCore {
namespace Graphics {

WiiRenderer3D::WiiRenderer3D(u32 width, u32 height)
    : displayWidth_(width),
      displayHeight_(height),
      displayRect_(0, 0, width, height),
      inBeginEnd_(false),
      colour_(Colour::Black),
      blendmode_(BLEND_NONE),
      style_(STYLE_SOLID),
      primType_(GX_TRIANGLES),
      pBitmaps_{nullptr, nullptr, nullptr, nullptr},
      filtered_{false, false, false, false},
      vertexList_(),
      nVertices_(0) {
    for (auto& v : vertexList_) v.colour_ = Colour::Black;
}

// Style, bitmaps, filters and blend mode return to their defaults, but the colour and both
// matrices keep their earlier values.
void WiiRenderer3D::Begin() {
    inBeginEnd_ = true;
    primType_ = GX_TRIANGLES;
    style_ = STYLE_SOLID;
    for (int i = 0; i < 4; ++i) {
        pBitmaps_[i] = nullptr;
        filtered_[i] = false;
    }
    blendmode_ = BLEND_NONE;
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    GXSetCullMode(GX_CULL_NONE);
    GXSetClipMode(GX_CLIP_ENABLE);
    // Depth is neither tested nor written, so the order of submission decides what is on top.
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    GXSetViewport(0.0f, 0.0f, static_cast<float>(displayWidth_), static_cast<float>(displayHeight_), 0.0f, 1.0f);
    GXSetScissor(0, 0, displayWidth_, displayHeight_);
    GXSetZScaleOffset(0.0f, 0.0f);
    GXSetColorUpdate(GX_TRUE);
    GXSetPointSize(128, 0);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
}

void WiiRenderer3D::End() {
    // Without this the last, partly filled batch would not be drawn.
    Flush();
    inBeginEnd_ = false;
}

void WiiRenderer3D::SetStyle(RenderStyle style) {
    if (style == style_) return;
    if (style != STYLE_POINT && style != STYLE_WIREFRAME && style != STYLE_SOLID) return;
    // Flush chooses the vertex layout from the style, so waiting vertices must go out before it
    // changes. Unknown styles are dropped above.
    Flush();
    style_ = style;
}

// The bitmap must be a WiiBitmap and must stay alive until the batch using it is flushed, because
// binding happens there and not here. Units from 4 up are ignored.
void WiiRenderer3D::SetBitmap(const IBitmap* bitmap, u32 unit) {
    if (unit >= 4) return;
    const WiiBitmap* wiiBitmap = static_cast<const WiiBitmap*>(bitmap);
    if (wiiBitmap == pBitmaps_[unit]) return;
    Flush();
    pBitmaps_[unit] = wiiBitmap;
}

void WiiRenderer3D::SetAlphaBlend(BlendMode mode) {
    if (mode == blendmode_) return;
    // The range check relies on the enum's order; a mode outside BLEND_NONE to BLEND_PREMULT is
    // ignored.
    if (mode < BLEND_NONE || mode > BLEND_PREMULT) return;
    Flush();
    blendmode_ = mode;
}

// There is no test for an equal matrix, so each call ends the current batch. Setting it once for
// several draws keeps them together.
void WiiRenderer3D::SetModelView(const Math::Matrix& matrix) {
    Flush();
    modelView_ = matrix;
}

void WiiRenderer3D::SetProjection(const Math::ProjectionMatrix& matrix) {
    // Waiting vertices were added for the old projection and must be sent with it.
    Flush();
    proj_ = matrix;
}

void WiiRenderer3D::SetTextureFilterMode(u32 unit, PlatEffect::TextureFilterMode mode) {
    if (unit >= 4) return;
    if (mode == PlatEffect::NEAREST)
        filtered_[unit] = false;
    else if (mode == PlatEffect::LINEAR)
        filtered_[unit] = true;
}

// GXBegin takes one primitive type for the whole batch, so a change of type sends the waiting
// vertices first.
void WiiRenderer3D::SetPrimitive(int primType) {
    if (primType != primType_) {
        Flush();
        primType_ = primType;
    }
}

void WiiRenderer3D::Add(const Math::Vector3<float>& pos, const Math::Vector2<float>& uv, const Colour& colour) {
    // This keeps the write below in bounds, but it can fall in the middle of a primitive, so
    // callers drawing lines or triangles check for room themselves.
    if (nVertices_ >= kMaxVertices) Flush();
    VertexPosColorTexture& v = vertexList_[nVertices_++];
    v.pos_ = pos;
    v.uv_ = uv;
    v.colour_ = colour;
}

void WiiRenderer3D::DrawPointList(const Math::Vector3<float>* points, u32 count) {
    if (!points) return;
    SetPrimitive(GX_POINTS);
    for (u32 i = 0; i < count; ++i) AddPosition(points[i]);  // a full batch flushes on its own
}

void WiiRenderer3D::DrawLine(const Math::Vector3<float>& a, const Math::Vector3<float>& b) {
    const Math::Vector3<float> line[2] = {a, b};
    DrawLineList(line, 1);
}

// The count is in lines, so the array must hold twice as many points. A batch takes 500 lines.
void WiiRenderer3D::DrawLineList(const Math::Vector3<float>* points, u32 count) {
    if (!points) return;
    SetPrimitive(GX_LINES);
    for (u32 i = 0; i < count; ++i) {
        // Both ends of a line go into the same batch.
        if (nVertices_ + 2 > kMaxVertices) Flush();
        AddPosition(points[i * 2]);
        AddPosition(points[i * 2 + 1]);
    }
}

void WiiRenderer3D::DrawLineStrip(const Math::Vector3<float>* points, u32 count, bool closed) {
    // One point makes no segment, so nothing is added.
    if (!points || count < 2) return;
    SetPrimitive(GX_LINESTRIP);
    const u32 total = count + (closed ? 1 : 0);
    for (u32 i = 0; i < total; ++i) {
        // A closed strip has one extra step that returns to the start: with 4 points the total is
        // 5, and index 4 picks point 0.
        const Math::Vector3<float>& p = points[i < count ? i : 0];
        if (nVertices_ >= kMaxVertices) {
            // Carry on in a new batch from the last point sent, so the strip stays unbroken.
            const VertexPosColorTexture last = vertexList_[nVertices_ - 1];
            Flush();
            vertexList_[nVertices_++] = last;
        }
        AddPosition(p);
    }
}

void WiiRenderer3D::DrawTriangle(const Math::Vector3<float>& a, const Math::Vector3<float>& b,
                                 const Math::Vector3<float>& c) {
    const Math::Vector3<float> corners[3] = {a, b, c};
    if (style_ == STYLE_POINT) {
        DrawPointList(corners, 3);
    } else if (style_ == STYLE_WIREFRAME) {
        DrawLineStrip(corners, 3, true);
    } else {
        // Room for all three corners is made first. After 333 triangles the batch holds 999
        // vertices, which is over 997, so it is sent and the last slot stays empty.
        if (nVertices_ > kMaxVertices - 3) Flush();
        SetPrimitive(GX_TRIANGLES);
        // The corners take the current colour and texture coordinate (0, 0).
        for (const auto& p : corners) AddPosition(p);
    }
}

void WiiRenderer3D::DrawTriangleList(const Vertex* vertices, u32 count) {
    if (!vertices) return;
    // The count is in triangles, three vertices each. Outside the solid style only the positions
    // are used, with the current colour in place of the vertices' own.
    if (style_ != STYLE_SOLID) {
        for (u32 i = 0; i < count; ++i)
            DrawTriangle(vertices[i * 3].xyz, vertices[i * 3 + 1].xyz, vertices[i * 3 + 2].xyz);
        return;
    }
    SetPrimitive(GX_TRIANGLES);
    for (u32 i = 0; i < count; ++i) {
        // Whole triangles only: a list longer than the batch goes out in several batches.
        if (nVertices_ > kMaxVertices - 3) Flush();
        for (u32 k = 0; k < 3; ++k) {
            const Vertex& v = vertices[i * 3 + k];
            const Colour colour(static_cast<u8>(v.argb >> 24), static_cast<u8>(v.argb >> 16),
                                static_cast<u8>(v.argb >> 8), static_cast<u8>(v.argb));
            Add(v.xyz, v.uv, colour);
        }
    }
}

void WiiRenderer3D::Flush() {
    // An empty batch costs nothing, so the setters can call this freely.
    if (nVertices_ == 0) return;
    GXLoadPosMtxImm(modelView_.mtx, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    Mtx44 p;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) p[r][c] = proj_.mtx[r][c];
    // GX must be told the kind of projection. An orthographic matrix has 1 in its last element,
    // while a perspective one has 0 there; the test is exact, so a matrix scaled to another value
    // counts as perspective.
    GXSetProjection(p, proj_.mtx[3][3] == 1.0f ? GX_ORTHOGRAPHIC : GX_PERSPECTIVE);
    if (pBitmaps_[0]) pBitmaps_[0]->Bind(filtered_[0]);
    ApplyBlendMode(blendmode_);
    const GXPrimitive prim = static_cast<GXPrimitive>(primType_);
    // Clears attributes left enabled by earlier drawing; otherwise GX would expect more data per
    // vertex than is sent below.
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT6, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetChanMatColor(GX_COLOR0A0, ToGXColor(colour_));
    // Each vertex keeps its own colour (the colour set when it was added): the channel takes it from the
    // vertex, not the register, in every style.
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT6, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    // Points and outlines show the plain vertex colour, so their vertices carry no texture
    // coordinates.
    if (style_ != STYLE_SOLID) {
        GXSetNumTexGens(0);
        GXSetNumTevStages(1);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0_RAS);
        GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
        GXBegin(prim, GX_VTXFMT6, static_cast<u16>(nVertices_));
        for (u32 i = 0; i < nVertices_; ++i) {
            const VertexPosColorTexture& v = vertexList_[i];
            GXPosition3f32(v.pos_.x, v.pos_.y, v.pos_.z);
            GXColor4u8(v.colour_.R, v.colour_.G, v.colour_.B, v.colour_.A);
        }
        GXEnd();
    } else {
        // With this attribute on, each vertex must be written as position, colour, then texture
        // coordinate, matching the enabled descriptors exactly.
        GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT6, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
        GXSetNumTexGens(1);
        GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
        GXSetNumTevStages(1);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0_RAS);
        GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
        GXBegin(prim, GX_VTXFMT6, static_cast<u16>(nVertices_));
        for (u32 i = 0; i < nVertices_; ++i) {
            const VertexPosColorTexture& v = vertexList_[i];
            GXPosition3f32(v.pos_.x, v.pos_.y, v.pos_.z);
            GXColor4u8(v.colour_.R, v.colour_.G, v.colour_.B, v.colour_.A);
            GXTexCoord2f32(v.uv_.x, v.uv_.y);
        }
        GXEnd();
    }
    // Puts the channel back to the register source that Begin chose, so the per-vertex colour does
    // not outlast the batch.
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    // The array is not cleared; the next Add simply writes from slot 0 again.
    nVertices_ = 0;
}

}  // namespace Graphics
}  // namespace QZCore
