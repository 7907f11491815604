#pragma once

namespace Render {

class ActiveRenderLayers;

// Lower priorities are drawn first.
typedef int RenderLayerPriority;

// Something drawn once per frame from the render layer list. A layer removes itself from its list when it
// is destroyed.
class IRenderLayer {
public:
    IRenderLayer() : owner(nullptr) {}
    virtual ~IRenderLayer();
    // Draws the layer for this frame.
    virtual void Render() = 0;

    // The list the layer is in, or null.
    ActiveRenderLayers* owner;
};

}  // namespace Render
