#pragma once
#include <string>

#include "Core/CrossPlat/Util/Types.h"

namespace DataTracking {

class ItemListManager;

// One tracked progress value. The value lives in the saved player's progress record; the item only points
// at it, and counts every write, so that the award rules can tell which of their items have moved.
class Item {
public:
    Item(s32* value, const std::string& descriptor, u32 listIndex, ItemListManager* manager);

    s32 Get() const { return *value_; }
    // Stores the value and counts a change of the item and of its list, even when the value is the same.
    void Set(s32 value);
    void Inc() { Inc(1); }
    void Inc(s32 amount);
    void Dec(s32 amount);

    const std::string& GetDescriptor() const { return descriptor_; }
    // Writes through this item since it was bound (wraps at 2^32).
    u32 GetAlterCount() const { return alterCount_; }
    // The number of the list the item belongs to.
    u32 GetListIndex() const { return index_; }

private:
    s32* value_;
    std::string descriptor_;
    u32 index_;
    u32 alterCount_;
    ItemListManager* itemListManager_;
};

}  // namespace DataTracking
