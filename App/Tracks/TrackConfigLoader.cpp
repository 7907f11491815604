/*
 * Turns configuration files into track and catalogue settings. Execute reads the file whole and
 * hands its bytes to ParseBuffer, where mxml reports each element through flow_sax_cb to
 * ProcessSaxEvent, which copies the attributes it knows into the configuration. Both loaders share
 * the reading, the attribute list and the rank rule. A track joins the catalogue list as soon as
 * its element opens, and its uid is checked only when the parse has ended.
 */
#include "App/Tracks/TrackConfigLoader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "App/File/AppFileSystem.h"
#include "App/Language/Language.h"
#include "App/Main/Globals.h"
#include "Core/CrossPlat/ByteStream/WholeBufferedFileReader.h"
#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/Memory/Policy.h"
#include "Core/CrossPlat/XML/MxmlBuffer.h"

namespace Tracks {

namespace {

// Reads a configuration file whole (it must exist) and hands its bytes to `parse`.
template <typename Loader>
void ReadAndParse(Loader& loader, const std::string& filename) {
    FileUtils::AppFileSystem& files = *Globals::FileSystem();
    QZCore::ByteStream::WholeBufferedFileReader reader(files, filename, nullptr, QZCore::Memory::Policies::Temp());
    // A length of zero has two causes, so the file system is asked which: a missing file is a
    // failure, an empty or unreadable one gets only a message.
    if (reader.GetLength() == 0) {
        if (!files.FileExists(filename)) QZCore::Debug::Assert::FailMessage("Cannot open file %s", filename.c_str());
        // There but nothing read: damage, said by name (an empty file, or one that could not be read whole).
        std::fprintf(stderr, "TrackConfigLoader: %s is empty or could not be read: nothing of it is used\n",
                     filename.c_str());
    }
    // The bytes belong to the reader, so the parse has to finish before this function returns.
    loader.ParseBuffer(static_cast<const char*>(reader.GetBuffer()), static_cast<s32>(reader.GetLength()));
}

template <typename Loader>
void Parse(Loader* loader, const std::string& filename, const char* buffer, s32 length) {
    // With no bytes there are no events, and the configuration keeps the values it had.
    if (buffer == nullptr || length <= 0) return;
    // The loader travels through mxml as an untyped pointer, and flow_sax_cb casts it back, so it
    // must be exactly a Loader pointer.
    mxml_node_t* result = QZCore::XML::mxmlSAXLoadBuffer(filename, nullptr, buffer, length, MXML_NO_CALLBACK,
                                                         Loader::flow_sax_cb, loader);
    if (result != nullptr) mxmlDelete(result);
}

// The platform rule of "Score" and "Mod": an element for another console than this one is skipped.
bool IsForThisPlatform(Flow::Attributes& attributes) {
    Flow::Attribute* plat = nullptr;
    // An element without "plat" applies to every console; the value is looked at only when the
    // attribute was found.
    return !attributes.Find("plat", &plat) || plat->GetValue() == "wii";
}

// A "Rank" element's threshold into `ranks` (the first four names only).
void ReadRank(Flow::Attributes& attributes, u8* ranks) {
    Flow::Attribute* rank = nullptr;
    Flow::Attribute* percent = nullptr;
    if (!attributes.Find("rank", &rank) || !attributes.Find("percent", &percent)) return;
    const u32 index = TrackConfigLoader::GetRank(rank->GetValue().c_str());
    // GetRank answers 5 for an unknown name, one past the end of the five thresholds, so the test
    // also guards the write. For example "b" with 70 sets ranks[2] to 70, while "f" changes
    // nothing.
    if (index < 4) ranks[index] = percent->GetValueU8();
}

// Without a language object the key is empty, and the cover choice falls back on the one marked as
// default.
std::string CurrentLanguageKey() {
    return Globals::Language() != nullptr ? Globals::Language()->GetLanguageKey() : std::string();
}

}  // namespace

// ---- TrackConfigLoader ----

TrackConfigLoader::TrackConfigLoader(std::vector<TrackConfig*>& trackConfigList, const std::string& directory,
                                     const std::string& filename)
    : trackConfigList_(trackConfigList), directory_(directory), filename_(filename), currentTrackConfig(nullptr) {}

void TrackConfigLoader::Execute() { ReadAndParse(*this, filename_); }

void TrackConfigLoader::ParseBuffer(const char* buffer, s32 length) {
    Parse(this, filename_, buffer, length);
    // The check waits for the end of the parse because a later "Track" element in the same file
    // can still replace the uid.
    CheckUid();
}

void TrackConfigLoader::CheckUid() {
    if (currentTrackConfig == nullptr) return;
    const u32 uid = currentTrackConfig->GetUid();
    if (uid >= kNumTrackFlags) {
        std::fprintf(stderr, "TrackConfigLoader: %s is refused: uid %u is beyond the %u track numbers (0 to %u)\n",
                     directory_.c_str(), uid, kNumTrackFlags, kNumTrackFlags - 1);
        // The pointer leaves the list before the object is freed, so the catalogue never holds a
        // dangling entry; clearing the member then makes GetTrackConfig return null.
        trackConfigList_.erase(std::remove(trackConfigList_.begin(), trackConfigList_.end(), currentTrackConfig),
                               trackConfigList_.end());
        delete currentTrackConfig;
        // Uids 0 and 29 fit the flags, so the track stays in the list and only a message is
        // written; 30 is the first one refused.
        currentTrackConfig = nullptr;
    } else if (uid == 0 || uid == kNumTrackFlags - 1) {
        std::fprintf(stderr,
                     "TrackConfigLoader: %s has uid %u, which has no score table of its own (tables cover 1 to 28; "
                     "0 is survival's)\n",
                     directory_.c_str(), uid);
    }
}

// mxml takes a plain function pointer, so this static function passes the event on to the object
// behind `data`.
void TrackConfigLoader::flow_sax_cb(mxml_node_t* node, mxml_sax_event_t event, void* data) {
    static_cast<TrackConfigLoader*>(data)->ProcessSaxEvent(node, event);
}

void TrackConfigLoader::GetAttributeList(mxml_node_t* element, Flow::Attributes& attributes) {
    // Emptied first, so a list that is used again holds the attributes of this element only.
    attributes.list.clear();
    const int count = mxmlElementGetAttrCount(element);
    for (int i = 0; i < count; ++i) {
        const char* name = nullptr;
        const char* value = mxmlElementGetAttrByIndex(element, i, &name);
        attributes.list.push_back(Flow::Attribute(name, value));
    }
}

// The comparison is exact, so "A+" is not found; "f" is not searched for and gives 5 like any
// unknown name.
u32 TrackConfigLoader::GetRank(const char* rank) {
    for (u32 i = 0; i < 4; ++i) {
        if (std::strcmp(rank, gRankDescriptor[i]) == 0) return i;
    }
    return 5;
}

void TrackConfigLoader::ProcessSaxEvent(mxml_node_t* node, mxml_sax_event_t event) {
    // The attributes are complete when an element opens, so nothing has to be remembered until it
    // closes.
    if (event != MXML_SAX_ELEMENT_OPEN) return;
    const char* element = mxmlGetElement(node);
    if (element == nullptr) return;
    Flow::Attributes attributes;
    GetAttributeList(node, attributes);
    Flow::Attribute* a = nullptr;

    if (std::strcmp(element, "Track") == 0) {
        // A second "Track" element updates the same object instead of adding another, which keeps
        // one file to one catalogue entry.
        if (currentTrackConfig == nullptr) {
            currentTrackConfig = new TrackConfig();
            trackConfigList_.push_back(currentTrackConfig);
        }
        TrackConfig& track = *currentTrackConfig;
        track.directory_ = directory_;
        // An attribute that is absent leaves its field alone, so it keeps the constructor's value
        // or that of an earlier "Track" element.
        if (attributes.Find("name", &a)) track.name_ = a->GetValue();
        if (attributes.Find("artist", &a)) track.artist_ = a->GetValue();
        if (attributes.Find("style", &a)) track.style_ = a->GetValue();
        if (attributes.Find("difficulty", &a)) track.difficulty_ = a->GetValueU8();
        if (attributes.Find("pimsa", &a)) track.pimsaIncluded_ = a->GetValueBool();
        if (attributes.Find("uid", &a)) track.uid_ = a->GetValueU32();
        if (attributes.Find("artistid", &a)) track.artistNameID_ = a->GetValueU32();
        if (attributes.Find("trackid", &a)) track.trackNameID_ = a->GetValueU32();
        return;
    }
    // Elements before the file's first "Track" have no configuration to apply to.
    if (currentTrackConfig == nullptr) return;
    TrackConfig& track = *currentTrackConfig;

    if (std::strcmp(element, "Cover") == 0) {
        Flow::Attribute* lang = nullptr;
        if (!attributes.Find("lang", &lang)) return;
        Flow::Attribute* isDefault = nullptr;
        // The default is taken only while no cover is chosen, but a language match always replaces
        // it, so the order of the elements does not matter. With the UI in "fr-fr", a default
        // "en-us" is stored first and then replaced; if "fr-fr" comes first, the default finds the
        // cover set and fails the language test.
        if (track.cover_.empty() && attributes.Find("default", &isDefault) && isDefault->GetValue() == "true") {
            track.cover_ = lang->GetValue();
        } else if (lang->GetValue() == CurrentLanguageKey()) {
            track.cover_ = lang->GetValue();
        }
    } else if (std::strcmp(element, "Screen") == 0) {
        Flow::Attribute* type = nullptr;
        Flow::Attribute* filename = nullptr;
        if (!attributes.Find("type", &type) || !attributes.Find("filename", &filename)) return;
        // The position of the type name is the list number: "great" adds to list 2. A type that
        // matches no name is ignored.
        for (u32 i = 0; i < kNumScreenLists; ++i) {
            if (type->GetValue() == gScoreDescriptor[i]) {
                track.screens_[i].push_back(filename->GetValue());
                break;
            }
        }
    } else if (std::strcmp(element, "Rank") == 0) {
        ReadRank(attributes, track.ranks_);
    } else if (std::strcmp(element, "Score") == 0) {
        if (!IsForThisPlatform(attributes)) return;
        if (attributes.Find("long", &a)) track.maxScoreLong_ = a->GetValueU32();
        if (attributes.Find("short", &a)) track.maxScoreShort_ = a->GetValueU32();
    } else if (std::strcmp(element, "Mod") == 0) {
        if (!IsForThisPlatform(attributes)) return;
        // The modifier is stored apart and applied by GetMaxScore, so "Score" and "Mod" may come
        // in either order; a second "Mod" replaces the first.
        if (attributes.Find("value", &a)) track.scoreMod_ = a->GetValueR32();
    }
}

// ---- TrackManagerConfigLoader ----

TrackManagerConfigLoader::TrackManagerConfigLoader(TrackManagerConfig& config, const std::string& filename)
    : config_(config), filename_(filename) {}

void TrackManagerConfigLoader::Execute() { ReadAndParse(*this, filename_); }

// No check follows the parse here, since the catalogue file carries no uid.
void TrackManagerConfigLoader::ParseBuffer(const char* buffer, s32 length) { Parse(this, filename_, buffer, length); }

void TrackManagerConfigLoader::flow_sax_cb(mxml_node_t* node, mxml_sax_event_t event, void* data) {
    static_cast<TrackManagerConfigLoader*>(data)->ProcessSaxEvent(node, event);
}

// Writes straight into the caller's configuration, so values from an earlier load stay where the
// file names no new ones.
void TrackManagerConfigLoader::ProcessSaxEvent(mxml_node_t* node, mxml_sax_event_t event) {
    if (event != MXML_SAX_ELEMENT_OPEN) return;
    const char* element = mxmlGetElement(node);
    if (element == nullptr) return;
    Flow::Attributes attributes;
    TrackConfigLoader::GetAttributeList(node, attributes);
    Flow::Attribute* a = nullptr;
    if (std::strcmp(element, "AlbamArt") == 0) {
        if (attributes.Find("width", &a)) config_.artWidth_ = a->GetValueU32();
        if (attributes.Find("height", &a)) config_.artHeight_ = a->GetValueU32();
    } else if (std::strcmp(element, "Rank") == 0) {
        ReadRank(attributes, config_.ranks_);
    }
}

}  // namespace Tracks
