/*
 * Keeps the sample keys of the commentary families and starts one of them on request.
 * RequestSpeech hands the member lists to the base class, ResetSpeechReferences empties them
 * again, and Play draws from them through GetFamily. Tick adds up the seconds that Play compares
 * with kChatInterval, so without ticks only the mirroring reminder is ever heard.
 */
#include "App/Speech/TriggerSpeechPlayer.h"

#include "Core/CrossPlat/Util/Random.h"

namespace Speech {

TriggerSpeechPlayer::TriggerSpeechPlayer(const std::string& language) : SpeechPlayer(language), lastChatTime(0.0f) {}

TriggerSpeechPlayer::~TriggerSpeechPlayer() {}

void TriggerSpeechPlayer::RequestSpeech() {
    RequestAddSample(performanceImproves, "2MVU%03i", 1, 6, "");
    RequestAddSample(performanceDecreases, "2MVD%03i", 1, 6, "");
    RequestAddSample(miss, "05VB%03i", 1, 3, "");
    RequestAddSample(lessThan30, "15VB%03i", 1, 3, "");
    RequestAddSample(score30To50, "05BD%03i", 1, 6, "");
    RequestAddSample(score70To85, "05GD%03i", 1, 12, "");
    RequestAddSample(mirroringReminder, "MIR001", "");
}

void TriggerSpeechPlayer::ResetSpeechReferences() {
    performanceImproves.clear();
    performanceDecreases.clear();
    miss.clear();
    lessThan30.clear();
    score30To50.clear();
    score70To85.clear();
    mirroringReminder.clear();
}

const std::vector<std::string>& TriggerSpeechPlayer::GetFamily(TriggerdSpeech kind) const {
    // The result is a reference, so the empty list has to be static to outlive the call.
    static const std::vector<std::string> kNone;
    switch (kind) {
        case TRIGGER_PERFORMANCE_IMPROVES:
            return performanceImproves;
        case TRIGGER_PERFORMANCE_DECREASES:
            return performanceDecreases;
        case TRIGGER_MISS:
            return miss;
        case TRIGGER_LESS_THAN_30:
            return lessThan30;
        case TRIGGER_30_TO_50:
            return score30To50;
        case TRIGGER_70_TO_85:
            return score70To85;
        default:
            return kNone;
    }
}

void TriggerSpeechPlayer::Play(TriggerdSpeech kind, s32 /*frame*/, u32 /*flags*/) {
    // The reminder skips the interval check and leaves lastChatTime as it is, so it neither waits
    // for other lines nor delays them.
    if (kind == TRIGGER_MIRRORING_REMINDER) {
        StopAndPlaySource(mirroringReminder, 0);
        return;
    }
    // The time starts at 0 and must exceed 15 s, so a request at exactly 15.0 is still dropped,
    // not kept for later.
    if (!(lastChatTime > kChatInterval)) return;
    const std::vector<std::string>& family = GetFamily(kind);
    if (!family.empty()) {
        // The cast to an unsigned type comes before the modulo, which keeps the index from 0 to
        // size - 1 whatever the sign of the random number.
        const size_t index = static_cast<size_t>(QZCore::Util::Rand()) % family.size();
        StopAndPlaySource(family[index], 0);
    }
    lastChatTime = 0.0f;
}

void TriggerSpeechPlayer::Tick(float dt, s32 currentFrame) {
    lastChatTime += dt;
    SpeechPlayer::Tick(dt, currentFrame);
}

}  // namespace Speech
