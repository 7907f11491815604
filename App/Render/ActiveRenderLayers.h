#pragma once
#include <vector>

#include "App/Render/IRenderLayer.h"

namespace Render {

struct LayerEntry {
    IRenderLayer* player;
    RenderLayerPriority priority;
};

// The layers drawn each frame, in ascending priority; among equal priorities the layer added last is drawn
// first. The list does not own its layers. Main thread only.
class ActiveRenderLayers {
public:
    ActiveRenderLayers() {}
    // Layers still in the list are detached (their owner cleared), not destroyed.
    ~ActiveRenderLayers();
    ActiveRenderLayers(const ActiveRenderLayers&) = delete;
    ActiveRenderLayers& operator=(const ActiveRenderLayers&) = delete;

    // Inserts before the first layer of greater or equal priority. Add a layer only when it is not already
    // in the list (LayerExists tells).
    void AddLayer(IRenderLayer* layer, RenderLayerPriority priority);
    // Removes the first entry of the layer, if any, and clears its owner; null does nothing.
    void RemoveLayer(IRenderLayer* layer);
    bool LayerExists(IRenderLayer* layer) const;
    // Draws every layer in list order.
    void Tick();

private:
    std::vector<LayerEntry> layerList;
};

}  // namespace Render
