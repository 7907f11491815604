/*
 * Creates the console's sound device along with the service, hands it out as the primary device
 * and deletes it at the end.
 */
#include "Core/Plat/Sound/Wii/WiiSoundDevices.h"

#include "Core/Plat/Sound/Wii/WiiDevice.h"

namespace QZCore {
namespace Sound {

WiiSoundDevices* WiiSoundDevices::gInstance = nullptr;

WiiSoundDevices::WiiSoundDevices(const Config::WiiConfig& config, Input::WiiInputDevices& inputDevices)
    : device_(nullptr) {
    gInstance = this;
    device_ = new WiiDevice(config, inputDevices);
}

WiiSoundDevices::~WiiSoundDevices() {
    delete device_;
    // Leaves the pointer alone if a newer service has taken it.
    if (gInstance == this) gInstance = nullptr;
}

IDevice* WiiSoundDevices::GetPrimaryDevice() const { return device_; }

}  // namespace Sound
}  // namespace QZCore
