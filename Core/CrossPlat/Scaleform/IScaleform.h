#pragma once

namespace QZCore {
namespace File {
class IFileSystem;
}
namespace Scaleform {

class Loader;
class IRenderer;

// The platform's Flash player service: the factory of the Flash loader.
class IScaleform {
public:
    // The loader reads movie files through `files` and draws with `renderer`; given back through
    // DestroyLoader.
    virtual Loader* CreateLoader(File::IFileSystem& files, IRenderer& renderer) const = 0;
    virtual void DestroyLoader(Loader* loader) const = 0;
    virtual ~IScaleform() {}
};

}  // namespace Scaleform
}  // namespace QZCore
