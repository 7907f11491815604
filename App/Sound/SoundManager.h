#pragma once
// The sound effects. This host has no sound output yet: every sound bank reports loaded at once and
// nothing plays.
#include <set>
#include <string>

namespace Sound {

class Manager {
public:
    void AddSoundManager(const std::string& name, const std::string& /*folder*/) { banks_.insert(name); }
    bool IsLoaded(const std::string& name) const { return banks_.count(name) != 0; }
    void UpdateFader(float /*dt*/) {}

private:
    std::set<std::string> banks_;
};

}  // namespace Sound
