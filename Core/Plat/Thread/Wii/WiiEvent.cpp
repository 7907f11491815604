#include "Core/Plat/Thread/Wii/WiiEvent.h"

#include "ConsoleSdk/OS.h"

namespace QZCore {
namespace Thread {

WiiEvent::WiiEvent() : semaphore_(new OSSemaphore) { OSInitSemaphore(semaphore_, 0); }

WiiEvent::~WiiEvent() { delete semaphore_; }

void WiiEvent::Signal() {
    if (OSGetSemaphoreCount(semaphore_) >= 1) return;
    OSSignalSemaphore(semaphore_);
}

void WiiEvent::Wait() {
    // Two signallers may both have seen an empty semaphore: one wait consumes every pending signal.
    s32 consumed = OSWaitSemaphore(semaphore_);
    while (consumed > 1) {
        consumed = OSTryWaitSemaphore(semaphore_);
    }
}

}  // namespace Thread
}  // namespace QZCore
