#pragma once
#include "App/DataTracking/EffectManager.h"

namespace DataTracking {

// "item": changes a progress item. Attributes "List", "Item", "Value" (a decimal number) and "Action"
// ("inc", "dec" or "set"); without one of them, or for an item that does not exist, nothing changes.
class ItemListActionSystem : public System {
public:
    explicit ItemListActionSystem(ItemListManager* itemListManager)
        : System("item", false), itemListManager_(itemListManager) {}
    bool ExecuteEffect(Flow::Attributes& attributes, const TriggerData* triggerData) override;

private:
    ItemListManager* itemListManager_;
};

}  // namespace DataTracking
