#pragma once
// The rules of one dance and of one game that need no screen: the dance timeline of a slot (cut at the
// "Short" tag for the short version), the progress bar, the closing texts, the progress counters a finished
// track earns, the tie check, the results node at the end of a game and the choice of the next survival
// track. The dance game, the dance track and the replay tool share them.
#include <string>
#include <utility>
#include <vector>

#include "App/Scoring/ScoreTypes.h"
#include "App/Scoring/TeamManager.h"
#include "App/Tracks/TrackConfig.h"
#include "App/VornProjects/VornProjectData.h"
#include "Core/CrossPlat/Util/Types.h"

namespace DataTracking {
class ItemList;
}
namespace PlayerData {
struct ProgressData;
}

namespace App {
namespace DanceRules {

// The evaluators and the "Parts" tags of `parts` unrolled onto the dance timeline. For the short version
// the first "Short" tag of the "End" line cuts it: parts after it are dropped, evaluators that end after it
// are dropped, and the end becomes the latest of the cut and the kept evaluators' ends with their grace;
// `shortDanceEndFrame` and `danceEndFrame` both take that end. Without a cut `shortDanceEndFrame` is -1 and
// a `danceEndFrame` still <= 0 becomes the last "Parts" frame.
void UnrollDance(const VornProjects::VornProjectData& data, const VornProjects::TagStoreEntry& parts,
                 bool shortVersion, std::vector<VornProjects::Evaluator>& evaluators,
                 std::vector<VornProjects::Tag>& partTags, s32& shortDanceEndFrame, s32& danceEndFrame);

// Why no tracker can take the tests of this dance, or empty; *evaluatorId is the failing evaluator's id, or 0
// (ExerciseTracker::MarkupFault). First the project's own evaluators and "Parts" tags as the file gives them,
// so that one beyond the dance timeline is refused, not left out by the unrolling; then `evaluators` and
// `partTags` as UnrollDance made them.
std::string MarkupFault(const VornProjects::VornProjectData& data, const VornProjects::TagStoreEntry& parts,
                        const std::vector<VornProjects::Evaluator>& evaluators,
                        const std::vector<VornProjects::Tag>& partTags, u32* evaluatorId);

// The progress bar's value: the frame over the dance's end, 0.0 until both are above 0.
float TrackProgress(s32 frame, s32 danceEndFrame);

// "LABEL.PLAYERWINS" as translated, with the winner's name in place of its one "%s" ("%%" reads as "%"),
// cut to 99 characters. The text is never used as a format: a name or a translation holding "%" shows as
// written.
std::string PlayerWinsText(const std::string& translated, const std::string& name);

// The closing text of a survival game lost: with two players and unequal lives the one with more lives wins
// ("LABEL.PLAYERWINS" as translated, with the winner's name); otherwise "<LABEL.SURVIVALLOSER>".
std::string SurvivalLostText(u32 playerCount, u8 leftLives, u8 rightLives, const std::string& playerWins,
                             const std::string& leftName, const std::string& rightName);

// The closing text of a track that ended normally (the video's end or the short version's end).
const char* CompletedText(bool survival);

// What a finished track adds to the saved progress and the profile counters, for the saved player:
// completed (once per track), the songs played, the minutes danced (whole minutes, truncated) and the
// tracks played.
struct TrackEnd {
    u32 uid = 0;
    bool longVersion = true;
    bool includesPimsa = false;
    float secondsDanced = 0.0f;
};
void RecordTrackPlayed(const TrackEnd& track, PlayerData::ProgressData& progress, DataTracking::ItemList& profile);

// The rank counters of a track, each once per track and version: C, B and A where the rank reaches them,
// then A+ and the style's A+ counter. A uid outside the saved record's track slots records nothing there
// (it would write past the record).
void RecordRank(Score::Rank rank, const TrackEnd& track, Tracks::TrackStyle style, PlayerData::ProgressData& progress,
                DataTracking::ItemList& profile);

// The teams tied for the lead: the first entry's team and every following one with the same total, in
// order. `totals` is highest first. Fewer than two teams: no tie.
std::vector<u8> TiedTeams(const std::vector<std::pair<u8, u32>>& totals);

// The node of "Results_Game" a finished game goes to.
const char* EndOfGameNode(Score::Mode mode, u32 playerCount);

// The next survival track: a track of `sameStyle` other than `current` (the first entry that is it is
// taken out), chosen by `random` modulo the rest; `current` again when there is no other.
Tracks::TrackConfig* NextSurvivalTrack(std::vector<Tracks::TrackConfig*> sameStyle, Tracks::TrackConfig* current,
                                       u32 random);

}  // namespace DanceRules
}  // namespace App
