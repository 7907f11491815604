#pragma once
// The base of every voice-line player: a cache of the player's lines, one source player that plays one mono
// line at a time, and a list of speech events ordered by frame. Each frame the owner ticks it with the frame
// time and a frame number; the player starts at most one due event, chosen by priority, keeps a short gap
// between lines and hands the subtitle of the line it starts to the subtitle manager. Main thread only.
#include <list>
#include <string>
#include <vector>

#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Sound {
class IDevice;
class ISource;
class SourcePlayer;
}  // namespace Sound
namespace Thread {
class IScheduler;
}
}  // namespace QZCore
namespace Sound {
class SoundCache;
}

namespace Speech {

// A higher value wins.
enum SpeechPriority : s32 {
    PRI_LOWEST = 0,
    PRI_PERFORMANCE = 1,
    PRI_PERFORMANCE2 = 2,
    PRI_PERFORMANCE3 = 3,
    PRI_CHATTER = 4,
    PRI_SCORE = 5,
    PRI_REP_COUNTING = 6,
    PRI_TAG_BASED = 7,
    PRI_STOPPED = 8,
    PRI_HIGHEST = 9,
};

// One scheduled line.
struct SpeechEventTag {
    s32 frame = -1;   // the frame from which the line may start
    s32 window = -1;  // frames after `frame` during which it may still start; -1: no limit
    SpeechPriority priority = PRI_LOWEST;
    std::string filename;  // the line's key in the player's cache
    u32 count = 0;         // carried along, never read by the scheduling
};

struct SpeechPlayerData {
    Sound::SoundCache* speechCache = nullptr;
    QZCore::Sound::SourcePlayer* player = nullptr;  // none without a sound device
    std::list<SpeechEventTag>* eventList = nullptr;
    bool sourcePlaying = false;
    SpeechEventTag sourceTag;
    float timeElapsed = 0.2f;
    float lastSpeechEndedTime = 0.0f;
};

class SpeechPlayer {
public:
    // The least time between the end of one line and the start of the next, in seconds.
    static constexpr float kSpeechGap = 0.2f;

    explicit SpeechPlayer(const std::string& language);
    virtual ~SpeechPlayer();
    SpeechPlayer(const SpeechPlayer&) = delete;
    SpeechPlayer& operator=(const SpeechPlayer&) = delete;

    // Says which lines are wanted (the derived player's RequestSpeech) and has the cache drop the others and
    // start loading the new ones.
    void LoadSpeech();
    // Every requested line is ready.
    bool IsLoaded() const;
    void Pause();
    void Unpause();
    void Tick(float dt, s32 currentFrame);
    // Plays the line at once, cutting any line that plays.
    void StopAndPlaySource(const std::string& filename, s32 currentFrame);

    // "Speech/" + language + "/".
    static std::string GetPath(const std::string& language);
    const std::string& GetSpeechPath() const { return path; }

    // Where every speech player plays: the platform application's primary sound device and thread scheduler.
    // Tools and tests that run without a platform application set their own (null device: silent players).
    static void SetSoundOutput(QZCore::Sound::IDevice* device, QZCore::Thread::IScheduler* scheduler);

    // For tests and tools: the events waiting, the line last chosen, whether a line plays.
    const std::list<SpeechEventTag>& GetEventList() const { return *playerData_->eventList; }
    const SpeechEventTag& GetSourceTag() const { return playerData_->sourceTag; }
    bool IsSourcePlaying() const { return playerData_->sourcePlaying; }
    QZCore::Sound::SourcePlayer* GetSourcePlayer() const { return playerData_->player; }
    Sound::SoundCache& GetCache() const { return *playerData_->speechCache; }

protected:
    virtual void RequestSpeech() {}
    virtual void ResetSpeechReferences() {}

    // Sample keys (prefix + path + name + ".spx"), each added to the cache. The string form keeps the name as
    // it is; the list form keeps only the name's part after its last "/" or "\"; the numbered form adds the
    // names `format` gives for first..finish (cut to 15 characters) through the list form.
    void RequestAddSample(std::string& store, const std::string& name, const std::string& prefix);
    void RequestAddSample(std::vector<std::string>& store, const std::string& name, const std::string& prefix);
    void RequestAddSample(std::vector<std::string>& store, const char* format, s32 first, s32 finish,
                          const std::string& prefix);

    // Queues the tag in frame order (before the events of its frame); refuses a tag whose named line is not
    // in the cache and, with checkForOverlap, one that would overlap a queued line.
    bool AddToEventList(const SpeechEventTag& tag, bool checkForOverlap);
    void ClearEventList() { playerData_->eventList->clear(); }
    // Starts the line through the source player, with its subtitle.
    void PlaySource(QZCore::Sound::ISource& source);

    std::string language_;
    SpeechPlayerData* playerData_;
    bool isLocalSpeechCache;
    std::string path;

private:
    void Schedule(s32 currentFrame);
    // The line's length in seconds from its stream; 0 when it cannot be read.
    static float SourceLength(QZCore::Sound::ISource& source);
};

}  // namespace Speech
