#pragma once

namespace Speech {

// The subtitles on screen.
class SubtitleManager {
public:
    virtual ~SubtitleManager() {}
    // Removes every subtitle on screen.
    virtual void Clear() = 0;
    // Once per frame.
    virtual void Tick(float /*dt*/) {}
};

}  // namespace Speech
