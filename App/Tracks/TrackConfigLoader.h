#pragma once
// Readers of the catalogue's configuration files, run synchronously by the catalogue's load on the loader
// thread. Both read only element-open events: names and attribute names compared exactly, nesting, text
// and closing tags ignored, so an element has the same effect wherever it stands.
//
// A track folder's "config.xml":
//   <Track name="..." artist="..." style="<SONG_STYLE.POP>" difficulty="1" pimsa="true" uid="3"
//          artistid="12" trackid="34"/>
//   <Cover lang="en-us" default="true"/> <Cover lang="fr-fr"/>   (the UI language's cover, else the default)
//   <Screen type="perfect" filename="..."/>                      (a HUD feedback video of "TrackScreens/")
//   <Rank rank="a+" percent="90"/>                               ("a+", "a", "b", "c")
//   <Score plat="wii" long="100000" short="50000"/> <Mod plat="wii" value="1.5"/>
// "TRACK:/config.xml":
//   <AlbamArt width="256" height="256"/> <Rank rank="a" percent="80"/>
#include <mxml.h>

#include <string>
#include <vector>

#include "App/Flow/Attribute.h"
#include "App/Tracks/TrackConfig.h"

namespace Tracks {

// Reads one track folder's "config.xml" into at most one configuration, appended to the catalogue list.
class TrackConfigLoader {
public:
    TrackConfigLoader(std::vector<TrackConfig*>& trackConfigList, const std::string& directory,
                      const std::string& filename);

    // Reads the file through the application file system and parses it. The file must exist.
    void Execute();
    // Parses a configuration held in memory: the whole parse, the one entry point Execute uses after
    // reading the file (and a fuzzer can drive). A track whose uid does not fit the save record's 30 track
    // flags is refused (taken out of the list and freed) with a message naming its folder.
    void ParseBuffer(const char* buffer, s32 length);
    // The configuration this file made, or null.
    TrackConfig* GetTrackConfig() const { return currentTrackConfig; }

    static void flow_sax_cb(mxml_node_t* node, mxml_sax_event_t event, void* data);
    void ProcessSaxEvent(mxml_node_t* node, mxml_sax_event_t event);
    static void GetAttributeList(mxml_node_t* element, Flow::Attributes& attributes);
    // The index of `rank` among "a+", "a", "b", "c"; 5 for any other name.
    static u32 GetRank(const char* rank);

    // Track numbers: the save record keeps 30 track flags; score tables cover 1 to 28, 0 is survival's.
    static const u32 kNumTrackFlags = 30;

private:
    void CheckUid();

    std::vector<TrackConfig*>& trackConfigList_;
    const std::string& directory_;
    const std::string& filename_;
    TrackConfig* currentTrackConfig;
};

// Reads "TRACK:/config.xml" into the catalogue's configuration; values the file does not name are kept.
class TrackManagerConfigLoader {
public:
    TrackManagerConfigLoader(TrackManagerConfig& config, const std::string& filename);

    // Reads the file through the application file system and parses it. A missing file is a fatal error.
    void Execute();
    // Parses a configuration held in memory (the entry point Execute uses, and a fuzzer can drive).
    void ParseBuffer(const char* buffer, s32 length);

    static void flow_sax_cb(mxml_node_t* node, mxml_sax_event_t event, void* data);
    void ProcessSaxEvent(mxml_node_t* node, mxml_sax_event_t event);

private:
    TrackManagerConfig& config_;
    std::string filename_;
};

}  // namespace Tracks
