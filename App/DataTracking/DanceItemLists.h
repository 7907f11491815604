#pragma once
// The game's four item lists over the saved player's progress record and the manager that binds them.
#include "App/DataTracking/ItemList.h"

namespace PlayerData {
struct ProgressData;
}

namespace DataTracking {

// The item lists by number.
enum ItemListID {
    ITEMLIST_DANCE = 0,
    ITEMLIST_PROFILE = 1,
    ITEMLIST_TRACK = 2,
    ITEMLIST_ACHIEVEMENT = 3,
    ITEMLIST_COUNT = 4,
};

// Item names, in the order of the record's slots.
extern const char* const gDanceItemDescriptors[];
extern const char* const gProfileItemDescriptors[];
extern const char* const gTrackItemDescriptors[];
extern const char* const gAchievementItemDescriptors[];
const u32 kDanceItemCount = 12;
const u32 kProfileItemCount = 24;
const u32 kTrackItemCount = 7;
const u32 kAchievementItemCount = 35;

// "dance": the values of the current dance; a reset sets its flags to -1 (no).
class DanceItemList : public ItemList {
public:
    DanceItemList(u32 index, ItemListManager* manager, PlayerData::ProgressData& progress);
    void Reset() override;
};

// "profile": the saved player's lifetime values.
class ProfileItemList : public ItemList {
public:
    ProfileItemList(u32 index, ItemListManager* manager, PlayerData::ProgressData& progress);
};

// "track": the values of the track just danced; a reset sets its flags to -1.
class TrackItemList : public ItemList {
public:
    TrackItemList(u32 index, ItemListManager* manager, PlayerData::ProgressData& progress);
    void Reset() override;
};

// "achievement": counters kept towards awards.
class AchievementItemList : public ItemList {
public:
    AchievementItemList(u32 index, ItemListManager* manager, PlayerData::ProgressData& progress);
};

// The game's item lists, reached through Globals::ItemListManager(). Empty until bound.
class DanceItemListManager : public ItemListManager {
public:
    // Binds the lists to the saved player's progress (the player data must be loaded).
    void DataBind() override;
    // Destroys the lists there are and makes "dance", "profile", "track" and "achievement" (numbers 0 to 3)
    // over this record, which must stay in place as long as the lists do. Values stay as stored; every
    // counter starts again at 0.
    void DataBind(PlayerData::ProgressData& progress);

    using ItemListManager::GetList;
    ItemList* GetList(ItemListID id) { return ItemListManager::GetList(static_cast<u32>(id)); }
    bool IsBound() const { return !itemLists.empty(); }
};

}  // namespace DataTracking
