#include "App/DataTracking/AchievementSystem.h"

#include "Core/CrossPlat/RichPresence/IAchievementManager.h"

namespace DataTracking {

bool AchievementSystem::ExecuteEffect(Flow::Attributes& attributes, const TriggerData* /*triggerData*/) {
    Flow::Attribute* value = nullptr;
    if (!attributes.Find("Value", &value)) return true;
    if (QZCore::RichPresence::IAchievementManager* awards = services_.awards ? services_.awards() : nullptr) {
        awards->AwardAchievement(value->GetValue());
    }
    if (services_.requestSave) services_.requestSave();
    return true;
}

}  // namespace DataTracking
