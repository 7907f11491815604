/*
 * Advances the dance video and has each frame split into one bitmap per dancer. ObjectTick waits
 * for the movie to load, runs SetUp until it succeeds, then on each tick applies queued renderer
 * requests, advances the movie and ticks the enabled dancers' renderers. DancerPreRender, entered
 * in the pre-render layer, fetches the split bitmaps, and RenderWii draws bitmap 0 as a column.
 * One number links a dancer's id, its split rectangle and its bitmap.
 */
#include "App/Game/DancerAtlasRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "App/Main/Globals.h"
#include "App/Music/MusicManager.h"
#include "App/Render/ActiveRenderLayers.h"
#include "App/VornProjects/VornProjectData.h"
#include "Core/CrossPlat/Core/IPlatApp.h"
#include "Core/CrossPlat/Display/IDevice.h"
#include "Core/CrossPlat/Display/IDisplayDevices.h"
#include "Core/CrossPlat/Graphics/IBinkToBitmapPlayer.h"
#include "Core/CrossPlat/Graphics/IRenderer2D.h"

namespace Game {

namespace {

const Render::RenderLayerPriority kDancerLayerPriority = 5;

QZCore::Display::IDevice* PrimaryDevice() {
    QZCore::Core::IPlatApp* app = Globals::App();
    if (app == nullptr || app->GetDisplayDevices() == nullptr) return nullptr;
    return app->GetDisplayDevices()->GetPrimaryDevice();
}

// Keeps a split rectangle inside the frame: rounding up may take it a pixel past an edge, and a mapping may
// name a place outside the frame.
void ClampToFrame(float limit, float& start, float& length) {
    // start is clamped first because the room left for length depends on it: with limit 640, start
    // 600 and length 50 give 600 and 40, while a start of 700 gives 640 and a length of 0.
    start = std::min(std::max(start, 0.0f), limit);
    length = std::min(std::max(length, 0.0f), limit - start);
}

}  // namespace

// ---- DancerPreRender ----

void DancerPreRender::NumberDancers(u32 n) {
    delete[] pBinkBitmapList_;
    numberDancers = n;
    // The trailing parentheses null every entry, which lets RenderWii tell that no picture has
    // been fetched yet.
    pBinkBitmapList_ = new QZCore::Graphics::IBitmap*[n]();
}

void DancerPreRender::Render() {
    if (pPlayer_ == nullptr || !pPlayer_->IsLoaded()) return;
    for (u32 i = 0; i < numberDancers; ++i) pBinkBitmapList_[i] = pPlayer_->GetBitmapRect(false, i);
    QZCore::Display::IDevice* device = PrimaryDevice();
    if (device == nullptr) return;
    QZCore::Graphics::IRenderer2D* renderer2D = device->GetRenderer2D();
    QZCore::Graphics::IRenderer3D* renderer3D = device->GetRenderer3D();
    for (DancerInfo& dancer : pParent_->GetDancers()) {
        if (pParent_->IsDancerDisabled(dancer.id_)) continue;
        for (ICustomDancerRenderer* renderer : dancer.renderer_) renderer->PreRender(renderer2D, renderer3D);
    }
}

// ---- DancerAtlasRenderer ----

DancerAtlasRenderer::DancerAtlasRenderer(Render::ActiveRenderLayers* pRenderLayers,
                                         QZCore::File::IFileSystem* pFileSystem,
                                         const VornProjects::VornProjectData* projectData,
                                         QZCore::Graphics::IBinkToBitmapPlayer* pBinkMovie,
                                         PreRenderLayer* pPreRenderLayer)
    : pRenderLayers_(pRenderLayers),
      pFileSystem_(pFileSystem),
      pMovie_(pBinkMovie),
      projectData_(projectData),
      pDancerPreRender(nullptr),
      pBinkRenderingLayer(pPreRenderLayer),
      addedLayer_(false),
      refusedVideo_(false) {
    (void)pFileSystem_;
}

DancerAtlasRenderer::~DancerAtlasRenderer() {
    if (!IsComplete()) Finalise();
    for (DancerInfo& dancer : dancerInfos_) dancer.DestroyRenderers();
    dancerInfos_.clear();
    // Requests that ObjectTick has not applied belong to no dancer, so their renderers are deleted
    // here.
    for (RendererInfo& pending : pendingRenderers_) delete pending.pRenderer_;
    pendingRenderers_.clear();
    // The render-layer base leaves the active layers.
}

void DancerAtlasRenderer::Finalise() {
    // Null both before SetUp and after an earlier Finalise, so repeated calls do nothing.
    if (pDancerPreRender == nullptr) return;
    if (pBinkRenderingLayer != nullptr) pBinkRenderingLayer->RemoveEntry(pDancerPreRender);
    delete pDancerPreRender;
    pDancerPreRender = nullptr;
}

bool DancerAtlasRenderer::IsDancerDisabled(u32 id) const {
    return std::find(disabledDancers_.begin(), disabledDancers_.end(), id) != disabledDancers_.end();
}

QZCore::Math::Rectangle<u32> DancerAtlasRenderer::ColumnRectangle(u32 deviceHeight, bool widescreen) {
    // A 480-wide column centred in a 640-wide space, so x is 80. Outside widescreen it loses a
    // quarter of its height and is centred vertically: a device height of 480 gives height 360 and
    // y 60.
    QZCore::Math::Rectangle<u32> rect(static_cast<u32>(0 + (640 - 480) * 0.5), 0, 480, deviceHeight);
    if (!widescreen) {
        rect.height = static_cast<u32>(deviceHeight * 0.75);
        rect.y = static_cast<u32>((deviceHeight - rect.height) * 0.5);
    }
    return rect;
}

void DancerAtlasRenderer::SetUp() {
    const u32 width = pMovie_->GetWidth();
    const u32 height = pMovie_->GetHeight();
    if (width == 0 || height == 0) {
        // Texture coordinates are fractions of the frame: a frame without pixels has none.
        if (!refusedVideo_) {
            // addedLayer_ stays false on this path, so ObjectTick comes back here on each tick;
            // refusedVideo_ keeps the message from repeating.
            std::printf("dancer: the dance video is %u x %u, no dancer is drawn\n", width, height);
            std::fflush(stdout);
            refusedVideo_ = true;
        }
        return;
    }
    pMovie_->SetAlphaEnabled(true);
    if (Globals::MusicManager() != nullptr) pMovie_->SetLevel(Globals::MusicManager()->GetLevel());

    pDancerPreRender = new DancerPreRender(this);
    pDancerPreRender->SetBinkMoviePlayer(pMovie_);
    if (pBinkRenderingLayer != nullptr) pBinkRenderingLayer->AddEntry(pDancerPreRender, true);

    const float W = static_cast<float>(width);
    const float H = static_cast<float>(height);
    const std::vector<VornProjects::AtlasMappingInfo> none;
    const std::vector<VornProjects::AtlasMappingInfo>& atlas = projectData_ != nullptr ? projectData_->atlasInfos : none;
    for (const VornProjects::AtlasMappingInfo& mapping : atlas) {
        dancerInfos_.emplace_back();
        DancerInfo& dancer = dancerInfos_.back();
        // The id is the mapping's index in the atlas and the depth is its negative: dancer 2 lies
        // at depth -2, so no two dancers share a depth.
        dancer.id_ = static_cast<u32>(dancerInfos_.size() - 1);
        const float depth = -static_cast<float>(dancer.id_);
        const float left = static_cast<float>(mapping.outputPosition.x);
        const float top = static_cast<float>(mapping.outputPosition.y);
        // outputScale is a percentage: a left of 100, a source width of 200 and a scale of 150 put
        // right at 100 + 1.5 * 200 = 400.
        const float right = left + (static_cast<float>(mapping.outputScale.x) / 100.0f) *
                                       static_cast<float>(mapping.sourceSize.x);
        const float bottom = top + (static_cast<float>(mapping.outputScale.y) / 100.0f) *
                                       static_cast<float>(mapping.sourceSize.y);
        dancer.dstPosTL_ = QZCore::Math::Vector3<float>(left, top, depth);
        dancer.dstPosTR_ = QZCore::Math::Vector3<float>(right, top, depth);
        dancer.dstPosBL_ = QZCore::Math::Vector3<float>(left, bottom, depth);
        dancer.dstPosBR_ = QZCore::Math::Vector3<float>(right, bottom, depth);
        dancer.renderer_.push_back(new DefaultRenderer(Globals::App(), nullptr, 0xFFFFFFFFu));
        const float u0 = static_cast<float>(mapping.sourcePosition.x) / W;
        const float v0 = static_cast<float>(mapping.sourcePosition.y) / H;
        const float u1 = static_cast<float>(mapping.sourcePosition.x + mapping.sourceSize.x) / W;
        const float v1 = static_cast<float>(mapping.sourcePosition.y + mapping.sourceSize.y) / H;
        dancer.srcUVTL_ = QZCore::Math::Vector2<float>(u0, v0);
        dancer.srcUVTR_ = QZCore::Math::Vector2<float>(u1, v0);
        dancer.srcUVBL_ = QZCore::Math::Vector2<float>(u0, v1);
        dancer.srcUVBR_ = QZCore::Math::Vector2<float>(u1, v1);
    }
    // Without an atlas the whole frame is one dancer filling the 640 x 480 space. It gets no
    // renderer here; RenderWii draws bitmap 0 without one.
    if (atlas.empty()) {
        dancerInfos_.emplace_back();
        DancerInfo& dancer = dancerInfos_.back();
        dancer.id_ = 0;
        dancer.dstPosTL_ = QZCore::Math::Vector3<float>(0.0f, 0.0f, 0.0f);
        dancer.dstPosTR_ = QZCore::Math::Vector3<float>(640.0f, 0.0f, 0.0f);
        dancer.dstPosBL_ = QZCore::Math::Vector3<float>(0.0f, 480.0f, 0.0f);
        dancer.dstPosBR_ = QZCore::Math::Vector3<float>(640.0f, 480.0f, 0.0f);
        dancer.srcUVTL_ = QZCore::Math::Vector2<float>(0.0f, 0.0f);
        dancer.srcUVTR_ = QZCore::Math::Vector2<float>(1.0f, 0.0f);
        dancer.srcUVBL_ = QZCore::Math::Vector2<float>(0.0f, 1.0f);
        dancer.srcUVBR_ = QZCore::Math::Vector2<float>(1.0f, 1.0f);
    }
    // From here on list position, split rectangle and bitmap number must agree. Ids were given in
    // rising order, so the sort keeps id i at index i.
    std::stable_sort(dancerInfos_.begin(), dancerInfos_.end());

    const u32 n = atlas.empty() ? 1u : static_cast<u32>(atlas.size());
    std::vector<QZCore::Math::Rectangle<float>> rects(n);
    for (u32 i = 0; i < n && i < dancerInfos_.size(); ++i) {
        DancerInfo& dancer = dancerInfos_[i];
        QZCore::Math::Rectangle<float>& rect = rects[i];
        // Must run before the coordinates are reset below. In a 640-pixel-wide frame, a mapping at
        // x 500 with width 200 has u from 0.78125 to 1.09375, hence x 500 and width 200, which the
        // clamp cuts to 140.
        rect.x = std::ceil(W * dancer.srcUVTL_.x);
        rect.y = std::ceil(H * dancer.srcUVTL_.y);
        rect.width = std::ceil(W * (dancer.srcUVBR_.x - dancer.srcUVTL_.x));
        rect.height = std::ceil(H * (dancer.srcUVBR_.y - dancer.srcUVTL_.y));
        ClampToFrame(W, rect.x, rect.width);
        ClampToFrame(H, rect.y, rect.height);
        // Each dancer is drawn from a bitmap of its own from now on.
        dancer.srcUVTL_ = QZCore::Math::Vector2<float>(0.0f, 0.0f);
        dancer.srcUVTR_ = QZCore::Math::Vector2<float>(1.0f, 0.0f);
        dancer.srcUVBL_ = QZCore::Math::Vector2<float>(0.0f, 1.0f);
        dancer.srcUVBR_ = QZCore::Math::Vector2<float>(1.0f, 1.0f);
    }
    pMovie_->SetupSplitCollection(n, rects.data());
    // The same n as the split, since DancerPreRender::Render asks for bitmaps 0 to n - 1.
    pDancerPreRender->NumberDancers(n);

    if (pRenderLayers_ != nullptr) pRenderLayers_->AddLayer(this, kDancerLayerPriority);
    // Set even without render layers, because ObjectTick reads it as the sign that SetUp is done;
    // a second SetUp would append the dancers again.
    addedLayer_ = true;
}

u32 DancerAtlasRenderer::ObjectTick(float delta) {
    if (pMovie_ == nullptr || !pMovie_->IsLoaded()) return 0;
    if (!addedLayer_) {
        SetUp();
        if (!addedLayer_) return 0;
    }
    // Applied after SetUp, so requests queued before the video loaded can find their dancers. They
    // run in order: one without append_ first deletes the dancer's current renderers, including
    // those added by earlier requests. SetUp gives each dancer a different id, so a renderer does
    // not end up with two owners.
    for (RendererInfo& request : pendingRenderers_) {
        for (DancerInfo& dancer : dancerInfos_) {
            if (dancer.id_ != request.id_) continue;
            if (!request.append_) dancer.DestroyRenderers();
            dancer.renderer_.push_back(request.pRenderer_);
        }
    }
    pendingRenderers_.clear();
    pMovie_->Advance(delta);
    for (DancerInfo& dancer : dancerInfos_) {
        // Disabled dancers keep their renderers, but these are neither ticked nor pre-rendered.
        if (IsDancerDisabled(dancer.id_)) continue;
        for (ICustomDancerRenderer* renderer : dancer.renderer_) renderer->Tick(delta);
    }
    return 0;
}

void DancerAtlasRenderer::RenderWii() {
    QZCore::Display::IDevice* device = PrimaryDevice();
    // Finalise deletes pDancerPreRender without removing this layer, so a draw can still arrive
    // after it.
    if (device == nullptr || pDancerPreRender == nullptr) return;
    QZCore::Graphics::IRenderer2D* renderer = device->GetRenderer2D();
    if (renderer == nullptr) return;
    // No picture before the first pre-render pass has fetched one.
    QZCore::Graphics::IBitmap* bitmap = pDancerPreRender->GetBitmap(0);
    if (bitmap == nullptr) return;
    renderer->Begin();
    renderer->SetAlphaBlend(QZCore::Graphics::IRendererBase::BLEND_PREMULT);
    renderer->SetBitmap(bitmap, 0);
    renderer->SetTextureFilterMode(0, QZCore::Graphics::PlatEffect::LINEAR);
    renderer->DrawBitmap(ColumnRectangle(device->GetHeight(), device->IsWidescreen()));
    renderer->End();
    // Leaves the device's renderer in plain alpha blending, not in the premultiplied mode used
    // above.
    renderer->SetAlphaBlend(QZCore::Graphics::IRendererBase::BLEND_ALPHA);
}

}  // namespace Game
