#include "App/RichPresence/WiiAchievementManager.h"

#include <cstdio>

namespace RichPresence {

void WiiAchievementManager::DisplayTrophy(const std::string& name, u32 number) {
    std::lock_guard<std::mutex> lock(mutex_);
    awardedAchievements_.emplace_back(name, number);
}

void WiiAchievementManager::Update(float /*dt*/) {
    ++updates_;
    std::pair<std::string, u32> award;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (awardedAchievements_.empty()) return;
        award = awardedAchievements_.front();
        awardedAchievements_.pop_front();
    }
    std::printf("award: %s (%u)\n", award.first.c_str(), award.second);
}

size_t WiiAchievementManager::GetWaitingCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return awardedAchievements_.size();
}

}  // namespace RichPresence
