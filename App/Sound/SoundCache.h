#pragma once
// The sound sources of a set of named samples, kept ready to play. The owner marks everything, re-adds the
// names it wants and sweeps: unwanted names lose their source, new names get one, from a loaded sound bank
// when one holds the name, else from the file of that name.
#include <map>
#include <string>

#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace ByteStream {
class IReaderMemoryMapped;
}
namespace Sound {
class ISource;
}
}  // namespace QZCore

namespace Sound {

enum SampleType { SAMPLE_OGG = 0, SAMPLE_SPX = 1 };

struct SampleData {
    static const u32 FLAG_KEEP = 1;
    static const u32 FLAG_MARKED = 2;
    u32 flags = 0;
    QZCore::Sound::ISource* sample = nullptr;
    // The bytes the source decodes (owned by the source).
    const QZCore::ByteStream::IReaderMemoryMapped* reader = nullptr;
};

class SoundCache {
public:
    SoundCache() {}
    ~SoundCache();
    SoundCache(const SoundCache&) = delete;
    SoundCache& operator=(const SoundCache&) = delete;

    void MarkAllForDeletion();
    // True for a new name (no source until the next sweep); a name already there is wanted again.
    bool AddSample(const std::string& name, bool persistent);
    void Sweep();
    // Every entry's source is ready (an empty cache is).
    bool IsLoaded() const;
    // The entry's source, or null; the cache keeps it.
    QZCore::Sound::ISource* GetSample(const std::string& name) const;
    // Whether the entry's source has bytes to decode: false for a sample no bank holds and no file gave
    // (a decoder would refuse the empty data), and until a file source is ready.
    bool HasData(const std::string& name) const;

    // The kind of a sample from the last three characters of its name.
    static SampleType TypeOfName(const std::string& name);
    size_t Size() const { return sampleMap.size(); }

private:
    std::map<std::string, SampleData*> sampleMap;
};

}  // namespace Sound
