#pragma once
// The menu music. This host has no sound output yet: the manager keeps the level and the looping flag it is
// given, reports its track list and itself ready at once, and plays nothing.
#include <string>

namespace Music {

class MusicManager {
public:
    explicit MusicManager(int /*flags*/) {}
    // Starts reading the music library under the folder.
    void Parse(const std::string& folder) { folder_ = folder; }
    bool IsTrackListReady() const { return true; }
    bool IsReady() const { return true; }
    // Tracks of the library category of that name (none here); the random title piece is chosen among them.
    unsigned CategoryTrackCount(const std::string& /*category*/) const { return 0; }
    void PreloadFile(const std::string& name) { preloaded_ = name; }
    void SetLooping(bool looping) { looping_ = looping; }
    void Start() { started_ = true; }
    // Attenuation in decibels, 0 down to -96.
    void SetLevel(float level) { level_ = level; }
    float GetLevel() const { return level_; }
    bool IsStarted() const { return started_; }

private:
    std::string folder_;
    std::string preloaded_;
    bool looping_ = false;
    bool started_ = false;
    float level_ = 0.0f;
};

}  // namespace Music
