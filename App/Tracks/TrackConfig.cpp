/*
 * Holds the values read from one track's configuration and derives what the rest of the program
 * asks of them: a style index, a scaled score and video paths. The string tables give each name
 * its index, so their order must match the enum and the list numbers.
 */
#include "App/Tracks/TrackConfig.h"

#include <cmath>

#include "Core/CrossPlat/Util/Random.h"

namespace Tracks {

const char* const gScoreDescriptor[kNumScreenLists] = {"perfect", "amazing", "great", "ok",     "poor",
                                                       "missed",  "up",      "down",  "default"};
const char* const gRankDescriptor[kNumRanks] = {"a+", "a", "b", "c", "f"};
const char* const gTrackStyleDescriptors[TrackStyle_Total] = {"<SONG_STYLE.EIGHTIES>", "<SONG_STYLE.CLUB>",
                                                              "<SONG_STYLE.LATIN>",    "<SONG_STYLE.PARTY_CLASSICS>",
                                                              "<SONG_STYLE.POP>",      "<SONG_STYLE.URBAN>"};

namespace {

const char* const kScreenFolder = "TrackScreens/";
const char* const kScreenExtension = ".bik";

}  // namespace

// These values stand for whatever the file leaves out: ranks of 100 count as not set, and a
// modifier of 1 leaves the score unchanged.
TrackConfig::TrackConfig()
    : ranks_{100, 100, 100, 100, 100},
      maxScoreLong_(0),
      maxScoreShort_(0),
      scoreMod_(1.0f),
      pimsaIncluded_(false),
      difficulty_(0),
      uid_(0),
      trackNameID_(0),
      artistNameID_(0) {}

TrackStyle TrackConfig::GetTrackStyle() const {
    for (s32 i = 0; i < TrackStyle_Total; ++i) {
        if (style_ == gTrackStyleDescriptors[i]) return static_cast<TrackStyle>(i);
    }
    return TrackStyle_Total;
}

u32 TrackConfig::GetMaxScore(bool isLong) const {
    // With 50000 and a modifier of 1.5 this gives 75000.
    const f32 score = static_cast<f32>(isLong ? maxScoreLong_ : maxScoreShort_) * scoreMod_;
    // A modifier from the disc may be negative, huge or not a number: the product is held to the u32 range.
    if (!(score > 0.0f)) return 0;
    // 4294967296 is 2 to the 32nd, the first value a u32 cannot hold; converting it or anything
    // larger would be undefined.
    if (score >= 4294967296.0f) return 0xFFFFFFFFu;
    return static_cast<u32>(score);
}

std::string TrackConfig::GetScreenFilename(u32 slot) const {
    if (slot >= kNumScreenLists || screens_[slot].empty()) return "no screen";
    const std::vector<std::string>& list = screens_[slot];
    // The remainder is taken unsigned, so the index stays below the list size; the empty list, a
    // division by zero, has already returned.
    return kScreenFolder + list[static_cast<size_t>(QZCore::Util::Rand()) % list.size()] + kScreenExtension;
}

std::vector<std::string> TrackConfig::GetScreenFilenames() const {
    std::vector<std::string> names;
    for (const std::vector<std::string>& list : screens_) {
        for (const std::string& name : list) names.push_back(kScreenFolder + name + kScreenExtension);
    }
    return names;
}

std::vector<std::string> TrackConfig::GetScreenDefaultFilenames() const {
    std::vector<std::string> names;
    for (const std::string& name : screens_[kNumScreenLists - 1])
        names.push_back(kScreenFolder + name + kScreenExtension);
    return names;
}

TrackManagerConfig::TrackManagerConfig() : artWidth_(0), artHeight_(0), ranks_{100, 100, 100, 100, 100} {}

// Strictly less, as std::sort requires: two tracks of equal difficulty give false both ways.
bool sortTracksByDifficulty(const TrackConfig* a, const TrackConfig* b) {
    return a->GetDifficulty() < b->GetDifficulty();
}

}  // namespace Tracks
