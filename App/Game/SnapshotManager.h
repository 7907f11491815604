#pragma once
// The pose photos and profile pictures. Until the photo work is built it only remembers the names of the
// containers it was given.
#include <set>
#include <string>

namespace Game {

class SnapshotManager {
public:
    void Initialise() {}
    void AddContainer(const std::string& name) { containers_.insert(name); }
    void RemoveContainer(const std::string& name) { containers_.erase(name); }
    bool HasContainer(const std::string& name) const { return containers_.count(name) != 0; }

private:
    std::set<std::string> containers_;
};

}  // namespace Game
