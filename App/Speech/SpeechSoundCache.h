#pragma once
// The sample cache the speech players keep their voice lines in. The game's sound module provides it
// (App/Sound/SoundCache.h); until that module is part of the build, the cache below stands in for it with the
// same operations, reading every sample from its file (there are no sound banks to take it from).
#if __has_include("App/Sound/SoundCache.h")
#include "App/Sound/SoundCache.h"
#else
#include <map>
#include <string>

#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Sound {
class ISource;
}
}  // namespace QZCore

namespace Sound {

struct SampleData {
    enum { FLAG_KEEP = 1, FLAG_MARKED = 2 };
    u32 flags = 0;
    QZCore::Sound::ISource* sample = nullptr;  // owned; none until the next sweep
};

// Named samples: mark everything, re-add the wanted names, sweep; the sweep drops what was not re-added and
// makes a source for each new name. Main thread only.
class SoundCache {
public:
    SoundCache() {}
    ~SoundCache();
    SoundCache(const SoundCache&) = delete;
    SoundCache& operator=(const SoundCache&) = delete;

    void MarkAllForDeletion();
    // True when the name is new.
    bool AddSample(const std::string& name, bool persistent);
    void Sweep();
    // Every entry has a source that reports ready; an empty cache is loaded.
    bool IsLoaded() const;
    // The entry's source (owned by the cache), or null.
    QZCore::Sound::ISource* GetSample(const std::string& name) const;

private:
    std::map<std::string, SampleData*> sampleMap;
};

}  // namespace Sound
#endif
