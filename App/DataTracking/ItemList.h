#pragma once
#include <string>
#include <vector>

#include "App/DataTracking/Item.h"
#include "Core/CrossPlat/Util/Types.h"

namespace DataTracking {

// A named list of items bound to one array of the progress record; the item index is its position.
class ItemList {
public:
    ItemList(u32 index, ItemListManager* manager);
    virtual ~ItemList();
    ItemList(const ItemList&) = delete;
    ItemList& operator=(const ItemList&) = delete;

    // Writes every item: 0 here; the kinds of list set their flags to -1 after that.
    virtual void Reset();

    // Replaces the items by `count` new ones, the i-th bound to values[i] and named names[i], and restarts
    // the counters of the list and of its items at 0.
    void Bind(s32* values, const char* const* names, u32 count, u32 index);

    void SetName(const std::string& name) { name_ = name; }
    const std::string& GetName() const { return name_; }
    // The first item with exactly this name, or null.
    Item* GetItem(const std::string& name);
    // By position; the index must be below GetItemCount().
    Item* GetItem(u32 index);
    u32 GetItemCount() const { return static_cast<u32>(items_.size()); }

    // Counts one change of an item of the list.
    void Alter() { ++alterCount_; }
    u32 GetAlterCount() const { return alterCount_; }
    u32 GetIndex() const { return index_; }

protected:
    std::vector<Item> items_;
    std::string name_;
    u32 alterCount_;
    u32 index_;
    ItemListManager* itemListManager_;
};

// The item lists by number, owned here.
class ItemListManager {
public:
    ItemListManager() = default;
    virtual ~ItemListManager();
    ItemListManager(const ItemListManager&) = delete;
    ItemListManager& operator=(const ItemListManager&) = delete;

    // Makes and binds the lists.
    virtual void DataBind() = 0;

    // The first list with exactly this name, or null.
    ItemList* GetList(const std::string& name);
    // By number; null for a number no list has.
    ItemList* GetList(u32 number) { return number < itemLists.size() ? itemLists[number] : nullptr; }
    u32 GetListCount() const { return static_cast<u32>(itemLists.size()); }
    // Appends the list as the next number; the manager owns it from then on.
    void AddList(ItemList* list) { itemLists.push_back(list); }
    // Destroys every list.
    void Clear();

protected:
    std::vector<ItemList*> itemLists;
};

}  // namespace DataTracking
