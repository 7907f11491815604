/*
 * Holds a flow change back or shows a loading notification: Initialise picks the behaviour from
 * the node's name and IsReady carries it out.
 */
#include "App/Flow/WaitSystem.h"

#include "App/Common/ServiceLinks.h"
#include "App/Flash/FlashManager.h"

namespace Flow {

bool WaitSystem::Wait::SaveInProgress() {
    ServiceLinks::SaveState* saveState = ServiceLinks::PlayerSaveState();
    // Without a save state there is nothing to wait for.
    return saveState && (!saveState->IsSaved() || saveState->IsAboutToSave());
}

bool WaitSystem::Wait::Initialise() {
    if (name_ == "save") {
        // Sampled once: if no save is under way here, IsReady does not wait for one that starts
        // later.
        checkSave_ = SaveInProgress();
    } else if (name_ == "load") {
        checkLoad_ = true;
    }
    return true;
}

bool WaitSystem::Wait::IsReady() {
    if (checkLoad_ && !checkLoadDisplayed_) {
        ServiceLinks::FlashManager()->ShowNotification(FlashMovies::FMN_LOADING, 0);
        checkLoadDisplayed_ = true;
    }
    if (checkSave_) {
        if (SaveInProgress()) return false;
        checkSave_ = false;
    }
    return true;
}

void WaitSystem::Wait::HideLoading() {
    // Begin and Shutdown both come here; clearing the flag makes the second call do nothing.
    if (!checkLoad_) return;
    checkLoad_ = false;
    checkLoadDisplayed_ = false;
    ServiceLinks::FlashManager()->HideNotification(FlashMovies::FMN_LOADING, 0);
}

bool WaitSystem::createNode(Attributes& attributes, INode** out) {
    *out = new Wait(attributes);
    return true;
}

}  // namespace Flow
