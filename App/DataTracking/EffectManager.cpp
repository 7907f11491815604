#include "App/DataTracking/EffectManager.h"

#include "App/DataTracking/AchievementSystem.h"
#include "App/DataTracking/FacebookSystem.h"
#include "App/DataTracking/ItemListActionSystem.h"

namespace DataTracking {

EffectManager::EffectManager(const std::string& name, ItemListManager* itemListManager)
    : name_(name), itemListActionSystem_(new ItemListActionSystem(itemListManager)) {
    Install(itemListActionSystem_);
}

EffectManager::~EffectManager() { delete itemListActionSystem_; }

bool EffectManager::Find(const std::string& name, System** system) const {
    for (System* candidate : systemList_) {
        if (candidate->GetName() == name) {
            *system = candidate;
            return true;
        }
    }
    return false;
}

DanceEffectManager::DanceEffectManager(const EffectServices& services)
    : EffectManager("EffectManager", services.items),
      achievementSystem_(new AchievementSystem(services)),
      facebookSystem_(new FacebookSystem(services)) {
    Install(achievementSystem_);
    Install(facebookSystem_);
}

DanceEffectManager::~DanceEffectManager() {
    delete facebookSystem_;
    delete achievementSystem_;
}

}  // namespace DataTracking
