/*
 * Creates the console's dance track and polls the plus buttons of remote ports 0 to 3 for a pause
 * request. Controller modes are set before the track is built. Each port's button state is kept
 * between polls, so a held button counts once.
 */
#include "App/Main/Wii/WiiDanceGame.h"

#include "App/Game/GameConfig.h"
#include "App/Input/GameControllerManagerWii.h"
#include "App/Main/Globals.h"
#include "App/Main/Wii/WiiDanceTrack.h"
#include "Core/CrossPlat/Core/IPlatApp.h"
#include "Core/CrossPlat/Input/IButton.h"
#include "Core/CrossPlat/Input/IInputDevices.h"
#include "Core/CrossPlat/Input/IWiiRemote.h"

namespace App {

WiiDanceGame::WiiDanceGame(Input::VisionSystemWrapper* visionSystem, Game::UIVideoManager* uiVideoManager,
                           Game::UISpeechManager* uiSpeechManager)
    : DanceGame(visionSystem, uiVideoManager, uiSpeechManager) {
    for (ButtonState& state : pauseButtonState) state = BS_NOT_PRESSED;
}

DanceTrack* WiiDanceGame::createTrack() {
    GameInput::GameControllerManagerWii* controllers = Globals::ControllerManager();
    if (controllers) {
        // -1 means there is no right player, and port 1 then keeps its current mode.
        if (Globals::GameConfig()->TeamManager().GetRightPlayer() != -1)
            controllers->SetControllerActive(1, GameInput::CM_REQUIRED);
        controllers->ActivateMPlus(static_cast<u32>(-1));
    }
    return new WiiDanceTrack(visionSystem_);
}

int WiiDanceGame::PausedPressed() {
    QZCore::Input::IInputDevices* input = Globals::App()->GetInputDevices();
    if (!input) return -1;
    for (u32 port = 0; port < 4; ++port) {
        const QZCore::Input::IWiiRemote* remote = input->GetWiiRemote(port);
        if (!remote) continue;
        const QZCore::Input::IButton* plus = remote->GetButtonPlus();
        const bool pressed = plus && plus->IsPressed();
        if (!pressed) {
            pauseButtonState[port] = BS_NOT_PRESSED;
        } else if (pauseButtonState[port] == BS_NOT_PRESSED) {
            pauseButtonState[port] = BS_PRESSED;
        }
        // Marking the press as read silences the port until release. With 0 and 2 held, successive
        // calls return 0, 2 and -1, since returning early leaves port 2 for the next call.
        if (pauseButtonState[port] == BS_PRESSED) {
            pauseButtonState[port] = BS_READ;
            return static_cast<int>(port);
        }
    }
    return -1;
}

}  // namespace App
