#pragma once
// One menu voice-over line in a player of its own: requested under its alias's path base and started at the
// player's first tick once loaded.
#include <string>

#include "App/Speech/SpeechPlayer.h"

namespace Speech {

class UISpeechPlayer : public SpeechPlayer {
public:
    UISpeechPlayer(const std::string& language, const std::string& uiPath, const std::string& filename);
    ~UISpeechPlayer() override;

    // Queues the line's one event, due at frame 1.
    void PrepareEventList();
    const std::string& GetSpeechStorePath() const { return speechStorePath_; }

protected:
    void RequestSpeech() override;

private:
    std::string speechStorePath_;
    std::string uiPath_;
    std::string filename_;
};

}  // namespace Speech
