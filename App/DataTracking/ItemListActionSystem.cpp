/*
 * Carries out one rule effect on a progress item: it finds the four attributes, looks up the list
 * and then the item by name, and passes the parsed amount to Inc, Dec or Set. The result is true
 * only when the item was written.
 */
#include "App/DataTracking/ItemListActionSystem.h"

#include "App/DataTracking/ItemList.h"

namespace DataTracking {

bool ItemListActionSystem::ExecuteEffect(Flow::Attributes& attributes, const TriggerData* /*triggerData*/) {
    Flow::Attribute* listName = nullptr;
    Flow::Attribute* itemName = nullptr;
    Flow::Attribute* value = nullptr;
    Flow::Attribute* action = nullptr;
    if (!attributes.Find("List", &listName)) return false;
    ItemList* list = itemListManager_ != nullptr ? itemListManager_->GetList(listName->GetValue()) : nullptr;
    if (!attributes.Find("Item", &itemName)) return false;
    Item* item = list != nullptr ? list->GetItem(itemName->GetValue()) : nullptr;
    if (!attributes.Find("Value", &value) || !attributes.Find("Action", &action)) return false;
    // A list or item that does not exist is left alone.
    if (item == nullptr) return false;
    // Text without a leading number, such as "none", gives 0.
    const s32 amount = Flow::Attribute::ParseInt(value->GetValue().c_str());
    const std::string& what = action->GetValue();
    if (what == "inc") {
        item->Inc(amount);
    } else if (what == "dec") {
        item->Dec(amount);
    } else if (what == "set") {
        item->Set(amount);
    } else {
        // Action names match exactly, so "Inc" changes nothing.
        return false;
    }
    return true;
}

}  // namespace DataTracking
