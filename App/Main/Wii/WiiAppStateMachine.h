#pragma once
#include "App/Main/AppStateMachine.h"

namespace FlashMovies {
class StrapReminder;
}
namespace RichPresence {
class WiiAchievementManager;
}

namespace App {

// The console's start-up: the wrist-strap reminder, the engine's core files, the HOME Button Menu, the
// controller rules, the award service, and the restart codes that shorten the start (1: no reminder;
// 2: neither reminder nor logo).
class WiiAppStateMachine : public AppStateMachine {
public:
    static const StateList gameStates;

    WiiAppStateMachine();
    ~WiiAppStateMachine() override;

    void RenderTick() override;
    bool ExeptionHandlerDisabled() override { return strapMovie_ != nullptr; }
    // The console's dance game over the menu video and menu speech managers (no camera vision here).
    DanceGame* createGame() override;
    u32 GetSkipSections() const { return skipSections; }

protected:
    u32 FSMTick(u32 state, float dt) override;

    FlashMovies::StrapReminder* strapMovie_;
    RichPresence::WiiAchievementManager* achievementManager_;
    u32 skipSections;
};

}  // namespace App
