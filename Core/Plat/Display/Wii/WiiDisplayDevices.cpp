#include "Core/Plat/Display/Wii/WiiDisplayDevices.h"

#include <atomic>

namespace QZCore {
namespace Display {

namespace {
std::atomic<WiiDisplayDevices*> gDisplayDevices{nullptr};
}

WiiDisplayDevices::WiiDisplayDevices(const WiiDisplayConfig& config, Thread::IScheduler& scheduler)
    : primaryDevice_(new WiiDevice(config, scheduler)) {
    gDisplayDevices = this;
}

WiiDisplayDevices::~WiiDisplayDevices() {
    gDisplayDevices = nullptr;
    delete primaryDevice_;
}

void WiiDisplayDevices::Tick() { primaryDevice_->Present(); }

void WiiDisplayDevices::ValidityChecks() {
    WiiDisplayDevices* devices = gDisplayDevices.load();
    if (devices && devices->primaryDevice_) devices->primaryDevice_->GetFrameBuffer()->ValidityChecks();
}

}  // namespace Display
}  // namespace QZCore
