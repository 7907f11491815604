#pragma once
// The progress counters and the award rules over them. Until they are built the managers report their
// rules loaded at once, and the four item lists hold counters that keep their values in memory and count
// their changes (nothing is bound to the saved progress and no rule watches them).
#include <vector>

#include "Core/CrossPlat/Util/Types.h"

namespace DataTracking {

// The item lists by number.
enum ItemListID {
    ITEMLIST_DANCE = 0,
    ITEMLIST_PROFILE = 1,
    ITEMLIST_TRACK = 2,
    ITEMLIST_ACHIEVEMENT = 3,
    ITEMLIST_COUNT = 4,
};

// One tracked counter.
class Item {
public:
    s32 Get() const { return value_; }
    void Set(long value) {
        value_ = static_cast<s32>(value);
        ++alterCount_;
    }
    void Inc() { Set(value_ + 1); }
    void Inc(long amount) { Set(value_ + amount); }
    // How often the item was written.
    u32 GetAlterCount() const { return alterCount_; }

private:
    s32 value_ = 0;
    u32 alterCount_ = 0;
};

// A numbered list of counters; callers pass only existing indexes.
class ItemList {
public:
    explicit ItemList(u32 count) : items_(count) {}
    Item* GetItem(unsigned long index) { return &items_[index]; }
    u32 GetItemCount() const { return static_cast<u32>(items_.size()); }

private:
    std::vector<Item> items_;
};

class DanceEffectManager {};

class DanceItemListManager {
public:
    DanceItemListManager() { MakeLists(); }
    // Binds the lists anew: every item starts again at 0, unchanged.
    void DataBind() {
        MakeLists();
        bound_ = true;
    }
    bool IsBound() const { return bound_; }
    ItemList* GetList(ItemListID id) { return &lists_[id]; }

private:
    // "dance" 12 items, "profile" 24, "track" 7, "achievement" 35.
    void MakeLists() {
        lists_.clear();
        for (u32 count : {12u, 24u, 7u, 35u}) lists_.push_back(ItemList(count));
    }

    bool bound_ = false;
    std::vector<ItemList> lists_;
};

class DanceWatchListManager {
public:
    DanceWatchListManager(DanceEffectManager& effects, DanceItemListManager& items)
        : effects_(effects), items_(items) {}
    bool IsLoaded() const { return true; }
    void DataBind() {}
    void Update() {}
    DanceEffectManager& GetEffectManager() const { return effects_; }
    DanceItemListManager& GetItemListManager() const { return items_; }

private:
    DanceEffectManager& effects_;
    DanceItemListManager& items_;
};

}  // namespace DataTracking
