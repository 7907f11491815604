/*
 * Queues awards under a mutex and releases at most one per Update through two replaceable
 * callbacks, one asking whether a notification is visible and one showing it. Both callbacks run
 * with the mutex free, so the display side cannot stall DisplayTrophy on the service thread.
 */
#include "App/RichPresence/WiiAchievementManager.h"

#include <cctype>
#include <cstdio>

#include "App/Flash/FlashManager.h"
#include "App/Main/Globals.h"

namespace RichPresence {

AwardNotices AwardNotices::FromGlobals() {
    return FromScreenManager([] { return Globals::FlashManager(); });
}

AwardNotices AwardNotices::FromScreenManager(std::function<FlashMovies::FlashManager*()> screens) {
    AwardNotices notices;
    // The screen manager is looked up again on each call, so no pointer to it is kept between
    // frames.
    notices.isVisible = [screens] {
        FlashMovies::FlashManager* manager = screens();
        return manager != nullptr && manager->IsNotificationVisible(FlashMovies::FMN_ACHIEVEMENT, 0);
    };
    notices.show = [screens](const std::string& text, u32 number) {
        FlashMovies::FlashManager* manager = screens();
        if (manager != nullptr) manager->ShowNotification(FlashMovies::FMN_ACHIEVEMENT, text, number);
        std::printf("award: notification %s (%u)\n", text.c_str(), number);
    };
    return notices;
}

WiiAchievementManager::WiiAchievementManager() : WiiAchievementManager(AwardNotices::FromGlobals()) {}

WiiAchievementManager::WiiAchievementManager(const AwardNotices& notices) : notices_(notices) {}

WiiAchievementManager::~WiiAchievementManager() {
    std::lock_guard<std::mutex> lock(mutex_);
    awardedAchievements_.clear();
}

void WiiAchievementManager::DisplayTrophy(const std::string& name, u32 number) {
    std::lock_guard<std::mutex> lock(mutex_);
    awardedAchievements_.emplace_back(name, number);
}

std::string WiiAchievementManager::NotificationText(const std::string& name) {
    std::string upper = name;
    for (char& c : upper) {
        // toupper is undefined for negative char values, hence the unsigned byte; bytes from 128
        // up are left alone, which keeps UTF-8 sequences whole.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 128) c = static_cast<char>(std::toupper(byte));
    }
    char text[255];
    // Names of up to 238 bytes fit with the closing bracket (15 + 238 + 1 = 254); longer ones are
    // cut.
    std::snprintf(text, sizeof(text), "<ACHIEVEMENT.N_%s>", upper.c_str());
    return text;
}

void WiiAchievementManager::Update(float /*dt*/) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (awardedAchievements_.empty()) return;
    }
    // The screen manager is asked without the lock held; only this thread takes entries out.
    if (notices_.isVisible && notices_.isVisible()) return;
    std::pair<std::string, u32> award;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Still valid after the lock was released, since other threads only append.
        award = awardedAchievements_.front();
        awardedAchievements_.erase(awardedAchievements_.begin());
    }
    // The award has already been taken out, so without a show function it is dropped.
    if (notices_.show) notices_.show(NotificationText(award.first), award.second);
}

size_t WiiAchievementManager::GetWaitingCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return awardedAchievements_.size();
}

}  // namespace RichPresence
