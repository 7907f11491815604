#pragma once
// A named cache of image files served to Flash movies as "img://cache_" + name + "_" + file name.
//
// Each file is read once on the loader queue and stays compressed in memory; a fixed number of slots hold
// decoded pictures (bitmaps of JPEG files, or Flash textures of DXT1 files), reused least recently used
// first. A JPEG picture is decoded ahead of use on the general purpose queue (PreFetchImage) or at once on
// the main thread when a movie asks for it. A file must have the cache's image size; one that has not, is
// damaged (a texture that is not a DDS file of one whole DXT1 picture, a JPEG file libjpeg decodes only past
// damage), cannot be decoded or was not read is refused with a message naming it and never served.
//
// Everything runs on the main thread except the file reads and the prefetch decodes; completion is
// learned by polling in Tick. A read hands its bytes over when it completes, so the cache never shares an
// entry with a running read; a slot being decoded is not referenced by any entry until its decode is done.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Core/CrossPlat/Scaleform/ImageLoader.h"
#include "Core/CrossPlat/Thread/ITask.h"
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Graphics {
class IBitmap;
}
namespace Scaleform {
class Loader;
}
namespace Thread {
class TaskRunner;
}
}  // namespace QZCore

namespace Game {

class ImageCache : public QZCore::Scaleform::ImageLoader {
public:
    // One file of the cache.
    struct CacheData {
        u8* imageData = nullptr;  // the file's bytes, owned; null until the read has completed
        u32 imageDataSize = 0;
        s32 bitmap = -1;       // the slot holding the decoded picture, -1 when there is none
        bool refused = false;  // the file cannot be served (unreadable, damaged, undecodable or of the wrong size)
    };
    // One slot, in least-recently-used order in bitmapUsage_.
    struct BMUsage {
        u32 bitmap;
        std::string bitmapName;  // the file last prefetched into the slot
    };

    // Registers with the Flash loader (when there is one) for "img://cache_" + identity + "_*" and makes the
    // slots: bitmaps of imageWidth x imageHeight for a JPEG cache, empty texture slots for a DXT1 cache.
    ImageCache(QZCore::Scaleform::Loader* scaleformLoader, std::string identity, u32 imageWidth, u32 imageHeight,
               u32 cacheSize, bool useCMPR);
    // Waits for a decode in progress and for a read in progress (a read still queued is dropped).
    ~ImageCache() override;
    ImageCache(const ImageCache&) = delete;
    ImageCache& operator=(const ImageCache&) = delete;

    // Queues the file (an application file system path) to be read; a name queued or read already is
    // ignored.
    void Load(const std::string& fullFilename);
    // Once per frame: takes over completed reads and decodes, starts the next read.
    void Tick() { UpdateLoading(); }
    // True when no file is being read or waiting.
    bool UpdateLoading();
    bool IsLoaded() const;

    // Asks for a JPEG picture to be decoded ahead of use (one decode runs, one more request may wait: a
    // further request replaces the waiting one and answers false). True for a DXT1 cache.
    bool PreFetchImage(const std::string& imagename);
    // A DXT1 cache makes the texture of every file now, in name order; nothing for a JPEG cache.
    void PreFetchAll();
    // True once a prefetch has completed (always for a DXT1 cache).
    bool PrefetchedReady() const;
    // True when the picture is decoded in a slot (always for a DXT1 cache); with pushBack its slot becomes
    // the most recently used.
    bool IsImageAvailableNow(const std::string& imagename, bool pushBack);
    // The size reported to Flash for every picture; 0 x 0 reports the slot's own size.
    void SetTargetSize(u32 width, u32 height);
    // A movie's request for a picture that is not decoded is answered with an 8 x 8 green placeholder
    // instead of decoding it on the spot.
    void PreloadedOnly(bool preloadedOnly) { preloadedOnly_ = preloadedOnly; }

    // The Flash layer's request for an address of this cache.
    bool LoadImageLoaderImage(const std::string& imagename, ImageInfo& info) override;

    // What the cache holds, for its owners' checks and tests.
    const CacheData* FindEntry(const std::string& imagename) const;
    QZCore::Graphics::IBitmap* GetSlotBitmap(u32 slot) const {
        return slot < bitmaps_.size() ? bitmaps_[slot] : nullptr;
    }
    GTexture* GetSlotTexture(u32 slot) const {
        return slot < scaleformTextures_.size() ? scaleformTextures_[slot] : nullptr;
    }
    const std::vector<BMUsage>& GetUsage() const { return bitmapUsage_; }
    const std::string& GetListenerKey() const { return listenerKey_; }

private:
    typedef std::map<std::string, CacheData> Entries;

