#pragma once
#include <atomic>
#include <string>

#include "Core/CrossPlat/Sound/SpeakerLevels.h"
#include "Core/CrossPlat/Thread/IScheduler.h"
#include "Core/CrossPlat/Thread/ITask.h"
#include "Core/CrossPlat/Util/ReferenceCounted.h"

namespace QZCore {
namespace Thread {
class Event;
class Mutex;
class Thread;
}  // namespace Thread
namespace Sound {

class IBuffer;
class IBufferStatic;
class IBufferStream;
class IDevice;
class ISource;
class IStream;

// Plays one sound source on the sound device. A player with a source runs its own thread,
// "SoundSourcePlayer", which decodes the source in blocks of 2048 frames into a stream buffer of about 0.1 s,
// loops it when asked, feeds silence while paused, and on a stop queues one ring of silence behind the
// audio already queued before it stops the buffer. Callers drive it in the order SetSource,
// SetSpeakerLevels, SetMasterLevel, SetLooping, Start; then Stop, Pause, Unpause, IsPlaying, GetSubtitle,
// ClearSource. Without a buffer (no source, or a source that gave no stream) the operations do nothing.
class SourcePlayer : public Util::ReferenceCounted {
public:
    static const u32 kBlockFrames = 2048;
    static const u32 kStackSize = 0x8000;

    SourcePlayer(IDevice& device, Thread::IScheduler& scheduler, Thread::Priority priority, u32 cpuNumber);
    ~SourcePlayer() override;
    SourcePlayer(const SourcePlayer&) = delete;
    SourcePlayer& operator=(const SourcePlayer&) = delete;

    void SetSource(ISource& source, u32 speakerMask, bool background = false, u32 stripIndex = 0);
    void ClearSource();
    bool IsReady();

    void Start();
    void Stop();
    void Pause();
    void Unpause();
    bool IsPlaying() const;
    void SetLooping(bool loop);
    u32 GetNumChannels() const;
    void SetSpeakerLevels(const SpeakerLevels* levels, u32 count);
    void SetMasterLevel(float dB);
    float GetMasterLevel() const;
    // The subtitle comment without a leading "SUBTITLE="; empty when the source has none.
    std::string GetSubtitle();
    // A voice line's subtitle comment without its leading "SUBTITLE=" (empty for null).
    static std::string SubtitleFromComment(const char* comment);

    // The buffer made for the source (null before it exists), for tests and tools.
    IBuffer* GetBuffer() const;
    // Frames of the stream ring for a rate: whole blocks of 2048 covering 0.1 s.
    static u32 StreamRingFrames(u32 sampleRate);

    class PlayerTask;

private:
    IDevice& device_;
    Thread::IScheduler& threadScheduler_;
    Thread::Priority threadPriority_;
    u32 threadCpuNumber_;
    PlayerTask* playerTask_;
    Thread::Thread* playerThread_;
    u32 staticMaxLength_;
    float streamDuration_;
};

}  // namespace Sound
}  // namespace QZCore
