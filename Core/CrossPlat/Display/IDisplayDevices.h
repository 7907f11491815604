#pragma once
#include "Core/CrossPlat/Display/IDevice.h"

namespace QZCore {
namespace Display {

// The display service: the one primary display device.
class IDisplayDevices {
public:
    virtual IDevice* GetPrimaryDevice() const = 0;
    virtual ~IDisplayDevices() {}
};

}  // namespace Display
}  // namespace QZCore
