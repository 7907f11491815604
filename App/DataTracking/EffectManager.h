#pragma once
// The effect systems that award rules name, and the registry that finds them by name.
#include <string>
#include <vector>

#include "App/DataTracking/EffectServices.h"
#include "App/DataTracking/Watch.h"

namespace DataTracking {

class ItemListActionSystem;
class AchievementSystem;
class FacebookSystem;

// Carries out the effects that name it.
class System {
public:
    System(const std::string& name, bool returnTriggerData) : name_(name), returnTriggerData_(returnTriggerData) {}
    virtual ~System() {}
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    // Carries out one effect with its attributes and, when the system asks for it, what set the rule off.
    virtual bool ExecuteEffect(Flow::Attributes& /*attributes*/, const TriggerData* /*triggerData*/) { return false; }
    virtual void report() {}

    const std::string& GetName() const { return name_; }
    // The rule engine hands this system the conditions with their items' values.
    bool ReturnTriggerData() const { return returnTriggerData_; }

protected:
    std::string name_;
    bool returnTriggerData_;
};

// The installed systems, in installation order; "item" is made here and listed first.
class EffectManager {
public:
    EffectManager(const std::string& name, ItemListManager* itemListManager);
    virtual ~EffectManager();
    EffectManager(const EffectManager&) = delete;
    EffectManager& operator=(const EffectManager&) = delete;

    // Appends the system (not owned); a name already listed is not checked for.
    void Install(System* system) { systemList_.push_back(system); }
    // The first listed system with exactly this name.
    bool Find(const std::string& name, System** system) const;
    const std::string& GetName() const { return name_; }

protected:
    std::string name_;
    std::vector<System*> systemList_;
    ItemListActionSystem* itemListActionSystem_;
};

// The game's systems: "item", "achievement" and "facebook", in that order.
class DanceEffectManager : public EffectManager {
public:
    explicit DanceEffectManager(const EffectServices& services);
    ~DanceEffectManager() override;

private:
    AchievementSystem* achievementSystem_;
    FacebookSystem* facebookSystem_;
};

}  // namespace DataTracking
