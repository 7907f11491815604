#include "App/Flash/PlayerSetupFlash.h"

#include "App/Flash/NameEntry.h"
#include "App/PlayerData/PlayerData.h"
#include "App/PlayerData/SaveData.h"

namespace FlashMovies {

const PlayerSetupFlash::CallbackInfo PlayerSetupFlash::gCallbackInfo[1] = {
    {"ShowKeyboard", &PlayerSetupFlash::ShowKeyboard},
};

PlayerSetupFlash::PlayerSetupFlash(const char* fileName, u32 flags, bool asynchLoad)
    : GameConfigFlash(fileName, flags, asynchLoad), m_PlayerIndex(0) {
    if (PlayerData::gPlayerData) {
        PlayerData::PrefsData& prefs = PlayerData::gPlayerData->GetSavedPlayer()->GetPrefs();
        for (u32 slot = 0; slot < PlayerData::kPlayerSlots; ++slot) prefs.playerIcons[slot] = u8(slot);
    }
}

bool PlayerSetupFlash::ExternalInterfaceCallback(const std::string& methodName, const Args& args) {
    if (Dispatch(this, gCallbackInfo, 1, methodName, args)) return true;
    return GameConfigFlash::ExternalInterfaceCallback(methodName, args);
}

void PlayerSetupFlash::ShowKeyboard(const Args& args) { ShowNameKeyboard(args, this, &m_PlayerIndex, &flags); }

void PlayerSetupFlash::OnKeyboardDisplayAbort() { flags = FLASH_INPUT_POINTER | FLASH_INPUT_BUTTONS; }

void PlayerSetupFlash::OnKeyboardDisplayClose(const std::string& entered) {
    EnterPlayerName(*this, m_PlayerIndex, entered, &flags);
}

}  // namespace FlashMovies
