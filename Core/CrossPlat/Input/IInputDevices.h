#pragma once
#include <string>
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Input {

class IKeyboard;
class IMouse;
class IWiiRemote;
class IBalanceBoard;
class ICamera;
class IGamepad;
class IPS3MotionController;
class IOnScreenKeyboard;

// The controllers of the console. A null result means the console has no such device (or it is not
// connected); callers test for it.
class IInputDevices {
public:
    enum BalanceBoardSupport {
        BALANCEBOARD_NOT_SUPPORTED = 0,
        BALANCEBOARD_NOT_REGISTERED = 1,
        BALANCEBOARD_REGISTERED = 2,
        BALANCEBOARD_UNKNOWN = 3,
    };

    virtual ~IInputDevices() {}
    virtual IKeyboard* GetKeyboard() const { return nullptr; }
    virtual IMouse* GetMouse() const { return nullptr; }
    virtual IWiiRemote* GetWiiRemote(u32 port) const = 0;
    virtual BalanceBoardSupport GetBalanceBoardSupport() const = 0;
    virtual IBalanceBoard* GetBalanceBoard() const = 0;
    virtual ICamera* GetCamera() const { return nullptr; }
    virtual IGamepad* GetGamepad(u32 /*index*/) const { return nullptr; }
    virtual IPS3MotionController* GetPS3MotionController(u32 /*index*/) const { return nullptr; }
    virtual bool GetX360HandlesController() const { return false; }
    virtual IOnScreenKeyboard* GetOnScreenKeyboard() const { return nullptr; }
    // A workbench record of the motion the game's trackers read, for the replay tool: whether one is asked for,
    // and one line of it. Nothing on a console.
    virtual bool IsRecordingMotion() const { return false; }
    virtual void RecordMotionLine(const std::string& /*line*/) const {}
};

}  // namespace Input
}  // namespace QZCore
