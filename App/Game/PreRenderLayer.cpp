/*
 * Keeps an ordered list of borrowed entries and runs them front to back each time the layer is
 * rendered.
 */
#include "App/Game/PreRenderLayer.h"

#include <algorithm>

#include "App/Main/Globals.h"
#include "App/Render/ActiveRenderLayers.h"

namespace Game {

PreRenderLayer::PreRenderLayer() {
    if (Globals::ActiveRenderLayers() != nullptr) Globals::ActiveRenderLayers()->AddLayer(this, 0);
}

void PreRenderLayer::AddEntry(PreRenderEntry* entry, bool atFront) {
    if (atFront) {
        renderList.insert(renderList.begin(), entry);
    } else {
        renderList.push_back(entry);
    }
}

void PreRenderLayer::RemoveEntry(PreRenderEntry* entry) {
    if (entry == nullptr) return;
    std::vector<PreRenderEntry*>::iterator found = std::find(renderList.begin(), renderList.end(), entry);
    if (found != renderList.end()) renderList.erase(found);
}

void PreRenderLayer::Render() {
    // The loop walks the live vector, so an entry must not add or remove entries from inside its
    // own Render.
    for (PreRenderEntry* entry : renderList) entry->Render();
}

}  // namespace Game
