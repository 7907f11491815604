#pragma once
#include "Core/CrossPlat/Display/IDisplayDevices.h"
#include "Core/Plat/Display/Wii/WiiDevice.h"

namespace QZCore {
namespace Display {

// The console's display service: one device, presented once per frame by the platform's tick.
class WiiDisplayDevices : public IDisplayDevices {
public:
    WiiDisplayDevices(const WiiDisplayConfig& config, Thread::IScheduler& scheduler);
    ~WiiDisplayDevices() override;
    WiiDisplayDevices(const WiiDisplayDevices&) = delete;
    WiiDisplayDevices& operator=(const WiiDisplayDevices&) = delete;

    IDevice* GetPrimaryDevice() const override { return primaryDevice_; }
    WiiDevice* GetWiiDevice() const { return primaryDevice_; }
    // Once per frame: draws the metrics (nothing in this build) and presents the frame.
    void Tick();
    // Run by the scheduler's tick: the frame buffer's FIFO check, when the display exists.
    static void ValidityChecks();

private:
    WiiDevice* primaryDevice_;
};

}  // namespace Display
}  // namespace QZCore
