#pragma once
// The award notifications: the console's award service hands each new award here, on its own thread; the
// main thread takes them in order, one per update. Until the overlay's notification is built an award is
// shown as a line of the program's printout.
#include <deque>
#include <mutex>
#include <string>
#include <utility>

#include "Core/Plat/RichPresence/Wii/WiiTrophyManager.h"

namespace RichPresence {

class WiiAchievementManager : public QZCore::RichPresence::WiiTrophyManager::TrophyEventHandle {
public:
    void DisplayTrophy(const std::string& name, u32 number) override;
    // Once per frame on the main thread: shows the oldest award waiting, if any.
    void Update(float dt);
    unsigned GetUpdateCount() const { return updates_; }
    // Awards handed over and not shown yet.
    size_t GetWaitingCount() const;

private:
    mutable std::mutex mutex_;
    std::deque<std::pair<std::string, u32>> awardedAchievements_;
    unsigned updates_ = 0;
};

}  // namespace RichPresence
