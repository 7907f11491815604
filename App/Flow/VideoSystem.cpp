/*
 * Ties a UI video to a flow node: Begin registers the named video and swaps the node's
 * camera-switch flag into the manager, and End undoes both.
 */
#include "App/Flow/VideoSystem.h"

#include <utility>

#include "App/Common/ServiceLinks.h"
#include "App/Flow/Attribute.h"
#include "App/Speech/SubtitleManager.h"

namespace Flow {

VideoSystem::Video::Video(Attributes& attributes, Game::UIVideoManager* videoManager)
    : INode(attributes), pVideoManager_(videoManager) {
    Attribute* attribute = nullptr;
    if (attributes.Find("name", &attribute)) videoName_ = attribute->GetValue();
    // Any value other than exactly "true" turns the switch off; without the attribute the flag
    // keeps its default of true.
    if (attributes.Find("cameraswitch", &attribute)) doCamSwitch_ = attribute->GetValue() == "true";
}

void VideoSystem::Video::Begin() {
    Game::UIVideoManager::VideoInfo info;
    info.movieAlias_ = videoName_;
    info.looping_ = false;
    info.waitTime_ = 0.0f;
    // The swap parks the manager's old value in doCamSwitch_, so the same swap in End restores it.
    std::swap(doCamSwitch_, pVideoManager_->doCameraSwitch_);
    id_ = pVideoManager_->AddPlayableVideo(info);
    begun_ = true;
}

void VideoSystem::Video::End() {
    // A node prepared and then dropped is ended without having begun: the manager's setting is not ours.
    if (!begun_) return;
    begun_ = false;
    pVideoManager_->RemovePlayableVideo(id_);
    std::swap(doCamSwitch_, pVideoManager_->doCameraSwitch_);
    ServiceLinks::SubtitleManager()->Clear();
}

bool VideoSystem::createNode(Attributes& attributes, INode** out) {
    *out = new Video(attributes, videoManager_);
    return true;
}

}  // namespace Flow
