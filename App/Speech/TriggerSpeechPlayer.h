#pragma once
// The commentary during a dance: short lines picked at random from fixed families (praise, encouragement,
// score bands, a mirroring reminder), asked for by the score manager. The player never queues events: every
// line starts at once, cutting the one that plays. Lines of the families 0 to 5 come at most once per 15 s.
#include <string>
#include <vector>

#include "App/Speech/SpeechPlayer.h"
#include "Core/CrossPlat/Util/Types.h"

namespace Speech {

// The kind of a commentary line.
enum TriggerdSpeech : s32 {
    TRIGGER_PERFORMANCE_IMPROVES = 0,
    TRIGGER_PERFORMANCE_DECREASES = 1,
    TRIGGER_MISS = 2,
    TRIGGER_LESS_THAN_30 = 3,
    TRIGGER_30_TO_50 = 4,
    TRIGGER_70_TO_85 = 5,
    TRIGGER_MIRRORING_REMINDER = 6,
};

class TriggerSpeechPlayer : public SpeechPlayer {
public:
    // Seconds that must pass between two lines of the kinds 0 to 5.
    static constexpr float kChatInterval = 15.0f;

    explicit TriggerSpeechPlayer(const std::string& language);
    ~TriggerSpeechPlayer() override;

    // Asks for a line of the kind; the frame and flags are carried along and not used. Virtual for the
    // score manager's tests, which record the calls.
    virtual void Play(TriggerdSpeech kind, s32 frame, u32 flags);
    void Tick(float dt, s32 currentFrame);

    // The family of a kind 0 to 5, for tests and tools; empty for any other kind.
    const std::vector<std::string>& GetFamily(TriggerdSpeech kind) const;
    const std::string& GetMirroringReminder() const { return mirroringReminder; }
    float GetLastChatTime() const { return lastChatTime; }

protected:
    void RequestSpeech() override;
    void ResetSpeechReferences() override;

private:
    std::vector<std::string> performanceImproves;
    std::vector<std::string> performanceDecreases;
    std::vector<std::string> miss;
    std::vector<std::string> lessThan30;
    std::vector<std::string> score30To50;
    std::vector<std::string> score70To85;
    std::string mirroringReminder;
    float lastChatTime;
};

}  // namespace Speech
