/*
 * Registers a named speech collection with the speech manager when its node begins and withdraws
 * it at shutdown, using the id kept in between.
 */
#include "App/Flow/SpeechSystem.h"

#include "App/Common/ServiceLinks.h"
#include "App/Flow/Attribute.h"
#include "App/Speech/SubtitleManager.h"

namespace Flow {

SpeechSystem::Speech::Speech(Attributes& attributes, Game::UISpeechManager* speechManager)
    : INode(attributes), pSpeechManager_(speechManager) {
    Attribute* attribute = nullptr;
    if (attributes.Find("name", &attribute)) speechName_ = attribute->GetValue();
}

void SpeechSystem::Speech::Begin() {
    Game::UISpeechManager::SpeechInfo info;
    info.speechAlias_ = speechName_;
    id_ = pSpeechManager_->AddPlayableSpeech(info);
    begun_ = true;
}

void SpeechSystem::Speech::Shutdown() {
    // Without a Begin, id_ holds nothing the manager handed out; clearing begun_ also makes a
    // second Shutdown do nothing.
    if (!begun_) return;
    begun_ = false;
    pSpeechManager_->RemovePlayableSpeech(id_);
    ServiceLinks::SubtitleManager()->Clear();
}

bool SpeechSystem::createNode(Attributes& attributes, INode** out) {
    *out = new Speech(attributes, speechManager_);
    return true;
}

}  // namespace Flow
