/*
 * Draws a dancer as a textured quad and manages what the renderers share. A DancerInfo owns its
 * renderers and hands them on when moved; each renderer counts itself in gInstanceCount, which
 * decides when the shared camera picture is made and freed. DefaultRenderer::Render sets blending,
 * bitmap and effect, then leaves the geometry to RenderDancer. Bitmaps come from the global app's
 * graphics factory, which may be absent.
 */
#include "App/Game/CustomDancerRenderer.h"

#include <cmath>
#include <utility>

#include "App/Main/Globals.h"
#include "Core/CrossPlat/Core/IPlatApp.h"
#include "Core/CrossPlat/Graphics/IGraphics.h"
#include "Core/CrossPlat/Graphics/IRenderer3D.h"

namespace Game {

namespace {
QZCore::Graphics::IGraphics* Graphics() {
    return Globals::App() != nullptr ? Globals::App()->GetGraphics() : nullptr;
}
}  // namespace

// ---- DancerInfo ----

DancerInfo::DancerInfo(DancerInfo&& other) noexcept { *this = std::move(other); }

DancerInfo& DancerInfo::operator=(DancerInfo&& other) noexcept {
    // Without this check a self-move would delete the renderers and keep none.
    if (this == &other) return *this;
    DestroyRenderers();
    srcUVTL_ = other.srcUVTL_;
    srcUVTR_ = other.srcUVTR_;
    srcUVBL_ = other.srcUVBL_;
    srcUVBR_ = other.srcUVBR_;
    dstPosTL_ = other.dstPosTL_;
    dstPosTR_ = other.dstPosTR_;
    dstPosBL_ = other.dstPosBL_;
    dstPosBR_ = other.dstPosBR_;
    id_ = other.id_;
    // renderer_ is empty by now, so the swap leaves the source without renderers and its
    // destructor cannot delete those owned here.
    renderer_.swap(other.renderer_);
    return *this;
}

void DancerInfo::DestroyRenderers() {
    for (ICustomDancerRenderer* renderer : renderer_) delete renderer;
    // Cleared so that a later call, such as the one in the destructor, does not delete the same
    // renderers again.
    renderer_.clear();
}

// ---- CameraBitmapHolder ----

CameraBitmapHolder::CameraBitmapHolder(Input::VisionSystemWrapper* visionSystemWrapper)
    : visionSystemWrapper_(visionSystemWrapper), lastTimestamp_(0.0), changed_(false), rgbBitmap_(nullptr) {
    (void)visionSystemWrapper_;
    (void)lastTimestamp_;
    (void)changed_;
    // Without a graphics factory rgbBitmap_ stays null, and so does the result of GetBitmap.
    if (QZCore::Graphics::IGraphics* graphics = Graphics()) {
        rgbBitmap_ = graphics->CreateBitmap(640, 480, QZCore::Graphics::PIXELFORMAT_R8G8B8X8_CAMERA,
                                            QZCore::Graphics::MEMORYLOCATION_DEFAULT);
    }
}

CameraBitmapHolder::~CameraBitmapHolder() {
    QZCore::Graphics::IGraphics* graphics = Graphics();
    if (rgbBitmap_ != nullptr && graphics != nullptr) graphics->DestroyBitmap(rgbBitmap_);
}

// ---- ICustomDancerRenderer ----

u32 ICustomDancerRenderer::gInstanceCount = 0;
CameraBitmapHolder* ICustomDancerRenderer::gCameraBitmapHolder = nullptr;
QZCore::Graphics::IBitmap* ICustomDancerRenderer::gDistortionBitmap = nullptr;

ICustomDancerRenderer::ICustomDancerRenderer(QZCore::Core::IPlatApp* app,
                                             Input::VisionSystemWrapper* visionSystemWrapper)
    : pApp_(app), visionSystemWrapper_(visionSystemWrapper), visible_(true) {
    // Tested before the count is raised, so only the first live renderer makes the holder. When
    // the count falls back to zero the destructor nulls the pointer, and a later renderer can make
    // a new one.
    if (gInstanceCount == 0 && gCameraBitmapHolder == nullptr)
        gCameraBitmapHolder = new CameraBitmapHolder(visionSystemWrapper);
    ++gInstanceCount;
}

ICustomDancerRenderer::~ICustomDancerRenderer() {
    --gInstanceCount;
    if (gInstanceCount == 0) {
        delete gCameraBitmapHolder;
        gCameraBitmapHolder = nullptr;
    }
}

void ICustomDancerRenderer::DestroyDistortionBitmap() {
    if (gDistortionBitmap == nullptr) return;
    if (QZCore::Graphics::IGraphics* graphics = Graphics()) graphics->DestroyBitmap(gDistortionBitmap);
    gDistortionBitmap = nullptr;
}

void ICustomDancerRenderer::RenderDancer(DancerInfo* dancer, FrameInfo* frame, QZCore::Graphics::IRenderer3D* renderer,
                                         bool reflect) {
    using QZCore::Graphics::IRenderer3D;
    QZCore::Graphics::IGraphics* graphics = Graphics();
    const u32 colour = graphics != nullptr ? graphics->ColourToRGBA(QZCore::Graphics::Colour(255, 255, 255, 255))
                                           : 0xFFFFFFFFu;
    // Local copies, so mirroring does not alter the dancer's stored corners.
    QZCore::Math::Vector3<float> tl = dancer->dstPosTL_;
    QZCore::Math::Vector3<float> tr = dancer->dstPosTR_;
    QZCore::Math::Vector3<float> bl = dancer->dstPosBL_;
    QZCore::Math::Vector3<float> br = dancer->dstPosBR_;
    if (reflect) {
        // Mirrored about the figure's bottom: the picture shows upside down below the line at fraction t.
        const float h = std::fabs(dancer->dstPosBL_.y - dancer->dstPosTL_.y);
        const float t = (frame->dancerBoundsUVBR.y - dancer->srcUVTL_.y) / (dancer->srcUVBL_.y - dancer->srcUVTL_.y);
        // With top and bottom at y 100 and 300 and t 0.9, h is 200, the figure ends at y 280 and
        // bottom becomes 260. The top corners go to 460, so the row at t stays at 460 - 180 = 280.
        const float bottom = dancer->dstPosTL_.y + h * t - h * (1.0f - t);
        bl.y = bottom;
        br.y = bottom;
        tl.y = bottom + h;
        tr.y = bottom + h;
    }
    // Two triangles sharing the edge from top right to bottom left. Mirroring moves positions
    // only; each corner keeps its texture coordinates.
    const IRenderer3D::Vertex vertices[6] = {
        {tl, dancer->srcUVTL_, colour}, {tr, dancer->srcUVTR_, colour}, {bl, dancer->srcUVBL_, colour},
        {bl, dancer->srcUVBL_, colour}, {tr, dancer->srcUVTR_, colour}, {br, dancer->srcUVBR_, colour},
    };
    renderer->DrawTriangleList(vertices, 2);
}

// ---- DefaultRenderer ----

void DefaultRenderer::Render(DancerInfo* dancer, FrameInfo* frame, const QZCore::Graphics::BitmapCollection& bitmaps,
                             QZCore::Graphics::IRenderer3D* renderer, bool reflect) {
    renderer->SetAlphaBlend(QZCore::Graphics::IRendererBase::BLEND_PREMULT);
    // An empty collection binds a null bitmap, as there is no element 0 to read.
    renderer->SetBitmap(bitmaps.empty() ? nullptr : bitmaps[0], 0);
    // No platform effect of its own: the default one.
    if (pEffect_ == nullptr) renderer->SetDefaultEffect();
    RenderDancer(dancer, frame, renderer, reflect);
}

}  // namespace Game
