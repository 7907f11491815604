/*
 * The items of a list sit in one vector that Bind refills, each pointing into the caller's value
 * array, while the manager finds lists by number or name and deletes them. Before Bind has run, a
 * list has no item to return.
 */
#include "App/DataTracking/ItemList.h"

#include "Core/CrossPlat/Debug/Assert.h"

namespace DataTracking {

ItemList::ItemList(u32 index, ItemListManager* manager) : alterCount_(0), index_(index), itemListManager_(manager) {}

ItemList::~ItemList() {}

void ItemList::Reset() {
    // Goes through Set, so a reset also counts as a write of each item.
    for (Item& item : items_) item.Set(0);
}

void ItemList::Bind(s32* values, const char* const* names, u32 count, u32 index) {
    // Ends the old items, so pointers from GetItem must be fetched again after a bind.
    items_.clear();
    alterCount_ = 0;
    // Reserved once, so the items stay where they are until the next bind.
    items_.reserve(count);
    for (u32 i = 0; i < count; ++i) items_.emplace_back(&values[i], names[i], index, itemListManager_);
}

Item* ItemList::GetItem(const std::string& name) {
    for (Item& item : items_) {
        if (item.GetDescriptor() == name) return &item;
    }
    return nullptr;
}

Item* ItemList::GetItem(u32 index) {
    QZ_ASSERT_MSG(index < items_.size(), "Item list \"%s\" has %zu items: there is no item %u", name_.c_str(),
                  items_.size(), index);
    return &items_[index];
}

ItemListManager::~ItemListManager() { Clear(); }

ItemList* ItemListManager::GetList(const std::string& name) {
    for (ItemList* list : itemLists) {
        if (list->GetName() == name) return list;
    }
    return nullptr;
}

void ItemListManager::Clear() {
    // Pointers to lists and their items taken earlier dangle after this.
    for (ItemList* list : itemLists) delete list;
    itemLists.clear();
}

}  // namespace DataTracking
