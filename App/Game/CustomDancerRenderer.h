#pragma once
// The dancer's drawing: one record per dancer of the dance video (where it sits in the video frame and where
// it is drawn), the base of a per-dancer renderer and the plain textured-quad renderer.
#include <vector>

#include "Core/CrossPlat/Graphics/BitmapCollection.h"
#include "Core/CrossPlat/Math/Vector.h"
#include "Core/CrossPlat/Util/TickableObject.h"
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Core {
class IPlatApp;
}
namespace Graphics {
class IBitmap;
class IRenderer2D;
class IRenderer3D;
class PlatEffect;
}  // namespace Graphics
}  // namespace QZCore
namespace Input {
class VisionSystemWrapper;
}

namespace Game {

class ICustomDancerRenderer;

// One dancer: texture coordinates of its corners in the bitmap it is drawn from, and screen positions (x, y,
// depth) of the same corners in a 640 x 480 space with y growing downwards. Owns its renderers.
struct DancerInfo {
    DancerInfo() : id_(0) {}
    ~DancerInfo() { DestroyRenderers(); }
    // Copies share nothing: a copy takes the renderers over (the list keeps dancers by value and sorts them).
    DancerInfo(DancerInfo&& other) noexcept;
    DancerInfo& operator=(DancerInfo&& other) noexcept;
    DancerInfo(const DancerInfo&) = delete;
    DancerInfo& operator=(const DancerInfo&) = delete;

    void DestroyRenderers();
    // Dancers order by identifier, compared unsigned.
    bool operator<(const DancerInfo& other) const { return id_ < other.id_; }

    QZCore::Math::Vector2<float> srcUVTL_, srcUVTR_, srcUVBL_, srcUVBR_;
    QZCore::Math::Vector3<float> dstPosTL_, dstPosTR_, dstPosBL_, dstPosBR_;
    u32 id_;
    std::vector<ICustomDancerRenderer*> renderer_;
};

// The camera picture the renderers share: a 640 x 480 camera-format bitmap made through the platform's
// graphics factory.
class CameraBitmapHolder {
public:
    explicit CameraBitmapHolder(Input::VisionSystemWrapper* visionSystemWrapper);
    ~CameraBitmapHolder();
    CameraBitmapHolder(const CameraBitmapHolder&) = delete;
    CameraBitmapHolder& operator=(const CameraBitmapHolder&) = delete;

    QZCore::Graphics::IBitmap* GetBitmap() const { return rgbBitmap_; }

private:
    Input::VisionSystemWrapper* visionSystemWrapper_;
    double lastTimestamp_;
    bool changed_;
    QZCore::Graphics::IBitmap* rgbBitmap_;
};

class ICustomDancerRenderer : public QZCore::Util::TickableObject {
public:
    // Texture-space bounds of the video's first frame and of the dancer's figure in the current frame.
    struct FrameInfo {
        QZCore::Math::Vector2<float> firstFrameBoundsUVTL;
        QZCore::Math::Vector2<float> firstFrameBoundsUVBR;
        u32 currentFrameNumber = 0;
        QZCore::Math::Vector2<float> dancerBoundsUVTL;
        QZCore::Math::Vector2<float> dancerBoundsUVBR;
    };

    // The first renderer made creates the shared camera picture holder.
    ICustomDancerRenderer(QZCore::Core::IPlatApp* app, Input::VisionSystemWrapper* visionSystemWrapper);
    // The last renderer gone deletes the holder.
    ~ICustomDancerRenderer() override;
    ICustomDancerRenderer(const ICustomDancerRenderer&) = delete;
    ICustomDancerRenderer& operator=(const ICustomDancerRenderer&) = delete;

    virtual void PreRender(QZCore::Graphics::IRenderer2D*, QZCore::Graphics::IRenderer3D*) {}
    virtual void Render(DancerInfo* dancer, FrameInfo* frame, const QZCore::Graphics::BitmapCollection& bitmaps,
                        QZCore::Graphics::IRenderer3D* renderer, bool reflect) = 0;
    virtual void SetVisible(bool visible) { visible_ = visible; }
    bool IsVisible() const { return visible_; }

    // Destroys the shared distortion bitmap, when there is one.
    static void DestroyDistortionBitmap();
    // Draws the dancer's quad, mirrored below the figure's bottom when `reflect` is set.
    static void RenderDancer(DancerInfo* dancer, FrameInfo* frame, QZCore::Graphics::IRenderer3D* renderer,
                             bool reflect);

    static u32 gInstanceCount;
    static CameraBitmapHolder* gCameraBitmapHolder;
    static QZCore::Graphics::IBitmap* gDistortionBitmap;

protected:
    QZCore::Core::IPlatApp* pApp_;
    Input::VisionSystemWrapper* visionSystemWrapper_;
    bool visible_;
};

// The plain renderer: the dancer's bitmap on a textured quad with premultiplied alpha.
class DefaultRenderer : public ICustomDancerRenderer {
public:
    DefaultRenderer(QZCore::Core::IPlatApp* app, Input::VisionSystemWrapper* visionSystemWrapper, u32 /*unused*/)
        : ICustomDancerRenderer(app, visionSystemWrapper), pEffect_(nullptr) {}
    void Render(DancerInfo* dancer, FrameInfo* frame, const QZCore::Graphics::BitmapCollection& bitmaps,
                QZCore::Graphics::IRenderer3D* renderer, bool reflect) override;

protected:
    u32 ObjectTick(float) override { return 0; }

private:
    QZCore::Graphics::PlatEffect* pEffect_;
};

}  // namespace Game
