#pragma once
#include "Core/CrossPlat/Sound/IDevice.h"

namespace QZCore {
namespace Sound {

// The platform's sound output service.
class ISoundDevices {
public:
    virtual IDevice* GetPrimaryDevice() const = 0;
    virtual ~ISoundDevices() {}
};

}  // namespace Sound
}  // namespace QZCore
