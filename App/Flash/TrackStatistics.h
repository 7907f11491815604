#pragma once
// What the screens that show a track's best score and play count share: loading the per-track statistics
// from the game set-up's score-table container, and reading a track's entry the way the game mode and the
// chosen version ask.
#include "App/Scoring/Scoreboard.h"
#include "Core/CrossPlat/Util/Types.h"

namespace FlashMovies {
namespace TrackStatistics {

// Starts the load from the game set-up's container. Without a container (no console storage) there is
// nothing to read: the statistics count as loaded, with what the program holds.
void Load(Score::GlobalStats& statistics);
// Survival keeps its statistics under this track id.
const u32 kSurvivalTrackId = 0;
// The game mode is survival.
bool IsSurvival();
// The entry to read for a track id: the last one with that id, or null.
const Score::GlobalStats::Entry* Find(Score::GlobalStats& statistics, u32 trackId);
// A best score and a play count, 0 without an entry: the long version's fields when the long version is
// chosen or the mode is survival, else the short version's.
s32 BestScore(const Score::GlobalStats::Entry* entry);
s32 TimesPlayed(const Score::GlobalStats::Entry* entry);

}  // namespace TrackStatistics
}  // namespace FlashMovies
