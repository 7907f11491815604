#pragma once
// What the Flash kit's fuzz targets share: the kit's system started once for the whole process, as it is in the
// game, by the game's own set-up (its page allocator among it).
#include "Core/CrossPlat/Scaleform/IScaleform.h"
#include "FlashKit/FlashKitHost.h"

namespace FlashKitFuzz {

// The game's set-up of the kit without a loader of the game's: the targets drive the kit's loader themselves.
class FuzzScaleform : public QZCore::Scaleform::IScaleform {
public:
    QZCore::Scaleform::Loader* CreateLoader(QZCore::File::IFileSystem&, QZCore::Scaleform::IRenderer&) const override {
        return nullptr;
    }
    void DestroyLoader(QZCore::Scaleform::Loader*) const override {}
};

// The most units of work one entry of a movie's code may spend here (an eighth of a second at the kit's rate, where
// a movie may ask for 20 s): an entry run to it takes about 0.1 s in the fuzz build, so that an input whose every
// call runs to it still ends well within run-fuzz.sh's 10 s, and a hang reported is a fault.
const unsigned kScriptLimit = 250000;

// Starts the kit's system the first time it is called, with the targets' script limit; it lives until the process
// ends.
inline void StartKit() {
    static FuzzScaleform* system = [] {
        GFxHost::SetScriptLimitCap(kScriptLimit);
        return new FuzzScaleform();
    }();
    (void)system;
}

}  // namespace FlashKitFuzz
