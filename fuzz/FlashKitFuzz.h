#pragma once
// What the Flash kit's fuzz targets share: the kit's system started once for the whole process, as it is in the
// game, by the game's own set-up (its page allocator among it).
#include "Core/CrossPlat/Scaleform/IScaleform.h"

namespace FlashKitFuzz {

// The game's set-up of the kit without a loader of the game's: the targets drive the kit's loader themselves.
class FuzzScaleform : public QZCore::Scaleform::IScaleform {
public:
    QZCore::Scaleform::Loader* CreateLoader(QZCore::File::IFileSystem&, QZCore::Scaleform::IRenderer&) const override {
        return nullptr;
    }
    void DestroyLoader(QZCore::Scaleform::Loader*) const override {}
};

// Starts the kit's system the first time it is called; it lives until the process ends.
inline void StartKit() {
    static FuzzScaleform* system = new FuzzScaleform();
    (void)system;
}

}  // namespace FlashKitFuzz
