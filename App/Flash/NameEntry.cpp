#include "App/Flash/NameEntry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "App/Language/Language.h"
#include "App/Main/Globals.h"
#include "App/PlayerData/PlayerData.h"
#include "App/PlayerData/SaveData.h"
#include "Core/CrossPlat/Core/IPlatApp.h"
#include "Core/CrossPlat/Input/IInputDevices.h"
#include "Core/CrossPlat/Input/IKeyboardDisplayCallback.h"
#include "Core/CrossPlat/Input/IOnScreenKeyboard.h"

namespace FlashMovies {

bool ReadNamePlayerIndex(const FlashMoviePlayer::Args& args, u32* index) {
    if (args.empty() || args[0].GetType() != QZCore::Scaleform::ASValue::Number) return false;
    const s32 player = args[0].GetInt();
    // The saved player and the eight guests; any other index would pick no player's name.
    if (player < 0 || player > s32(PlayerData::PlayerData::kGuestCount)) return false;
    *index = u32(player);
    return true;
}

NameKeyboardResult OpenNameKeyboard(QZCore::Input::IKeyboardDisplayCallback* callback, u32 player) {
    QZCore::Core::IPlatApp* app = Globals::App();
    QZCore::Input::IInputDevices* devices = app ? app->GetInputDevices() : nullptr;
    QZCore::Input::IOnScreenKeyboard* keyboard = devices ? devices->GetOnScreenKeyboard() : nullptr;
    if (!keyboard || keyboard->IsBusy()) return NAME_KEYBOARD_NONE;
    const std::string title = Globals::Language() ? Globals::Language()->GetIngameString("MENU.NAMEENTRY") : "";
    std::string name;
    PlayerData::BasePlayer* who = PlayerData::gPlayerData ? PlayerData::gPlayerData->GetPlayer(player) : nullptr;
    if (who) name = who->GetProfile().userName;
    return keyboard->Open(Globals::GeneralPurposeTaskQueue(), callback, title, name, kNameEntryLength)
               ? NAME_KEYBOARD_OPEN
               : NAME_KEYBOARD_REFUSED;
}

void StorePlayerName(u32 player, const std::string& text) {
    PlayerData::BasePlayer* who = PlayerData::gPlayerData ? PlayerData::gPlayerData->GetPlayer(player) : nullptr;
    if (!who) return;
    char* userName = who->GetProfile().userName;
    const size_t length = std::min<size_t>(text.size(), PlayerData::kUserNameSize - 1);
    std::memcpy(userName, text.data(), length);
    userName[length] = '\0';
}

void ShowNameKeyboard(const FlashMoviePlayer::Args& args, QZCore::Input::IKeyboardDisplayCallback* callback,
                      u32* playerIndex, u32* inputFlags) {
    // The screen's entry is up (it takes its buttons alone meanwhile): a second call, A pressed again on the name
    // button, asks nothing and leaves the entry as it is (a busy keyboard would end it, the screen taking the
    // pointer again under the keyboard).
    if (*inputFlags == FLASH_INPUT_BUTTONS) return;
    if (!ReadNamePlayerIndex(args, playerIndex)) return;
    switch (OpenNameKeyboard(callback, *playerIndex)) {
        case NAME_KEYBOARD_OPEN:
            *inputFlags = FLASH_INPUT_BUTTONS;
            break;
        case NAME_KEYBOARD_NONE:
            std::printf("name entry: no keyboard free for the name of player %u, the entry ends as cancelled\n",
                        *playerIndex);
            std::fflush(stdout);
            callback->OnKeyboardDisplayAbort();
            break;
        case NAME_KEYBOARD_REFUSED:
            break;
    }
}

void EnterPlayerName(FlashMoviePlayer& movie, u32 player, const std::string& text, u32* inputFlags) {
    *inputFlags = FLASH_INPUT_POINTER | FLASH_INPUT_BUTTONS;
    std::vector<QZCore::Scaleform::ASValue> args{QZCore::Scaleform::ASValue(text)};
    movie.Invoke("_root.updatePlayerName", args, nullptr);
    StorePlayerName(player, text);
}

}  // namespace FlashMovies
