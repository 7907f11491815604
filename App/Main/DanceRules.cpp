#include "App/Main/DanceRules.h"

#include <algorithm>
#include <cstdint>

#include "App/DataTracking/ItemList.h"
#include "App/ExerciseTracker/ExerciseTracker.h"
#include "App/PlayerData/SaveData.h"
#include "App/VornProjects/SegmentListUtil.h"

namespace App {
namespace DanceRules {

namespace {

// Items of the "profile" list.
const u32 kCompletedTracks = 1;
const u32 kApRankTracks = 2;
const u32 kARankTracks = 3;
const u32 kBRankTracks = 4;
const u32 kCRankTracks = 5;
const u32 kApShortRankTracks = 6;
const u32 kAShortRankTracks = 7;
const u32 kBShortRankTracks = 8;
const u32 kCShortRankTracks = 9;
const u32 kPimsaTracks = 10;
const u32 kApRank80s = 11;
const u32 kApRankPop = 12;
const u32 kApRankLatin = 13;
const u32 kApRankUrban = 14;
const u32 kApRankParty = 15;
const u32 kApRankClub = 16;
const u32 kFullSongsPlayed = 18;
const u32 kShortSongsPlayed = 19;
const u32 kTotalTracksPlayed = 20;
const u32 kTotalGameTimePlayed = 22;

// Sets a per-track flag and counts it, once.
void CountOnce(bool* flags, u32 uid, DataTracking::ItemList& profile, u32 item) {
    if (flags[uid]) return;
    flags[uid] = true;
    profile.GetItem(item)->Inc();
}

u32 StyleItem(Tracks::TrackStyle style) {
    switch (style) {
        case Tracks::TrackStyle_Eighties:
            return kApRank80s;
        case Tracks::TrackStyle_Club:
            return kApRankClub;
        case Tracks::TrackStyle_Latin:
            return kApRankLatin;
        case Tracks::TrackStyle_Party_Classics:
            return kApRankParty;
        case Tracks::TrackStyle_Pop:
            return kApRankPop;
        default:
            return kApRankUrban;
    }
}

// The last frame of the dance timeline.
const s32 kLastTimelineFrame = 16777216;

}  // namespace

void UnrollDance(const VornProjects::VornProjectData& data, const VornProjects::TagStoreEntry& parts,
                 bool shortVersion, std::vector<VornProjects::Evaluator>& evaluators,
                 std::vector<VornProjects::Tag>& partTags, s32& shortDanceEndFrame, s32& danceEndFrame) {
    evaluators.clear();
    partTags.clear();
    VornProjects::SegmentListUtil::UnrollLoops(data.segments, data.exercisePauses, 1, 1, data.evaluators, evaluators);
    VornProjects::SegmentListUtil::UnrollLoops(data.segments, data.exercisePauses, 1, 1, parts.tags, partTags);
    shortDanceEndFrame = -1;
    if (shortVersion) {
        if (const VornProjects::TagStoreEntry* end = data.FindTagStoreEntry("End")) {
            for (const VornProjects::Tag& tag : end->tags) {
                if (tag.name == "Short") {
                    shortDanceEndFrame = tag.frame;
                    break;
                }
            }
        }
        if (shortDanceEndFrame > 0) {
            const s32 cut = shortDanceEndFrame;
            partTags.erase(std::remove_if(partTags.begin(), partTags.end(),
                                          [cut](const VornProjects::Tag& t) { return t.frame > cut; }),
                           partTags.end());
            evaluators.erase(
                std::remove_if(evaluators.begin(), evaluators.end(),
                               [cut](const VornProjects::Evaluator& e) {
                                   return static_cast<s64>(e.frame) + e.length > cut;
                               }),
                evaluators.end());
            // Sums of the project's numbers are taken in 64 bits and the end held within the 32-bit range.
            s64 last = cut;
            for (const VornProjects::Evaluator& e : evaluators) {
                last = std::max(last, static_cast<s64>(e.frame) + e.length + e.grace);
            }
            shortDanceEndFrame = static_cast<s32>(std::min<s64>(last, INT32_MAX));
            danceEndFrame = shortDanceEndFrame;
        }
    }
    if (danceEndFrame <= 0) {
        for (const VornProjects::Tag& t : partTags) danceEndFrame = std::max(danceEndFrame, t.frame);
    }
}

std::string MarkupFault(const VornProjects::VornProjectData& data, const VornProjects::TagStoreEntry& parts,
                        const std::vector<VornProjects::Evaluator>& evaluators,
                        const std::vector<VornProjects::Tag>& partTags, u32* evaluatorId) {
    const std::string fault = InputTracker::ExerciseTracker::MarkupFault(data.evaluators, parts.tags, evaluatorId);
    if (!fault.empty()) return fault;
    // The short version ends on the "End" line's "Short" tag: a frame of the dance, or the short version would
    // quietly be the long one (or end beyond any frame).
    if (const VornProjects::TagStoreEntry* end = data.FindTagStoreEntry("End")) {
        for (const VornProjects::Tag& tag : end->tags) {
            if (tag.name != "Short") continue;
            if (tag.frame < 1 || tag.frame > kLastTimelineFrame) {
                return "tag \"Short\" of tag line \"End\" at frame " + std::to_string(tag.frame) +
                       " is beyond the dance timeline, frames 1 to 16,777,216";
            }
            break;
        }
    }
    return InputTracker::ExerciseTracker::MarkupFault(evaluators, partTags, evaluatorId);
}

float TrackProgress(s32 frame, s32 danceEndFrame) {
    if (frame > 0 && danceEndFrame > 0) return static_cast<float>(frame) / static_cast<float>(danceEndFrame);
    return 0.0f;
}

std::string PlayerWinsText(const std::string& translated, const std::string& name) {
    std::string text;
    bool named = false;
    for (size_t i = 0; i < translated.size(); ++i) {
        if (translated[i] == '%' && i + 1 < translated.size()) {
            if (translated[i + 1] == '%') {
                text += '%';
                ++i;
                continue;
            }
            if (translated[i + 1] == 's' && !named) {
                text += name;
                named = true;
                ++i;
                continue;
            }
        }
        text += translated[i];
    }
    if (text.size() > 99) text.resize(99);
    return text;
}

std::string SurvivalLostText(u32 playerCount, u8 leftLives, u8 rightLives, const std::string& playerWins,
                             const std::string& leftName, const std::string& rightName) {
    if (playerCount <= 1 || leftLives == rightLives) return "<LABEL.SURVIVALLOSER>";
    return PlayerWinsText(playerWins, leftLives > rightLives ? leftName : rightName);
}

const char* CompletedText(bool survival) { return survival ? "<LABEL.SURVIVALWINNER>" : "<LABEL.NORMALCOMPLETE>"; }

void RecordTrackPlayed(const TrackEnd& track, PlayerData::ProgressData& progress, DataTracking::ItemList& profile) {
    if (track.uid < PlayerData::kTrackSlots && !progress.tracksComplete[track.uid]) {
        progress.tracksComplete[track.uid] = true;
        profile.GetItem(kCompletedTracks)->Inc();
        if (track.includesPimsa) profile.GetItem(kPimsaTracks)->Inc();
    }
    profile.GetItem(track.longVersion ? kFullSongsPlayed : kShortSongsPlayed)->Inc();
    profile.GetItem(kTotalGameTimePlayed)->Inc(static_cast<s32>(track.secondsDanced / 60.0f));
    profile.GetItem(kTotalTracksPlayed)->Inc();
}

void RecordRank(Score::Rank rank, const TrackEnd& track, Tracks::TrackStyle style, PlayerData::ProgressData& progress,
                DataTracking::ItemList& profile) {
    if (style >= Tracks::TrackStyle_Total || track.uid >= PlayerData::kTrackSlots) return;
    const u32 uid = track.uid;
    if (track.longVersion) {
        if (rank <= Score::Rank_C) CountOnce(progress.tracksC, uid, profile, kCRankTracks);
        if (rank <= Score::Rank_B) CountOnce(progress.tracksB, uid, profile, kBRankTracks);
        if (rank <= Score::Rank_A) CountOnce(progress.tracksA, uid, profile, kARankTracks);
        if (rank == Score::Rank_APlus && !progress.tracksAP[uid]) {
            CountOnce(progress.tracksAP, uid, profile, kApRankTracks);
            profile.GetItem(StyleItem(style))->Inc();
        }
    } else {
        if (rank <= Score::Rank_C) CountOnce(progress.tracksShortC, uid, profile, kCShortRankTracks);
        if (rank <= Score::Rank_B) CountOnce(progress.tracksShortB, uid, profile, kBShortRankTracks);
        if (rank <= Score::Rank_A) CountOnce(progress.tracksShortA, uid, profile, kAShortRankTracks);
        if (rank == Score::Rank_APlus) CountOnce(progress.tracksShortAP, uid, profile, kApShortRankTracks);
    }
}

std::vector<u8> TiedTeams(const std::vector<std::pair<u8, u32>>& totals) {
    std::vector<u8> tied;
    if (totals.empty()) return tied;
    tied.push_back(totals[0].first);
    for (size_t i = 1; i < totals.size() && totals[i].second == totals[0].second; ++i) tied.push_back(totals[i].first);
    if (tied.size() < 2) tied.clear();
    return tied;
}

const char* EndOfGameNode(Score::Mode mode, u32 playerCount) {
    if (mode == Score::MODE_VS) return "RootMultiParty";
    if (mode == Score::MODE_TEAM) return "RootMulti";
    return playerCount == 2 ? "Root2Player" : "Root";
}

Tracks::TrackConfig* NextSurvivalTrack(std::vector<Tracks::TrackConfig*> sameStyle, Tracks::TrackConfig* current,
                                       u32 random) {
    std::vector<Tracks::TrackConfig*>::iterator self = std::find(sameStyle.begin(), sameStyle.end(), current);
    if (self != sameStyle.end()) sameStyle.erase(self);
    if (sameStyle.empty()) return current;
    return sameStyle[random % sameStyle.size()];
}

}  // namespace DanceRules
}  // namespace App
