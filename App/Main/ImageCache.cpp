/*
 * Reads picture files in the background and keeps their bytes, JPEG or DXT1, while a fixed number
 * of slots hold the pictures ready to draw. Load queues a name and UpdateLoading, which has to be
 * called repeatedly, collects each finished read or decode and starts the next. A picture gets its
 * slot either ahead of time, on a worker through PreFetchImage, or at the moment Scaleform asks
 * for it through LoadImageLoaderImage. Both ways take the slot from SetSelected, which reuses the
 * one at the front of bitmapUsage_, the longest unused. The cache takes no lock around its own
 * lists, so its methods belong on one thread; the two tasks carry the work done elsewhere.
 */
#include "App/Main/ImageCache.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <thread>

#include "App/File/AppFileSystem.h"
#include "App/Main/Globals.h"
#include "Core/CrossPlat/ByteStream/WholeBufferedFileReader.h"
#include "Core/CrossPlat/Core/IPlatApp.h"
#include "Core/CrossPlat/Graphics/IBitmap.h"
#include "Core/CrossPlat/Graphics/IGraphics.h"
#include "Core/CrossPlat/Graphics/Image.h"
#include "Core/CrossPlat/Memory/Policy.h"
#include "Core/CrossPlat/Scaleform/Loader.h"
#include "Core/CrossPlat/Thread/TaskRunner.h"
#include "Core/CrossPlat/Timer/ITimer.h"

