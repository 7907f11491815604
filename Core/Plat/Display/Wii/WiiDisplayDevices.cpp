/*
 * Owns the single display device and links it to the scheduler: the constructor publishes the
 * object in a global pointer, then registers a static check that reaches the device through it.
 */
#include "Core/Plat/Display/Wii/WiiDisplayDevices.h"

#include <atomic>

#include "Core/CrossPlat/Metrics/Metrics.h"
#include "Core/Plat/Thread/Wii/WiiScheduler.h"

namespace QZCore {
namespace Display {

namespace {
std::atomic<WiiDisplayDevices*> gDisplayDevices{nullptr};
}

WiiDisplayDevices::WiiDisplayDevices(const WiiDisplayConfig& config, Thread::IScheduler& scheduler)
    : primaryDevice_(new WiiDevice(config, scheduler)) {
    gDisplayDevices = this;
    Thread::WiiScheduler::SetTickCheck(ValidityChecks);
}

WiiDisplayDevices::~WiiDisplayDevices() {
    // The check is unregistered before the pointer is cleared and the device deleted, because it
    // uses both.
    Thread::WiiScheduler::SetTickCheck(nullptr);
    gDisplayDevices = nullptr;
    delete primaryDevice_;
}

void WiiDisplayDevices::Tick() {
    Metrics::Metrics::RenderAllMetrics(*primaryDevice_);
    primaryDevice_->Present();
}

void WiiDisplayDevices::ValidityChecks() {
    WiiDisplayDevices* devices = gDisplayDevices.load();
    if (devices && devices->primaryDevice_) devices->primaryDevice_->GetFrameBuffer()->ValidityChecks();
}

}  // namespace Display
}  // namespace QZCore
