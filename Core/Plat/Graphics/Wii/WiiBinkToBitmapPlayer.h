/*
 * Declares a movie player that owns one Bink player and, depending on how it was set up, the movie
 * and the bitmaps it draws into. The player object appears with the first SetMovie and is kept
 * from movie to movie, so the inline getters and the control calls all allow for its absence. The
 * private helpers split a movie change into releasing the old one and binding the new one.
 */
#pragma once
#include "Core/CrossPlat/Bink/MoviePlayer.h"
#include "Core/CrossPlat/Graphics/IBinkToBitmapPlayer.h"

namespace QZCore {
namespace Display {
class WiiDevice;
}
namespace Graphics {

class WiiGraphics;

// The console's bitmap video player: one movie player whose frame is drawn into the top-left of the
// embedded frame buffer and copied into a bitmap's texture memory. Used from the main thread, in a pre-render
// pass (the copy overwrites the top-left of the embedded frame buffer and clears it afterwards).
class WiiBinkToBitmapPlayer : public IBinkToBitmapPlayer {
public:
    WiiBinkToBitmapPlayer(WiiGraphics& graphics, Display::IDevice& device, Sound::IDevice* soundDevice,
                          Thread::IScheduler& threadScheduler, Thread::Priority priority, u32 cpuNumber);
    ~WiiBinkToBitmapPlayer() override;
    // Copying is barred because the raw pointers below are deleted in the destructor; two copies
    // would free them twice.
    WiiBinkToBitmapPlayer(const WiiBinkToBitmapPlayer&) = delete;
    WiiBinkToBitmapPlayer& operator=(const WiiBinkToBitmapPlayer&) = delete;

    bool SetMovie(File::IFileSystem& fileSystem, const std::string& fileName, Thread::ITaskQueue* taskQueue,
                  ByteStream::IReadAheadManager* readAheadManager, IBitmap* bitmap) override;
    bool SetMovie(Bink::Movie* movie, IBitmap* bitmap) override;
    bool IsLoaded() override;
    IBitmap* GetBitmap() override;
    float Advance() override;
    void Advance(float dt) override;
    // False before the first SetMovie, so a loop waiting for the end must not start without a
    // movie.
    bool IsFinished() const override { return player_ && player_->IsFinished(); }
    void SetBackgroundColour(const Colour& colour) override { backgroundColour_ = colour; }
    Colour GetBackgroundColour() const override { return backgroundColour_; }
    void SetAlphaEnabled(bool enabled) override { alphaEnabled_ = enabled; }
    void GotoFrame(s32 frame, bool pause) override;
    // Only stored here. BindMovie passes it to the player, so set it before SetMovie.
    void SetLooping(bool loop) override { isLooping_ = loop; }
    bool IsPaused() const override { return player_ && player_->IsPaused(); }
    void Pause() override;
    void UnPause() override;
    void Reset() override;
    u32 GetWidth() const override { return player_ ? player_->GetWidth() : 0; }
    u32 GetHeight() const override { return player_ ? player_->GetHeight() : 0; }
    u32 GetCurrentFrame() const override { return player_ ? player_->GetCurrentFrame() : 0; }
    u32 GetTotalFrames() const override { return player_ ? player_->GetTotalFrames() : 0; }
    float GetFrameRate() const override { return player_ ? player_->GetFrameRate() : 0.0f; }
    void SetupSplitCollection(u32 count, const Math::Rectangle<float>* rects) override;
    IBitmap* GetBitmapRect(bool flag, u32 index) override;
    void SetLevel(float dB) override;

    // Null until the first SetMovie; ownership stays with this object.
    Bink::MoviePlayer* GetPlayer() const { return player_; }
    Bink::Movie* GetMovie() const { return movie_; }

private:
    void DropMovie();
    void DestroyCollection();
    void BindMovie(Bink::Movie* movie, bool owner, IBitmap* bitmap);

    WiiGraphics& graphics_;
    Display::IDevice& device_;
    Sound::IDevice* soundDevice_;
    Thread::IScheduler& threadScheduler_;
    Thread::Priority priority_;
    u32 cpuNumber_;
    Bink::MoviePlayer* player_;
    Bink::Movie* movie_;
    // True for a movie built from a file name, false for one passed in by pointer. Decides whether
    // the movie is deleted here.
    bool isMovieOwner_;
    IBitmap* pBitmap_;
    // The bitmap the caller gave, or null. pBitmap_ is destroyed here only when it differs from
    // this one.
    IBitmap* userBitmap_;
    Colour backgroundColour_;
    // Seconds counted by Advance(), or -1 while it has not yet run for the current movie.
    float timeStamp_;
    bool isLooping_;
    bool alphaEnabled_;
    // Own copy of the rectangles, with collectionSize entries, index for index with
    // pBitmapCollection.
    Math::Rectangle<float>* splitRects_;
    int maxWidth;
    int maxHeight;
    u32 collectionSize;
    IBitmap** pBitmapCollection;
};

}  // namespace Graphics
}  // namespace QZCore
