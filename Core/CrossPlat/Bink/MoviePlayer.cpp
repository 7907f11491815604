/*
 * Plays a movie by decoding on its own thread while the game thread paces, shows and draws the
 * pictures. Advance waits for the requested frame, takes its texture, requests the next one and
 * prepares the finished one for Render. The two threads hand over through doFrame_ and frameDone_,
 * with an event to wake each side. CreateBink builds the handle, textures, task and thread, and is
 * tried again from IsLoaded and Advance while the movie still loads. TearDown undoes this in an
 * order that stops the thread first.
 */
#include "Core/CrossPlat/Bink/MoviePlayer.h"

#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/Sound/SpeakerLevels.h"

namespace QZCore {
namespace Bink {

namespace {
const u32 kNoFrame = 0xFFFFFFFFu;
const u32 kDecodeStackSize = 0x10000;
}  // namespace

MoviePlayer::DecodeTask::DecodeTask(HBINK bink, ITextureSet& textureSet, Sound::IDevice* soundDevice,
                                    Thread::IScheduler& scheduler, const std::string& fileName)
    : ITask("Bink::MoviePlayer::DecodeTask"),
      bink_(bink),
      textureSet_(textureSet),
      soundDevice_(soundDevice),
      binkTrack_(nullptr),
      binkTrackBuffer_(nullptr),
      soundStream_(nullptr),
      attenuation_(0.0f),
      inEvent_(new Thread::Event(scheduler)),
      outEvent_(new Thread::Event(scheduler)),
      doFrame_(false),
      nextFrame_(1),
      prevFrame_(1),
      terminate_(false),
      frameDone_(false),
      isFinished_(false),
      fileName_(fileName) {
    if (soundDevice_) CreateBinkSound();
}

MoviePlayer::DecodeTask::~DecodeTask() {
    if (binkTrack_) BinkCloseTrack(binkTrack_);
    delete[] binkTrackBuffer_;
    if (soundStream_) soundDevice_->DestroyBufferStream(soundStream_);
    delete inEvent_;
    delete outEvent_;
}

void MoviePlayer::DecodeTask::CreateBinkSound() {
    binkTrack_ = BinkOpenTrack(bink_, 0);
    // A movie without a first track leaves soundStream_ null, and the decode loop then skips its
    // audio steps.
    if (!binkTrack_) return;
    const u32 blockBytes = binkTrack_->MaxSize & ~1u;
    binkTrackBuffer_ = new u8[blockBytes ? blockBytes : 2];
    const u32 channels = binkTrack_->Channels;
    // At 48000 Hz and 30000/1001 frames a second this is 48000 * 1001 / 30000 = 1601, rounded
    // down. The product is 64-bit because a large FrameRateDiv would overflow 32 bits.
    const u32 samplesPerFrame = static_cast<u32>(u64(binkTrack_->Frequency) * bink_->FrameRateDiv / bink_->FrameRate);
    // Counted in samples per channel, at 2 bytes each: a stereo MaxSize of 19200 gives 4800, plus
    // eight frames of 1601, which makes 17608. One largest block thus fits on top of eight frames
    // of sound.
    const u32 capacity = binkTrack_->MaxSize / (2 * channels) + 8 * samplesPerFrame;
    if (channels == 2) {
        soundStream_ =
            soundDevice_->CreateBufferStream(2, Sound::SpeakerLevels::MASK_STEREO, capacity, samplesPerFrame, false, 0);
        Sound::SpeakerLevels levels[2];
        levels[0].SetLevel(Sound::SpeakerLevels::FRONT_LEFT, 0.5f);
        levels[1].SetLevel(Sound::SpeakerLevels::FRONT_RIGHT, 0.5f);
        soundStream_->SetSpeakerLevels(levels, 2);
    } else {
        soundStream_ = soundDevice_->CreateBufferStream(channels, Sound::SpeakerLevels::MASK_MONO, capacity,
                                                        samplesPerFrame, false, 0);
        Sound::SpeakerLevels level;
        level.SetLevel(Sound::SpeakerLevels::FRONT_CENTER, 1.0f);
        soundStream_->SetSpeakerLevels(&level, 1);
    }
    soundStream_->SetSampleRate(binkTrack_->Frequency);
    soundStream_->SetMasterLevel(attenuation_.load());
}

void MoviePlayer::DecodeTask::PassAudio() {
    const u32 bytes = BinkGetTrackData(binkTrack_, binkTrackBuffer_);
    if (bytes != 0) {
        const u32 channels = binkTrack_->Channels;
        const u32 samples = bytes / (2 * channels);
        // A block that does not fit is dropped.
        if (samples <= soundStream_->GetAvailableSpace()) {
            soundStream_->AddSamples(reinterpret_cast<const s16*>(binkTrackBuffer_), samples, channels);
            // Playback starts with the first block that was accepted, so the stream does not run
            // while empty.
            if (!soundStream_->IsPlaying()) soundStream_->Start();
        }
    }
    soundStream_->SetMasterLevel(attenuation_.load());
}

// Runs on the decode thread until terminate_ is seen. The inner loop decodes while a request is
// pending, and the outer one sleeps on inEvent_ and looks at the flags again after waking.
void MoviePlayer::DecodeTask::Execute() {
    for (;;) {
        if (terminate_.load()) {
            isFinished_.store(true);
            return;
        }
        if (soundStream_) soundStream_->SetMasterLevel(attenuation_.load());
        while (doFrame_.load()) {
            textureSet_.WaitFence();
            // Small steps forward go straight from the decoded frame; other jumps decode from the key frame.
            const s32 flags = BINK_GOTO_QUICK | ((nextFrame_ - prevFrame_) < 5 ? BINK_GOTO_STEP : 0);
            BinkGoto(bink_, nextFrame_, flags);
            // Looked at again because the fence and the jump may have taken a while; a player
            // being torn down need not wait for one more decode.
            if (terminate_.load()) {
                isFinished_.store(true);
                return;
            }
            if (BinkDoFrame(bink_) != 0)
                QZ_FATAL("Video \"%s\": frame %u cannot be decoded: %s", fileName_.c_str(), nextFrame_, BinkGetError());
            if (soundStream_) PassAudio();
            // Cleared before frameDone_ is set. Once the game thread sees frameDone_ it may
            // request the next frame, and clearing doFrame_ after that would lose the request.
            doFrame_.store(false);
            frameDone_.store(true);
            outEvent_->Signal();
        }
        inEvent_->Wait();
    }
}

// Call it when no decode is pending, as Advance does by waiting first. The frame numbers are
// written before doFrame_ is set, since the decode thread reads them as soon as it sees that flag.
// Clearing frameDone_ first keeps WaitFrameDone from returning for the earlier frame.
void MoviePlayer::DecodeTask::RequestFrame(u32 frame) {
    frameDone_.store(false);
    prevFrame_ = nextFrame_;
    nextFrame_ = frame;
    doFrame_.store(true);
    inEvent_->Signal();
}

void MoviePlayer::DecodeTask::WaitFrameDone() {
    while (!frameDone_.load()) outEvent_->Wait();
}

MoviePlayer::MoviePlayer(Display::IDevice& device, Sound::IDevice* soundDevice, Thread::IScheduler& threadScheduler,
                         Thread::Priority threadPriority, u32 threadCpuNumber)
    : device_(device),
      soundDevice_(soundDevice),
      threadScheduler_(threadScheduler),
      threadPriority_(threadPriority),
      threadCpuNumber_(threadCpuNumber),
      position_(0.0f, 0.0f, static_cast<float>(device.GetWidth()), static_cast<float>(device.GetHeight())),
      doFilter_(false),
      doAlpha_(true),
      flipX_(false),
      flipY_(false),
      matR_(1.0f),
      matG_(1.0f),
      matB_(1.0f),
      matA_(1.0f),
      movie_(nullptr),
      bink_(nullptr),
      timeline_(nullptr),
      timelineLength_(0),
      textureSet_(nullptr),
      lastDecodedTexture_(kNoFrame),
      movieFrameRate_(0.0f),
      speedAdjust_(1.0f),
      timeToNextFrame_(0.0f),
      currentVirtualFrame_(0),
      currentLoop_(0),
      gotoFrame_(0),
      requirePauseAfterGoto_(false),
      pauseAfterGoto_(false),
      isPaused_(false),
      decodeTask_(nullptr),
      decodeThread_(nullptr),
      looping_(false),
      isFinished_(false),
      attenuation_(0.0f) {}

MoviePlayer::~MoviePlayer() {
    TearDown();
    delete[] timeline_;
}

void MoviePlayer::SetMovie(Movie* movie, u32 startFrame, const u32* timeline, u32 timelineLength) {
    ClearMovie();
    movie_ = movie;
    if (timeline) {
        // The player keeps its own copy, so the caller's array is not needed after this call. A
        // length of 0 still gives a non-null pointer, which marks that a timeline was given.
        timeline_ = new u32[timelineLength ? timelineLength : 1];
        for (u32 i = 0; i < timelineLength; ++i) timeline_[i] = timeline[i];
        timelineLength_ = timelineLength;
        // With a timeline startFrame is an index from 0, without one a frame number from 1.
        // CreateBink counts from 1, so index 0 becomes 1 here.
        ++startFrame;
    }
    CreateBink(startFrame);
}

void MoviePlayer::ClearMovie() {
    TearDown();
    movie_ = nullptr;
    delete[] timeline_;
    timeline_ = nullptr;
    timelineLength_ = 0;
}

void MoviePlayer::Reset() {
    TearDown();
    CreateBink(1);
}

void MoviePlayer::SetLooping(bool loop) {
    looping_ = loop;
    // Passed on at once for a movie already set; CreateBink passes it again for one that is set
    // later.
    if (movie_) movie_->SetReadAheadWrapAround(loop);
}

void MoviePlayer::CreateBink(u32 startFrame) {
    if (!movie_) return;
    movie_->SetReadAheadWrapAround(looping_);
    bink_ = movie_->AcquireBinkHandle(timeline_, timeline_ ? timelineLength_ : 0);
    currentVirtualFrame_ = startFrame - 1;
    currentLoop_ = 0;
    // The movie is still loading. The start position is already stored, and the later attempts
    // pass currentVirtualFrame_ + 1, which is the same startFrame again.
    if (!bink_) return;
    // Without a timeline the length is the movie's frame count, so Advance can count both cases
    // alike.
    if (!timeline_) timelineLength_ = bink_->Frames;
    movieFrameRate_ = static_cast<float>(bink_->FrameRate) / static_cast<float>(bink_->FrameRateDiv);
    timeToNextFrame_ = 0.0f;

    BINKFRAMEBUFFERS layout;
    BinkGetFrameBuffersInfo(bink_, &layout);
    textureSet_ = device_.GetBinkRenderer()->CreateTextureSet(bink_->Width, bink_->Height, layout, threadScheduler_);
    QZ_ASSERT_MSG(textureSet_ != nullptr, "Video \"%s\": a %ux%u picture cannot be drawn on this console",
                  movie_->GetFilename().c_str(), bink_->Width, bink_->Height);
    // The kit must know its planes before the first frame is requested below.
    BinkRegisterFrameBuffers(bink_, textureSet_->GetBinkFrameBuffers());
    textureSet_->LockTextures();

    decodeTask_ = new DecodeTask(bink_, *textureSet_, soundDevice_, threadScheduler_, movie_->GetFilename());
    decodeThread_ = new Thread::Thread(threadScheduler_, "Bink " + movie_->GetFilename(), *decodeTask_,
                                       kDecodeStackSize, threadPriority_, threadCpuNumber_);
    decodeTask_->SetAttenuation(attenuation_);

    // A start position beyond the end falls back to the first entry.
    const u32 index = currentVirtualFrame_ < timelineLength_ ? currentVirtualFrame_ : 0;
    RequestFrame(timeline_ ? timeline_[index] : index + 1);
    lastDecodedTexture_ = kNoFrame;
    isFinished_ = false;
}

void MoviePlayer::RequestFrame(u32 frame) { decodeTask_->RequestFrame(frame); }

// Does nothing without a handle, so repeated calls are harmless. The thread goes first because it
// uses the task, the textures and the handle. The task goes before the handle is released, because
// its destructor closes the sound track opened on that handle.
void MoviePlayer::TearDown() {
    if (!bink_) return;
    decodeTask_->Terminate();
    delete decodeThread_;
    decodeThread_ = nullptr;
    delete decodeTask_;
    decodeTask_ = nullptr;
    device_.GetBinkRenderer()->DestroyTextureSet(textureSet_);
    textureSet_ = nullptr;
    movie_->ReleaseBinkHandle(bink_);
    bink_ = nullptr;
    movieFrameRate_ = 0.0f;
    isFinished_ = false;
    lastDecodedTexture_ = kNoFrame;
}

bool MoviePlayer::IsLoaded() {
    if (!bink_ && movie_) CreateBink(currentVirtualFrame_ + 1);
    return bink_ != nullptr;
}

void MoviePlayer::Advance(float dt) {
    if (!bink_ && movie_) CreateBink(currentVirtualFrame_ + 1);
    // While the stream is short of data the clock stands still too, so playback resumes with the
    // next frame instead of rushing to catch up.
    if (!bink_ || isFinished_ || movie_->IsBlockedOnRead()) return;
    if (timeToNextFrame_ > 0.0f) {
        timeToNextFrame_ -= dt;
        if (timeToNextFrame_ > 0.0f) return;
    }
    // Added to the remainder, not assigned, so the average rate holds. At 25 frames a second with
    // dt 0.016 the time runs 0.04, 0.024, 0.008, -0.008, and the next wait is 0.032. A call shows
    // at most one new frame.
    timeToNextFrame_ += 1.0f / (movieFrameRate_ * speedAdjust_);

    // After this wait the decode thread leaves the handle and the textures alone until the next
    // RequestFrame, so they can be used here.
    decodeTask_->WaitFrameDone();
    lastDecodedTexture_ = textureSet_->GetBinkFrameBuffers()->FrameNum;
    textureSet_->UnlockTextures(bink_);

    // The frame reached by the jump has just been decoded. It is prepared here because the paused
    // return below skips the call at the end.
    if (pauseAfterGoto_) {
        pauseAfterGoto_ = false;
        isPaused_ = true;
        textureSet_->PrepareTexture(lastDecodedTexture_, doFilter_);
    }
    // No new frame is requested, so frameDone_ stays true and the wait above returns at once while
    // paused.
    if (isPaused_) return;

    ++currentVirtualFrame_;
    // The counter runs from 1 to timelineLength_ and names the entry now being shown. As an index
    // from 0 the same number points at the entry after it.
    if (currentVirtualFrame_ > timelineLength_) currentVirtualFrame_ = 1;
    if (currentVirtualFrame_ == 1) ++currentLoop_;
    if (gotoFrame_ > 0) currentVirtualFrame_ = static_cast<u32>(gotoFrame_);
    if (gotoFrame_ != 0) {
        gotoFrame_ = 0;
        pauseAfterGoto_ = requirePauseAfterGoto_;
    }

    if (looping_ || currentVirtualFrame_ < timelineLength_) {
        textureSet_->LockTextures();
        // With a length of 3, the counter at 3 means the last entry is showing, and a looping
        // movie goes on with index 0.
        const u32 index = currentVirtualFrame_ < timelineLength_ ? currentVirtualFrame_ : 0;
        const u32 frame = timeline_ ? timeline_[index] : index + 1;
        // A timeline may repeat a frame; the kit already stands on it, so it is not decoded again
        // and the next wait returns at once.
        if (frame != bink_->FrameNum) RequestFrame(frame);
    } else {
        isFinished_ = true;
    }
    textureSet_->PrepareTexture(lastDecodedTexture_, doFilter_);
}

void MoviePlayer::Render() {
    if (bink_) textureSet_->Render(position_, flipX_, flipY_, doAlpha_, matR_, matG_, matB_, matA_);
}

void MoviePlayer::DrawRectToTexture(u32 reserved, u32 index, void* destination) {
    if (textureSet_) textureSet_->CopyRectIndexToTexture(reserved, index, destination);
}

void MoviePlayer::SetupSplitCollection(u32 count, const Math::Rectangle<float>* rects) {
    // The split is made on the current texture set, and the player keeps no copy of the
    // rectangles. It has to be set up again after Reset or SetMovie, and a call before the movie
    // has loaded has no effect.
    if (textureSet_) device_.GetBinkRenderer()->SplitTextures(textureSet_, count, rects);
}

void MoviePlayer::SetLevel(float dB) {
    // Kept here as well, so that CreateBink can give the level to a decode task made later.
    attenuation_ = dB;
    if (decodeTask_) decodeTask_->SetAttenuation(dB);
}

}  // namespace Bink
}  // namespace QZCore
