/*
 * Reads the statistics the way the current game set-up asks. The mode and the version are fetched
 * from the global set-up on each call, so results follow a change at once and nothing is cached
 * here.
 */
#include "App/Flash/TrackStatistics.h"

#include "App/Game/GameConfig.h"
#include "App/Main/Globals.h"

namespace FlashMovies {
namespace TrackStatistics {

namespace {

// Survival reads the long fields whatever version is set; without a set-up the short ones are
// read.
bool ReadsLongFields() {
    Game::GameConfig* config = Globals::GameConfig();
    return IsSurvival() || (config && config->IsLongTrack());
}

}  // namespace

void Load(Score::GlobalStats& statistics) {
    Game::GameConfig* config = Globals::GameConfig();
    if (QZCore::File::IWriteableFileSystem* files = config ? config->ScoreboardFiles() : nullptr)
        statistics.Load(*files);
}

bool IsSurvival() {
    Game::GameConfig* config = Globals::GameConfig();
    return config && config->TeamManager().GetMode() == Score::MODE_SURVIVAL;
}

const Score::GlobalStats::Entry* Find(Score::GlobalStats& statistics, u32 trackId) {
    const Score::GlobalStats::Entry* found = nullptr;
    for (const Score::GlobalStats::Entry& entry : statistics.GetEntries()) {
        // The loop runs on after a match, so a later duplicate wins: for ids 5, 9, 5 a search for
        // 5 gives the third entry.
        if (entry.trackID == trackId) found = &entry;
    }
    return found;
}

s32 BestScore(const Score::GlobalStats::Entry* entry) {
    if (!entry) return 0;
    return static_cast<s32>(ReadsLongFields() ? entry->longHighScore : entry->shortHighScore);
}

s32 TimesPlayed(const Score::GlobalStats::Entry* entry) {
    if (!entry) return 0;
    return static_cast<s32>(ReadsLongFields() ? entry->longTimesPlayed : entry->shortTimesPlayed);
}

}  // namespace TrackStatistics
}  // namespace FlashMovies
