/*
 * Answers two movie calls about a numbered statistic: the text key of its name and its current
 * value as text. Both handlers validate the number through Statistic and use it as an index into
 * two parallel tables. The value is looked up in the profile item list on every call, so nothing
 * is cached here.
 */
#include "App/Flash/StatsFlash.h"

#include <cstdio>

#include "App/DataTracking/DanceItemLists.h"
#include "App/DataTracking/Item.h"
#include "App/DataTracking/ItemList.h"
#include "App/Main/Globals.h"

namespace FlashMovies {

using QZCore::Scaleform::ASValue;

// Indexed by StatsIdentifier, as is gStatToLanguageString; the order of all three must agree.
// Statistic 3, for example, pairs "ap_rank_tracks" with "<STATS.AP_RANK_TRACKS>".
const char* const gStatToItem[STATS_COUNT] = {
    "full_songs_played",    "short_songs_played",   "total_tracks_played",         "ap_rank_tracks",
    "ap_short_rank_tracks", "a_rank_tracks",        "a_short_rank_tracks",         "b_rank_tracks",
    "b_short_rank_tracks",  "c_rank_tracks",        "c_short_rank_tracks",         "total_game_time_played",
    "highest_survival_mode_score",
};

const char* const gStatToLanguageString[STATS_COUNT] = {
    "<STATS.FULL_SONGS_PLAYED>",   "<STATS.SHORT_SONGS_PLAYED>",   "<STATS.TOTAL_TRACKS_PLAYED>",
    "<STATS.AP_RANK_TRACKS>",      "<STATS.AP_SHORT_RANK_TRACKS>", "<STATS.A_RANK_TRACKS>",
    "<STATS.A_SHORT_RANK_TRACKS>", "<STATS.B_RANK_TRACKS>",        "<STATS.B_SHORT_RANK_TRACKS>",
    "<STATS.C_RANK_TRACKS>",       "<STATS.C_SHORT_RANK_TRACKS>",  "<STATS.TOTAL_GAME_TIME_PLAYED>",
    "<STATS.HIGHEST_SURVIVAL_MODE_SCORE>",
};

const StatsFlash::CallbackInfo StatsFlash::gCallbackInfo[2] = {
    {"GetStatName", &StatsFlash::GetStatName},
    {"GetStatValue", &StatsFlash::GetStatValue},
};

StatsFlash::StatsFlash(const char* fileName, u32 flags, bool asynchLoad) : AppFlashMovie(fileName, flags, asynchLoad) {}

bool StatsFlash::ExternalInterfaceCallback(const std::string& methodName, const Args& args) {
    if (Dispatch(this, gCallbackInfo, 2, methodName, args)) return true;
    return AppFlashMovie::ExternalInterfaceCallback(methodName, args);
}

s32 StatsFlash::Statistic(const Args& args) {
    if (args.size() != 1 || !IsNumber(args, 0)) return -1;
    const s32 stat = args[0].GetInt();
    // The range check guards both table lookups: 12 is the highest index accepted, and 13 gives
    // -1.
    return stat >= 0 && stat < STATS_COUNT ? stat : -1;
}

void StatsFlash::GetStatName(const Args& args) {
    const s32 stat = Statistic(args);
    if (stat >= 0) SetExternalInterfaceRetVal(ASValue(gStatToLanguageString[stat]));
}

void StatsFlash::GetStatValue(const Args& args) {
    const s32 stat = Statistic(args);
    DataTracking::DanceItemListManager* lists = Globals::ItemListManager();
    DataTracking::ItemList* profile = lists ? lists->GetList(u32(DataTracking::ITEMLIST_PROFILE)) : nullptr;
    if (stat < 0 || !profile) return;
    DataTracking::Item* item = profile->GetItem(std::string(gStatToItem[stat]));
    // With no such item, as with no profile list, the movie gets no reply rather than a zero.
    if (!item) return;
    // The longest 32-bit int, "-2147483648", takes 12 characters with its terminator, so it fits.
    char text[16];
    std::snprintf(text, sizeof(text), "%i", static_cast<int>(item->Get()));
    SetExternalInterfaceRetVal(ASValue(text));
}

}  // namespace FlashMovies
