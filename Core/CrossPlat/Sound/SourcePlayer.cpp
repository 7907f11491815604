/*
 * Plays one sound by decoding it on a thread of its own, steered by callers through a shared task
 * object. SetSource creates the task and its thread; the thread takes a stream from the source,
 * decodes it into a device buffer and publishes that buffer in an atomic pointer, through which
 * level and state calls then go. While a streamed sound is being fed, Start and Stop leave a
 * request under lock_, which the feeding loop takes up before its next block. inEvent_ wakes the
 * thread and outEvent_ wakes the caller. ClearSource has to see the task finished before deleting
 * it, because the thread works on the task's members.
 */
#include "Core/CrossPlat/Sound/SourcePlayer.h"

#include <cmath>
#include <cstring>

#include "Core/CrossPlat/Memory/Policy.h"
#include "Core/CrossPlat/Sound/IDevice.h"
#include "Core/CrossPlat/Sound/ISource.h"
#include "Core/CrossPlat/Sound/IStream.h"
#include "Core/CrossPlat/Thread/Event.h"
#include "Core/CrossPlat/Thread/Mutex.h"
#include "Core/CrossPlat/Thread/Thread.h"

namespace QZCore {
namespace Sound {

namespace {
const char* const kSubtitlePrefix = "SUBTITLE=";
const u32 kEventThreshold = SourcePlayer::kBlockFrames;
}  // namespace

// The work of one source on the player's thread. The flags the caller sets (looping, pause, the requested
// action, and whether the stream is fed) are guarded by `lock_`, so that a Start landing just as a drain ends
// is never lost.
class SourcePlayer::PlayerTask : public Thread::ITask {
public:
    // A single slot, not a queue: a later Start or Stop from the caller replaces a request the
    // loop has not taken yet.
    enum Action { NONE = 0, RESTART = 1, STOP = 2 };

    PlayerTask(IDevice& device, Thread::IScheduler& scheduler, ISource& source, u32 speakerMask, u32 staticMaxLength,
               float streamDuration, bool background, u32 stripIndex)
        : ITask("Sound::SourcePlayer::PlayerTask"),
          device_(device),
          speakerMask_(speakerMask),
          source_(source),
          staticMaxLength_(staticMaxLength),
          streamDuration_(streamDuration),
          background_(background),
          stripIndex_(stripIndex),
          inEvent_(new Thread::Event(scheduler)),
          outEvent_(new Thread::Event(scheduler)),
          lock_(new Thread::Mutex(scheduler, "SoundSourcePlayer")),
          isReading_(false),
          terminate_(false),
          isFinished_(false),
          streamSampleRate_(0),
          bufferStatic_(nullptr),
          bufferStream_(nullptr),
          buffer_(nullptr),
          calledIsReady_(false),
          isLooping_(false),
          stopped_(true),
          paused_(false),
          scheduledAction_(NONE) {
        // Keeps the source alive for as long as the thread may read from it; the destructor gives
        // the reference back.
        source_.IncRefCount();
    }

    // A static buffer outlives the thread's work and is destroyed here, while RunStream destroys
    // its own stream buffer before it finishes.
    ~PlayerTask() override {
        if (bufferStatic_.load()) device_.DestroyBufferStatic(bufferStatic_.load());
        delete lock_;
        delete outEvent_;
        delete inEvent_;
        source_.DecRefCount();
    }

    void Execute() override;

