#pragma once
#include "Core/CrossPlat/Thread/IScheduler.h"

struct OSSemaphore;

namespace QZCore {
namespace Thread {

// An auto-reset event over an operating-system semaphore that never holds more than one pending signal.
class WiiEvent : public IEvent {
public:
    WiiEvent();
    ~WiiEvent() override;
    WiiEvent(const WiiEvent&) = delete;
    WiiEvent& operator=(const WiiEvent&) = delete;

    void Signal() override;
    void Wait() override;

private:
    OSSemaphore* semaphore_;
};

}  // namespace Thread
}  // namespace QZCore
