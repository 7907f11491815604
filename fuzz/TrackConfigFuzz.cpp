// The track catalogue's configuration files: a track folder's "config.xml" and "TRACK:/config.xml", parsed
// as the catalogue's load does after reading them, then asked what the menus and the dance ask of a track.
#include <string>
#include <vector>

#include "App/Tracks/TrackConfigLoader.h"
#include "fuzz/FuzzSupport.h"

namespace {

void Run(const uint8_t* data, size_t size) {
    const Fuzz::XmlVerdict verdict = Fuzz::CheckXml(data, size);
    Fuzz::IgnoreLeaks ignore(verdict.refused);
    const char* text = reinterpret_cast<const char*>(data);
    const std::string folder = "TRACK:/Fuzz/", file = "TRACK:/Fuzz/config.xml";

    std::vector<Tracks::TrackConfig*> list;
    Tracks::TrackConfigLoader loader(list, folder, file);
    loader.ParseBuffer(text, static_cast<s32>(size));
    size_t seen = 0;
    for (const Tracks::TrackConfig* track : list) {
        seen += track->GetMaxScore(true) + track->GetMaxScore(false) + track->GetTrackStyle();
        seen += track->GetCoverFilename().size() + track->GetLongVornFilename().size();
        for (u32 slot = 0; slot <= Tracks::kNumScreenLists; ++slot) seen += track->GetScreenFilename(slot).size();
        seen += track->GetScreenFilenames().size() + track->GetScreenDefaultFilenames().size();
        for (u32 rank = 0; rank < Tracks::kNumRanks; ++rank) seen += track->GetRanks()[rank];
    }
    for (Tracks::TrackConfig* track : list) delete track;

    Tracks::TrackManagerConfig config;
    Tracks::TrackManagerConfigLoader(config, "TRACK:/config.xml").ParseBuffer(text, static_cast<s32>(size));
    seen += config.GetArtWidth() + config.GetArtHeight() + config.GetRanks()[0];
    (void)seen;
}

}  // namespace

TAVIMO_FUZZ_TARGET(Run, nullptr,
                   "<TrackConfig><Track name=\"A\" style=\"&lt;SONG_STYLE.POP&gt;\" difficulty=\"1\" uid=\"3\"/>"
                   "<Cover lang=\"en-us\" default=\"true\"/><Screen type=\"ok\" filename=\"x\"/><Rank rank=\"a\" "
                   "percent=\"80\"/><Score plat=\"wii\" long=\"100\" short=\"50\"/><Mod value=\"1.5\"/>"
                   "<AlbamArt width=\"256\" height=\"256\"/></TrackConfig>")
