#pragma once
// The game's one Flash loader: owns the player's loader with the engine's states installed on it, creates and
// destroys movie definitions, answers "img://" image addresses through registered providers, and holds the
// global handler every movie call to the game passes through first.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Core/CrossPlat/Scaleform/ASValue.h"
#include "Core/CrossPlat/Scaleform/ImageLoader.h"

class GFxLoader;
class GFxMovieDef;
class GFxMovieView;
class GFxFontLib;

namespace QZCore {
namespace File {
class IFileSystem;
}
namespace Scaleform {

class IRenderer;
class Movie;
class QZFileOpener;
class QZLog;
class QZGFxImageLoader;
class InternalInterfaceHandler;

// The global receiver of movie calls (the screen manager).
class ExternalInterfaceHandler {
public:
    virtual ~ExternalInterfaceHandler() {}
    // True when handled.
    virtual bool ExternalInterfaceCallback(const std::string& name, const std::vector<ASValue>& args) = 0;
    GFxMovieView* pMovieView_ = nullptr;  // set only while a call is handled
};

class Loader {
public:
    Loader(File::IFileSystem& fileSystem, IRenderer& renderer);
    virtual ~Loader();
    Loader(const Loader&) = delete;
    Loader& operator=(const Loader&) = delete;

    // Never null: a movie the player cannot create stops the program.
    virtual GFxMovieDef* CreateMovie(const std::string& fileName, IRenderer& renderer) const;
    virtual void DestroyMovie(GFxMovieDef* def) const;
    virtual QZFileOpener* GetFileOpener() const;
    virtual void AddFontsFrom(Movie& movie) const;

    GFxLoader* GetGFxLoader() const { return gfxLoader_; }

    // Providers: each pattern (glob) names one provider; the first matching pattern in byte order answers.
    void RegisterImageLoaderListener(std::string pattern, ImageLoader* provider);
    // Removes every pattern of the provider.
    void UnregisterImageLoaderListener(ImageLoader* provider);

    // A texture over block-compressed pixels the caller keeps; given back with DestroyScaleformTexture.
    GTexture* CreateScaleformTextureFromRaw(unsigned char* data, u32 width, u32 height);
    void DestroyScaleformTexture(GTexture* texture);

    void RegisterGlobalExternalInterfaceHandler(ExternalInterfaceHandler* handler);
    bool GlobalExternalInterfaceCallback(GFxMovieView* view, const std::string& name, const std::vector<ASValue>& args);

    IRenderer& GetRenderer() const { return renderer_; }

private:
    GFxLoader* gfxLoader_;
    GFxFontLib* fontLib_;
    QZLog* qzLog_;
    QZFileOpener* qzFileOpener_;
    QZGFxImageLoader* qzImageLoader_;
    InternalInterfaceHandler* pInterfaceHandler_;
    IRenderer& renderer_;
};

}  // namespace Scaleform
}  // namespace QZCore
