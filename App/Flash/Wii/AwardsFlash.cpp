/*
 * Answers the movie's one call for awards by joining three sources: the program's award table, the
 * console's trophy list and the saved player's progress. The result goes back as two parallel
 * arrays, built afresh on each call.
 */
#include "App/Flash/Wii/AwardsFlash.h"

#include "App/DataTracking/DanceItemLists.h"
#include "App/Main/Globals.h"
#include "App/PlayerData/PlayerData.h"
#include "App/PlayerData/SaveData.h"
#include "Core/CrossPlat/Core/IPlatApp.h"
#include "Core/Plat/RichPresence/Wii/WiiTrophyManager.h"

namespace FlashMovies {

const AwardsFlash::CallbackInfo AwardsFlash::gCallbackInfo[1] = {
    {"GetAwardsData", &AwardsFlash::GetAwardsData},
};

AwardsFlash::AwardsFlash(const char* fileName, u32 flags, bool asynchLoad)
    : AppFlashMovie(fileName, flags, asynchLoad) {}

bool AwardsFlash::ExternalInterfaceCallback(const std::string& methodName, const Args& args) {
    if (Dispatch(this, gCallbackInfo, 1, methodName, args)) return true;
    return AppFlashMovie::ExternalInterfaceCallback(methodName, args);
}

void AwardsFlash::GetAwardsData(const Args&) {
    // The cast below is unchecked, so the application's achievement manager must really be a
    // WiiTrophyManager.
    QZCore::Core::IPlatApp* app = Globals::App();
    // The console's award service is its trophy list; awards it does not list are left out.
    const auto* trophies = app ? static_cast<const QZCore::RichPresence::WiiTrophyManager*>(
                                     app->GetAchievementManager())
                               : nullptr;
    const PlayerData::ProgressData* progress =
        PlayerData::gPlayerData ? &PlayerData::gPlayerData->GetSavedPlayer()->GetProgress() : nullptr;
    std::vector<std::string> names;
    std::vector<bool> states;
    // If the trophies or the progress are missing, the loop does not run and both arrays are sent
    // empty.
    for (u32 i = 0; trophies && progress && i < DataTracking::kAchievementItemCount; ++i) {
        const char* name = DataTracking::gAchievementItemDescriptors[i];
        if (!trophies->IsEnabled(name)) continue;
        names.push_back(name);
        // Progress is indexed by table position, not by output position: if the second of three
        // awards is disabled, output entry 1 comes from item 2. Only the value 1 counts as earned.
        states.push_back(progress->trackedAchievementItems[i] == 1);
    }
    SetVariableArray("_root.awardNames", names);
    SetVariableArray("_root.awardStates", states);
}

}  // namespace FlashMovies
