#pragma once
// The award notifications. Until the award screens are built it only counts its updates.
namespace RichPresence {

class WiiAchievementManager {
public:
    void Update(float /*dt*/) { ++updates_; }
    unsigned GetUpdateCount() const { return updates_; }

private:
    unsigned updates_ = 0;
};

}  // namespace RichPresence
