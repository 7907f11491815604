#include "App/DataTracking/DanceItemLists.h"

#include "App/PlayerData/PlayerData.h"
#include "Core/CrossPlat/Debug/Assert.h"

namespace DataTracking {

const char* const gDanceItemDescriptors[kDanceItemCount] = {
    "complete", "anyone_complete",       "players", "played_with_pimsa", "mode",  "rounds", "round",
    "lives",    "team_score_differance", "hour",    "icon_strip",        "score",
};

const char* const gProfileItemDescriptors[kProfileItemCount] = {
    "lifetime_points",
    "completed_tracks",
    "ap_rank_tracks",
    "a_rank_tracks",
    "b_rank_tracks",
    "c_rank_tracks",
    "ap_short_rank_tracks",
    "a_short_rank_tracks",
    "b_short_rank_tracks",
    "c_short_rank_tracks",
    "pimsa_tracks",
    "ap_rank_80s",
    "ap_rank_pop",
    "ap_rank_latin",
    "ap_rank_urban",
    "ap_rank_party",
    "ap_rank_club",
    "viewed_credits",
    "full_songs_played",
    "short_songs_played",
    "total_tracks_played",
    "highest_survival_mode_score",
    "total_game_time_played",
    "posted_to_facebook",
};

const char* const gTrackItemDescriptors[kTrackItemCount] = {
    "complete", "great_move_streaks", "2p_perfect_moves", "perfect_poses", "score", "rating", "leaderboard_position",
};

const char* const gAchievementItemDescriptors[kAchievementItemCount] = {
    "50_per_cent",
    "a_major",
    "a_minor",
    "a_sharp",
    "all_the_single",
    "are_we_dancer",
    "big_fish_little_fish",
    "cash_credits",
    "dance_the_night_away",
    "dangerous",
    "easy_as_1_2_3",
    "go_team",
    "great_stuff",
    "i_know_this_one_backwards",
    "i_will_survive",
    "it_takes_two",
    "vemtaro",
    "love_for_you",
    "pimsallionaire",
    "murder_on_the_dancefloor",
    "musical_score",
    "perfect_harmony",
    "pieces_of_8",
    "pop_perfection",
    "poser",
    "safety_in_numbers",
    "grimvel_world",
    "served",
    "shes_not_that_grimvel",
    "smooth",
    "start_the_party",
    "survival_honour",
    "survival_instinct",
    "survivor",
    "poke_her_face",
};

// The record's arrays hold at least as many slots as their lists bind.
static_assert(sizeof(PlayerData::ProgressData::trackedDanceItems) / sizeof(s32) >= kDanceItemCount, "dance slots");
static_assert(sizeof(PlayerData::ProgressData::trackedProfileItems) / sizeof(s32) >= kProfileItemCount,
              "profile slots");
static_assert(sizeof(PlayerData::ProgressData::trackedTrackItems) / sizeof(s32) >= kTrackItemCount, "track slots");
static_assert(sizeof(PlayerData::ProgressData::trackedAchievementItems) / sizeof(s32) >= kAchievementItemCount,
              "achievement slots");

DanceItemList::DanceItemList(u32 index, ItemListManager* manager, PlayerData::ProgressData& progress)
    : ItemList(index, manager) {
    SetName("dance");
    Bind(progress.trackedDanceItems, gDanceItemDescriptors, kDanceItemCount, index);
}

void DanceItemList::Reset() {
    ItemList::Reset();
    // "complete", "anyone_complete", "played_with_pimsa", "icon_strip": no.
    for (u32 flag : {0u, 1u, 3u, 10u}) items_[flag].Set(-1);
}

ProfileItemList::ProfileItemList(u32 index, ItemListManager* manager, PlayerData::ProgressData& progress)
    : ItemList(index, manager) {
    SetName("profile");
    Bind(progress.trackedProfileItems, gProfileItemDescriptors, kProfileItemCount, index);
}

TrackItemList::TrackItemList(u32 index, ItemListManager* manager, PlayerData::ProgressData& progress)
    : ItemList(index, manager) {
    SetName("track");
    Bind(progress.trackedTrackItems, gTrackItemDescriptors, kTrackItemCount, index);
}

void TrackItemList::Reset() {
    ItemList::Reset();
    // "complete", "leaderboard_position": none yet.
    for (u32 flag : {0u, 6u}) items_[flag].Set(-1);
}

AchievementItemList::AchievementItemList(u32 index, ItemListManager* manager, PlayerData::ProgressData& progress)
    : ItemList(index, manager) {
    SetName("achievement");
    Bind(progress.trackedAchievementItems, gAchievementItemDescriptors, kAchievementItemCount, index);
}

void DanceItemListManager::DataBind() {
    QZ_ASSERT_MSG(PlayerData::gPlayerData != nullptr && PlayerData::gPlayerData->IsReady(),
                  "The item lists are bound to the saved player's progress once the player data has loaded");
    DataBind(PlayerData::gPlayerData->GetSavedPlayer()->GetProgress());
}

void DanceItemListManager::DataBind(PlayerData::ProgressData& progress) {
    Clear();
    AddList(new DanceItemList(GetListCount(), this, progress));
    AddList(new ProfileItemList(GetListCount(), this, progress));
    AddList(new TrackItemList(GetListCount(), this, progress));
    AddList(new AchievementItemList(GetListCount(), this, progress));
}

}  // namespace DataTracking
