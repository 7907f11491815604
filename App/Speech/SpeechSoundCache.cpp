/*
 * Holds one sound source per file name and renews the set by mark and sweep. AddSample only notes
 * a name or saves it from deletion; Sweep then deletes the entries still marked and creates the
 * missing sources, whose files are read through the loader queue. Callers poll IsLoaded until the
 * sources are ready. The cache owns them, so a pointer from GetSample is good only until a sweep
 * drops its entry or the cache goes.
 */
#include "App/Speech/SpeechSoundCache.h"

#if !__has_include("App/Sound/SoundCache.h")
#include "App/Common/ServiceLinks.h"
#include "Core/CrossPlat/ByteStream/WholeBufferedFileReader.h"
#include "Core/CrossPlat/Memory/Policy.h"
#include "Core/CrossPlat/Sound/SourceTemplate.h"
#include "Core/CrossPlat/Sound/StreamOggSpeex.h"
#include "Core/CrossPlat/Sound/StreamOggVorbis.h"

namespace Sound {

namespace {

// Compares the last three characters, so the suffix must be exactly three long; a shorter name
// never matches.
bool EndsWith(const std::string& name, const char* suffix) {
    return name.size() >= 3 && name.compare(name.size() - 3, 3, suffix) == 0;
}

// Speex for names ending exactly in "SPX" or "spx", Vorbis for everything else.
QZCore::Sound::ISource* MakeSource(const std::string& name) {
    auto* reader = new QZCore::ByteStream::WholeBufferedFileReader(
        *ServiceLinks::FileSystem(), name, ServiceLinks::FileLoaderQueue(), QZCore::Memory::Policies::Sound());
    const bool speex = !EndsWith(name, "OGG") && !EndsWith(name, "ogg") && (EndsWith(name, "SPX") || EndsWith(name, "spx"));
    if (speex) return new QZCore::Sound::SourceOggSpeex(reader, true);
    return new QZCore::Sound::SourceOggVorbis(reader, true);
}

}  // namespace

SoundCache::~SoundCache() {
    for (auto& entry : sampleMap) {
        delete entry.second->sample;
        delete entry.second;
    }
}

void SoundCache::MarkAllForDeletion() {
    for (auto& entry : sampleMap) entry.second->flags |= SampleData::FLAG_MARKED;
}

bool SoundCache::AddSample(const std::string& name, bool persistent) {
    auto it = sampleMap.find(name);
    if (it != sampleMap.end()) {
        // Clearing the mark keeps the existing source, so the file is not read again. A later call
        // without persistent leaves FLAG_KEEP set.
        it->second->flags &= ~static_cast<u32>(SampleData::FLAG_MARKED);
        if (persistent) it->second->flags |= SampleData::FLAG_KEEP;
        return false;
    }
    SampleData* data = new SampleData();
    if (persistent) data->flags = SampleData::FLAG_KEEP;
    sampleMap[name] = data;
    return true;
}

void SoundCache::Sweep() {
    for (auto it = sampleMap.begin(); it != sampleMap.end();) {
        SampleData* data = it->second;
        if ((data->flags & SampleData::FLAG_MARKED) && !(data->flags & SampleData::FLAG_KEEP)) {
            delete data->sample;
            delete data;
            it = sampleMap.erase(it);
            continue;
        }
        // Entries with FLAG_KEEP get marked too; clearing the mark here readies them for the next
        // round.
        data->flags &= ~static_cast<u32>(SampleData::FLAG_MARKED);
        if (data->sample == nullptr) data->sample = MakeSource(it->first);
        ++it;
    }
}

bool SoundCache::IsLoaded() const {
    for (const auto& entry : sampleMap) {
        if (entry.second->sample == nullptr || !entry.second->sample->IsReady()) return false;
    }
    return true;
}

// Null can mean an unknown name or one added since the last sweep.
QZCore::Sound::ISource* SoundCache::GetSample(const std::string& name) const {
    auto it = sampleMap.find(name);
    return it == sampleMap.end() ? nullptr : it->second->sample;
}

}  // namespace Sound
#endif
