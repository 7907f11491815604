/*
 * Sets up the Flash player's loader with the engine's states and carries requests both ways.
 * Loading a movie goes out through CreateMovie; image requests come back through
 * QZGFxImageLoader::LoadImage, which finds a provider by pattern and wraps its answer for the
 * player. Calls from movies arrive in InternalInterfaceHandler::Callback or
 * GlobalExternalInterfaceCallback, and both hand them to the one registered
 * ExternalInterfaceHandler with pMovieView_ set for that time. The provider registry is shared
 * between threads and guarded by a mutex.
 */
#include "Core/CrossPlat/Scaleform/Loader.h"

#include <cstdio>

#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/Graphics/IBitmap.h"
#include "Core/CrossPlat/Scaleform/LoaderStates.h"
#include "Core/CrossPlat/Scaleform/Movie.h"
#include "Core/CrossPlat/Scaleform/QZFile.h"
#include "Core/CrossPlat/Scaleform/ScaleformBridges.h"
#include "Core/CrossPlat/Util/WildCard.h"
#include "FlashKit/FlashKitHost.h"
#include "FlashKit/GFxMovie.h"

namespace QZCore {
namespace Scaleform {

Loader::Loader(File::IFileSystem& fileSystem, IRenderer& renderer)
    : gfxLoader_(nullptr),
      fontLib_(nullptr),
      qzLog_(nullptr),
      qzFileOpener_(nullptr),
      qzImageLoader_(nullptr),
      pInterfaceHandler_(nullptr),
      renderer_(renderer) {
    GFxFileOpener* defaultOpener = new GFxFileOpener();
    GFxZlibSupport* zlib = new GFxZlibSupport();
    GFxJpegSupport* jpeg = new GFxJpegSupport();
    gfxLoader_ = new GFxLoader(defaultOpener, zlib, jpeg);
    // The loader holds its own references to these, so the ones from new are given up here. States
    // kept in members stay referenced until the destructor.
    defaultOpener->Release();
    zlib->Release();
    jpeg->Release();
    qzImageLoader_ = new QZGFxImageLoader(fileSystem, gfxLoader_->GetImageCreator(), renderer);
    qzLog_ = new QZLog();
    gfxLoader_->SetState(GFxState::State_Log, qzLog_);
    qzFileOpener_ = new QZFileOpener(fileSystem);
    gfxLoader_->SetState(GFxState::State_FileOpener, qzFileOpener_->GetGFxFileOpener());
    gfxLoader_->SetState(GFxState::State_ImageLoader, qzImageLoader_);
    fontLib_ = new GFxFontLib();
    gfxLoader_->SetState(GFxState::State_FontLib, fontLib_);
    GFxPNGSupport* png = new GFxPNGSupport();
    gfxLoader_->SetState(GFxState::State_PNGSupport, png);
    png->Release();
}

Loader::~Loader() {
    qzImageLoader_->Release();
    delete qzFileOpener_;
    fontLib_->Release();
    qzLog_->Release();
    delete gfxLoader_;
    if (pInterfaceHandler_) pInterfaceHandler_->Release();
}

GFxMovieDef* Loader::CreateMovie(const std::string& fileName, IRenderer& renderer) const {
    gfxLoader_->SetState(GFxState::State_RenderConfig, renderer.GetRenderConfig());
    // Made before the load, so that what the player refuses during it can be read afterwards, for
    // the imports and for the movie itself.
    QZLog::Refusals refusals;
    GFxMovieDef* def = gfxLoader_->CreateMovie(fileName.c_str(), 0xC1, 0);
    if (def) {
        // Movies it imports that the kit refused: it plays without what they were to give.
        for (const QZLog::Refusals::Refusal& r : refusals.Get())
            std::printf("Flash: cannot load movie %s: %s (imported by %s)\n", r.movie.c_str(), r.reason.c_str(),
                        fileName.c_str());
        if (!refusals.Get().empty()) std::fflush(stdout);
        return def;
    }
    const std::string* why = refusals.ReasonFor(fileName);
    QZ_FATAL("Flash: cannot load movie %s: %s", fileName.c_str(), why ? why->c_str() : "the Flash kit gave no reason");
}

void Loader::DestroyMovie(GFxMovieDef* def) const {
    if (def) def->Release();
}

QZFileOpener* Loader::GetFileOpener() const { return qzFileOpener_; }

void Loader::AddFontsFrom(Movie& movie) const {
    // A movie still loading, or one whose load was aborted, adds nothing, and the call is not
    // repeated later.
    if (movie.GetMovieDef()) fontLib_->AddFontsFrom(movie.GetMovieDef(), true);
}

void Loader::RegisterImageLoaderListener(std::string pattern, ImageLoader* provider) {
    qzImageLoader_->Register(pattern, provider);
}

void Loader::UnregisterImageLoaderListener(ImageLoader* provider) { qzImageLoader_->Unregister(provider); }

GTexture* Loader::CreateScaleformTextureFromRaw(unsigned char* data, u32 width, u32 height) {
    GImage* image = new GImage();
    // The image only borrows the caller's pixels: DXT1 takes 8 bytes per 4x4 block, so 64 by 64
    // needs 2048. ClearData below lets go of them before the image is released, so they stay the
    // caller's.
    image->SetDataExternal(GImageBase::Image_DXT1, width, height, 0, data, 0, 0);
    GTexture* texture = renderer_.CreateScaleformTexture();
    if (texture) texture->InitTexture(image, 0);
    image->ClearData();
    image->Release();
    return texture;
}

void Loader::DestroyScaleformTexture(GTexture* texture) { renderer_.DestroyScaleformTexture(texture); }

void Loader::RegisterGlobalExternalInterfaceHandler(ExternalInterfaceHandler* handler) {
    // The old bridge is replaced, not retargeted. The handler itself is not owned and must outlive
    // its registration; a null handler leaves calls unanswered.
    if (pInterfaceHandler_) pInterfaceHandler_->Release();
    pInterfaceHandler_ = new InternalInterfaceHandler(handler);
    gfxLoader_->SetState(GFxState::State_ExternalInterface, pInterfaceHandler_);
}

// For callers that already have the arguments as ASValues. With no handler the answer is false,
// the same as for a call the handler declines.
bool Loader::GlobalExternalInterfaceCallback(GFxMovieView* view, const std::string& name,
                                             const std::vector<ASValue>& args) {
    if (!pInterfaceHandler_ || !pInterfaceHandler_->pHandler_) return false;
    ExternalInterfaceHandler* handler = pInterfaceHandler_->pHandler_;
    // Set while the call is handled: a call made inside it (the handler invoked a movie, whose code called
    // again) leaves it as the outer call had it.
    GFxMovieView* outer = handler->pMovieView_;
    handler->pMovieView_ = view;
    bool handled = handler->ExternalInterfaceCallback(name, args);
    handler->pMovieView_ = outer;
    return handled;
}

// ---- Image addresses -------------------------------------------------------------------------------------

QZGFxImageLoader::QZGFxImageLoader(File::IFileSystem& fileSystem, GFxImageCreator* imageCreator, IRenderer& renderer)
    : fileSystem_(fileSystem), pImageCreator_(imageCreator), pRenderer_(renderer) {}

void QZGFxImageLoader::Register(const std::string& pattern, ImageLoader* provider) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Registering a pattern again replaces its provider.
    imageLoaders_[pattern] = provider;
}

void QZGFxImageLoader::Unregister(ImageLoader* provider) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = imageLoaders_.begin(); it != imageLoaders_.end();) {
        if (it->second == provider) it = imageLoaders_.erase(it);
        else ++it;
    }
}

