/*
 * Declares the sound service, which owns one device and offers it both through the general
 * interface and as its Wii type.
 */
#pragma once
#include "Core/CrossPlat/Sound/ISoundDevices.h"

namespace QZCore {
namespace Config {
class WiiConfig;
}
namespace Input {
class WiiInputDevices;
}
namespace Sound {

class WiiDevice;

// The console's sound output service: its one device.
class WiiSoundDevices : public ISoundDevices {
public:
    WiiSoundDevices(const Config::WiiConfig& config, Input::WiiInputDevices& inputDevices);
    ~WiiSoundDevices() override;
    WiiSoundDevices(const WiiSoundDevices&) = delete;
    WiiSoundDevices& operator=(const WiiSoundDevices&) = delete;

    IDevice* GetPrimaryDevice() const override;
    WiiDevice* GetWiiDevice() const { return device_; }

    // Null before a service is constructed and after the current one is destroyed.
    static WiiSoundDevices* GetInstance() { return gInstance; }

private:
    // Owned: created in the constructor, deleted in the destructor.
    WiiDevice* device_;
    static WiiSoundDevices* gInstance;
};

}  // namespace Sound
}  // namespace QZCore