    // Starts reading the front of imagesLoading_.
    void Load();
    // Decodes one entry into a slot at once; false (with a message) when it cannot be served.
    bool Load(CacheData& entry, const std::string& name);
    bool CheckCompressedTexture(const CacheData& entry, const std::string& name, u32* offset);
    void Refuse(CacheData& entry, const std::string& name, const char* reason);
    // The slot to reuse: the least recently used one (never the one a prefetch is decoding into). It
    // becomes the most recently used and every entry that held it loses it.
    u32 SetSelected();
    // Starts the pending prefetch when nothing decodes and its file is in memory.
    void CheckPreFetch();
    // Makes the slot's usage entry the most recently used; false when the slot has none.
    bool MoveToBack(u32 slot);
    // The file name an address of this cache names: the text after listenerKey_ + "_" (leading white
    // space skipped) up to the next white space. Empty when the address is not one of this cache's.
    std::string NameFromAddress(const std::string& address) const;
    void Sleep(double seconds) const;

    QZCore::Scaleform::Loader* scaleformLoader_;
    QZCore::Thread::TaskRunner* loadingTaskRunner_;
    std::vector<std::string> imagesLoading_;
    QZCore::Thread::TaskRunner* decompressTaskRunner;
    Entries jpegs_;
    std::vector<GTexture*> scaleformTextures_;
    std::vector<QZCore::Graphics::IBitmap*> bitmaps_;
    QZCore::Graphics::IBitmap* greenBitmap;
    std::vector<BMUsage> bitmapUsage_;
    u32 imageWidth_;
    u32 imageHeight_;
    u32 cacheSize_;
    u32 targetWidth_;
    u32 targetHeight_;
    std::string identity_;
    std::string listenerKey_;
    s32 readyIndex;
    s32 pendingIndex;
    std::string pendingImageName;
    std::string pendingImageNameNext;
    bool preloadedOnly_;
    bool isCMPR;
};

}  // namespace Game

namespace Game {

// Reads one file of a cache on the loader queue into bytes of its own, which the cache takes over once the
// read is finished.
class ImageLoaderTask : public QZCore::Thread::ITask {
public:
    explicit ImageLoaderTask(const std::string& filename);
    // Frees bytes nobody took (a read whose cache went first).
    ~ImageLoaderTask() override;
    void Execute() override;
    // Nothing is read after this; a read in progress is waited for.
    void Abort() override;

    bool IsFinished() const { return isFinished_; }
    // Hands the bytes (null when the file could not be read, or was empty) to the caller, who frees them
    // with delete[].
    u8* TakeData(u32* size);

private:
    bool isFinished_;
    std::string filename_;
    u8* imageData_;
    u32 imageDataSize_;
    std::mutex readMutex_;
    bool aborted_;
};

// Decodes one JPEG entry of a cache into a slot's bitmap on the general purpose queue. The bitmap is
// written only when the picture has the slot's size and decoded without damage.
class ImageDecompressTask : public QZCore::Thread::ITask {
public:
    ImageDecompressTask(const ImageCache::CacheData& imageData, QZCore::Graphics::IBitmap* destBitmap, bool isCMPR,
                        u32 width, u32 height);
    void Execute() override;

    bool IsFinished() const { return isFinished_; }
    // The picture was decoded into the bitmap.
    bool Succeeded() const { return succeeded_; }
    // The size the file decoded to (0 x 0 when it could not be decoded).
    u32 GetDecodedWidth() const { return decodedWidth_; }
    u32 GetDecodedHeight() const { return decodedHeight_; }
    // libjpeg's first corrupt-data warning (empty when the data decoded whole).
    const std::string& GetDamage() const { return damage_; }

private:
    bool isFinished_;
    const ImageCache::CacheData& imageDataRef;
    QZCore::Graphics::IBitmap* destBitmap;
    bool isCMPR_;
    u32 width_;
    u32 height_;
    bool succeeded_;
    u32 decodedWidth_;
    u32 decodedHeight_;
    std::string damage_;
};

}  // namespace Game
