#pragma once
#include <atomic>
#include <string>

#include "Core/CrossPlat/Bink/IBink.h"
#include "Core/CrossPlat/Bink/Movie.h"
#include "Core/CrossPlat/Display/IDevice.h"
#include "Core/CrossPlat/Math/Rectangle.h"
#include "Core/CrossPlat/Sound/IBuffer.h"
#include "Core/CrossPlat/Sound/IDevice.h"
#include "Core/CrossPlat/Thread/Event.h"
#include "Core/CrossPlat/Thread/Thread.h"

namespace QZCore {
namespace Bink {

// Plays one loaded movie: a decode thread of its own decodes one frame ahead of the picture on screen, the
// main thread advances the playback clock and draws the last decoded frame through the display's video
// renderer, and the first audio track streams into a sound stream of the sound device (when there is one).
// Playback follows an optional timeline, loops, jumps and pauses; while the streamed file waits for the disc
// the clock stands still. Every public operation belongs to the main thread.
class MoviePlayer {
public:
    class DecodeTask : public Thread::ITask {
    public:
        DecodeTask(HBINK bink, ITextureSet& textureSet, Sound::IDevice* soundDevice, Thread::IScheduler& scheduler,
                   const std::string& fileName);
        ~DecodeTask() override;
        DecodeTask(const DecodeTask&) = delete;
        DecodeTask& operator=(const DecodeTask&) = delete;

        void Execute() override;

        // Main thread: asks for one frame (the previous one must be done).
        void RequestFrame(u32 frame);
        // Main thread: waits until the frame asked for is decoded.
        void WaitFrameDone();
        void SetAttenuation(float dB) {
            attenuation_.store(dB);
            inEvent_->Signal();
        }
        void Terminate() {
            terminate_.store(true);
            inEvent_->Signal();
        }
        Sound::IBufferStream* GetSoundStream() const { return soundStream_; }
        bool IsFinished() const { return isFinished_.load(); }

    private:
        void CreateBinkSound();
        void PassAudio();

        HBINK bink_;
        ITextureSet& textureSet_;
        Sound::IDevice* soundDevice_;
        HBINKTRACK binkTrack_;
        u8* binkTrackBuffer_;
        Sound::IBufferStream* soundStream_;
        std::atomic<float> attenuation_;
        Thread::Event* inEvent_;
        Thread::Event* outEvent_;
        std::atomic<bool> doFrame_;
        u32 nextFrame_;
        u32 prevFrame_;
        std::atomic<bool> terminate_;
        std::atomic<bool> frameDone_;
        std::atomic<bool> isFinished_;
        std::string fileName_;
    };

    MoviePlayer(Display::IDevice& device, Sound::IDevice* soundDevice, Thread::IScheduler& threadScheduler,
                Thread::Priority threadPriority, u32 threadCpuNumber);
    ~MoviePlayer();
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    // With a timeline `startFrame` is the 0-based timeline index to start at, without one the 1-based frame.
    void SetMovie(Movie* movie, u32 startFrame, const u32* timeline, u32 timelineLength);
    void ClearMovie();
    void Reset();
    void SetScreenPosition(const Math::Rectangle<float>& rect) { position_ = rect; }
    void SetEnableAlpha(bool enable) { doAlpha_ = enable; }
    void SetLooping(bool loop);
    void Advance(float dt);
    void Render();
    void DrawRectToTexture(u32 reserved, u32 index, void* destination);
    bool IsLoaded();
    bool IsFinished() const { return bink_ ? isFinished_ : false; }
    u32 GetCurrentFrame() const { return bink_ ? currentVirtualFrame_ : 0; }
    u32 GetTotalFrames() const { return timelineLength_; }
    float GetFrameRate() const { return movieFrameRate_; }
    u32 GetWidth() const { return bink_ ? bink_->Width : 0; }
    u32 GetHeight() const { return bink_ ? bink_->Height : 0; }
    u32 GetCurrentLoop() const { return currentLoop_; }
    void GotoFrame(s32 frame, bool pauseAfter) {
        gotoFrame_ = frame;
        requirePauseAfterGoto_ = pauseAfter;
    }
    void SetupSplitCollection(u32 count, const Math::Rectangle<float>* rects);
    void SetLevel(float dB);
    bool IsPaused() const { return isPaused_; }
    // Playback goes on from the frame on screen.
    void ClearPaused() { isPaused_ = false; }
    Movie* GetMovie() const { return movie_; }
    ITextureSet* GetTextureSet() const { return textureSet_; }
    DecodeTask* GetDecodeTask() const { return decodeTask_; }
    u32 GetLastDecodedTexture() const { return lastDecodedTexture_; }

private:
    void CreateBink(u32 startFrame);
    void TearDown();
    void RequestFrame(u32 frame);

    Display::IDevice& device_;
    Sound::IDevice* soundDevice_;
    Thread::IScheduler& threadScheduler_;
    Thread::Priority threadPriority_;
    u32 threadCpuNumber_;
    Math::Rectangle<float> position_;
    bool doFilter_;
    bool doAlpha_;
    bool flipX_, flipY_;
    float matR_, matG_, matB_, matA_;
    Movie* movie_;
    HBINK bink_;
    u32* timeline_;
    u32 timelineLength_;
    ITextureSet* textureSet_;
    u32 lastDecodedTexture_;
    float movieFrameRate_;
    float speedAdjust_;
    float timeToNextFrame_;
    u32 currentVirtualFrame_;
    u32 currentLoop_;
    s32 gotoFrame_;
    bool requirePauseAfterGoto_;
    bool pauseAfterGoto_;
    bool isPaused_;
    DecodeTask* decodeTask_;
    Thread::Thread* decodeThread_;
    bool looping_;
    bool isFinished_;
    float attenuation_;
};

}  // namespace Bink
}  // namespace QZCore
