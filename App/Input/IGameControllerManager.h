#pragma once
#include <vector>

#include "App/Input/IGameController.h"

namespace GameInput {

// The one owner of the ports' game controllers, reached through the global services. It keeps the default
// mapping lists it was made with and installs them into every port's controller.
class IGameControllerManager {
public:
    IGameControllerManager(const std::vector<ButtonMapping>& buttonMappings,
                           const std::vector<StickMapping>& stickMappings,
                           const std::vector<PointerMapping>& pointerMappings)
        : defaultButtonMappings_(buttonMappings),
          defaultStickMappings_(stickMappings),
          defaultPointerMappings_(pointerMappings) {}
    virtual ~IGameControllerManager() {}
    IGameControllerManager(const IGameControllerManager&) = delete;
    IGameControllerManager& operator=(const IGameControllerManager&) = delete;

    // The port's controller while it has a device, else null.
    virtual IGameController* pController(u32 port) const = 0;
    virtual u32 MaxControllers() const = 0;
    virtual u32 ConnectedControllers() const = 0;
    virtual void SetControllerActive(u32 /*port*/, ControllerMode /*mode*/) {}
    // Once per frame, before the game logic; notices go to the queue when one is given.
    virtual void Tick(QZCore::Exceptions::ExceptionQueue* queue) = 0;

protected:
    std::vector<ButtonMapping> defaultButtonMappings_;
    std::vector<StickMapping> defaultStickMappings_;
    std::vector<PointerMapping> defaultPointerMappings_;
};

}  // namespace GameInput
