#pragma once
// The console's game controller manager: one controller per remote port, ticked once per frame before the
// game logic, with the port rules (required, optional, unused; extensions refused) and the MotionPlus
// activation and calibration the dance states drive.
#include <vector>

#include "App/Input/ControllerServices.h"
#include "App/Input/GameControllerWii.h"
#include "App/Input/IGameControllerManager.h"
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Input {
class IInputDevices;
}
}  // namespace QZCore

namespace GameInput {

enum CalibratonStatus {
    CALIBRATION_OK = 0,
    CALIBRATION_REQUIRED = 1,
    CALIBRATION_WORKING = 2,
};

class GameControllerManagerWii : public IGameControllerManager {
public:
    static constexpr u32 kMaxControllers = 4;
    // Every port, where an operation takes one; also the answer "no port".
    static constexpr u32 kAllPorts = 0xFFFFFFFFu;

    // Copies the lists and installs them into the controller of each port.
    GameControllerManagerWii(QZCore::Input::IInputDevices* inputDevices, const std::vector<ButtonMapping>& buttons,
                             const std::vector<StickMapping>& sticks, const std::vector<PointerMapping>& pointers,
                             const ControllerServices& services);
    ~GameControllerManagerWii() override;

    IGameController* pController(u32 port) const override;
    u32 MaxControllers() const override { return kMaxControllers; }
    u32 ConnectedControllers() const override;
    // Ports of 4 or more are ignored.
    void SetControllerActive(u32 port, ControllerMode mode) override;
    void SetDisallowExtension(u32 port, bool disallow);
    // Ticks the four ports in order with the queue (which may be null).
    void Tick(QZCore::Exceptions::ExceptionQueue* queue) override;

    // For the connected controller of the port (every connected one for kAllPorts).
    void ActivateMPlus(u32 port);
    // The port, if its connected remote has a MotionPlus (for kAllPorts the first such port); else kAllPorts.
    u32 CheckCalibrationRequired(u32 port);
    void StartCalibration(u32 port);
    // Advances the calibration of the port (of every port for a port above 3); the lowest port still
    // calibrating, or kAllPorts when every connected controller looked at is done.
    u32 UpdateCalibration(u32 port);

    // The controller of a port whether or not it is connected; null for a port of 4 or more.
    GameControllerWii* GetPortController(u32 port) const { return port < kMaxControllers ? pWiiMotes_[port] : nullptr; }

private:
    GameControllerWii* pWiiMotes_[kMaxControllers];
    CalibratonStatus calibrationStatus[kMaxControllers];
};

}  // namespace GameInput
