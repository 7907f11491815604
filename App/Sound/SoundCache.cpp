/*
 * Turns a set of wanted sample names into decoder sources. AddSample just records a name and its
 * flags; Sweep then drops the entries still marked and builds the missing sources through
 * MakeSource. A source can still be loading after that, so IsLoaded and HasData have to be polled
 * before a sample is played.
 */
#include "App/Sound/SoundCache.h"

#include "App/Common/ServiceLinks.h"
#include "App/Sound/SoundBanks.h"
#include "Core/CrossPlat/ByteStream/MemoryReader.h"
#include "Core/CrossPlat/ByteStream/WholeBufferedFileReader.h"
#include "Core/CrossPlat/Memory/Policy.h"
#include "Core/CrossPlat/Sound/SourceTemplate.h"

namespace Sound {

namespace {

QZCore::Sound::ISource* MakeSource(const std::string& name, const QZCore::ByteStream::IReaderMemoryMapped*& made) {
    QZCore::ByteStream::IReaderMemoryMapped* reader = nullptr;
    int length = 0;
    if (const void* bytes = SoundBanks::GetBuffer(name, &length)) {
        reader = new QZCore::ByteStream::MemoryReader(bytes, static_cast<u32>(length));
    } else {
        reader = new QZCore::ByteStream::WholeBufferedFileReader(
            *ServiceLinks::FileSystem(), name, ServiceLinks::FileLoaderQueue(), QZCore::Memory::Policies::Sound());
    }
    // Hands back a plain pointer to the reader so HasData can ask for its length later; the source
    // owns the reader, which is why no code here deletes it.
    made = reader;
    if (SoundCache::TypeOfName(name) == SAMPLE_SPX) return new QZCore::Sound::SourceOggSpeex(reader, true);
    return new QZCore::Sound::SourceOggVorbis(reader, true);
}

}  // namespace

SoundCache::~SoundCache() {
    for (auto& entry : sampleMap) {
        delete entry.second->sample;
        delete entry.second;
    }
}

SampleType SoundCache::TypeOfName(const std::string& name) {
    // Without this check size() - 3 would wrap round for a shorter name and substr would throw.
    if (name.size() < 3) return SAMPLE_OGG;
    const std::string end = name.substr(name.size() - 3);
    if (end == "OGG" || end == "ogg") return SAMPLE_OGG;
    if (end == "SPX" || end == "spx") return SAMPLE_SPX;
    return SAMPLE_OGG;
}

void SoundCache::MarkAllForDeletion() {
    for (auto& entry : sampleMap) entry.second->flags |= SampleData::FLAG_MARKED;
}

bool SoundCache::AddSample(const std::string& name, bool persistent) {
    auto it = sampleMap.find(name);
    if (it != sampleMap.end()) {
        it->second->flags &= ~SampleData::FLAG_MARKED;
        // The keep flag is only ever added: re-adding a persistent name with persistent false
        // leaves it persistent.
        if (persistent) it->second->flags |= SampleData::FLAG_KEEP;
        return false;
    }
    SampleData* data = new SampleData();
    data->flags = persistent ? SampleData::FLAG_KEEP : 0;
    sampleMap[name] = data;
    return true;
}

void SoundCache::Sweep() {
    for (auto it = sampleMap.begin(); it != sampleMap.end();) {
        SampleData* data = it->second;
        if ((data->flags & SampleData::FLAG_MARKED) && !(data->flags & SampleData::FLAG_KEEP)) {
            delete data->sample;
            delete data;
            // erase returns the next entry, so the loop must not advance the iterator again.
            it = sampleMap.erase(it);
            continue;
        }
        // Clears the mark on persistent entries that were not re-added as well, so every survivor
        // starts the next round unmarked.
        data->flags &= ~SampleData::FLAG_MARKED;
        if (!data->sample) data->sample = MakeSource(it->first, data->reader);
        ++it;
    }
}

bool SoundCache::IsLoaded() const {
    for (const auto& entry : sampleMap) {
        // An entry added since the last sweep has no source yet and so holds the whole cache back.
        if (!entry.second->sample || !entry.second->sample->IsReady()) return false;
    }
    return true;
}

QZCore::Sound::ISource* SoundCache::GetSample(const std::string& name) const {
    auto it = sampleMap.find(name);
    return it == sampleMap.end() ? nullptr : it->second->sample;
}

bool SoundCache::HasData(const std::string& name) const {
    auto it = sampleMap.find(name);
    if (it == sampleMap.end() || !it->second->sample) return false;
    // Sweep sets the reader together with the source, so it is valid once the source check above
    // has passed.
    const QZCore::ByteStream::IReaderMemoryMapped* reader = it->second->reader;
    return reader->IsReady() && reader->GetLength() != 0;
}

}  // namespace Sound
