#pragma once
// The camera-vision service: segmentation and motion metrics over a camera's images.
namespace QZCore {
namespace Thread {
class IScheduler;
}
namespace Graphics {
class IGraphics;
class IRenderer2D;
}  // namespace Graphics
namespace QZCV {

class IVisionInput;
class ISegmentation;
class IMetrics;

class IVision {
public:
    virtual ISegmentation* CreateSegmentation(IVisionInput& input, Thread::IScheduler& scheduler,
                                              const Graphics::IGraphics& graphics, Graphics::IRenderer2D& renderer) = 0;
    virtual void DestroySegmentation(ISegmentation* segmentation) = 0;
    virtual IMetrics* CreateMetrics(IVisionInput& input, Thread::IScheduler& scheduler) = 0;
    virtual void DestroyMetrics(IMetrics* metrics) = 0;
    virtual ~IVision() {}
};

}  // namespace QZCV
}  // namespace QZCore
