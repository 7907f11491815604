#pragma once
// Subtitles and menu voice-over as they stand until the game audio is built: ready at once, silent.
#include "App/Speech/SubtitleManager.h"
#include "App/Speech/UISpeechManager.h"

namespace Speech {

class PlaceholderSubtitleManager : public SubtitleManager {
public:
    void Clear() override { ++clears_; }
    // How often the subtitles were cleared.
    unsigned GetClearCount() const { return clears_; }

private:
    unsigned clears_ = 0;
};

}  // namespace Speech

namespace Game {

class PlaceholderUISpeechManager : public UISpeechManager {
public:
    SpeechID AddPlayableSpeech(const SpeechInfo&) override { return SpeechID(); }
    void RemovePlayableSpeech(SpeechID&) override {}
    bool IsReady() const override { return true; }

protected:
    u32 ObjectTick(float) override { return 0; }
};

}  // namespace Game
