/*
 * Polls the controllers once a frame until the movie accepts a button press from the second
 * remote. The answer is kept in hasPressedX_, which ends the polling for the rest of the object's
 * life.
 */
#include "App/Flash/SecondControllerFlash.h"

#include "App/Input/GameControllerManagerWii.h"
#include "App/Main/Globals.h"
#include "Core/CrossPlat/Input/IButton.h"

namespace FlashMovies {

SecondControllerFlash::SecondControllerFlash(const char* fileName, u32 flags, bool asynchLoad)
    : AppFlashMovie(fileName, flags, asynchLoad), hasPressedX_(false) {}

GameInput::IGameControllerManager* SecondControllerFlash::Controllers() { return Globals::ControllerManager(); }

void SecondControllerFlash::Advance(float deltaT) {
    AppFlashMovie::Advance(deltaT);
    GameInput::IGameControllerManager* controllers = Controllers();
    if (hasPressedX_ || !controllers) return;
    // The second remote in port order, wherever it is plugged in.
    GameInput::IGameController* second = nullptr;
    u32 remotes = 0;
    // Ports holding nothing or another controller type are passed over: with remotes on ports 0
    // and 2, the one on port 2 is the second.
    for (u32 port = 0; port < controllers->MaxControllers() && !second; ++port) {
        GameInput::IGameController* controller = controllers->pController(port);
        if (controller && controller->GetControllerType() == GameInput::CONTROLLERTYPE_REMOTE && ++remotes == 2)
            second = controller;
    }
    if (!second || !second->GetButton(0)->IsPressed()) return;
    std::vector<QZCore::Scaleform::ASValue> none;
    QZCore::Scaleform::ASValue answer;
    Invoke("_root.xPressed", none, &answer);
    // Anything but a Boolean true leaves the flag clear, so a later press asks again.
    hasPressedX_ = answer.GetType() == QZCore::Scaleform::ASValue::Boolean && answer.GetBool();
}

}  // namespace FlashMovies
