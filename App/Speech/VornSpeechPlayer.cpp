/*
 * Turns the "Speech" tag line of a project into timed speech events. RequestSpeech unrolls the
 * tags onto the video timeline and requests a sample for each "Say" tag; PrepareEventList later
 * pairs tag i with key i to give each line its frame. The two lists therefore have to be filled
 * and cleared together.
 */
#include "App/Speech/VornSpeechPlayer.h"

#include "App/VornProjects/Project.h"
#include "App/VornProjects/SegmentListUtil.h"
#include "App/VornProjects/TagCustomData.h"

namespace Speech {

VornSpeechPlayer::VornSpeechPlayer(const std::string& language, const VornProjects::Project& vornProject)
    : SpeechPlayer(language), vornProject_(vornProject) {}

VornSpeechPlayer::~VornSpeechPlayer() {}

void VornSpeechPlayer::GetSpeechTags(const VornProjects::VornProjectData& data, const std::string& name,
                                     std::vector<VornProjects::Tag>& tags) {
    // Cleared before the lookup, so an unknown tag line leaves an empty list and not the tags of
    // an earlier call.
    tags.clear();
    const VornProjects::TagStoreEntry* entry = data.FindTagStoreEntry(name);
    if (entry == nullptr) return;
    const std::vector<VornProjects::Tag> copy = entry->tags;
    VornProjects::SegmentListUtil::UnrollLoops(data.segments, data.exercisePauses, 1, 1, copy, tags);
}

void VornSpeechPlayer::LoadSpeechFiles(std::vector<VornProjects::Tag>& tags, std::vector<std::string>& filenames,
                                       const std::string& folder) {
    for (auto it = tags.begin(); it != tags.end();) {
        // A "Say" tag whose data is of another kind (a damaged project) names no line.
        auto* say = it->name == "Say" ? dynamic_cast<VornProjects::SayCustomData*>(it->customData) : nullptr;
        if (say == nullptr) {
            // erase returns the element after the removed one, so the iterator advances by itself
            // only past a kept tag. Of Say, other, Say, two tags remain, and the second Say moves
            // to index 1.
            it = tags.erase(it);
            continue;
        }
        RequestAddSample(filenames, say->sampleName, folder);
        ++it;
    }
}

void VornSpeechPlayer::RequestSpeech() {
    const VornProjects::VornProjectData* data = vornProject_.GetData();
    // A project without data requests nothing.
    if (data != nullptr) RequestSpeechOf(*data, vornProject_.GetFolder());
}

void VornSpeechPlayer::RequestSpeechOf(const VornProjects::VornProjectData& data, const std::string& folder) {
    GetSpeechTags(data, "Speech", speechTags_);
    LoadSpeechFiles(speechTags_, speechFilenames_, folder);
}

void VornSpeechPlayer::ResetSpeechReferences() {
    speechTags_.clear();
    speechFilenames_.clear();
}

void VornSpeechPlayer::PrepareEventList() {
    ClearEventList();
    for (size_t i = 0; i < speechTags_.size() && i < speechFilenames_.size(); ++i) {
        SpeechEventTag event;
        event.frame = speechTags_[i].frame;
        event.window = kSayWindow;
        event.priority = PRI_TAG_BASED;
        event.filename = speechFilenames_[i];
        event.count = 0;
        // A line with an empty key gets no event, but its index is still used up, so the lines
        // after it keep their own frames.
        if (!event.filename.empty()) AddToEventList(event, false);
    }
}

}  // namespace Speech
