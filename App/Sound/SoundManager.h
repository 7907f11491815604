#pragma once
// The sound effects. This host has no sound output yet: every sound bank reports loaded at once and
// nothing is heard. The manager keeps what it was asked: the last effect started, and the looping effects
// that would still be playing (until stopped or faded out), paused or not.
#include <map>
#include <set>
#include <string>

namespace Sound {

class Manager {
public:
    // One effect start as asked of DoSfx.
    struct SfxRequest {
        std::string name;
        float position = 0.5f;
        int oneOnly = 0;
        bool looping = false;
        unsigned long stripIndex = 0;
    };

    void AddSoundManager(const std::string& name, const std::string& /*folder*/) { banks_.insert(name); }
    bool IsLoaded(const std::string& name) const { return banks_.count(name) != 0; }
    void UpdateFader(float /*dt*/) {}

    // Starts the named effect at the pan position (0 left, 1 right); false when no bank plays it.
    bool DoSfx(const std::string& sfxName, float soundPostion, int oneOnly, bool looping, unsigned long stripIndex) {
        lastSfx_.name = sfxName;
        lastSfx_.position = soundPostion;
        lastSfx_.oneOnly = oneOnly;
        lastSfx_.looping = looping;
        lastSfx_.stripIndex = stripIndex;
        ++sfxStarted_;
        if (looping) looping_[sfxName] = false;
        return false;
    }
    bool StopSfx(const std::string& sfxName) { return looping_.erase(sfxName) != 0; }
    bool FadeOutSfx(const std::string& sfxName, float /*time*/) { return looping_.erase(sfxName) != 0; }
    bool IsSoundPlaying(const std::string& sfxName) { return looping_.count(sfxName) != 0; }
    void Pause(const std::string& sfxName) {
        if (looping_.count(sfxName)) looping_[sfxName] = true;
    }
    void Unpause(const std::string& sfxName) {
        if (looping_.count(sfxName)) looping_[sfxName] = false;
    }

    const SfxRequest& GetLastSfx() const { return lastSfx_; }
    unsigned GetSfxStartCount() const { return sfxStarted_; }
    bool IsSfxPaused(const std::string& sfxName) const {
        std::map<std::string, bool>::const_iterator it = looping_.find(sfxName);
        return it != looping_.end() && it->second;
    }

private:
    std::set<std::string> banks_;
    SfxRequest lastSfx_;
    unsigned sfxStarted_ = 0;
    std::map<std::string, bool> looping_;  // looping effects started and not stopped: paused or not
};

}  // namespace Sound
