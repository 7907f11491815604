#pragma once
// One award rule: conditions on progress items and the effects that run when all of them hold.
#include <string>
#include <utility>
#include <vector>

#include "App/Flow/Attribute.h"
#include "Core/CrossPlat/Util/Types.h"

namespace DataTracking {

class EffectManager;
class ItemListManager;

// The operators of a condition; the item's value stands on the left, the operand on the right.
enum PredigateOp {
    POP_EQUAL = 0,
    POP_NOT_EQUAL = 1,
    POP_LESS_THAN = 2,
    POP_LESS_THAN_OR_EQUAL = 3,
    POP_GREATHER_THAN = 4,
    POP_GREATHER_THAN_OR_EQUAL = 5,
    POP_MASKING_EQUAL = 6,  // every bit of the operand is set in the item
    POP_TOTAL = 7,
    POP_INVALID = 8,  // never holds
};

// The operators' texts in the rule file, by operator.
extern const char* const gPredigateOperatorDescriptors[POP_TOTAL];

// A condition on one item: "list.name op value".
class Predigate {
public:
    Predigate(const std::string& list, const std::string& name, PredigateOp op, s32 value)
        : list_(list), name_(name), op_(op), value_(value) {}

    const std::string& GetList() const { return list_; }
    const std::string& GetName() const { return name_; }
    PredigateOp GetOp() const { return op_; }
    s32 GetValue() const { return value_; }
    // The operator applied to an item's value and the operand.
    bool Holds(s32 itemValue) const;

private:
    std::string list_;
    std::string name_;
    PredigateOp op_;
    s32 value_;
};

// An action of a rule: the name of the effect system that carries it out and every attribute of its
// element, "Op" included, in file order.
class Effect {
public:
    Effect(const std::string& op, const Flow::Attributes& attributes) : op_(op), attributes_(attributes) {}

    const std::string& GetOp() const { return op_; }
    Flow::Attributes& GetAttributes() { return attributes_; }

private:
    std::string op_;
    Flow::Attributes attributes_;
};

// What set a rule off: each condition with the current value of its item, in the rule's order.
typedef std::vector<std::pair<Predigate, s32>> TriggerData;

class Watch {
public:
    Watch(EffectManager* effectManager, ItemListManager* itemListManager)
        : effectManager_(effectManager), itemListManager_(itemListManager) {}

    // Appends a condition whose item has not been seen yet (stored counter 0).
    void AddPredigate(const Predigate& predigate);
    void AddEffect(const Effect& effect) { effects_.push_back(effect); }

    // Evaluates the rule when an item of one of its conditions was written since the rule last looked, and
    // runs its effects, in order, when every condition holds.
    void Update();
    // Forgets the counters seen: only writes after this make the rule look again.
    void FlushAlterCounts();

    const std::vector<Predigate>& GetPredigates() const { return predigates_; }
    const std::vector<Effect>& GetEffects() const { return effects_; }

private:
    std::vector<Predigate> predigates_;
    std::vector<Effect> effects_;
    std::vector<u32> alterCounts_;
    EffectManager* effectManager_;
    ItemListManager* itemListManager_;
};

}  // namespace DataTracking
