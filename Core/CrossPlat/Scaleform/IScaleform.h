#pragma once
#include "Core/CrossPlat/Util/Types.h"

class GSystem;

namespace QZCore {
namespace File {
class IFileSystem;
}
namespace Scaleform {

class Loader;
class IRenderer;
class QZAllocator;

// The platform's Flash player service: starts the player's memory system on the engine's page allocator
// and makes the Flash loader. One at a time.
class IScaleform {
public:
    IScaleform();
    // The loader reads movie files through `files` and draws with `renderer`; given back through DestroyLoader.
    virtual Loader* CreateLoader(File::IFileSystem& files, IRenderer& renderer) const = 0;
    virtual void DestroyLoader(Loader* loader) const = 0;
    virtual ~IScaleform();
    IScaleform(const IScaleform&) = delete;
    IScaleform& operator=(const IScaleform&) = delete;

protected:
    QZAllocator* allocator_;
    GSystem* gfxSystem_;
};

}  // namespace Scaleform
}  // namespace QZCore
