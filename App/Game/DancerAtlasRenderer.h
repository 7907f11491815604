#pragma once
// The dance video on screen. A video frame may hold several dancers side by side (an atlas); the project's
// atlas mappings say where each sits in the frame and where and how large it is drawn. Once the video has
// loaded, the renderer splits each frame into one bitmap per dancer (fetched by its pre-render entry before
// anything is drawn) and draws the first dancer as a column in the middle of the screen (layer 5).
#include <vector>

#include "App/Game/CustomDancerRenderer.h"
#include "App/Game/PreRenderLayer.h"
#include "App/Render/IRenderLayer.h"
#include "Core/CrossPlat/Math/Rectangle.h"
#include "Core/CrossPlat/Util/TickableObject.h"
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace File {
class IFileSystem;
}
namespace Graphics {
class IBinkToBitmapPlayer;
class IBitmap;
}  // namespace Graphics
}  // namespace QZCore
namespace Render {
class ActiveRenderLayers;
}
namespace VornProjects {
class VornProjectData;
}

namespace Game {

class DancerAtlasRenderer;

// Fetches the current video frame's bitmap of every dancer, then lets the dancers' renderers prepare.
class DancerPreRender : public PreRenderEntry {
public:
    explicit DancerPreRender(DancerAtlasRenderer* parent) : pParent_(parent) {}
    ~DancerPreRender() override { delete[] pBinkBitmapList_; }
    DancerPreRender(const DancerPreRender&) = delete;
    DancerPreRender& operator=(const DancerPreRender&) = delete;

    void SetBinkMoviePlayer(QZCore::Graphics::IBinkToBitmapPlayer* player) { pPlayer_ = player; }
    // Makes the n-entry bitmap list, every entry empty until the first pass.
    void NumberDancers(u32 n);
    void Render() override;

    u32 GetNumberDancers() const { return numberDancers; }
    // The bitmap of dancer i from the last pass; null before it or beyond the list.
    QZCore::Graphics::IBitmap* GetBitmap(u32 i) const {
        return pBinkBitmapList_ != nullptr && i < numberDancers ? pBinkBitmapList_[i] : nullptr;
    }

private:
    QZCore::Graphics::IBitmap** pBinkBitmapList_ = nullptr;
    QZCore::Graphics::IBinkToBitmapPlayer* pPlayer_ = nullptr;
    DancerAtlasRenderer* pParent_;
    u32 numberDancers = 0;
};

class DancerAtlasRenderer : public QZCore::Util::TickableObject, public Render::IRenderLayer {
public:
    // A queued change of a dancer's renderers: added to them (append_) or replacing them.
    struct RendererInfo {
        ICustomDancerRenderer* pRenderer_;
        u32 id_;
        bool append_;
    };

    // Registers nothing yet; the file system is kept but not used. None of the arguments is owned.
    DancerAtlasRenderer(Render::ActiveRenderLayers* pRenderLayers, QZCore::File::IFileSystem* pFileSystem,
                        const VornProjects::VornProjectData* projectData,
                        QZCore::Graphics::IBinkToBitmapPlayer* pBinkMovie, PreRenderLayer* pPreRenderLayer);
    ~DancerAtlasRenderer() override;
    DancerAtlasRenderer(const DancerAtlasRenderer&) = delete;
    DancerAtlasRenderer& operator=(const DancerAtlasRenderer&) = delete;

    // The render layer (priority 5): the first dancer's bitmap, 480 wide in the middle of the screen.
    void Render() override { RenderWii(); }

    bool IsDancerDisabled(u32 id) const;
    std::vector<DancerInfo>& GetDancers() { return dancerInfos_; }
    const DancerPreRender* GetPreRender() const { return pDancerPreRender; }
    bool IsSetUp() const { return addedLayer_; }

    // Where the first dancer is drawn on a display of that height: a column 480 wide from x 80, the whole
    // height on a widescreen display, three quarters of it centred on a 4:3 one.
    static QZCore::Math::Rectangle<u32> ColumnRectangle(u32 deviceHeight, bool widescreen);

protected:
    void Initialise() override { addedLayer_ = false; }
    void Finalise() override;
    u32 ObjectTick(float delta) override;

private:
    void SetUp();
    void RenderWii();

    Render::ActiveRenderLayers* pRenderLayers_;
    QZCore::File::IFileSystem* pFileSystem_;
    QZCore::Graphics::IBinkToBitmapPlayer* pMovie_;
    const VornProjects::VornProjectData* projectData_;
    std::vector<DancerInfo> dancerInfos_;
    std::vector<u32> disabledDancers_;
    std::vector<RendererInfo> pendingRenderers_;
    DancerPreRender* pDancerPreRender;
    PreRenderLayer* pBinkRenderingLayer;
    bool addedLayer_;
    bool refusedVideo_;
};

}  // namespace Game
