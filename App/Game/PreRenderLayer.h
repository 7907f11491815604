#pragma once
// Work that must run before anything is drawn in a frame: the render layer of priority 0 runs its entries
// in list order (the dancer's bitmaps first, then the HUD feedback videos).
#include <vector>

#include "App/Render/IRenderLayer.h"

namespace Game {

class PreRenderEntry {
public:
    virtual ~PreRenderEntry() {}
    virtual void Render() = 0;
};

class PreRenderLayer : public Render::IRenderLayer {
public:
    // Joins the global render layers at priority 0.
    PreRenderLayer();
    // Leaves them; the entries are their owners'.
    ~PreRenderLayer() override {}
    PreRenderLayer(const PreRenderLayer&) = delete;
    PreRenderLayer& operator=(const PreRenderLayer&) = delete;

    // At the front of the list when `atFront`, else at the back. The entry is not owned.
    void AddEntry(PreRenderEntry* entry, bool atFront);
    // Removes the first occurrence; null or an entry not listed does nothing.
    void RemoveEntry(PreRenderEntry* entry);
    // Runs every entry, first to last.
    void Render() override;

    const std::vector<PreRenderEntry*>& GetEntries() const { return renderList; }

private:
    std::vector<PreRenderEntry*> renderList;
};

}  // namespace Game
