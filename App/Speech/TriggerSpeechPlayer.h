#pragma once
// The in-dance commentary. Until the speech is built only the call the scoring makes is declared, doing
// nothing; the dance passes no player yet.
#include "Core/CrossPlat/Util/Types.h"

namespace Speech {

// The kind of a commentary line.
enum TriggerdSpeech {
    TRIGGER_PERFORMANCE_IMPROVES = 0,
    TRIGGER_PERFORMANCE_DECREASES = 1,
    TRIGGER_MISS = 2,
    TRIGGER_LESS_THAN_30 = 3,
    TRIGGER_30_TO_50 = 4,
    TRIGGER_70_TO_85 = 5,
    TRIGGER_MIRRORING_REMINDER = 6,
};

class TriggerSpeechPlayer {
public:
    virtual ~TriggerSpeechPlayer() {}
    virtual void Play(TriggerdSpeech /*kind*/, long /*frame*/, unsigned long /*flags*/) {}
};

}  // namespace Speech
