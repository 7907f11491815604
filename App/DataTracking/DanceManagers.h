#pragma once
// The game's progress managers: the item lists over the saved progress, and the award rules over them.
// Until the rules are built their managers report their rules loaded at once and watch nothing.
#include "App/DataTracking/DanceItemLists.h"

namespace DataTracking {

class DanceEffectManager {};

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
