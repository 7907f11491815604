// A music folder's "config.xml" read as the music library reads it: its "Track" elements join the library's
// categories, which are then walked as the music manager picks a piece.
#include <string>

#include "App/Music/MusicManager.h"
#include "fuzz/FuzzSupport.h"

namespace {

void Run(const uint8_t* data, size_t size) {
    const Fuzz::XmlVerdict verdict = Fuzz::CheckXml(data, size);
    Fuzz::IgnoreLeaks ignore(verdict.refused);
    Music::MusicManager::TrackList library;
    const char* text = reinterpret_cast<const char*>(data);
    // Two folders with the same file: the second adds only what the first did not.
    library.ParseConfig(text, static_cast<s32>(size), "Music/A");
    library.ParseConfig(text, static_cast<s32>(size), "Music/A");
    size_t seen = 0;
    for (size_t i = 0; i < library.getCategoryCount(); ++i) {
        Music::MusicManager::TrackList::Category* category = nullptr;
        library.getCategory(i, category);
        Music::MusicManager::TrackList::Category* found = nullptr;
        seen += library.findCategory(category->getName(), found) && found == category;
        for (const Music::MusicManager::TrackList::Track& track : category->getTrackList())
            seen += track.getName().size() + (track.getBpm() > 0.0f);
    }
    (void)seen;
}

}  // namespace

TAVIMO_FUZZ_TARGET(Run, nullptr,
                   "<Music><Track file=\"TitleA.ogg\" bpm=\"120\" category=\"title\"/>"
                   "<Track file=\"B.ogg\" bpm=\"x\" category=\"menu\"/><Track a=\"1\"/></Music>")
