/*
 * Plays a Bink movie and hands its frames out as bitmaps, by drawing into the embedded frame
 * buffer and copying the pixels to texture memory. A SetMovie call binds a movie and creates the
 * player on first use; the caller then moves time on with Advance and fetches the picture with
 * GetBitmap, or with GetBitmapRect for the pieces given to SetupSplitCollection. This class issues
 * its drawing from those two getters, not from Advance. Bitmaps are created on first request,
 * unless the caller supplied one for the whole picture.
 */
#include "Core/Plat/Graphics/Wii/WiiBinkToBitmapPlayer.h"

#include <algorithm>

#include "ConsoleSdk/GX.h"
#include "Core/Plat/Display/Wii/WiiDevice.h"
#include "Core/Plat/Graphics/Wii/WiiBitmap.h"
#include "Core/Plat/Graphics/Wii/WiiGraphics.h"

namespace QZCore {
namespace Graphics {

WiiBinkToBitmapPlayer::WiiBinkToBitmapPlayer(WiiGraphics& graphics, Display::IDevice& device,
                                             Sound::IDevice* soundDevice, Thread::IScheduler& threadScheduler,
                                             Thread::Priority priority, u32 cpuNumber)
    : graphics_(graphics),
      device_(device),
      soundDevice_(soundDevice),
      threadScheduler_(threadScheduler),
      priority_(priority),
      cpuNumber_(cpuNumber),
      player_(nullptr),
      movie_(nullptr),
      isMovieOwner_(false),
      pBitmap_(nullptr),
      userBitmap_(nullptr),
      backgroundColour_(0, 0, 0, 255),
      timeStamp_(-1.0f),
      isLooping_(false),
      alphaEnabled_(false),
      splitRects_(nullptr),
      maxWidth(0),
      maxHeight(0),
      collectionSize(0),
      pBitmapCollection(nullptr) {}

// The player lets go of the movie before either is deleted. A movie or bitmap that came from the
// caller is left alone.
WiiBinkToBitmapPlayer::~WiiBinkToBitmapPlayer() {
    if (player_) player_->ClearMovie();
    delete player_;
    if (isMovieOwner_) delete movie_;
    delete[] splitRects_;
    DestroyCollection();
    if (pBitmap_ && pBitmap_ != userBitmap_) graphics_.DestroyBitmap(pBitmap_);
}

// Detaches the movie before freeing it, so the player is not left holding a pointer to freed
// memory. The player itself stays for the next movie.
void WiiBinkToBitmapPlayer::DropMovie() {
    if (player_) player_->ClearMovie();
    if (isMovieOwner_) delete movie_;
    movie_ = nullptr;
    isMovieOwner_ = false;
}

// Slots that GetBitmapRect has not filled are null and skipped. Resetting the size with the
// pointer lets this be called again, or with no collection at all.
void WiiBinkToBitmapPlayer::DestroyCollection() {
    for (u32 i = 0; i < collectionSize; ++i)
        if (pBitmapCollection[i]) graphics_.DestroyBitmap(pBitmapCollection[i]);
    delete[] pBitmapCollection;
    pBitmapCollection = nullptr;
    collectionSize = 0;
}

// Overwrites movie_ and pBitmap_ without freeing them, so both SetMovie overloads release the old
// ones first.
void WiiBinkToBitmapPlayer::BindMovie(Bink::Movie* movie, bool owner, IBitmap* bitmap) {
    if (!player_) player_ = new Bink::MoviePlayer(device_, soundDevice_, threadScheduler_, priority_, cpuNumber_);
    player_->SetLooping(isLooping_);
    movie_ = movie;
    isMovieOwner_ = owner;
    player_->SetMovie(movie_, 1, nullptr, 0);
    // With a null bitmap both pointers start null, and the bitmap GetBitmap creates later differs
    // from userBitmap_. That difference marks it as ours to destroy.
    userBitmap_ = pBitmap_ = bitmap;
    // A negative time makes the next Advance() report 0 for the new movie.
    timeStamp_ = -1.0f;
}

// The true result says nothing about loading; IsLoaded reports that.
bool WiiBinkToBitmapPlayer::SetMovie(File::IFileSystem& fileSystem, const std::string& fileName,
                                     Thread::ITaskQueue* taskQueue, ByteStream::IReadAheadManager* readAheadManager,
                                     IBitmap* bitmap) {
    DropMovie();
    if (pBitmap_ && pBitmap_ != userBitmap_) graphics_.DestroyBitmap(pBitmap_);
    pBitmap_ = nullptr;
    if (!player_) player_ = new Bink::MoviePlayer(device_, soundDevice_, threadScheduler_, priority_, cpuNumber_);
    player_->SetLooping(isLooping_);
    BindMovie(new Bink::Movie(fileSystem, fileName, taskQueue, readAheadManager), true, bitmap);
    return true;
}

// The caller keeps ownership, so the movie must outlive its use here: until the next SetMovie or
// the destructor.
bool WiiBinkToBitmapPlayer::SetMovie(Bink::Movie* movie, IBitmap* bitmap) {
    DropMovie();
    if (pBitmap_ && pBitmap_ != userBitmap_) graphics_.DestroyBitmap(pBitmap_);
    pBitmap_ = nullptr;
    BindMovie(movie, false, bitmap);
    return true;
}

bool WiiBinkToBitmapPlayer::IsLoaded() { return player_ && movie_ && player_->IsLoaded(); }

// Renders and copies anew on each call once the width is known, even if the frame has not changed.
// Until then the result is the caller's bitmap, or null if none was given.
IBitmap* WiiBinkToBitmapPlayer::GetBitmap() {
    // Before loading completes nothing is drawn.
    if (!player_ || player_->GetWidth() == 0) return pBitmap_;
    // Odd sizes go up to the next even one, as frame buffer copies work in steps of two pixels:
    // 639 gives 640 & ~1 = 640, and 480 gives 481 & ~1 = 480.
    const u32 w = (player_->GetWidth() + 1) & ~1u, h = (player_->GetHeight() + 1) & ~1u;
    player_->SetScreenPosition(Math::Rectangle<float>(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)));
    if (!pBitmap_) {
        pBitmap_ = graphics_.CreateBitmap(static_cast<int>(w), static_cast<int>(h), PIXELFORMAT_R8G8B8A8,
                                          MEMORYLOCATION_DEFAULT);
        if (!pBitmap_) return nullptr;
    }
    WiiBitmap* target = dynamic_cast<WiiBitmap*>(pBitmap_);
    if (!target) return pBitmap_;
    // Alpha writes are on just for the draw, so the frame's alpha lands in the frame buffer, where
    // the RGBA8 copy picks it up.
    GXSetAlphaUpdate(GX_TRUE);
    player_->SetEnableAlpha(false);
    player_->Render();
    GXSetAlphaUpdate(GX_FALSE);
    // The copy never reaches past the bitmap or the embedded frame buffer, which holds more rows than the video
    // mode shows: a 640 x 480 picture is copied whole on a 456-row display too.
    const Math::Point2<u32> size = target->GetSize();
    const u16 cw = static_cast<u16>(std::min(size.x, Display::WiiDevice::kEFBWidth));
    const u16 ch = static_cast<u16>(std::min(size.y, Display::WiiDevice::kEFBHeight));
    GXSetTexCopySrc(0, 0, cw, ch);
    GXSetTexCopyDst(cw, ch, GX_TF_RGBA8, GX_FALSE);
    GXSetCopyClear(GXColor{0, 0, 0, 0}, 0xFFFFFF);
    GXCopyTex(target->TextureBuffer(), GX_TRUE);
    // The sync holds later drawing back until the copy is done, and the invalidate drops texels
    // still cached from the previous frame.
    GXPixModeSync();
    GXInvalidateTexAll();
    return pBitmap_;
}

// Moves on by one frame period. At 25 frames per second the period is 0.04, and successive calls
// return 0, 0.04 and 0.08. The frame rate test also guards the division.
float WiiBinkToBitmapPlayer::Advance() {
    if (!player_ || player_->GetFrameRate() <= 0.0f) return timeStamp_;
    const float period = 1.0f / player_->GetFrameRate();
    timeStamp_ = timeStamp_ < 0.0f ? 0.0f : timeStamp_ + period;
    player_->Advance(period);
    return timeStamp_;
}

// Leaves timeStamp_ alone; only the overload without arguments counts time.
void WiiBinkToBitmapPlayer::Advance(float dt) {
    if (player_) player_->Advance(dt);
}

void WiiBinkToBitmapPlayer::GotoFrame(s32 frame, bool pause) {
    if (player_) player_->GotoFrame(frame, pause);
}

void WiiBinkToBitmapPlayer::Pause() {
    if (player_) player_->GotoFrame(-1, true);
}

void WiiBinkToBitmapPlayer::UnPause() {
    if (player_) player_->ClearPaused();
}

void WiiBinkToBitmapPlayer::Reset() {
    if (player_) player_->Reset();
}

void WiiBinkToBitmapPlayer::SetLevel(float dB) {
    if (player_) player_->SetLevel(dB);
}

// Replaces the whole set of pieces, so bitmaps handed out earlier by GetBitmapRect are destroyed.
// Call it after a SetMovie, since the player that must also receive the rectangles does not exist
// before.
void WiiBinkToBitmapPlayer::SetupSplitCollection(u32 count, const Math::Rectangle<float>* rects) {
    if (player_) player_->SetupSplitCollection(count, rects);
    delete[] splitRects_;
    splitRects_ = nullptr;
    maxWidth = maxHeight = 0;
    DestroyCollection();
    if (count == 0 || !rects) return;
    splitRects_ = new Math::Rectangle<float>[count];
    for (u32 i = 0; i < count; ++i) {
        splitRects_[i] = rects[i];
        // Sizes lose their fraction and each axis is taken separately: pieces of 64 x 32 and 48 x
        // 80 give 64 and 80.
        maxWidth = std::max(maxWidth, static_cast<int>(rects[i].width));
        maxHeight = std::max(maxHeight, static_cast<int>(rects[i].height));
    }
    // The trailing parentheses null every slot, which GetBitmapRect and DestroyCollection rely on
    // to tell filled slots from empty ones.
    pBitmapCollection = new IBitmap*[count]();
    collectionSize = count;
}

// Draws one piece into its own bitmap, created on first request and reused until the collection is
// replaced. An index outside the collection gives null.
IBitmap* WiiBinkToBitmapPlayer::GetBitmapRect(bool, u32 index) {
    if (!pBitmapCollection || index >= collectionSize || !player_) return nullptr;
    // No larger than the embedded frame buffer the copy goes through.
    const int w = std::min(static_cast<int>(splitRects_[index].width), static_cast<int>(Display::WiiDevice::kEFBWidth));
    const int h =
        std::min(static_cast<int>(splitRects_[index].height), static_cast<int>(Display::WiiDevice::kEFBHeight));
    player_->SetScreenPosition(Math::Rectangle<float>(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)));
    if (!pBitmapCollection[index]) {
        pBitmapCollection[index] = graphics_.CreateBitmap(w, h, PIXELFORMAT_R8G8B8A8, MEMORYLOCATION_DEFAULT);
        if (!pBitmapCollection[index]) return nullptr;
    }
    WiiBitmap* target = dynamic_cast<WiiBitmap*>(pBitmapCollection[index]);
    if (target) player_->DrawRectToTexture(0, index, target->TextureBuffer());
    return pBitmapCollection[index];
}

}  // namespace Graphics
}  // namespace QZCore
