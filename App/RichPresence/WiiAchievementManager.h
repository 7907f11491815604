#pragma once
// The award notifications: the console's award service hands each new award here, on its own thread; the
// main thread shows them in order, each as the overlay's award notification once the one before has gone.
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Core/Plat/RichPresence/Wii/WiiTrophyManager.h"

namespace FlashMovies {
class FlashManager;
}

namespace RichPresence {

// Where the award notifications appear: the screen manager's notification of type FMN_ACHIEVEMENT
// (parameter 0 for the visibility question; the award's number goes with the text).
struct AwardNotices {
    std::function<bool()> isVisible;
    std::function<void(const std::string& text, u32 number)> show;

    // Through the game's screen manager.
    static AwardNotices FromGlobals();
    // Through the screen manager the function gives (null: no notification is visible, none is shown).
    static AwardNotices FromScreenManager(std::function<FlashMovies::FlashManager*()> screens);
};

class WiiAchievementManager : public QZCore::RichPresence::WiiTrophyManager::TrophyEventHandle {
public:
    WiiAchievementManager();
    explicit WiiAchievementManager(const AwardNotices& notices);
    ~WiiAchievementManager() override;

    // Any thread: queues the award.
    void DisplayTrophy(const std::string& name, u32 number) override;
    // Once per frame on the main thread: when no award notification is visible, shows the oldest award
    // waiting as "<ACHIEVEMENT.N_" + its upper-case name + ">".
    void Update(float dt);
    // Awards handed over and not shown yet.
    size_t GetWaitingCount() const;

    // The notification text of an award: the name's characters 0 to 127 in upper case, at most 254 characters.
    static std::string NotificationText(const std::string& name);

private:
    AwardNotices notices_;
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, u32>> awardedAchievements_;
};

}  // namespace RichPresence
