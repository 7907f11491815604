#include "App/DataTracking/Watch.h"

#include "App/DataTracking/EffectManager.h"
#include "App/DataTracking/ItemList.h"

namespace DataTracking {

const char* const gPredigateOperatorDescriptors[POP_TOTAL] = {"=", "!=", "<", "<=", ">", ">=", "mask="};

bool Predigate::Holds(s32 itemValue) const {
    switch (op_) {
        case POP_EQUAL:
            return itemValue == value_;
        case POP_NOT_EQUAL:
            return itemValue != value_;
        case POP_LESS_THAN:
            return itemValue < value_;
        case POP_LESS_THAN_OR_EQUAL:
            return itemValue <= value_;
        case POP_GREATHER_THAN:
            return itemValue > value_;
        case POP_GREATHER_THAN_OR_EQUAL:
            return itemValue >= value_;
        case POP_MASKING_EQUAL:
            return (itemValue & value_) == value_;
        default:
            return false;
    }
}

namespace {

// Finds a condition's item, reusing the list of the condition before when it names the same list.
class ItemFinder {
public:
    explicit ItemFinder(ItemListManager* lists) : lists_(lists) {}
    Item* Find(const Predigate& predigate) {
        if (listName_ == nullptr || *listName_ != predigate.GetList()) {
            list_ = lists_ != nullptr ? lists_->GetList(predigate.GetList()) : nullptr;
            listName_ = &predigate.GetList();
        }
        return list_ != nullptr ? list_->GetItem(predigate.GetName()) : nullptr;
    }

private:
    ItemListManager* lists_;
    const std::string* listName_ = nullptr;
    ItemList* list_ = nullptr;
};

}  // namespace

void Watch::AddPredigate(const Predigate& predigate) {
    predigates_.push_back(predigate);
    alterCounts_.push_back(0);
}

void Watch::Update() {
    // Change test: has an item of a condition been written since the rule last looked?
    bool changed = false;
    {
        ItemFinder finder(itemListManager_);
        for (size_t i = 0; i < predigates_.size() && !changed; ++i) {
            const Item* item = finder.Find(predigates_[i]);
            changed = item != nullptr && item->GetAlterCount() > alterCounts_[i];
        }
    }
    if (!changed) return;

    // Evaluation: every condition takes its item's counter, then the operator decides. A condition whose
    // item does not exist does not hold.
    bool holds = true;
    {
        ItemFinder finder(itemListManager_);
        for (size_t i = 0; i < predigates_.size(); ++i) {
            const Item* item = finder.Find(predigates_[i]);
            if (item == nullptr) {
                holds = false;
                continue;
            }
            alterCounts_[i] = item->GetAlterCount();
            if (!predigates_[i].Holds(item->Get())) holds = false;
        }
    }
    if (!holds || effectManager_ == nullptr) return;

    for (Effect& effect : effects_) {
        System* system = nullptr;
        if (!effectManager_->Find(effect.GetOp(), &system)) continue;
        if (system->ReturnTriggerData()) {
            // Built for each effect: an effect before it may have written one of the items.
            TriggerData triggerData;
            triggerData.reserve(predigates_.size());
            ItemFinder finder(itemListManager_);
            for (const Predigate& predigate : predigates_) {
                const Item* item = finder.Find(predigate);
                triggerData.emplace_back(predigate, item != nullptr ? item->Get() : 0);
            }
            system->ExecuteEffect(effect.GetAttributes(), &triggerData);
        } else {
            system->ExecuteEffect(effect.GetAttributes(), nullptr);
        }
    }
}

void Watch::FlushAlterCounts() {
    for (u32& count : alterCounts_) count = 0;
}

}  // namespace DataTracking
