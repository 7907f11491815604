#pragma once
// Logical game controllers: the game never reads a device's buttons itself. It asks the controller of a
// port for a game button, stick or pointer by its game id, and the controller answers with the physical
// control mapped to that id on the device now present, or with a neutral placeholder.
#include <map>
#include <vector>

#include "Core/CrossPlat/Input/Accelerometer.h"
#include "Core/CrossPlat/Input/AnalogueButton.h"
#include "Core/CrossPlat/Input/AnalogueStick.h"
#include "Core/CrossPlat/Input/Gyroscope.h"
#include "Core/CrossPlat/Input/IButton.h"
#include "Core/CrossPlat/Input/IPointer.h"
#include "Core/CrossPlat/Input/IStick.h"
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Exceptions {
class ExceptionQueue;
}
}  // namespace QZCore

namespace GameInput {

// A game id (gameID_) bound to a physical control of the input layer (realID_). The controller fills the
// resolved control when it resolves the record against the device present; the link stays empty.
struct ButtonMapping {
    ButtonMapping(u32 gameID, u32 realID) : gameID_(gameID), realID_(realID), button_(nullptr), pNext_(nullptr) {}
    u32 gameID_;
    u32 realID_;
    const QZCore::Input::IButton* button_;
    ButtonMapping* pNext_;
};
struct StickMapping {
    StickMapping(u32 gameID, u32 realID) : gameID_(gameID), realID_(realID), stick_(nullptr), pNext_(nullptr) {}
    u32 gameID_;
    u32 realID_;
    const QZCore::Input::IAnalogueStick* stick_;
    StickMapping* pNext_;
};
struct PointerMapping {
    PointerMapping(u32 gameID, u32 realID) : gameID_(gameID), realID_(realID), pointer_(nullptr), pNext_(nullptr) {}
    u32 gameID_;
    u32 realID_;
    const QZCore::Input::IPointer* pointer_;
    PointerMapping* pNext_;
};

enum ControllerType {
    CONTROLLERTYPE_GAMEPAD = 0,
    CONTROLLERTYPE_REMOTE = 1,
};

enum DeviceState {
    DEVICESTATE_OK = 0,
    DEVICESTATE_UNCALIBRATED = 1,
    DEVICESTATE_CALIBRATING = 2,
    DEVICESTATE_DISCONNECTED = 3,
};

// How the game treats the controller of a port.
enum ControllerMode {
    CM_OPTIONAL = 0,  // a player may use it
    CM_REQUIRED = 1,  // a missing remote raises the reconnect notice
    CM_UNUSED = 2,    // a remote that connects there is disconnected
};

// The controller of one port. Game buttons 0 to 12 (accept, back, up, down, left, right, "1" to "4", page up,
// page down, start) and game pointers 13 and 14 (14 the main pointer) are what the game asks for. Mapping lists are
// resolved into one lookup per kind (one record per game id); a replaced list, or RemoveMappings, empties its lookup
// until the next resolution.
class IGameController {
public:
    // A pointer that is never on the screen.
    class Pointer : public QZCore::Input::IPointer {
    public:
        bool GetScreenPosition(QZCore::Math::Point2<float>* /*position*/) const override { return false; }
    };

    IGameController();
    virtual ~IGameController();
    IGameController(const IGameController&) = delete;
    IGameController& operator=(const IGameController&) = delete;

    virtual DeviceState CurrentDeviceState() const = 0;
    virtual bool IsConnected() const = 0;
    virtual u32 PortNumber() const = 0;
    // The control resolved for the game id, else the placeholder: never null. Nothing is resolved here.
    virtual const QZCore::Input::IButton* GetButton(u32 gameID) const;
    virtual const QZCore::Input::IPointer* GetPointer(u32 gameID) const;
    virtual const QZCore::Input::IAnalogueStick* GetStick(u32 gameID) const;
    virtual ControllerType GetControllerType() const = 0;
    // Once per frame; notices go to the queue when one is given.
    virtual void Tick(QZCore::Exceptions::ExceptionQueue* queue) = 0;
    // Resolves the lists against the device present, adding to the lookups, and clears dirtyBindings_.
    virtual void ApplyMappings() = 0;
    // Empties the three lookups (the lists stay) and marks the bindings for resolution.
    virtual void RemoveMappings();

    // Replace one list with a copy, empty its lookup and mark the bindings for resolution.
    void SetButtonMappings(const std::vector<ButtonMapping>& mappings);
    void SetStickMappings(const std::vector<StickMapping>& mappings);
    void SetPointerMappings(const std::vector<PointerMapping>& mappings);

protected:
    std::vector<ButtonMapping> buttonMappingList_;
    std::vector<StickMapping> stickMappingList_;
    std::vector<PointerMapping> pointerMappingList_;
    std::map<u32, ButtonMapping> buttonMappingsLookup_;
    std::map<u32, StickMapping> stickMappingsLookup_;
    std::map<u32, PointerMapping> pointerMappingsLookup_;
    bool dirtyBindings_;
    QZCore::Input::AnalogueButton placeholderButton_;
    QZCore::Input::AnalogueStick placeholderStick_;
    Pointer placeholderPointer_;
    QZCore::Input::Accelerometer placeholderAccel_;
    QZCore::Input::Gyroscope placeholderGyro_;
};

}  // namespace GameInput