GImageInfoBase* QZGFxImageLoader::LoadImage(const char* url) {
    if (!url) return nullptr;
    ImageLoader* provider = nullptr;
    {
        // Held for the search alone: the provider is asked without it, so it may register or
        // unregister while it answers, which would otherwise lock this non-recursive mutex twice.
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& entry : imageLoaders_)
            if (Util::WildCard::Match(entry.first.c_str(), url) > 0) {
                provider = entry.second;
                break;
            }
    }
    if (!provider) return nullptr;
    ImageLoader::ImageInfo info;
    if (!provider->LoadImageLoaderImage(url, info)) return nullptr;
    if (info.isMemoryImage_) {
        if (!info.memImage_) return nullptr;
        GTexture* texture = pRenderer_.CreateScaleformTextureFromBitmap(info.memImage_);
        if (!texture) return nullptr;
        // Width and height fall back separately: a 256 by 128 bitmap with targets 100 and 0 shows
        // as 100 by 128.
        u32 w = info.targetWidth_ ? info.targetWidth_ : info.memImage_->GetSize().x;
        u32 h = info.targetHeight_ ? info.targetHeight_ : info.memImage_->GetSize().y;
        GImageInfo* result = new GImageInfo(texture, w, h);
        texture->Release();
        return result;
    }
    if (info.isScaleformImage_) return info.scaleformTex_ ? new GImageInfo(info.scaleformTex_, info.targetWidth_, info.targetHeight_) : nullptr;
    // Neither flag is set: the answer is a PNG file, decoded here and turned into the player's
    // image by the creator.
    GImage* image = GImage::ReadPng(info.pngFilename_.c_str());
    if (!image) return nullptr;
    GImageInfoBase* result = pImageCreator_ ? pImageCreator_->CreateImage(GFxImageCreateInfo(image, pRenderer_.GetRenderConfig())) : nullptr;
    image->Release();
    return result;
}

void InternalInterfaceHandler::Callback(GFxMovieView* view, const char* methodName, const GFxValue* args, UInt argCount) {
    std::vector<ASValue> values;
    // Copied into ASValues before the handler runs; a null array gives an empty list whatever the
    // count.
    for (UInt i = 0; i < argCount && args; ++i) values.push_back(ASValue(args[i]));
    bool handled = false;
    if (pHandler_) {
        GFxMovieView* outer = pHandler_->pMovieView_;
        pHandler_->pMovieView_ = view;
        handled = pHandler_->ExternalInterfaceCallback(methodName ? methodName : "", values);
        pHandler_->pMovieView_ = outer;
    }
    // Nobody answers it: the movie's call keeps the kit's default answer.
    if (!handled) GFxHost::NoteCallNotTaken(view);
}

}  // namespace Scaleform
}  // namespace QZCore
