#include "App/Render/ActiveRenderLayers.h"

#include <cstddef>

namespace Render {

IRenderLayer::~IRenderLayer() {
    if (owner) {
        owner->RemoveLayer(this);
        owner = nullptr;
    }
}

ActiveRenderLayers::~ActiveRenderLayers() {
    // A layer that outlives the list must not reach back into it from its destructor.
    for (LayerEntry& entry : layerList) {
        if (entry.player->owner == this) entry.player->owner = nullptr;
    }
}

void ActiveRenderLayers::AddLayer(IRenderLayer* layer, RenderLayerPriority priority) {
    auto it = layerList.begin();
    while (it != layerList.end() && it->priority < priority) ++it;
    layerList.insert(it, LayerEntry{layer, priority});
    layer->owner = this;
}

void ActiveRenderLayers::RemoveLayer(IRenderLayer* layer) {
    if (!layer) return;
    for (auto it = layerList.begin(); it != layerList.end(); ++it) {
        if (it->player == layer) {
            layerList.erase(it);
            layer->owner = nullptr;
            return;
        }
    }
}

bool ActiveRenderLayers::LayerExists(IRenderLayer* layer) const {
    if (!layer) return false;
    for (const LayerEntry& entry : layerList) {
        if (entry.player == layer) return true;
    }
    return false;
}

void ActiveRenderLayers::Tick() {
    // By index: a layer may remove itself or another layer while it draws.
    for (std::size_t i = 0; i < layerList.size(); ++i) layerList[i].player->Render();
}

}  // namespace Render
