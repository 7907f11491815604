#include "App/Flash/OptionsFlash.h"

#include "App/PlayerData/PlayerData.h"

namespace FlashMovies {

const OptionsFlash::CallbackInfo OptionsFlash::gCallbackInfo[1] = {
    {"SaveData", &OptionsFlash::SaveData},
};

OptionsFlash::OptionsFlash(const char* fileName, u32 flags, bool asynchLoad)
    : AppFlashMovie(fileName, flags, asynchLoad) {}

bool OptionsFlash::ExternalInterfaceCallback(const std::string& methodName, const Args& args) {
    if (Dispatch(this, gCallbackInfo, 1, methodName, args)) return true;
    return AppFlashMovie::ExternalInterfaceCallback(methodName, args);
}

// The saved player, with the options just changed, is saved on the next tick of the player data.
void OptionsFlash::SaveData(const Args&) {
    if (PlayerData::gPlayerData) PlayerData::gPlayerData->ForceSave();
}

}  // namespace FlashMovies
