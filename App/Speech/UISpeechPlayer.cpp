/*
 * Requests one sample and turns it into a single event; PrepareEventList uses the key held since
 * RequestSpeech, so the request has to come first.
 */
#include "App/Speech/UISpeechPlayer.h"

namespace Speech {

UISpeechPlayer::UISpeechPlayer(const std::string& language, const std::string& uiPath, const std::string& filename)
    : SpeechPlayer(language), uiPath_(uiPath), filename_(filename) {}

UISpeechPlayer::~UISpeechPlayer() {}

void UISpeechPlayer::RequestSpeech() { RequestAddSample(speechStorePath_, filename_, uiPath_); }

void UISpeechPlayer::PrepareEventList() {
    // Clearing first keeps a repeated call from queuing the line twice.
    ClearEventList();
    SpeechEventTag event;
    event.frame = 1;
    event.window = 1;
    event.priority = PRI_TAG_BASED;
    event.filename = speechStorePath_;
    event.count = 0;
    AddToEventList(event, false);
}

}  // namespace Speech