namespace Game {

namespace {

using QZCore::Graphics::IBitmap;

// Gives null before the application exists, so callers test the result and can run without
// graphics.
QZCore::Graphics::IGraphics* Graphics() { return Globals::App() != nullptr ? Globals::App()->GetGraphics() : nullptr; }

// Bytes of DXT1 data for a picture: 8 bytes per block of 4 x 4 pixels (w x h / 2 for whole blocks).
u64 CompressedSize(u32 width, u32 height) {
    // Part blocks count as whole ones: 5 x 5 pixels take 2 x 2 blocks, 32 bytes, and 256 x 256
    // take 64 x 64 blocks, 32768 bytes. Widening to 64 bits before adding 3 keeps the sum and the
    // product from wrapping.
    return ((static_cast<u64>(width) + 3) / 4) * ((static_cast<u64>(height) + 3) / 4) * 8;
}

// Room for a refusal's reason, libjpeg's longest message (JMSG_LENGTH_MAX, 200) included.
const size_t kJpegReasonRoom = 256;

// The cast holds because CheckPreFetch, which fills decompressTaskRunner, gives it an
// ImageDecompressTask.
ImageDecompressTask* DecompressTask(QZCore::Thread::TaskRunner* runner) {
    return static_cast<ImageDecompressTask*>(runner->GetTask());
}

}  // namespace

// ---- ImageLoaderTask ----

ImageLoaderTask::ImageLoaderTask(const std::string& filename)
    : ITask("ImageLoaderTask"),
      isFinished_(false),
      filename_(filename),
      imageData_(nullptr),
      imageDataSize_(0),
      aborted_(false) {}

// Frees bytes that nobody collected; after TakeData the pointer is null and this does nothing.
ImageLoaderTask::~ImageLoaderTask() { delete[] imageData_; }

// Holds the mutex for the whole read, which is what makes Abort wait for a read in progress. A
// missing or empty file leaves the data null, and UpdateLoading takes that as the sign of failure.
void ImageLoaderTask::Execute() {
    std::lock_guard<std::mutex> lock(readMutex_);
    if (!aborted_) {
        QZCore::ByteStream::WholeBufferedFileReader reader(*Globals::FileSystem(), filename_, nullptr,
                                                           QZCore::Memory::Policies::Normal());
        const u64 length = reader.GetLength();
        if (reader.GetBuffer() != nullptr && length > 0) {
            // The bytes are copied into an array of the task's own, so they outlive the local
            // reader.
            imageData_ = new u8[static_cast<size_t>(length)];
            std::memcpy(imageData_, reader.GetBuffer(), static_cast<size_t>(length));
            imageDataSize_ = static_cast<u32>(length);
        }
    }
    // Set for an aborted or failed read too, so that whoever polls the task is not left waiting.
    isFinished_ = true;
}

// Returns at once if the read has not begun, and Execute then skips the file; otherwise it blocks
// until the running read has let go of the mutex.
void ImageLoaderTask::Abort() {
    std::lock_guard<std::mutex> lock(readMutex_);
    aborted_ = true;
}

// Hands the array over to the caller, who must free it with delete[]. A second call gives null and
// size 0. It takes no lock, so it may be called only after the read has finished, as UpdateLoading
// does.
u8* ImageLoaderTask::TakeData(u32* size) {
    u8* data = imageData_;
    *size = imageDataSize_;
    imageData_ = nullptr;
    imageDataSize_ = 0;
    return data;
}

// ---- ImageDecompressTask ----

ImageDecompressTask::ImageDecompressTask(const ImageCache::CacheData& imageData, IBitmap* bitmap, bool isCMPR,
                                         u32 width, u32 height)
    : ITask("ImageDecompressTask"),
      isFinished_(false),
      imageDataRef(imageData),
      destBitmap(bitmap),
      isCMPR_(isCMPR),
      width_(width),
      height_(height),
      succeeded_(false),
      decodedWidth_(0),
      decodedHeight_(0) {}

// Runs on a worker and writes to the slot's bitmap only if the picture decoded without warnings
// and has exactly the cache's size. The decoded size and the first warning are kept so that
// UpdateLoading can say why a picture failed: a 128 x 128 file in a 256 x 256 cache leaves
// succeeded_ false with 128 and 128, while a width of 0 means that nothing was decoded.
void ImageDecompressTask::Execute() {
    QZCore::Graphics::Image* image =
        isCMPR_ ? nullptr
                : QZCore::Graphics::Image::ReadJpeg(imageDataRef.imageData, imageDataRef.imageDataSize, nullptr);
    if (image != nullptr) {
        decodedWidth_ = image->GetWidth();
        decodedHeight_ = image->GetHeight();
        damage_ = image->GetFirstWarning();
        if (image->GetWarnings() == 0 && decodedWidth_ == width_ && decodedHeight_ == height_ && destBitmap != nullptr) {
            image->ToBitmap(destBitmap);
            succeeded_ = true;
        }
    }
    isFinished_ = true;
    delete image;
}

// ---- ImageCache ----

ImageCache::ImageCache(QZCore::Scaleform::Loader* scaleformLoader, std::string identity, u32 imageWidth,
                       u32 imageHeight, u32 cacheSize, bool useCMPR)
    : scaleformLoader_(scaleformLoader),
      loadingTaskRunner_(nullptr),
      decompressTaskRunner(nullptr),
      greenBitmap(nullptr),
      imageWidth_(imageWidth),
      imageHeight_(imageHeight),
      cacheSize_(cacheSize),
      targetWidth_(0),
      targetHeight_(0),
      identity_(identity),
      listenerKey_("img://cache_" + identity),
      readyIndex(-1),
      pendingIndex(-1),
      preloadedOnly_(false),
      isCMPR(useCMPR) {
    if (scaleformLoader_ != nullptr) scaleformLoader_->RegisterImageLoaderListener(listenerKey_ + "_*", this);
    QZCore::Graphics::IGraphics* graphics = Graphics();
    // A slot number indexes bitmaps_ or scaleformTextures_, depending on isCMPR, so a slot without
    // a picture still needs its null entry. The usage list starts as 0, 1, 2 and so on, which
    // makes slot 0 the first to be filled.
    for (u32 i = 0; i < cacheSize_; ++i) {
        if (isCMPR) {
            scaleformTextures_.push_back(nullptr);
        } else {
            bitmaps_.push_back(graphics != nullptr ? graphics->CreateBitmap(static_cast<int>(imageWidth_),
                                                                            static_cast<int>(imageHeight_),
                                                                            QZCore::Graphics::PIXELFORMAT_R8G8B8X8,
                                                                            QZCore::Graphics::MEMORYLOCATION_DEFAULT)
                                                   : nullptr);
        }
        bitmapUsage_.push_back(BMUsage{i, std::string()});
    }
    std::printf("image cache %s: %u %s slots of %u x %u\n", identity_.c_str(), cacheSize_, isCMPR ? "texture" : "bitmap",
                imageWidth_, imageHeight_);
    std::fflush(stdout);
    // A small green picture, which LoadImageLoaderImage shows in place of one without a slot when
    // preloadedOnly_ is set.
    if (graphics != nullptr) {
        greenBitmap = graphics->CreateBitmap(8, 8, QZCore::Graphics::PIXELFORMAT_R8G8B8X8,
                                             QZCore::Graphics::MEMORYLOCATION_DEFAULT);
        if (greenBitmap != nullptr && greenBitmap->Lock(QZCore::Graphics::LockMode_WriteNew)) {
            greenBitmap->Clear(QZCore::Graphics::Colour::Green);
            greenBitmap->Unlock();
        }
    }
}

// Stops both kinds of background work first, then frees what they were using. The graphics service
// and the Scaleform loader must still exist here, because they destroy the bitmaps and textures
// they created.
ImageCache::~ImageCache() {
    // The runner tells the read to stop (waiting for one in progress); the queue deletes it once it is done.
    delete loadingTaskRunner_;
    loadingTaskRunner_ = nullptr;
    // A decode in progress reads an entry's bytes and writes to a slot's bitmap, so it has to end
    // before either is freed.
    if (decompressTaskRunner != nullptr) {
        while (!decompressTaskRunner->IsFinished()) Sleep(0.1);
        delete decompressTaskRunner;
        decompressTaskRunner = nullptr;
    }
    // Unregistering comes before the pictures are destroyed, so the loader no longer has this
    // listener to ask for them.
    if (scaleformLoader_ != nullptr) scaleformLoader_->UnregisterImageLoaderListener(this);
    for (auto& entry : jpegs_) {
        delete[] entry.second.imageData;
        entry.second.imageData = nullptr;
    }
    QZCore::Graphics::IGraphics* graphics = Graphics();
    for (IBitmap* bitmap : bitmaps_) {
        if (bitmap != nullptr && graphics != nullptr) graphics->DestroyBitmap(bitmap);
    }
    for (GTexture* texture : scaleformTextures_) {
        if (texture != nullptr && scaleformLoader_ != nullptr) scaleformLoader_->DestroyScaleformTexture(texture);
    }
    if (greenBitmap != nullptr && graphics != nullptr) graphics->DestroyBitmap(greenBitmap);
}

// Without an application or timer it merely yields, which still lets the worker proceed while the
// destructor waits.
void ImageCache::Sleep(double seconds) const {
    const QZCore::Core::IPlatApp* app = Globals::App();
    if (app != nullptr && app->GetTimer() != nullptr) {
        app->GetTimer()->Sleep(seconds);
    } else {
        std::this_thread::yield();
    }
}

// ---- reading files ----

void ImageCache::Load(const std::string& fullFilename) {
    // A name is accepted once. One that is queued, read or refused is ignored, so a refused file
    // is not read again by asking for it anew.
    if (std::find(imagesLoading_.begin(), imagesLoading_.end(), fullFilename) != imagesLoading_.end()) return;
    if (jpegs_.count(fullFilename) != 0) return;
    imagesLoading_.push_back(fullFilename);
    // With a read already running the name just waits in the list, and UpdateLoading starts it in
    // its turn.
    if (loadingTaskRunner_ == nullptr) Load();
}

// Starts reading the first queued name. No read may be running, since the runner pointer is
// overwritten. The name stays at the front until UpdateLoading has collected the bytes, which is
// how that method knows whose they are.
void ImageCache::Load() {
    if (imagesLoading_.empty()) return;
    const std::string& name = imagesLoading_.front();
    // The entry exists from the start of the read, so lookups can find a file whose bytes are
    // still to come.
    jpegs_.insert(std::make_pair(name, CacheData()));
    loadingTaskRunner_ = new QZCore::Thread::TaskRunner(new ImageLoaderTask(name), Globals::FileLoaderQueue());
}

// Does one step without waiting and returns true once no read is running or queued; a decode in
// progress does not count. With A and B queued, the call that finds A finished stores it, starts B
// and returns false, and the call that finds B finished returns true.
bool ImageCache::UpdateLoading() {
    if (loadingTaskRunner_ != nullptr) {
        // An unfinished read ends the call here, so a finished decode is collected by a later
        // call, once that read is done.
        if (!loadingTaskRunner_->IsFinished()) return false;
        // A copy, because the erase below destroys the string in the list while the name is still
        // needed for the messages.
        const std::string name = imagesLoading_.front();
        CacheData& entry = jpegs_[name];
        // The entry now owns the bytes and keeps them until the cache is destroyed, so a picture
        // that loses its slot can be decoded again without another read.
        entry.imageData = static_cast<ImageLoaderTask*>(loadingTaskRunner_->GetTask())->TakeData(&entry.imageDataSize);
        delete loadingTaskRunner_;
        loadingTaskRunner_ = nullptr;
        imagesLoading_.erase(imagesLoading_.begin());
        if (entry.imageData != nullptr) {
            std::printf("image cache %s: read %s (%u bytes)\n", identity_.c_str(), name.c_str(), entry.imageDataSize);
            std::fflush(stdout);
        } else {
            Refuse(entry, name, "it is missing or empty");
        }
        // A prefetch that was waiting for these bytes can start now.
        CheckPreFetch();
    }
    // The results are copied out before the runner is deleted, since its task must not be touched
    // after that.
    if (decompressTaskRunner != nullptr && decompressTaskRunner->IsFinished()) {
        ImageDecompressTask* task = DecompressTask(decompressTaskRunner);
        const bool succeeded = task->Succeeded();
        const u32 width = task->GetDecodedWidth();
        const u32 height = task->GetDecodedHeight();
        const std::string damage = task->GetDamage();
        delete decompressTaskRunner;
        decompressTaskRunner = nullptr;
        // pendingImageName still names the decoded picture: requests for other pictures made
        // during the decode went to pendingImageNameNext.
        CacheData& entry = jpegs_[pendingImageName];
        if (succeeded) {
            entry.bitmap = pendingIndex;
        } else {
            char reason[kJpegReasonRoom];
            if (width == 0) {
                std::snprintf(reason, sizeof(reason), "it is not a JPEG picture that can be decoded");
            } else if (!damage.empty()) {
                std::snprintf(reason, sizeof(reason), "its picture data are damaged (%s)", damage.c_str());
            } else {
                std::snprintf(reason, sizeof(reason), "%u x %u pixels, the cache holds %u x %u", width, height,
                              imageWidth_, imageHeight_);
            }
            Refuse(entry, pendingImageName, reason);
            // The bitmap was not filled, so its slot gives up the name that CheckPreFetch wrote
            // there.
            for (BMUsage& usage : bitmapUsage_) {
                if (static_cast<s32>(usage.bitmap) == pendingIndex) usage.bitmapName.clear();
            }
        }
        // Set after a refusal as well, so PrefetchedReady turns true with the first finished
        // decode, whatever its outcome. It has to be copied before pendingIndex is reset.
        readyIndex = pendingIndex;
        pendingImageName = pendingImageNameNext;
        // Back to -1, so SetSelected no longer holds the slot back and the next prefetch may use
        // it.
        pendingIndex = -1;
        pendingImageNameNext.clear();
        CheckPreFetch();
    }
    if (!imagesLoading_.empty()) {
        Load();
        return false;
    }
    return true;
}

// Both tests belong together: a name stays listed until its read is collected. Refused files count
// as loaded.
bool ImageCache::IsLoaded() const { return loadingTaskRunner_ == nullptr && imagesLoading_.empty(); }

// Marks the entry for good: nothing here clears the mark, and Load and CheckPreFetch pass such a
// file over instead of decoding it again.
void ImageCache::Refuse(CacheData& entry, const std::string& name, const char* reason) {
    entry.refused = true;
    std::fprintf(stderr, "ImageCache %s: %s is refused: %s\n", identity_.c_str(), name.c_str(), reason);
}

// ---- slots ----

u32 ImageCache::SetSelected() {
    // Takes the slot at the front of the usage list and moves it to the back: with the order 0, 1,
    // 2 it returns 0 and leaves 1, 2, 0. The list must hold at least one slot.
    size_t pick = 0;
    // The slot a prefetch decodes into is being written on another thread: it is never handed out twice.
    if (decompressTaskRunner != nullptr && bitmapUsage_.size() > 1 &&
        static_cast<s32>(bitmapUsage_[0].bitmap) == pendingIndex) {
        // With the order 2, 0, 1 and a decode running into slot 2, slot 0 is taken instead and 2,
        // 1, 0 remains.
        pick = 1;
    }
    const BMUsage chosen = bitmapUsage_[pick];
    bitmapUsage_.erase(bitmapUsage_.begin() + static_cast<std::ptrdiff_t>(pick));
    bitmapUsage_.push_back(chosen);
    // Whoever had the slot loses it; otherwise the old name would go on showing the new picture.
    // Its bytes stay, so it can be decoded again.
    for (auto& entry : jpegs_) {
        if (entry.second.bitmap == static_cast<s32>(chosen.bitmap)) entry.second.bitmap = -1;
    }
    return chosen.bitmap;
}

// Marks a slot as just used, which puts it last in line for SetSelected. False means that the list
// has no such slot.
bool ImageCache::MoveToBack(u32 slot) {
    for (size_t i = 0; i < bitmapUsage_.size(); ++i) {
        if (bitmapUsage_[i].bitmap == slot) {
            // Copied before the erase, which would leave a reference pointing at another element.
            const BMUsage usage = bitmapUsage_[i];
            bitmapUsage_.erase(bitmapUsage_.begin() + static_cast<std::ptrdiff_t>(i));
            bitmapUsage_.push_back(usage);
            return true;
        }
    }
    return false;
}

// Sets the offset only when every test passes; otherwise the entry is refused with the first
// reason found. The length is tested first because the later tests read header bytes, which a
// shorter file does not have.
bool ImageCache::CheckCompressedTexture(const CacheData& entry, const std::string& name, u32* offset) {
    // A DDS file of one DXT1 picture of the cache's size: "DDS ", then the header (its size, 124, first), then
    // the blocks from byte 4 + 124. Little-endian throughout.
    const u32 kHeaderSize = 124;
    const u32 kDataStart = 4 + kHeaderSize;
    const u32 kFourCcFlag = 0x4;
    const u8* bytes = entry.imageData;
    // Puts the number together byte by byte, so neither the machine's byte order nor alignment
    // matters: 00 01 00 00 gives 256.
    auto word = [bytes](u32 at) {
        return static_cast<u32>(bytes[at]) | (static_cast<u32>(bytes[at + 1]) << 8) |
               (static_cast<u32>(bytes[at + 2]) << 16) | (static_cast<u32>(bytes[at + 3]) << 24);
    };
    char reason[160];
    // For 256 x 256 this is 128 + 32768 = 32896 bytes. A longer file is accepted, and what follows
    // the first picture is not used.
    const u64 need = kDataStart + CompressedSize(imageWidth_, imageHeight_);
    if (entry.imageDataSize < kDataStart) {
        std::snprintf(reason, sizeof(reason), "%u bytes hold no DDS header (%u bytes)", entry.imageDataSize, kDataStart);
    } else if (std::memcmp(bytes, "DDS ", 4) != 0) {
        std::snprintf(reason, sizeof(reason), "it does not start with \"DDS \" (%02x %02x %02x %02x): not a DDS texture",
                      bytes[0], bytes[1], bytes[2], bytes[3]);
    } else if (word(4) != kHeaderSize) {
        std::snprintf(reason, sizeof(reason), "its header size is %u, a DDS header's is %u", word(4), kHeaderSize);
    } else if ((word(80) & kFourCcFlag) == 0 || std::memcmp(bytes + 84, "DXT1", 4) != 0) {
        std::snprintf(reason, sizeof(reason), "its pixel format is not DXT1 (flags 0x%x, code %02x %02x %02x %02x)",
                      word(80), bytes[84], bytes[85], bytes[86], bytes[87]);
    } else if (word(16) != imageWidth_ || word(12) != imageHeight_) {
        std::snprintf(reason, sizeof(reason), "a %u x %u texture, the cache holds %u x %u", word(16), word(12),
                      imageWidth_, imageHeight_);
    } else if (need > entry.imageDataSize) {
        std::snprintf(reason, sizeof(reason), "%u bytes, a %u x %u texture after its header needs %llu",
                      entry.imageDataSize, imageWidth_, imageHeight_, static_cast<unsigned long long>(need));
    } else {
        *offset = kDataStart;
        return true;
    }
    // The cast is valid because the entry comes from Load as a non-const reference.
    Refuse(const_cast<CacheData&>(entry), name, reason);
    return false;
}

// Decodes at once on the calling thread. The picture's own tests come before SetSelected, so a bad
// file does not push a good picture out of its slot. Bytes that have not arrived give false
// without a refusal, and a later call can succeed.
bool ImageCache::Load(CacheData& entry, const std::string& name) {
    if (entry.refused || entry.imageData == nullptr) return false;
    if (isCMPR) {
        u32 offset = 0;
        if (!CheckCompressedTexture(entry, name, &offset)) return false;
        const u32 slot = SetSelected();
        if (scaleformLoader_ != nullptr) {
            // The texture of the slot's earlier picture goes first.
            if (scaleformTextures_[slot] != nullptr)
                scaleformLoader_->DestroyScaleformTexture(scaleformTextures_[slot]);
            scaleformTextures_[slot] =
                scaleformLoader_->CreateScaleformTextureFromRaw(entry.imageData + offset, imageWidth_, imageHeight_);
        }
        // Set after SetSelected, which resets every entry pointing at this slot.
        entry.bitmap = static_cast<s32>(slot);
        return true;
    }
    QZCore::Graphics::Image* image = QZCore::Graphics::Image::ReadJpeg(entry.imageData, entry.imageDataSize, nullptr);
    if (image == nullptr) {
        Refuse(entry, name, "it is not a JPEG picture that can be decoded");
        return false;
    }
    if (image->GetWarnings() != 0) {
        // libjpeg made up what it could not read: a damaged file is not drawn.
        const std::string reason = "its picture data are damaged (" + image->GetFirstWarning() + ")";
        Refuse(entry, name, reason.c_str());
        delete image;
        return false;
    }
    // The slots' bitmaps were all created at the cache's size, and a picture is refused rather
    // than scaled to fit.
    if (image->GetWidth() != imageWidth_ || image->GetHeight() != imageHeight_) {
        char reason[96];
        std::snprintf(reason, sizeof(reason), "%u x %u pixels, the cache holds %u x %u", image->GetWidth(),
                      image->GetHeight(), imageWidth_, imageHeight_);
        Refuse(entry, name, reason);
        delete image;
        return false;
    }
    const u32 slot = SetSelected();
    // The slot is null if there was no graphics service when the cache was built, or if the bitmap
    // could not be created.
    if (bitmaps_[slot] == nullptr) {
        delete image;
        Refuse(entry, name, "the cache has no bitmaps");
        return false;
    }
    image->ToBitmap(bitmaps_[slot]);
    delete image;
    entry.bitmap = static_cast<s32>(slot);
    return true;
}

// ---- prefetch ----

bool ImageCache::PreFetchImage(const std::string& imagename) {
    // Textures are not decoded here, so compressed caches have nothing to prepare in this way.
    if (isCMPR) return true;
    Entries::iterator found = jpegs_.find(imagename);
    if (found != jpegs_.end() && found->second.bitmap != -1) {
        // Already decoded: moving the slot to the back keeps it from being the next one reused.
        MoveToBack(static_cast<u32>(found->second.bitmap));
        return true;
    }
    // One request is current and one can wait. With A current and B waiting, a request for C
    // overwrites B and returns false; had nothing been waiting, it would return true.
    if (!pendingImageName.empty() && pendingImageName != imagename) {
        const bool replaced = !pendingImageNameNext.empty();
        pendingImageNameNext = imagename;
        return !replaced;
    }
    pendingImageName = imagename;
    if (decompressTaskRunner == nullptr) CheckPreFetch();
    return true;
}

// Starts the decode of the current request if no other is running and its bytes are there. It is
// called whenever that may have changed: after a request, a finished read, a finished decode or a
// served picture.
void ImageCache::CheckPreFetch() {
    if (isCMPR || decompressTaskRunner != nullptr) return;
    for (;;) {
        if (pendingImageName.empty()) return;
        Entries::iterator found = jpegs_.find(pendingImageName);
        // Not in the cache: the request waits for a later call.
        if (found == jpegs_.end()) return;
        const CacheData& entry = found->second;
        if (!entry.refused && entry.imageData != nullptr) break;
        // Still being read: it waits for its bytes.
        if (!entry.refused &&
            std::find(imagesLoading_.begin(), imagesLoading_.end(), pendingImageName) != imagesLoading_.end()) {
            return;
        }
        // A file that could not be read or decoded is dropped; the next request moves up.
        pendingImageName = pendingImageNameNext;
        pendingImageNameNext.clear();
    }
    CacheData& entry = jpegs_[pendingImageName];
    pendingIndex = static_cast<s32>(SetSelected());
    // The picture counts as absent until UpdateLoading has seen the decode succeed, so a bitmap
    // still being written is not served under this name.
    entry.bitmap = -1;
    // SetSelected has just moved the chosen slot to the back, so the last element is the one to
    // name.
    bitmapUsage_.back().bitmapName = pendingImageName;
    decompressTaskRunner = new QZCore::Thread::TaskRunner(
        new ImageDecompressTask(entry, bitmaps_[static_cast<u32>(pendingIndex)], isCMPR, imageWidth_, imageHeight_),
        Globals::GeneralPurposeTaskQueue());
}

// Creates the textures on the calling thread, passing over files that are unread or refused. With
// four slots and five files, the fifth loaded takes the slot of the first.
void ImageCache::PreFetchAll() {
    if (!isCMPR) return;
    for (auto& entry : jpegs_) Load(entry.second, entry.first);
}

bool ImageCache::PrefetchedReady() const { return isCMPR || readyIndex != -1; }

// For compressed pictures the answer is a plain true, as their textures are made on request. For
// JPEG it is true only if a decoded picture holds a slot, and pushBack also protects that slot
// from early reuse.
bool ImageCache::IsImageAvailableNow(const std::string& imagename, bool pushBack) {
    if (isCMPR) return true;
    Entries::iterator found = jpegs_.find(imagename);
    if (found == jpegs_.end() || found->second.bitmap == -1) return false;
    const u32 slot = static_cast<u32>(found->second.bitmap);
    for (const BMUsage& usage : bitmapUsage_) {
        if (usage.bitmap == slot) return pushBack ? MoveToBack(slot) : true;
    }
    return false;
}

// The size is reported along with a served picture; the pixels stay as they are. A zero in either
// value turns it off, and the picture's own size is reported.
void ImageCache::SetTargetSize(u32 width, u32 height) {
    targetWidth_ = width;
    targetHeight_ = height;
}

// ---- serving ----

std::string ImageCache::NameFromAddress(const std::string& address) const {
    const std::string prefix = listenerKey_ + "_";
    if (address.compare(0, prefix.size(), prefix) != 0) return std::string();
    size_t begin = prefix.size();
    while (begin < address.size() && std::isspace(static_cast<unsigned char>(address[begin]))) ++begin;
    size_t end = begin;
    while (end < address.size() && !std::isspace(static_cast<unsigned char>(address[end]))) ++end;
    return address.substr(begin, end - begin);
}

// Answers Scaleform's request for a picture; false means there is none to show. A picture without
// a slot is decoded here and now, so a prefetch beforehand spares the caller that wait.
bool ImageCache::LoadImageLoaderImage(const std::string& imagename, ImageInfo& info) {
    const std::string name = NameFromAddress(imagename);
    if (name.empty()) return false;
    Entries::iterator found = jpegs_.find(name);
    if (found == jpegs_.end()) return false;
    CacheData& entry = found->second;
    const bool target = targetWidth_ != 0 && targetHeight_ != 0;
    if (entry.bitmap == -1) {
        if (preloadedOnly_) {
            if (greenBitmap == nullptr) return false;
            info.isMemoryImage_ = true;
            info.isScaleformImage_ = false;
            info.memImage_ = greenBitmap;
            // 8 x 8 is the size of the green bitmap itself.
            info.targetWidth_ = target ? targetWidth_ : 8;
            info.targetHeight_ = target ? targetHeight_ : 8;
            return true;
        }
        // A file not read yet (or refused) has nothing to decode: no picture until its bytes are in.
        if (!Load(entry, name)) return false;
    }
    const u32 slot = static_cast<u32>(entry.bitmap);
    // The picture just served becomes the last in line to lose its slot.
    MoveToBack(slot);
    if (isCMPR) {
        // Null if there was no loader to make the texture or if creating it failed.
        if (scaleformTextures_[slot] == nullptr) return false;
        info.isMemoryImage_ = false;
        info.isScaleformImage_ = true;
        info.scaleformTex_ = scaleformTextures_[slot];
        // A texture slot has no bitmap to take a size from: without a target size, the cache's image size.
        info.targetWidth_ = target ? targetWidth_ : imageWidth_;
        info.targetHeight_ = target ? targetHeight_ : imageHeight_;
    } else {
        if (bitmaps_[slot] == nullptr) return false;
        info.isMemoryImage_ = true;
        info.isScaleformImage_ = false;
        info.memImage_ = bitmaps_[slot];
        info.targetWidth_ = target ? targetWidth_ : bitmaps_[slot]->GetSize().x;
        info.targetHeight_ = target ? targetHeight_ : bitmaps_[slot]->GetSize().y;
    }
    // Comes after MoveToBack, so a prefetch started now takes the longest unused slot before the
    // one just handed out.
    CheckPreFetch();
    return true;
}

// An entry can be found before its bytes are in, and refused ones are found too; null means that
// no read of this name was ever started.
const ImageCache::CacheData* ImageCache::FindEntry(const std::string& imagename) const {
    Entries::const_iterator found = jpegs_.find(imagename);
    return found == jpegs_.end() ? nullptr : &found->second;
}

}  // namespace Game
