/*
 * Owns one controller per port from construction to destruction and passes calls on to the
 * controllers they concern. Tick lets each controller follow its remote, and the connection tests
 * here read the state the last Tick left, so before the first Tick no port counts as connected. A
 * calibration takes one StartCalibration, then repeated UpdateCalibration calls until the answer
 * is kAllPorts.
 */
#include "App/Input/GameControllerManagerWii.h"

namespace GameInput {

GameControllerManagerWii::GameControllerManagerWii(QZCore::Input::IInputDevices* inputDevices,
                                                   const std::vector<ButtonMapping>& buttons,
                                                   const std::vector<StickMapping>& sticks,
                                                   const std::vector<PointerMapping>& pointers,
                                                   const ControllerServices& services)
    : IGameControllerManager(buttons, sticks, pointers) {
    for (u32 port = 0; port < kMaxControllers; ++port) {
        pWiiMotes_[port] = new GameControllerWii(inputDevices, port, services);
        // The setters only store the lists and mark them; the controller resolves them against a
        // remote in its first Tick.
        pWiiMotes_[port]->SetButtonMappings(defaultButtonMappings_);
        pWiiMotes_[port]->SetStickMappings(defaultStickMappings_);
        pWiiMotes_[port]->SetPointerMappings(defaultPointerMappings_);
        calibrationStatus[port] = CALIBRATION_OK;
    }
}

GameControllerManagerWii::~GameControllerManagerWii() {
    for (GameControllerWii*& controller : pWiiMotes_) {
        delete controller;
        controller = nullptr;
    }
}

IGameController* GameControllerManagerWii::pController(u32 port) const {
    // The range test comes first, so that a value such as kAllPorts never indexes the array.
    return port < kMaxControllers && pWiiMotes_[port]->IsConnected() ? pWiiMotes_[port] : nullptr;
}

u32 GameControllerManagerWii::ConnectedControllers() const {
    u32 count = 0;
    for (const GameControllerWii* controller : pWiiMotes_) {
        if (controller->IsConnected()) ++count;
    }
    return count;
}

void GameControllerManagerWii::SetControllerActive(u32 port, ControllerMode mode) {
    // Reaches the controller whether or not a remote is connected; the mode takes effect at its
    // next Tick.
    if (port < kMaxControllers) pWiiMotes_[port]->SetActive(mode);
}

void GameControllerManagerWii::SetDisallowExtension(u32 port, bool disallow) {
    if (port < kMaxControllers) pWiiMotes_[port]->DisallowExtension(disallow);
}

void GameControllerManagerWii::Tick(QZCore::Exceptions::ExceptionQueue* queue) {
    for (GameControllerWii* controller : pWiiMotes_) controller->Tick(queue);
}

void GameControllerManagerWii::ActivateMPlus(u32 port) {
    for (GameControllerWii* controller : pWiiMotes_) {
        if (controller->IsConnected() && (port == kAllPorts || controller->PortNumber() == port)) {
            controller->ActivateMPlus();
        }
    }
}

u32 GameControllerManagerWii::CheckCalibrationRequired(u32 port) {
    for (const GameControllerWii* controller : pWiiMotes_) {
        // With remotes on ports 0 and 2 and a MotionPlus only on 2, kAllPorts skips 0 here and
        // answers 2.
        if (!controller->IsConnected() || !controller->GetMPlusConnected()) continue;
        if (port == kAllPorts || controller->PortNumber() == port) return controller->PortNumber();
    }
    return kAllPorts;
}

void GameControllerManagerWii::StartCalibration(u32 port) {
    for (GameControllerWii* controller : pWiiMotes_) {
        if (controller->IsConnected() && (port == kAllPorts || controller->PortNumber() == port)) {
            controller->StartCalibration();
        }
    }
}

u32 GameControllerManagerWii::UpdateCalibration(u32 port) {
    u32 first = kAllPorts;
    for (u32 i = 0; i < kMaxControllers; ++i) {
        if (port < kMaxControllers && i != port) continue;
        GameControllerWii* controller = pWiiMotes_[i];
        if (!controller->IsConnected()) continue;
        // The update stands first in the condition so that it runs for every selected controller.
        // With the operands swapped, ports after the first unfinished one would not advance. If
        // ports 1 and 3 are unfinished, both advance and the answer is 1.
        if (!controller->UpdateCalibration() && first == kAllPorts) first = i;
    }
    return first;
}

}  // namespace GameInput
