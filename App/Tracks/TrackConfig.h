#pragma once
// One dance track of the catalogue, as its folder's "config.xml" describes it, and the catalogue-wide
// values of "TRACK:/config.xml".
#include <string>
#include <vector>

#include "Core/CrossPlat/Util/Types.h"

namespace Tracks {

// The HUD feedback video lists of a track, by grade ("default" is list 8).
const u32 kNumScreenLists = 9;
extern const char* const gScoreDescriptor[kNumScreenLists];
// Rank names in the order of the thresholds: A+, A, B, C, F. Lookups by name search only the first four.
const u32 kNumRanks = 5;
extern const char* const gRankDescriptor[kNumRanks];

enum TrackStyle : s32 {
    TrackStyle_Eighties = 0,
    TrackStyle_Club = 1,
    TrackStyle_Latin = 2,
    TrackStyle_Party_Classics = 3,
    TrackStyle_Pop = 4,
    TrackStyle_Urban = 5,
    TrackStyle_Total = 6,  // no match
};
// The style keys (UI string keys), indexed by TrackStyle.
extern const char* const gTrackStyleDescriptors[TrackStyle_Total];

// One track. Made by the track loader and owned by the track manager.
class TrackConfig {
public:
    TrackConfig();

    const std::string& GetName() const { return name_; }
    const std::string& GetArtist() const { return artist_; }
    const std::string& GetStyle() const { return style_; }
    // The track folder: "TRACK:/" + folder name + "/".
    const std::string& GetDirectory() const { return directory_; }
    // The language code of the chosen cover; empty when none was chosen.
    const std::string& GetCover() const { return cover_; }
    // Thresholds in percent of the maximum score, A+ to F; 100 or more means "not set".
    const u8* GetRanks() const { return ranks_; }
    u8 GetDifficulty() const { return difficulty_; }
    u32 GetUid() const { return uid_; }
    u32 GetTrackNameID() const { return trackNameID_; }
    u32 GetArtistNameID() const { return artistNameID_; }
    bool IncludesPimsa() const { return pimsaIncluded_; }
    // The index of the style among gTrackStyleDescriptors; TrackStyle_Total when it is none of them.
    TrackStyle GetTrackStyle() const;
    // The maximum score of the long or short version times the score modifier, truncated.
    u32 GetMaxScore(bool isLong) const;
    // "TrackScreens/" + a random name of list `slot` + ".bik"; "no screen" when the list is empty.
    std::string GetScreenFilename(u32 slot) const;
    // Every feedback video of lists 0 to 8, list by list in file order.
    std::vector<std::string> GetScreenFilenames() const;
    // The feedback videos of the default list.
    std::vector<std::string> GetScreenDefaultFilenames() const;

    std::string GetLongVornFilename() const { return directory_ + "vornProject.vorn"; }
    std::string GetLongBinkFilename() const { return directory_ + "video.bik"; }
    std::string GetCoverFilename() const { return directory_ + "cover_" + cover_ + ".jpg"; }

private:
    friend class TrackConfigLoader;

    std::string name_;
    std::string artist_;
    std::string style_;
    std::string cover_;
    std::string directory_;
    std::vector<std::string> screens_[kNumScreenLists];
    u8 ranks_[kNumRanks];
    u32 maxScoreLong_;
    u32 maxScoreShort_;
    f32 scoreMod_;
    bool pimsaIncluded_;
    u8 difficulty_;
    u32 uid_;
    u32 trackNameID_;
    u32 artistNameID_;
};

// The catalogue-wide configuration: the cover size and the default rank thresholds.
class TrackManagerConfig {
public:
    TrackManagerConfig();

    u32 GetArtWidth() const { return artWidth_; }
    u32 GetArtHeight() const { return artHeight_; }
    const u8* GetRanks() const { return ranks_; }

private:
    friend class TrackManagerConfigLoader;

    u32 artWidth_;
    u32 artHeight_;
    u8 ranks_[kNumRanks];
};

// Ascending difficulty: true when a is easier than b.
bool sortTracksByDifficulty(const TrackConfig* a, const TrackConfig* b);

}  // namespace Tracks
