#pragma once
// Pictures the Flash screens show by address: the first player's profile pictures and the photographs of
// a round. Each named container lends a list of bitmaps (it owns none); the manager answers
// "img://snapshot_" + container name + one separator character + a decimal index, for example
// "img://snapshot_round_0". Main thread only.
#include <string>
#include <vector>

#include "Core/CrossPlat/Scaleform/ImageLoader.h"

namespace QZCore {
namespace Graphics {
class IBitmap;
}
namespace Scaleform {
class Loader;
}
}  // namespace QZCore

namespace Game {

class SnapshotContainer {
public:
    // The bitmaps stay their owner's; the list must outlive the container.
    SnapshotContainer(const std::string& name, const std::vector<QZCore::Graphics::IBitmap*>* bitmaps)
        : m_Name(name), m_Bitmaps(bitmaps) {}
    virtual ~SnapshotContainer() {}

    const std::string& GetName() const { return m_Name; }
    // The bitmap a key (name + separator + index) names, or null: a key that does not begin with the name, has
    // no separator after it, or whose index is negative or beyond the list gives none. An index with no
    // digits reads as 0.
    QZCore::Graphics::IBitmap* GetBitmap(const std::string& loaderString) const;

private:
    std::string m_Name;
    const std::vector<QZCore::Graphics::IBitmap*>* m_Bitmaps;
};

class SnapshotManager : public QZCore::Scaleform::ImageLoader {
public:
    SnapshotManager() {}
    // Leaves the Flash loader and deletes every container still held.
    ~SnapshotManager() override;
    SnapshotManager(const SnapshotManager&) = delete;
    SnapshotManager& operator=(const SnapshotManager&) = delete;

    // Registers with the global Flash loader (when there is one) for "img://snapshot_*".
    void Initialise();
    // The same with that loader.
    void Initialise(QZCore::Scaleform::Loader* loader);
    // Appends the container; the manager owns it from then on.
    void AddContainer(SnapshotContainer* container);
    // Deletes and removes the first container of exactly that name; nothing when there is none.
    void RemoveContainer(const std::string& name);
    bool HasContainer(const std::string& name) const;

    // The container is the first one whose name begins the address's key; its bitmap at that index is the
    // answer, at the bitmap's own size.
    bool LoadImageLoaderImage(const std::string& url, ImageInfo& info) override;

private:
    std::vector<SnapshotContainer*> m_SnapshotContainers;
    QZCore::Scaleform::Loader* m_Loader = nullptr;
};

}  // namespace Game
