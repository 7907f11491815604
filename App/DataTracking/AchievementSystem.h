#pragma once
#include "App/DataTracking/EffectManager.h"

namespace DataTracking {

// "achievement": grants the award named by "Value" through the console's award service and asks for the
// player data to be saved; without "Value" nothing happens.
class AchievementSystem : public System {
public:
    explicit AchievementSystem(const EffectServices& services) : System("achievement", false), services_(services) {}
    bool ExecuteEffect(Flow::Attributes& attributes, const TriggerData* triggerData) override;

private:
    EffectServices services_;
};

}  // namespace DataTracking
