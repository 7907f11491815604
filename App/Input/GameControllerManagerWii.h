#pragma once
// The game's controllers: the rules of which controller is required, optional or unused, and the mapping of
// remote buttons to the game's logical buttons. Until the controller work is built the manager keeps the
// rules and the mappings it is given and raises no controller error.
#include <vector>

#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Exceptions {
class ExceptionQueue;
}
namespace Input {
class IInputDevices;
}
}  // namespace QZCore

namespace GameInput {

// A game button or pointer number (gameID_) bound to a number of the platform's input layer (realID_).
struct ButtonMapping {
    u32 gameID_;
    u32 realID_;
};
struct StickMapping {
    u32 gameID_;
    u32 realID_;
};
struct PointerMapping {
    u32 gameID_;
    u32 realID_;
};

enum ControllerMode { CM_UNUSED = 0, CM_OPTIONAL = 1, CM_REQUIRED = 2 };

class GameControllerManagerWii {
public:
    static constexpr u32 kMaxControllers = 4;

    GameControllerManagerWii(QZCore::Input::IInputDevices* inputDevices, const std::vector<ButtonMapping>& buttons,
                             const std::vector<StickMapping>& sticks, const std::vector<PointerMapping>& pointers)
        : inputDevices_(inputDevices), buttons_(buttons), sticks_(sticks), pointers_(pointers) {
        for (ControllerMode& mode : modes_) mode = CM_OPTIONAL;
        for (bool& disallow : disallowExtension_) disallow = false;
    }

    // Once per frame; controller errors go to the queue when one is given.
    void Tick(QZCore::Exceptions::ExceptionQueue* /*queue*/) { ++ticks_; }
    u32 MaxControllers() const { return kMaxControllers; }
    void SetControllerMode(u32 controller, ControllerMode mode) {
        if (controller < kMaxControllers) modes_[controller] = mode;
    }
    ControllerMode GetControllerMode(u32 controller) const {
        return controller < kMaxControllers ? modes_[controller] : CM_UNUSED;
    }
    void SetDisallowExtension(u32 port, bool disallow) {
        if (port < kMaxControllers) disallowExtension_[port] = disallow;
    }
    bool GetDisallowExtension(u32 port) const { return port < kMaxControllers && disallowExtension_[port]; }

    const std::vector<ButtonMapping>& GetButtonMappings() const { return buttons_; }
    const std::vector<StickMapping>& GetStickMappings() const { return sticks_; }
    const std::vector<PointerMapping>& GetPointerMappings() const { return pointers_; }
    u32 GetTickCount() const { return ticks_; }

private:
    QZCore::Input::IInputDevices* inputDevices_;
    std::vector<ButtonMapping> buttons_;
    std::vector<StickMapping> sticks_;
    std::vector<PointerMapping> pointers_;
    ControllerMode modes_[kMaxControllers];
    bool disallowExtension_[kMaxControllers];
    u32 ticks_ = 0;
};

}  // namespace GameInput
