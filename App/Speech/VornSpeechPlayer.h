#pragma once
// The presenter's lines in a menu video: the "Say" tags of the choreography project's "Speech" tag line,
// each started at its frame of the video (or during the three frames after it).
#include <string>
#include <vector>

#include "App/Speech/SpeechPlayer.h"
#include "App/VornProjects/VornProjectData.h"

namespace VornProjects {
class Project;
}

namespace Speech {

class VornSpeechPlayer : public SpeechPlayer {
public:
    // The frames after its tag's frame during which a line may still start.
    static const s32 kSayWindow = 3;

    // The project must be loaded before LoadSpeech; it is not owned and must outlive the player.
    VornSpeechPlayer(const std::string& language, const VornProjects::Project& vornProject);
    ~VornSpeechPlayer() override;

    // Queues one event per line; the owner calls it once, the first time IsLoaded is true.
    void PrepareEventList();

    // The tags of the lines and their keys, aligned by index.
    const std::vector<VornProjects::Tag>& GetSpeechTags() const { return speechTags_; }
    const std::vector<std::string>& GetSpeechFilenames() const { return speechFilenames_; }

    // The tags of the tag line `name`, unrolled onto the video timeline; none when the project has no such line.
    static void GetSpeechTags(const VornProjects::VornProjectData& data, const std::string& name,
                              std::vector<VornProjects::Tag>& tags);

protected:
    void RequestSpeech() override;
    void ResetSpeechReferences() override;
    // The speech tags of a project's data and the requests of their lines, whose keys begin with `folder`.
    void RequestSpeechOf(const VornProjects::VornProjectData& data, const std::string& folder);

private:
    // Requests the line of each "Say" tag and drops every other tag, so that the two lists stay aligned.
    void LoadSpeechFiles(std::vector<VornProjects::Tag>& tags, std::vector<std::string>& filenames,
                         const std::string& folder);

    std::vector<VornProjects::Tag> speechTags_;
    std::vector<std::string> speechFilenames_;
    const VornProjects::Project& vornProject_;
};

}  // namespace Speech
