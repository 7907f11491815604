/*
 * Answers the Flash loader's requests for pictures held in memory. Once Initialise has registered
 * this object for the address pattern, a request reaches LoadImageLoaderImage, which strips the
 * address prefix, picks a container by name and lets it turn the rest of the key into a list
 * index. The manager owns its containers, while the bitmaps stay with their owners.
 */
#include "App/Game/SnapshotManager.h"

#include <cstdlib>

#include "App/Main/Globals.h"
#include "Core/CrossPlat/Graphics/IBitmap.h"
#include "Core/CrossPlat/Scaleform/Loader.h"

namespace Game {

namespace {
const char kSnapshotPrefix[] = "img://snapshot_";
// sizeof counts the closing null character, which is not part of the prefix.
const size_t kSnapshotPrefixLength = sizeof(kSnapshotPrefix) - 1;
}  // namespace

QZCore::Graphics::IBitmap* SnapshotContainer::GetBitmap(const std::string& loaderString) const {
    if (m_Bitmaps == nullptr || m_Bitmaps->empty()) return nullptr;
    if (loaderString.compare(0, m_Name.size(), m_Name) != 0) return nullptr;
    // The index follows the name and one separator character; a key that stops before the separator has
    // no index to read.
    if (loaderString.size() < m_Name.size() + 1) return nullptr;
    // For the container "round", the key "round_2" skips 5 + 1 characters and reads 2.
    const int index = std::atoi(loaderString.c_str() + m_Name.size() + 1);
    if (index < 0 || static_cast<size_t>(index) >= m_Bitmaps->size()) return nullptr;
    return (*m_Bitmaps)[static_cast<size_t>(index)];
}

SnapshotManager::~SnapshotManager() {
    // Unregisters before the containers go, so the loader is not left with a listener whose
    // containers are deleted.
    if (m_Loader != nullptr) m_Loader->UnregisterImageLoaderListener(this);
    for (SnapshotContainer* container : m_SnapshotContainers) delete container;
}

void SnapshotManager::Initialise() { Initialise(Globals::ScaleformLoader()); }

void SnapshotManager::Initialise(QZCore::Scaleform::Loader* loader) {
    // Once a loader is set, further calls are ignored, so one registration pairs with the one
    // removal in the destructor. After a call that got null, another may follow.
    if (m_Loader != nullptr) return;
    m_Loader = loader;
    if (m_Loader != nullptr) m_Loader->RegisterImageLoaderListener(std::string(kSnapshotPrefix) + "*", this);
}

void SnapshotManager::AddContainer(SnapshotContainer* container) {
    if (container != nullptr) m_SnapshotContainers.push_back(container);
}

void SnapshotManager::RemoveContainer(const std::string& name) {
    for (auto it = m_SnapshotContainers.begin(); it != m_SnapshotContainers.end(); ++it) {
        if ((*it)->GetName() == name) {
            delete *it;
            m_SnapshotContainers.erase(it);
            return;
        }
    }
}

bool SnapshotManager::HasContainer(const std::string& name) const {
    for (const SnapshotContainer* container : m_SnapshotContainers)
        if (container->GetName() == name) return true;
    return false;
}

bool SnapshotManager::LoadImageLoaderImage(const std::string& url, ImageInfo& info) {
    if (url.compare(0, kSnapshotPrefixLength, kSnapshotPrefix) != 0) return false;
    const std::string key = url.substr(kSnapshotPrefixLength);
    for (SnapshotContainer* container : m_SnapshotContainers) {
        if (key.compare(0, container->GetName().size(), container->GetName()) != 0) continue;
        info.isMemoryImage_ = true;
        QZCore::Graphics::IBitmap* bitmap = container->GetBitmap(key);
        // The first container whose name matches decides: a picture missing there ends the search,
        // and later containers are not tried.
        if (bitmap == nullptr) return false;
        info.memImage_ = bitmap;
        info.targetWidth_ = bitmap->GetSize().x;
        info.targetHeight_ = bitmap->GetSize().y;
        return true;
    }
    return false;
}

}  // namespace Game
