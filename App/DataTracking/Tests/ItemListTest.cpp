/*
 * Checks the dance item lists against a progress record held by the test: which slots each list
 * covers, how writes are counted, what a reset and a second binding leave, and which lookups find
 * nothing. The fixture binds the lists in its constructor, so its tests start with four lists and
 * counters at 0. Writes go through the items and are compared with the record's arrays, since an
 * item holds only a pointer to its slot.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "App/DataTracking/DanceItemLists.h"
#include "App/PlayerData/PlayerData.h"
#include "App/PlayerData/SaveData.h"

namespace {

using DataTracking::DanceItemListManager;
using DataTracking::Item;
using DataTracking::ItemList;

// The lists bound to a record whose tracked slots are filled with markers, so that a slot the lists must
// not touch shows it.
class ItemListTest : public ::testing::Test {
protected:
    ItemListTest() : progress_() {
        // Filled before binding; 777 is a value no test writes, so it marks an untouched slot.
        for (s32& v : progress_.trackedAchievementItems) v = 777;
        lists_.DataBind(progress_);
    }
    // The list must exist and the index be within it: a null list would be dereferenced here.
    Item& At(DataTracking::ItemListID list, u32 index) { return *lists_.GetList(list)->GetItem(index); }

    // Declared before the lists, so it is still there when they, whose items point into it, are
    // destroyed.
    PlayerData::ProgressData progress_;
    DanceItemListManager lists_;
};

TEST_F(ItemListTest, BindingMakesTheFourListsOverTheRecordsArrays) {
    struct Row {
        DataTracking::ItemListID id;
        const char* name;
        u32 count;
        s32* slots;
        u32 index;
        const char* item;
    };
    const Row rows[] = {
        {DataTracking::ITEMLIST_DANCE, "dance", 12, progress_.trackedDanceItems, 8, "team_score_differance"},
        {DataTracking::ITEMLIST_DANCE, "dance", 12, progress_.trackedDanceItems, 9, "hour"},
        {DataTracking::ITEMLIST_PROFILE, "profile", 24, progress_.trackedProfileItems, 23, "posted_to_facebook"},
        {DataTracking::ITEMLIST_TRACK, "track", 7, progress_.trackedTrackItems, 6, "leaderboard_position"},
        {DataTracking::ITEMLIST_ACHIEVEMENT, "achievement", 35, progress_.trackedAchievementItems, 16, "vemtaro"},
        {DataTracking::ITEMLIST_ACHIEVEMENT, "achievement", 35, progress_.trackedAchievementItems, 34, "poke_her_face"},
    };
    ASSERT_EQ(4u, lists_.GetListCount());
    EXPECT_EQ(nullptr, lists_.GetList(4u));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.item);
        ItemList* list = lists_.GetList(row.id);
        ASSERT_NE(nullptr, list);
        EXPECT_EQ(row.name, list->GetName());
        EXPECT_EQ(static_cast<u32>(row.id), list->GetIndex());
        EXPECT_EQ(list, lists_.GetList(std::string(row.name)));
        EXPECT_EQ(row.count, list->GetItemCount());
        Item* item = list->GetItem(row.index);
        EXPECT_EQ(row.item, item->GetDescriptor());
        EXPECT_EQ(item, list->GetItem(std::string(row.item)));
        EXPECT_EQ(static_cast<u32>(row.id), item->GetListIndex());
        // The item reads and writes its slot of the record.
        row.slots[row.index] = 41;
        EXPECT_EQ(41, item->Get());
        item->Set(-12);
        EXPECT_EQ(-12, row.slots[row.index]);
    }
    // Slots 35 to 39 of the award counters are never written through items.
    for (u32 i = 0; i < 35; ++i) At(DataTracking::ITEMLIST_ACHIEVEMENT, i).Set(1);
    // Reset goes over each item of the list, so a list bound to more than 35 slots would overwrite
    // a marker.
    lists_.GetList(DataTracking::ITEMLIST_ACHIEVEMENT)->Reset();
    for (u32 i = 35; i < 40; ++i) EXPECT_EQ(777, progress_.trackedAchievementItems[i]) << i;
}

TEST_F(ItemListTest, EveryWriteCountsOnTheItemAndItsListOnly) {
    Item& score = At(DataTracking::ITEMLIST_TRACK, 4);
    Item& rating = At(DataTracking::ITEMLIST_TRACK, 5);
    ItemList* track = lists_.GetList(DataTracking::ITEMLIST_TRACK);
    score.Set(5);
    EXPECT_EQ(1u, score.GetAlterCount());
    EXPECT_EQ(1u, track->GetAlterCount());
    // The same value again still counts.
    score.Set(5);
    EXPECT_EQ(5, score.Get());
    EXPECT_EQ(2u, score.GetAlterCount());
    EXPECT_EQ(2u, track->GetAlterCount());
    score.Inc();
    score.Inc(10);
    score.Dec(3);
    // 5 + 1 + 10 - 3 is 13, and these three changes after the two equal writes make five counts.
    EXPECT_EQ(13, score.Get());
    EXPECT_EQ(5u, score.GetAlterCount());
    rating.Set(2);
    EXPECT_EQ(1u, rating.GetAlterCount());
    EXPECT_EQ(6u, track->GetAlterCount());
    for (DataTracking::ItemListID other :
         {DataTracking::ITEMLIST_DANCE, DataTracking::ITEMLIST_PROFILE, DataTracking::ITEMLIST_ACHIEVEMENT}) {
        EXPECT_EQ(0u, lists_.GetList(other)->GetAlterCount()) << other;
    }
    // Sums wrap at the ends of the 32-bit range.
    score.Set(INT_MAX);
    // The sum is made in unsigned arithmetic, where 2147483647 + 1 gives the bits of INT_MIN
    // instead of a signed overflow.
    score.Inc();
    EXPECT_EQ(INT_MIN, score.Get());
    score.Dec(1);
    EXPECT_EQ(INT_MAX, score.Get());
}

TEST_F(ItemListTest, ResetZeroesTheListsAndSetsTheirFlagsToNo) {
    struct Row {
        DataTracking::ItemListID id;
        std::vector<u32> flags;  // items that read -1 afterwards
    };
    const Row rows[] = {
        {DataTracking::ITEMLIST_DANCE, {0, 1, 3, 10}},
        {DataTracking::ITEMLIST_PROFILE, {}},
        {DataTracking::ITEMLIST_TRACK, {0, 6}},
        {DataTracking::ITEMLIST_ACHIEVEMENT, {}},
    };
    for (const Row& row : rows) {
        ItemList* list = lists_.GetList(row.id);
        // Values from 3 up, so that an item the reset misses cannot pass for a 0 or a -1.
        for (u32 i = 0; i < list->GetItemCount(); ++i) list->GetItem(i)->Set(static_cast<s32>(i) + 3);
        const u32 listCount = list->GetAlterCount();
        list->Reset();
        for (u32 i = 0; i < list->GetItemCount(); ++i) {
            const bool flag = std::find(row.flags.begin(), row.flags.end(), i) != row.flags.end();
            EXPECT_EQ(flag ? -1 : 0, list->GetItem(i)->Get()) << list->GetName() << " " << i;
            // Fill and zeroing make two writes, and a flag gets a third when it is set to -1
            // afterwards.
            EXPECT_EQ(flag ? 3u : 2u, list->GetItem(i)->GetAlterCount()) << list->GetName() << " " << i;
        }
        // For the dance list, 12 writes from the fill, 12 zeroes and 4 flags make 28.
        EXPECT_EQ(listCount + list->GetItemCount() + row.flags.size(), list->GetAlterCount()) << list->GetName();
    }
}

TEST_F(ItemListTest, BindingAgainReplacesTheListsKeepsTheValuesAndRestartsTheCounters) {
    At(DataTracking::ITEMLIST_PROFILE, 1).Set(9);
    At(DataTracking::ITEMLIST_PROFILE, 1).Inc();
    lists_.DataBind(progress_);
    // The second binding replaces the lists instead of adding four more.
    ASSERT_EQ(4u, lists_.GetListCount());
    ItemList* profile = lists_.GetList(DataTracking::ITEMLIST_PROFILE);
    // Set to 9 and raised to 10 before; the value lives in the record, so the new item reads it.
    EXPECT_EQ(10, profile->GetItem(1)->Get());
    EXPECT_EQ(0u, profile->GetItem(1)->GetAlterCount());
    EXPECT_EQ(0u, profile->GetAlterCount());
}

// Names from the rule file are outside input: only the exact, whole name finds a list or an item.
TEST_F(ItemListTest, LookupsByNameAreExactAndUnknownNamesFindNothing) {
    ItemList* profile = lists_.GetList(DataTracking::ITEMLIST_PROFILE);
    const std::string missing[] = {"",
                                   "completed",
                                   "Completed_tracks",
                                   "completed_tracks ",
                                   "completed_trackss",
                                   std::string("completed_tracks\0x", 18)};
    // The last name is 16 matching characters, a zero byte and an x; the given length of 18 keeps
    // them all, and the comparison does not stop at the zero byte.
    for (const std::string& name : missing) {
        EXPECT_EQ(nullptr, profile->GetItem(name)) << name;
        EXPECT_EQ(nullptr, lists_.GetList(name)) << name;
    }
    EXPECT_NE(nullptr, profile->GetItem(std::string("completed_tracks")));
    for (const char* name : {"", "Dance", "danc", "dances", "tracks"}) EXPECT_EQ(nullptr, lists_.GetList(name)) << name;
}

TEST_F(ItemListTest, AnUnboundManagerHasNoLists) {
    DanceItemListManager empty;
    EXPECT_FALSE(empty.IsBound());
    // The number lookup checks the size first, so it gives null here instead of reading an empty
    // vector.
    EXPECT_EQ(nullptr, empty.GetList(DataTracking::ITEMLIST_DANCE));
    EXPECT_EQ(nullptr, empty.GetList(std::string("dance")));
    EXPECT_TRUE(lists_.IsBound());
}

// Each EXPECT_DEATH statement runs in a child process, so the stop leaves this test running. The
// track list has 7 items, which makes 7 the first index that is refused.
TEST(ItemListDeathTest, IndexBeyondTheItemsAndBindingBeforeThePlayerDataStop) {
    PlayerData::ProgressData progress = PlayerData::ProgressData();
    DanceItemListManager lists;
    lists.DataBind(progress);
    EXPECT_DEATH(lists.GetList(DataTracking::ITEMLIST_TRACK)->GetItem(7u), "there is no item 7");
    // DataBind without a record needs the global player data, so the next check means something
    // only while that is null.
    ASSERT_EQ(nullptr, PlayerData::gPlayerData);
    EXPECT_DEATH(lists.DataBind(), "player data");
}

}  // namespace