    // Caller side.
    void Start();
    void Stop();
    void SetPaused(bool paused) {
        Thread::ScopedLock lock(*lock_);
        paused_ = paused;
    }
    void SetLooping(bool loop);
    // The flag is set before the signal, so that the loop finds it when it wakes.
    void Terminate() {
        terminate_.store(true);
        inEvent_->Signal();
    }
    // Waits in a loop because outEvent_ is also signalled when a stream buffer appears, which does
    // not mean the task is finished.
    void WaitFinished() {
        while (!isFinished_.load()) outEvent_->Wait();
    }
    // Also ends on isFinished_: a source that gives no stream never gets a buffer, and waiting for
    // the buffer alone would hang.
    void WaitBuffer() {
        while (!buffer_.load() && !isFinished_.load()) outEvent_->Wait();
    }
    bool IsFinished() const { return isFinished_.load(); }
    IBuffer* GetBuffer() const { return buffer_.load(); }
    void MarkReady() { calledIsReady_ = true; }
    ISource& Source() const { return source_; }

private:
    void RunStatic(IStream* stream, u32 channels, u32 length);
    void RunStream(IStream* stream, u32 channels);
    void Finish() {
        isFinished_.store(true);
        outEvent_->Signal();
    }

    IDevice& device_;
    u32 speakerMask_;
    ISource& source_;
    u32 staticMaxLength_;
    [[maybe_unused]] float streamDuration_;
    bool background_;
    u32 stripIndex_;
    Thread::Event* inEvent_;
    Thread::Event* outEvent_;
    Thread::Mutex* lock_;
    std::atomic<bool> isReading_;
    std::atomic<bool> terminate_;
    std::atomic<bool> isFinished_;
    u32 streamSampleRate_;
    // At most one of bufferStatic_ and bufferStream_ is set, and buffer_ holds the same object
    // under its common type. Start and Stop tell the two cases apart by which pointer is not null.
    std::atomic<IBufferStatic*> bufferStatic_;
    std::atomic<IBufferStream*> bufferStream_;
    std::atomic<IBuffer*> buffer_;
    std::atomic<bool> calledIsReady_;
    // Guarded by lock_.
    bool isLooping_;
    // Stays false during a drain, so a Start that comes then asks for a restart instead of
    // starting a buffer that still runs.
    bool stopped_;
    bool paused_;
    Action scheduledAction_;
};

void SourcePlayer::PlayerTask::Execute() {
    IStream* stream = nullptr;
    source_.AcquireStream(stream);
    if (!stream) {
        // A source busy elsewhere or used up: nothing to play.
        Finish();
        return;
    }
    const u32 channels = stream->GetNumChannels();
    streamSampleRate_ = stream->GetSampleRate();
    u32 length = 0;
    // GetLength gives 0 when the length is known. A stream of unknown length goes to RunStream,
    // whatever the limit.
    if (stream->GetLength(length) == 0 && length <= staticMaxLength_) {
        RunStatic(stream, channels, length);
    } else {
        RunStream(stream, channels);
    }
}

// Decodes the whole sound at once, after which the thread has nothing more to do. For a length of
// 0 no block is allocated and the device gets a null pointer.
void SourcePlayer::PlayerTask::RunStatic(IStream* stream, u32 channels, u32 length) {
    s16* block = nullptr;
    if (length > 0) {
        block = static_cast<s16*>(Memory::Policies::Temp().Alloc(length * channels * sizeof(s16)));
        const u32 got = stream->Read(block, length);
        // Fills up with silence if the stream gives less than it announced: with 1000 stereo
        // frames announced and 900 read, zeros start at sample 1800 and cover 200 samples.
        if (got < length) std::memset(block + got * channels, 0, (length - got) * channels * sizeof(s16));
    }
    IBufferStatic* buffer = device_.CreateBufferStatic(channels, speakerMask_, block, length, background_);
    buffer->SetSampleRate(streamSampleRate_);
    Memory::Policy::Free(block);
    source_.ReleaseStream(stream);
    // Published before Finish, so that a caller who sees the task finished also sees its buffer.
    bufferStatic_.store(buffer);
    buffer_.store(buffer);
    Finish();
}

// Feeds the ring block by block until Terminate. Reaching the end of the source does not end the
// thread: it drains, stops the buffer and sleeps until a Start, which acquires a new stream.
void SourcePlayer::PlayerTask::RunStream(IStream* stream, u32 channels) {
    {
        Thread::ScopedLock lock(*lock_);
        stopped_ = true;
    }
    const u32 blockSamples = kBlockFrames * channels;
    s16* block = static_cast<s16*>(Memory::Policies::Temp().Alloc(blockSamples * sizeof(s16)));
    IBufferStream* buffer = device_.CreateBufferStream(channels, speakerMask_, StreamRingFrames(streamSampleRate_),
                                                       kEventThreshold, background_, static_cast<int>(stripIndex_));
    buffer->SetSampleRate(streamSampleRate_);
    buffer->SetBufferEvent(inEvent_);
    // bufferStream_ is set before buffer_: a caller released by WaitBuffer may call Start at once,
    // and Start returns without effect while bufferStream_ is null.
    bufferStream_.store(buffer);
    buffer_.store(buffer);
    outEvent_->Signal();
    // Rounded up so that the silence covers the whole ring: 6144 frames give 3 blocks, and 5000
    // would give 3 as well.
    const u32 ringBlocks = (buffer->GetSizeInSamples() + kBlockFrames - 1) / kBlockFrames;
    u32 drain = 0;  // silent blocks still to queue after a stop; 0: no drain runs

    while (!terminate_.load()) {
        for (;;) {
            // Adds whole blocks only, and leaves the inner loop to sleep when the next one does
            // not fit.
            if (terminate_.load() || buffer->GetAvailableSpace() < kBlockFrames) break;
            bool paused, looping;
            {
                // Held just long enough to take the request and copy the flags; decoding runs
                // unlocked, so callers do not wait for a read.
                Thread::ScopedLock lock(*lock_);
                if (stopped_) break;
                if (scheduledAction_ == STOP) {
                    scheduledAction_ = NONE;
                    if (stream) source_.ReleaseStream(stream);
                    stream = nullptr;
                    // A second stop during a drain leaves the count as it is, so repeated stops do
                    // not prolong the silence.
                    if (drain == 0) drain = ringBlocks;
                } else if (scheduledAction_ == RESTART) {
                    if (stream) source_.ReleaseStream(stream);
                    stream = nullptr;
                    // Cancels a running drain. With no stream left, the code below acquires one
                    // and the sound begins again from its start.
                    drain = 0;
                    scheduledAction_ = NONE;
                }
                paused = paused_;
                looping = isLooping_;
            }
            if (drain == 0) {
                u32 filled = 0;
                bool ended = false;
                while (filled < kBlockFrames && !ended) {
                    // Leaves the block empty, to be filled with silence below; the stream keeps
                    // its place for the moment of unpausing.
                    if (paused) break;
                    bool fresh = false;
                    if (!stream) {
                        source_.AcquireStream(stream);
                        fresh = true;
                        if (!stream) {
                            // The source gives no further stream (a plain one is used up): it ends here.
                            ended = true;
                            break;
                        }
                    }
                    isReading_.store(true);
                    // Appends after what the block already holds. If a looping sound has 500
                    // frames left, the first pass reads 500 and the second takes 1548 from the new
                    // stream, so the loop has no gap.
                    const u32 got = stream->Read(block + filled * channels, kBlockFrames - filled);
                    isReading_.store(false);
                    filled += got;
                    if (filled < kBlockFrames) {
                        // The end of the source: a looping one goes on from its beginning, unless it has nothing
                        // to give at all.
                        source_.ReleaseStream(stream);
                        stream = nullptr;
                        // A stream just acquired that gives no frames would give none next time
                        // either; without this test a looping empty source would spin here
                        // forever.
                        if (!looping || (fresh && got == 0)) ended = true;
                    }
                }
                if (filled < kBlockFrames)
                    std::memset(block + filled * channels, 0, (kBlockFrames - filled) * channels * sizeof(s16));
                // The source's end takes the same path as a caller's Stop. This last block, with
                // its tail of silence, is still queued first, and a Start that came during the
                // read keeps its restart.
                if (ended) {
                    Thread::ScopedLock lock(*lock_);
                    if (scheduledAction_ != RESTART) scheduledAction_ = STOP;
                }
                buffer->AddSamples(block, kBlockFrames, channels);
            } else {
                std::memset(block, 0, blockSamples * sizeof(s16));
                buffer->AddSamples(block, kBlockFrames, channels);
                // By now a full ring of silence has been written behind the last sound, so the
                // sound has left the ring and stopping cuts nothing off.
                if (--drain == 0) {
                    Thread::ScopedLock lock(*lock_);
                    // A Start that came meanwhile wins: its restart is handled on the next block.
                    if (scheduledAction_ != RESTART) {
                        buffer->Stop();
                        stopped_ = true;
                    }
                }
            }
        }
        // The buffer, Start and Terminate share this event, so waking says nothing about the cause
        // and the loop checks everything again.
        if (!terminate_.load()) inEvent_->Wait();
    }

    if (stream) source_.ReleaseStream(stream);
    // The event is detached and both pointers are cleared before the buffer is destroyed, so that
    // calls arriving later find null instead of a dead buffer.
    buffer->SetBufferEvent(nullptr);
    bufferStream_.store(nullptr);
    buffer_.store(nullptr);
    device_.DestroyBufferStream(buffer);
    Memory::Policy::Free(block);
    Finish();
}

void SourcePlayer::PlayerTask::Start() {
    if (IBufferStatic* s = bufferStatic_.load()) {
        s->Start();
        return;
    }
    IBufferStream* buffer = bufferStream_.load();
    if (!buffer) return;
    {
        Thread::ScopedLock lock(*lock_);
        if (!stopped_) {
            // Being fed (or draining): the source starts again right after what is queued.
            scheduledAction_ = RESTART;
        } else {
            stopped_ = false;
            // Clears a Stop that came during the last silent block and was never taken; left in
            // place, it would drain the new start at once.
            scheduledAction_ = NONE;
            buffer->Start();
        }
    }
    // The thread may be asleep after a drain, with no block due to wake it.
    inEvent_->Signal();
}

void SourcePlayer::PlayerTask::Stop() {
    if (IBufferStatic* s = bufferStatic_.load()) {
        s->Stop();
        return;
    }
    if (!bufferStream_.load()) return;
    Thread::ScopedLock lock(*lock_);
    // Ignored when already stopped. Otherwise the loop acts on it when it next has room for a
    // block, so the sound already queued still plays.
    if (!stopped_) scheduledAction_ = STOP;
}

// A static buffer loops by itself and has to be told; a streamed sound reads the flag before its
// next block.
void SourcePlayer::PlayerTask::SetLooping(bool loop) {
    Thread::ScopedLock lock(*lock_);
    if (loop == isLooping_) return;
    if (IBufferStatic* s = bufferStatic_.load()) s->SetLooping(loop);
    isLooping_ = loop;
}

// ---- SourcePlayer ---------------------------------------------------------------------------------------

SourcePlayer::SourcePlayer(IDevice& device, Thread::IScheduler& scheduler, Thread::Priority priority, u32 cpuNumber)
    : ReferenceCounted("Sound::SourcePlayer"),
      device_(device),
      threadScheduler_(scheduler),
      threadPriority_(priority),
      threadCpuNumber_(cpuNumber),
      playerTask_(nullptr),
      playerThread_(nullptr),
      staticMaxLength_(0),
      streamDuration_(0.1f) {}

SourcePlayer::~SourcePlayer() { ClearSource(); }

// At 44100 Hz, 0.1 s is 4410 frames or 2.15 blocks, which rounds up to 3 blocks or 6144 frames. At
// 16000 Hz one block is enough.
u32 SourcePlayer::StreamRingFrames(u32 sampleRate) {
    const float blocks = std::ceil(static_cast<float>(sampleRate) * 0.1f / static_cast<float>(kBlockFrames));
    return static_cast<u32>(blocks) * kBlockFrames;
}

// Replaces any earlier source. For a ready source it blocks until the buffer exists or the task
// has ended without one; otherwise it returns at once and the caller polls IsReady.
void SourcePlayer::SetSource(ISource& source, u32 speakerMask, bool background, u32 stripIndex) {
    ClearSource();
    const bool ready = source.IsReady();
    playerTask_ = new PlayerTask(device_, threadScheduler_, source, speakerMask, staticMaxLength_, streamDuration_,
                                 background, stripIndex);
    playerThread_ = new Thread::Thread(threadScheduler_, "SoundSourcePlayer", *playerTask_, kStackSize, threadPriority_,
                                       threadCpuNumber_);
    if (ready) {
        playerTask_->WaitBuffer();
        playerTask_->MarkReady();
    }
}

void SourcePlayer::ClearSource() {
    if (playerThread_) {
        // A static sound, or a source without a stream, has finished by itself already; a streamed
        // one runs until told to end.
        if (!playerTask_->IsFinished()) {
            playerTask_->Terminate();
            playerTask_->WaitFinished();
        }
        // The thread object holds a reference to the task, so it goes first.
        delete playerThread_;
        playerThread_ = nullptr;
    }
    delete playerTask_;
    playerTask_ = nullptr;
}

// Stays false for good when the source gave no stream, so a caller that polls needs another way
// out.
bool SourcePlayer::IsReady() {
    if (!playerTask_ || !playerTask_->GetBuffer()) return false;
    playerTask_->MarkReady();
    return true;
}

void SourcePlayer::Start() {
    if (playerTask_) playerTask_->Start();
}

void SourcePlayer::Stop() {
    if (playerTask_) playerTask_->Stop();
}

void SourcePlayer::Pause() {
    if (playerTask_) playerTask_->SetPaused(true);
}

void SourcePlayer::Unpause() {
    if (playerTask_) playerTask_->SetPaused(false);
}

bool SourcePlayer::IsPlaying() const {
    IBuffer* buffer = GetBuffer();
    return buffer && buffer->IsPlaying();
}

void SourcePlayer::SetLooping(bool loop) {
    if (playerTask_) playerTask_->SetLooping(loop);
}

u32 SourcePlayer::GetNumChannels() const {
    IBuffer* buffer = GetBuffer();
    return buffer ? buffer->GetNumChannels() : 0;
}

// Levels are not remembered here: a call made before the buffer exists is lost.
void SourcePlayer::SetSpeakerLevels(const SpeakerLevels* levels, u32 count) {
    if (IBuffer* buffer = GetBuffer()) buffer->SetSpeakerLevels(levels, count);
}

void SourcePlayer::SetMasterLevel(float dB) {
    if (IBuffer* buffer = GetBuffer()) buffer->SetMasterLevel(dB);
}

float SourcePlayer::GetMasterLevel() const {
    IBuffer* buffer = GetBuffer();
    return buffer ? buffer->GetMasterLevel() : 0.0f;
}

IBuffer* SourcePlayer::GetBuffer() const { return playerTask_ ? playerTask_->GetBuffer() : nullptr; }

// Opens a second stream on the caller's thread just to read the comment. A source that lends one
// stream at a time gives an empty result while the player holds it.
std::string SourcePlayer::GetSubtitle() {
    std::string result;
    if (!playerTask_) return result;
    ISource& source = playerTask_->Source();
    IStream* stream = nullptr;
    if (source.AcquireStream(stream) != 0 || !stream) return result;
    // Copied into a string before the release, since the comment's text belongs to the stream.
    result = SubtitleFromComment(stream->GetSubtitle());
    source.ReleaseStream(stream);
    return result;
}

// The match is case-sensitive and made at the start only: "SUBTITLE=Hello" becomes "Hello", while
// "subtitle=Hello" stays whole.
std::string SourcePlayer::SubtitleFromComment(const char* comment) {
    std::string result = comment ? comment : "";
    const size_t prefix = std::strlen(kSubtitlePrefix);
    if (result.compare(0, prefix, kSubtitlePrefix) == 0) result.erase(0, prefix);
    return result;
}

}  // namespace Sound
}  // namespace QZCore
