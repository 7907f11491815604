#pragma once
// The loader's states on the player's side: the image loader with its provider registry and the global
// movie-call bridge. Only the media layer includes this header.
#include "Core/CrossPlat/Scaleform/Loader.h"
#include "FlashKit/GFxLoader.h"

namespace QZCore {
namespace Scaleform {

class QZGFxImageLoader : public GFxImageLoader {
public:
    QZGFxImageLoader(File::IFileSystem& fileSystem, GFxImageCreator* imageCreator, IRenderer& renderer);
    GImageInfoBase* LoadImage(const char* url) override;

    File::IFileSystem& GetFileSystem() const { return fileSystem_; }
    void Register(const std::string& pattern, ImageLoader* provider);
    void Unregister(ImageLoader* provider);

private:
    File::IFileSystem& fileSystem_;
    GFxImageCreator* pImageCreator_;
    IRenderer& pRenderer_;
    // Providers register from game code while movies may ask for images on the loader's thread.
    std::mutex mutex_;
    std::map<std::string, ImageLoader*> imageLoaders_;
};

class InternalInterfaceHandler : public GFxExternalInterface {
public:
    explicit InternalInterfaceHandler(ExternalInterfaceHandler* handler) : pHandler_(handler) {}
    void Callback(GFxMovieView* view, const char* methodName, const GFxValue* args, UInt argCount) override;
    ExternalInterfaceHandler* pHandler_;
};

}  // namespace Scaleform
}  // namespace QZCore
