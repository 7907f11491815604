/*
 * A write through an item ends in Set, which stores the value in the bound record and counts it on
 * the item and its list.
 */
#include "App/DataTracking/Item.h"

#include "App/DataTracking/ItemList.h"

namespace DataTracking {

Item::Item(s32* value, const std::string& descriptor, u32 listIndex, ItemListManager* manager)
    : value_(value), descriptor_(descriptor), index_(listIndex), alterCount_(0), itemListManager_(manager) {}

void Item::Set(s32 value) {
    *value_ = value;
    // Without a manager or a list of that number, only the item counts.
    if (ItemList* list = itemListManager_ != nullptr ? itemListManager_->GetList(index_) : nullptr) list->Alter();
    ++alterCount_;
}

// Sums wrap as the console's 32-bit registers do.
void Item::Inc(s32 amount) { Set(static_cast<s32>(static_cast<u32>(*value_) + static_cast<u32>(amount))); }

void Item::Dec(s32 amount) { Set(static_cast<s32>(static_cast<u32>(*value_) - static_cast<u32>(amount))); }

}  // namespace DataTracking
